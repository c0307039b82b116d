/*
 * Turns marked-up text into a flat list of characters, each with the colour of the innermost tag
 * around it. Parse decodes the UTF-8, walks the code points and keeps the open colours on a stack;
 * a candidate tag's value goes to ParseColor, which tries the caller's names, then hex digits,
 * then the built-in table. A tag is dropped from the output only when it was understood, so
 * positions in the result count characters, not markup.
 */
#include "platform/ui/RichText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "platform/core/Utf8.h"

namespace Kavro::RichText {

namespace {

// Longest tag worth looking for; a lone "<" in a long text is then found to be literal quickly.
constexpr std::size_t kMaxTagLength = 32;

struct NamedColor {
    const char* name;
    std::uint32_t rgb;
};

// Names must be lower case: ParseColor compares them with a lower-cased value.
constexpr NamedColor kNamed[] = {
    {"aqua", 0x00FFFF},    {"black", 0x000000},    {"blue", 0x0000FF},      {"brown", 0xA52A2A},
    {"cyan", 0x00FFFF},    {"darkblue", 0x0000A0}, {"fuchsia", 0xFF00FF},   {"green", 0x008000},
    {"grey", 0x808080},    {"gray", 0x808080},     {"lightblue", 0xADD8E6}, {"lime", 0x00FF00},
    {"magenta", 0xFF00FF}, {"maroon", 0x800000},   {"navy", 0x000080},      {"olive", 0x808000},
    {"orange", 0xFFA500},  {"purple", 0x800080},   {"red", 0xFF0000},       {"silver", 0xC0C0C0},
    {"teal", 0x008080},    {"white", 0xFFFFFF},    {"yellow", 0xFFFF00},
};

std::string Lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<Color> ParseColor(std::string_view value, const ColorNames* names) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (names && !value.empty() && value[0] != '#') {
        const std::string wanted = Lower(value);
        for (const std::string& entry : *names) {
            const std::size_t eq = entry.find('=');
            if (eq == std::string::npos || Lower(std::string_view(entry).substr(0, eq)) != wanted) continue;
            // The nested call gets no names, so an entry may point to a standard colour
            // ("blue=navy") but not to another entry, and cannot loop. An unreadable entry lets
            // the search go on to later entries, then to the standard names.
            if (auto c = ParseColor(std::string_view(entry).substr(eq + 1))) return c;
        }
    }
    if (!value.empty() && value[0] == '#') {
        std::string_view hex = value.substr(1);
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        // Alpha stays 1 for six digits: "#FF8000" gives 255, 128 and 0, so about 1, 0.5 and 0. The
        // length check above keeps hex[i + 1] in range.
        float ch[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        return Color{ch[0], ch[1], ch[2], ch[3]};
    }
    std::string name = Lower(value);
    for (const NamedColor& n : kNamed)
        if (name == n.name)
            return Color{static_cast<float>((n.rgb >> 16) & 0xFF) / 255.0f,
                         static_cast<float>((n.rgb >> 8) & 0xFF) / 255.0f,
                         static_cast<float>(n.rgb & 0xFF) / 255.0f, 1.0f};
    return std::nullopt;
}

std::vector<StyledChar> Parse(std::string_view text, bool rich, const ColorNames* names) {
    std::vector<char32_t> cps = Utf8::Decode(text);
    std::vector<StyledChar> out;
    out.reserve(cps.size());
    std::vector<Color> open;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (rich && cps[i] == U'<') {
            std::size_t end = i + 1;
            // Stopping at a second "<" leaves the first one literal in "a < b <color=red>" and
            // still finds the real tag.
            while (end < cps.size() && end - i <= kMaxTagLength && cps[end] != U'>' && cps[end] != U'<' &&
                   cps[end] != U'\n')
                ++end;
            if (end < cps.size() && cps[end] == U'>') {
                std::string body = Utf8::Encode(cps, i + 1, end);
                std::string lower = Lower(body);
                bool consumed = false;
                if (lower.rfind("color=", 0) == 0) {
                    if (auto c = ParseColor(std::string_view(body).substr(6), names)) {
                        open.push_back(*c);
                        consumed = true;
                    }
                } else if (lower == "/color" && !open.empty()) {
                    open.pop_back();
                    consumed = true;
                }
                if (consumed) {
                    // The loop's own increment then steps past the ">". An unconsumed tag falls
                    // through instead: its "<" is kept and the scan resumes at the next character.
                    i = end;
                    continue;
                }
            }
        }
        StyledChar sc;
        sc.code = cps[i];
        if (!open.empty()) {
            sc.tagged = true;
            sc.color = open.back();
        }
        out.push_back(sc);
    }
    return out;
}

} // namespace Kavro::RichText
