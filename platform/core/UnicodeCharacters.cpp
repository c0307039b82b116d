/*
 * Answers three yes-or-no questions about a character by looking up its general category and
 * matching it against a fixed set. The category comes from ICU when that loads, otherwise from a
 * few hard-coded ranges. Each public test first rejects values above 0x10FFFF, so the lookup is
 * given code points alone.
 */
#include "platform/core/UnicodeCharacters.h"

#include <mutex>
#include <string>

#include "platform/core/IcuLibrary.h"
#include "platform/core/Log.h"

namespace Kavro::Unicode {

namespace {

bool IsCodePoint(char32_t c) {
    return c <= 0x10FFFF;
}

// The general category of `c`; without ICU (one log line) a small table that knows ASCII and
// Hangul, which is what the game's texts are made of.
int8_t Category(char32_t c) {
    // The load is tried once, on the first call; a failure is kept too, so the fallback then holds
    // for the rest of the process.
    static const IcuFunctions* icu = [] {
        std::string reason;
        const IcuFunctions* loaded = IcuLibrary::Load(reason);
        if (!loaded)
            Log::Error("Unicode: " + reason + "; characters are classified by ASCII and Hangul alone.");
        return loaded;
    }();
    if (icu) return icu->charType(static_cast<UChar32>(c));
    if (c >= 'a' && c <= 'z') return U_LOWERCASE_LETTER;
    if (c >= 'A' && c <= 'Z') return U_UPPERCASE_LETTER;
    if (c >= '0' && c <= '9') return U_DECIMAL_DIGIT_NUMBER;
    if (c == ' ' || c == 0xA0 || c == 0x3000) return U_SPACE_SEPARATOR;
    if ((c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3131 && c <= 0x318E))
        return U_OTHER_LETTER;
    // Without ICU everything else lands here, so a letter such as U+00E9 fails all three public
    // tests.
    return U_OTHER_SYMBOL;
}

} // namespace

bool IsLetterOrDigit(char32_t c) {
    if (!IsCodePoint(c)) return false;
    switch (Category(c)) {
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
    return IsCodePoint(c) && Category(c) == U_OTHER_LETTER;
}

bool IsWhiteSpace(char32_t c) {
    if (!IsCodePoint(c)) return false;
    // The general category of these is "control", which the switch below does not accept.
    if ((c >= 0x0009 && c <= 0x000D) || c == 0x0085) return true;
    switch (Category(c)) {
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return true;
    default:
        return false;
    }
}

} // namespace Kavro::Unicode
