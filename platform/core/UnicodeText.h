// Unicode rules for whole texts (UTF-8), from ICU: canonical normalisation, so that a syllable
// typed precomposed and the same syllable stored as separate jamo are one text, and the
// culture-invariant order of ICU's root collation (punctuation before digits before letters,
// letters without regard to case first, lower case before upper case).
#pragma once

#include <string>
#include <string_view>

namespace Kavro::Unicode {

// `text` in normalisation form C; malformed bytes become U+FFFD.
std::string ToNfc(std::string_view text);
// Whether the two texts are canonically equivalent (equal in form C); case counts.
bool CanonicallyEqual(std::string_view a, std::string_view b);
// Negative, zero or positive as `a` sorts before, with or after `b` in the root collation; texts
// the collation finds equal are ordered by their bytes, so only equal texts compare as 0.
int CompareInvariant(std::string_view a, std::string_view b);

} // namespace Kavro::Unicode
