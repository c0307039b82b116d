// Small text operations on UTF-8 strings: picking a token out of a separated list, emptiness,
// and reading whole-text signed integers with 0 for anything that is not one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Kavro {

class StringExtensions {
public:
    // Piece number `token` (from 0) of the text split at every space, comma, tab, line feed and
    // "/"; empty pieces count. The empty text when there are not that many pieces.
    static std::string GetToken(std::string_view str, int token);

    // True for none (a null pointer) or the empty text.
    static bool IsEmpty(const char* str) { return str == nullptr || *str == '\0'; }
    static bool IsEmpty(std::string_view str) { return str.empty(); }

    // The text read as a signed integer of 16, 32 or 64 bits: optional white space around an
    // optional sign and decimal digits; 0 when the text is not such a number or does not fit.
    static std::int16_t ToShort(std::string_view str);
    static std::int32_t ToInt(std::string_view str);
    static std::int64_t ToLong(std::string_view str);
};

} // namespace Kavro
