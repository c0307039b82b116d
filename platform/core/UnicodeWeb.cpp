// The Unicode rules of UnicodeCharacters.h and UnicodeText.h in the browser build, from the
// browser's own Unicode data: character classes by the general-category escapes of its regular
// expressions, form C by String.prototype.normalize and the root collation by Intl.Collator
// ("und"), which browsers build on the same character data as the desktop build's ICU
// (UnicodeWeb.js, linked into the browser build).
#include <cstdlib>
#include <string>

#include "platform/core/UnicodeCharacters.h"
#include "platform/core/UnicodeText.h"

// UnicodeWeb.js
extern "C" int kavro_unicode_class(int code, int kind);
extern "C" char* kavro_unicode_nfc(const char* text, int length);
extern "C" int kavro_unicode_compare(const char* a, int aLength, const char* b, int bLength);

namespace Kavro::Unicode {

bool IsLetterOrDigit(char32_t c) {
    return kavro_unicode_class(static_cast<int>(c), 0) != 0;
}

bool IsOtherLetter(char32_t c) {
    return kavro_unicode_class(static_cast<int>(c), 1) != 0;
}

bool IsWhiteSpace(char32_t c) {
    return kavro_unicode_class(static_cast<int>(c), 2) != 0;
}

std::string ToNfc(std::string_view text) {
    const std::string copy(text);
    char* normal = kavro_unicode_nfc(copy.c_str(), static_cast<int>(copy.size()));
    std::string out = normal ? normal : "";
    std::free(normal);
    return out;
}

bool CanonicallyEqual(std::string_view a, std::string_view b) {
    return a == b || ToNfc(a) == ToNfc(b);
}

int CompareInvariant(std::string_view a, std::string_view b) {
    const std::string left(a), right(b);
    const int result = kavro_unicode_compare(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                             static_cast<int>(right.size()));
    if (result != 0) return result < 0 ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

} // namespace Kavro::Unicode
