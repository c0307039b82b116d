// Small text helpers shared by the parsers of stores, documents and data files: trimming,
// ASCII case-insensitive comparison, splitting at one character, and whole-text numbers in the
// invariant form.
#pragma once

#include <algorithm>
#include <charconv>
#include <string_view>
#include <system_error>
#include <vector>

namespace Kavro::TextParsing {

// The white space of the "C" locale, spelled out so that no locale can change what is trimmed.
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// The text without white space (kWhiteSpace) at either end.
inline std::string_view Trim(std::string_view s) {
    std::size_t first = s.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kWhiteSpace) - first + 1);
}

inline constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal but for the case of ASCII letters; other bytes (UTF-8 among them) must match exactly.
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// Every piece between separators, empty pieces included ("a,,b" gives three).
inline std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// The whole text as a number: surrounding white space and a leading '+' allowed, nothing else.
template <class V>
bool ParseNumber(std::string_view text, V& value) {
    text = Trim(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace Kavro::TextParsing
