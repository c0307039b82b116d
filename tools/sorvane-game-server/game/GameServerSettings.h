// Rules of one reference game server run: the daily closed period it reports, how long an idle
// session stays valid, and the clock (tests replace it).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "tools/sorvane-game-server/game/ClockTime.h"

namespace SorvaneServer {

struct GameServerSettings {
    // Reported to the game with every user information reply; none means play is never closed.
    std::optional<ClosedPeriod> closedPeriod;
    // A session not used (login, user information, heartbeat) for this long is expired. The game
    // sends a heartbeat every minute while it runs, so this only ends forgotten sessions.
    std::int64_t sessionIdleSeconds = 12 * 60 * 60;
    // A "game/over" keeps its session this long. The game sends one a minute while it runs and
    // one when the pupil quits, so a session ends soon after play, not hours later.
    std::int64_t sessionAfterHeartbeatSeconds = 30 * 60;
    // Live sessions one account may hold; a new login ends the oldest beyond it. The guest account
    // is shared by every guest, so it may hold many.
    int maxSessionsPerAccount = 8;
    int maxGuestSessions = 5000;
    // Seconds since 1970; empty means the system clock.
    std::function<std::int64_t()> clock;
    // How a throttled login is held (LoginThrottle); empty means a real sleep.
    std::function<void(std::chrono::milliseconds)> throttleSleep;
};

} // namespace SorvaneServer
