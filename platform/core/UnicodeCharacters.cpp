/*
 * Classifies single code points by looking up ICU's general category and matching it against fixed
 * lists. The predicates keep no state, and each checks the range first, so a value above U+10FFFF
 * belongs to no class.
 */
#include "platform/core/UnicodeCharacters.h"

#include <unicode/uchar.h>

namespace Kavro::Unicode {

namespace {

bool IsCodePoint(char32_t c) {
    return c <= 0x10FFFF;
}

} // namespace

bool IsLetterOrDigit(char32_t c) {
    if (!IsCodePoint(c)) return false;
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
        return true;
    default:
        return false;
    }
}

bool IsOtherLetter(char32_t c) {
    return IsCodePoint(c) && u_charType(static_cast<UChar32>(c)) == U_OTHER_LETTER;
}

bool IsWhiteSpace(char32_t c) {
    if (!IsCodePoint(c)) return false;
    // These control characters have category Cc, so the switch on separator categories below would
    // miss them.
    if ((c >= 0x0009 && c <= 0x000D) || c == 0x0085) return true;
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return true;
    default:
        return false;
    }
}

} // namespace Kavro::Unicode
