// Unicode character classes by general category, from ICU's character data: what counts as a
// letter or digit, as an "other letter" (Lo: Hangul syllables and jamo, kana, ideographs and the
// letters of many other scripts) and as white space.
#pragma once

namespace Kavro::Unicode {

// A letter of any category (Lu, Ll, Lt, Lm, Lo) or a decimal digit of any script (Nd).
bool IsLetterOrDigit(char32_t c);
// General category Lo.
bool IsOtherLetter(char32_t c);
// The categories Zs, Zl and Zp, and the control characters that count as space (tab, line feed,
// vertical tab, form feed, carriage return, next line).
bool IsWhiteSpace(char32_t c);

} // namespace Kavro::Unicode
