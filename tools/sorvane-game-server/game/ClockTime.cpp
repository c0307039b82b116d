/*
 * Turns a time of day into its five-character text and back; a time that Parse accepted comes out
 * of ToString as the same text.
 */
#include "tools/sorvane-game-server/game/ClockTime.h"

#include <cstdio>

namespace SorvaneServer {

namespace {
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

std::optional<ClockTime> ClockTime::Parse(std::string_view text) {
    if (text.size() != 5 || text[2] != ':') return std::nullopt;
    for (std::size_t i : {0u, 1u, 3u, 4u})
        if (!IsDigit(text[i])) return std::nullopt;
    // "09:30" gives hour 9 and minute 30; "24:00" gets this far and fails the range check.
    ClockTime time{(text[0] - '0') * 10 + (text[1] - '0'), (text[3] - '0') * 10 + (text[4] - '0')};
    if (time.hour > 23 || time.minute > 59) return std::nullopt;
    return time;
}

std::string ClockTime::ToString() const {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    return text;
}

} // namespace SorvaneServer
