/*
 * Checks and cleans text byte by byte, without regard to the locale. Bytes are cast to an unsigned
 * type first, because a plain char may be negative and would then compare wrongly with limits such
 * as 0x20.
 */
#include "tools/sorvane-game-server/game/TextRules.h"

#include "platform/net/server/HttpHeaderText.h"

#include <cstdint>

namespace SorvaneServer::TextRules {

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t length = 0;
        std::uint32_t value = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xe0) == 0xc0) {
            length = 2;
            value = lead & 0x1f;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3;
            value = lead & 0x0f;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4;
            value = lead & 0x07;
        } else {
            return false;
        }
        // `i` is below the size here, so the subtraction cannot wrap; a sequence cut off at the
        // end is refused before its bytes are read.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29
            // = 0xE9.
            value = (value << 6) | (next & 0x3f);
        }
        // Indexed by sequence length. C0 80 decodes to 0, below the 0x80 a two-byte form must
        // reach, so it is refused as overlong.
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < kSmallest[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

bool HasControlCharacter(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 || byte == 0x7f) return true;
    }
    return false;
}

std::string ForLog(std::string_view text, std::size_t maxBytes) {
    std::string out;
    const bool cut = text.size() > maxBytes;
    // Cutting inside a multi-byte character does no harm, as each of its bytes becomes '?' anyway.
    // The dots come on top of maxBytes: "abcdefg" with 5 gives "abcde...".
    for (char c : cut ? text.substr(0, maxBytes) : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        out += (byte < 0x20 || byte >= 0x7f) ? '?' : c;
    }
    if (cut) out += "...";
    return out;
}

std::string_view TrimSpacesAndTabs(std::string_view text) {
    return Kavro::TrimSpacesAndTabs(text);
}

} // namespace SorvaneServer::TextRules
