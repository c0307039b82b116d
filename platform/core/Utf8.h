// UTF-8 helpers for the text elements: code points in and out, and lengths and offsets counted
// in characters (code points), which is what typing, masking, limits and the caret count.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Kavro::Utf8 {

// The code points of `text`; a malformed byte becomes U+FFFD, so nothing is lost silently.
std::vector<char32_t> Decode(std::string_view text);
void Append(std::string& out, char32_t codePoint);
std::string Encode(const std::vector<char32_t>& codePoints, std::size_t begin = 0,
                   std::size_t end = static_cast<std::size_t>(-1));
std::size_t Length(std::string_view text);
// The byte offset of character `index` (the size of the text when it has fewer characters).
std::size_t ByteOffset(std::string_view text, std::size_t index);
// The first `count` characters.
inline std::string_view Prefix(std::string_view text, std::size_t count) {
    return text.substr(0, ByteOffset(text, count));
}

} // namespace Kavro::Utf8
