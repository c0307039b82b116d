// Rich-text colour markup of texts: "<color=red>", "<color=#RRGGBB>", "<color=#RRGGBBAA>" and
// "</color>", nested. Anything else between angle brackets, a closing tag with nothing open
// and a colour that cannot be read are shown as written.
#pragma once

#include <optional>
#include <string>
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

// Colour names of one text's own, each "name=#RRGGBB" (or "#RRGGBBAA"): a text can keep its
// markup ("<color=blue>") and still be drawn in a shade that suits its panel. Entries that
// cannot be read are ignored.
using ColorNames = std::vector<std::string>;

// The characters of `text` with their colours; with `rich` false every character is literal.
// `names`, when given, is looked up before the standard colour names.
std::vector<StyledChar> Parse(std::string_view text, bool rich = true, const ColorNames* names = nullptr);
// A colour name ("red", "cyan", ...) or "#RRGGBB" / "#RRGGBBAA"; none when it is neither.
std::optional<Color> ParseColor(std::string_view value, const ColorNames* names = nullptr);

} // namespace RichText

} // namespace Kavro
