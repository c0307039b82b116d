// Small text helpers shared by the parsers of stores, documents and data files: trimming,
// splitting at one character, and whole-text numbers in the invariant form.
#pragma once

#include <cctype>
#include <charconv>
#include <string_view>
#include <system_error>
#include <vector>

namespace Kavro::TextParsing {

inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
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
