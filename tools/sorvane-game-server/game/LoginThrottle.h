// Slows password guessing without letting anyone lock a pupil out. Failed logins are counted per
// key (an account, a client address; `kind` tells them apart, so other logins such as teachers'
// can have keys of their own) in the database, so every server process sees the same counts.
// After a few free failures each further one makes the key's next attempt wait longer (doubling
// up to a cap). An attempt is then held for that wait and checked as usual: the right password
// always gets in, only later, so a stranger guessing a pupil's password delays that pupil by at
// most the cap and never locks the account. Counts leak away with time, so an occasional typo
// never adds up.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sorvane-game-server/store/LoginThrottleStore.h"

namespace SorvaneServer {

// How one kind of key is throttled.
struct ThrottleRule {
    int freeFailures = 3;                       // failures before any wait
    std::chrono::milliseconds firstWait{1000};  // the wait after the first counted failure
    std::chrono::milliseconds maxWait{8000};    // the wait never grows past this
    std::chrono::milliseconds leakEvery{60000}; // one failure is forgotten per this much quiet time

    // One pupil's or teacher's account: a few typos are free.
    static ThrottleRule PerAccount();
    // One client address: a classroom behind one address mistypes often, so many are free and they
    // leak quickly; a guesser from one address still slows down.
    static ThrottleRule PerAddress();
};

struct ThrottleKey {
    std::string kind; // e.g. "pupil-account", "pupil-address"
    std::string key;  // the login id or the client address
    ThrottleRule rule;
};

class LoginThrottle {
public:
    using Clock = std::function<std::int64_t()>;                    // milliseconds since 1970
    using Sleeper = std::function<void(std::chrono::milliseconds)>; // holds the calling thread

    // Empty `clock` and `sleep` mean the system clock and a real sleep.
    explicit LoginThrottle(LoginThrottleStore& store, Clock clock = {}, Sleeper sleep = {});

    // How long an attempt on these keys must wait now before it is checked (the longest of them).
    std::chrono::milliseconds WaitFor(const std::vector<ThrottleKey>& keys) const;
    // Holds the caller for WaitFor(keys).
    void WaitBeforeAttempt(const std::vector<ThrottleKey>& keys) const;
    void RecordFailure(const std::vector<ThrottleKey>& keys) const;
    // A right password: the key's failures are forgotten (used for the account, not the address,
    // which a guesser may share with pupils who log in fine).
    void RecordSuccess(const ThrottleKey& key) const;

    // The wait that `failures` recent failures give under `rule`.
    static std::chrono::milliseconds WaitAfter(std::int64_t failures, const ThrottleRule& rule);

private:
    std::int64_t NowMs() const;

    LoginThrottleStore& store_;
    Clock clock_;
    Sleeper sleep_;
};

} // namespace SorvaneServer
