/*
 * Holds the untemplated part of the logger: the colour names known to the type registry and the
 * wrapping of a text in its colour tag.
 */
#include "framework/util/KLogger.h"

#include "platform/core/TypeRegistry.h"

namespace Kavro {

// With these names registered, an eLogColor passed as a format argument prints as "RED" rather
// than 1.
KAVRO_REGISTER_TYPE(eLogColor, "Kavro.eLogColor")
    .EnumMember("BLACK", eLogColor::BLACK)
    .EnumMember("RED", eLogColor::RED)
    .EnumMember("YELLOW", eLogColor::YELLOW)
    .EnumMember("BLUE", eLogColor::BLUE)
    .EnumMember("GRAY", eLogColor::GRAY)
    .EnumMember("GREEN", eLogColor::GREEN)
    .EnumMember("CYAN", eLogColor::CYAN)
    .EnumMember("CLEAR", eLogColor::CLEAR)
    .EnumMember("WHITE", eLogColor::WHITE);

std::string_view KLogger::ColorTag(eLogColor col) {
    switch (col) {
    case eLogColor::BLACK:
        return "<color=black>";
    case eLogColor::RED:
        return "<color=red>";
    case eLogColor::YELLOW:
        return "<color=yellow>";
    case eLogColor::BLUE:
        return "<color=blue>";
    case eLogColor::GRAY:
        return "<color=gray>";
    case eLogColor::GREEN:
        return "<color=green>";
    case eLogColor::CYAN:
        return "<color=cyan>";
    case eLogColor::CLEAR:
        return "<color=clear>";
    case eLogColor::WHITE:
        return "<color=white>";
    }
    // Reached only by a value outside the enumerators, such as one cast from 9.
    return "<color=white>";
}

// ColorWrite fills the placeholders after this wrapping; the tags hold no braces, so formatting
// leaves them as they are.
std::string KLogger::ColorFormat(eLogColor col, std::string_view log) {
    std::string f(ColorTag(col));
    f += log;
    f += "</color>";
    return f;
}

} // namespace Kavro
