// UTF-8 validation for the serialisers: the shortest form only, no surrogate halves, nothing
// above U+10FFFF. Runs of ASCII are checked eight bytes at a time, since data texts are mostly
// ASCII punctuation and digits around their Hangul.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace Kavro {

inline bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::ptrdiff_t more;
        std::uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF)
            more = 1, cp = c & 0x1Fu;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2, cp = c & 0x0Fu;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3, cp = c & 0x07u;
        else
            return false;
        if (end - p <= more) return false;
        for (std::ptrdiff_t i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0u) != 0x80u) return false;
            cp = (cp << 6) | (p[i] & 0x3Fu);
        }
        if (more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
        if (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
        p += more + 1;
    }
    return true;
}

} // namespace Kavro
