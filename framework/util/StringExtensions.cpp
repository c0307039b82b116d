#include "framework/util/StringExtensions.h"

#include <charconv>
#include <string>

namespace Kavro {
namespace {

// The separators are ASCII, so splitting UTF-8 bytewise never cuts a character.
bool IsTokenSeparator(char c) {
    return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '/';
}

bool IsWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

template <class Int>
Int ParseInteger(std::string_view str) {
    while (!str.empty() && IsWhite(str.front()))
        str.remove_prefix(1);
    while (!str.empty() && IsWhite(str.back()))
        str.remove_suffix(1);

    bool negative = false;
    if (!str.empty() && (str.front() == '+' || str.front() == '-')) {
        negative = str.front() == '-';
        str.remove_prefix(1);
    }
    if (str.empty()) return 0;
    for (char c : str)
        if (c < '0' || c > '9') return 0;

    // Parse with the sign in place so the most negative value of the type fits.
    std::string digits;
    digits.reserve(str.size() + 1);
    if (negative) digits.push_back('-');
    digits.append(str);
    Int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return value;
}

} // namespace

std::string StringExtensions::GetToken(std::string_view str, int token) {
    if (token < 0) return {};
    int piece = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= str.size(); ++i) {
        // The end of the text closes the last piece. In "a,,b" piece 1 is empty (start and i are
        // both 2) and piece 2 is "b", closed at i = 4.
        if (i == str.size() || IsTokenSeparator(str[i])) {
            if (piece == token) return std::string(str.substr(start, i - start));
            ++piece;
            start = i + 1;
        }
    }
    return {};
}

std::int16_t StringExtensions::ToShort(std::string_view str) {
    return ParseInteger<std::int16_t>(str);
}
std::int32_t StringExtensions::ToInt(std::string_view str) {
    return ParseInteger<std::int32_t>(str);
}
std::int64_t StringExtensions::ToLong(std::string_view str) {
    return ParseInteger<std::int64_t>(str);
}

} // namespace Kavro
