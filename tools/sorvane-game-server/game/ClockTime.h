// A time of day to the minute, written "HH:MM" with two digits each (the form the game reads
// back with a fixed pattern), and the daily closed period built from two of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace SorvaneServer {

struct ClockTime {
    int hour = 0;
    int minute = 0;

    // Accepts exactly "HH:MM", 00:00 to 23:59; anything else (one-digit hour, seconds,
    // spaces) is empty.
    static std::optional<ClockTime> Parse(std::string_view text);
    std::string ToString() const;

    friend bool operator==(const ClockTime&, const ClockTime&) = default;
};

// Play is closed every day from `from` until `until`; `from` later than `until` runs over midnight.
struct ClosedPeriod {
    ClockTime from;
    ClockTime until;
};

} // namespace SorvaneServer
