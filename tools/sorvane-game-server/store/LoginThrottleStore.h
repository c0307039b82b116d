// Where the login throttle keeps its counts of failed logins, per kind of key and key: the game
// store implements it on SQLite and PostgreSQL, so every server process sees the same counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace SorvaneServer {

// The failures recorded for one key.
struct LoginFailures {
    std::int64_t count = 0;
    std::int64_t lastFailureMs = 0; // milliseconds since 1970
};

// Where the counts live (the game store implements it on SQLite and PostgreSQL).
class LoginThrottleStore {
public:
    virtual ~LoginThrottleStore() = default;
    virtual std::optional<LoginFailures> FindLoginFailures(std::string_view kind, std::string_view key) = 0;
    // Counts one failure at `nowMs`: the stored count first loses one per `leakEveryMs` since the
    // last failure, then gains one. Rows quiet since `forgetBeforeMs` are dropped. Returns the new
    // count.
    virtual std::int64_t AddLoginFailure(std::string_view kind, std::string_view key, std::int64_t nowMs,
                                         std::int64_t leakEveryMs, std::int64_t forgetBeforeMs) = 0;
    virtual void ClearLoginFailures(std::string_view kind, std::string_view key) = 0;
};

} // namespace SorvaneServer
