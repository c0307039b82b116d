// Rich-text colour markup of texts: "<color=red>", "<color=#RRGGBB>", "<color=#RRGGBBAA>" and
// "</color>", nested. Anything else between angle brackets, a closing tag with nothing open
// and a colour that cannot be read are shown as written.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/math/Color.h"

namespace Kavro {

// One character of a parsed text; `tagged` when a colour tag covers it.
struct StyledChar {
    char32_t code = 0;
    bool tagged = false;
    Color color;
};

namespace RichText {

// The characters of `text` with their colours; with `rich` false every character is literal.
std::vector<StyledChar> Parse(std::string_view text, bool rich = true);
// A colour name ("red", "cyan", ...) or "#RRGGBB" / "#RRGGBBAA"; none when it is neither.
std::optional<Color> ParseColor(std::string_view value);

} // namespace RichText

} // namespace Kavro
