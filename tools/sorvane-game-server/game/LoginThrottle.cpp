/*
 * Turns stored failure counts into waiting time before a password check. WaitBeforeAttempt reads
 * the counts through WaitFor and holds the caller, then the caller reports the outcome with
 * RecordFailure or RecordSuccess. The object itself keeps no counts, so its methods are const and
 * everything that changes lies in the store, which must outlive it.
 */
#include "tools/sorvane-game-server/game/LoginThrottle.h"

#include <algorithm>
#include <thread>

namespace SorvaneServer {

namespace {

// A key quiet for this long has leaked every failure a guesser could have piled up.
constexpr std::int64_t kForgetAfterMs = 24LL * 60 * 60 * 1000;

} // namespace

// Failures 1 to 3 cost nothing; the 4th gives 1 s, then 2 s, 4 s and 8 s from the 7th on.
ThrottleRule ThrottleRule::PerAccount() {
    return {3, std::chrono::milliseconds(1000), std::chrono::milliseconds(8000),
            std::chrono::milliseconds(60000)};
}

// The first 20 failures are free; the 21st gives 250 ms, and the 25th reaches the cap of 4 s.
ThrottleRule ThrottleRule::PerAddress() {
    return {20, std::chrono::milliseconds(250), std::chrono::milliseconds(4000),
            std::chrono::milliseconds(3000)};
}

LoginThrottle::LoginThrottle(LoginThrottleStore& store, Clock clock, Sleeper sleep)
    : store_(store), clock_(std::move(clock)), sleep_(std::move(sleep)) {}

std::int64_t LoginThrottle::NowMs() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// With the account rule, 5 failures leave 2 counted ones and so one doubling: 1000 << 1 = 2000 ms.
// The cap is applied after the shift.
std::chrono::milliseconds LoginThrottle::WaitAfter(std::int64_t failures, const ThrottleRule& rule) {
    const std::int64_t counted = failures - rule.freeFailures;
    if (counted <= 0) return std::chrono::milliseconds(0);
    // Doubling from the first wait; the shift is bounded so it cannot overflow.
    const std::int64_t doublings = std::min<std::int64_t>(counted - 1, 30);
    const std::int64_t wait = rule.firstWait.count() << doublings;
    return std::chrono::milliseconds(std::min<std::int64_t>(wait, rule.maxWait.count()));
}

// Takes the longest wait, not the sum, and a key without failures adds none. Time already passed
// counts: 5 account failures, the last one 500 ms ago, leave 1500 ms of the 2000.
std::chrono::milliseconds LoginThrottle::WaitFor(const std::vector<ThrottleKey>& keys) const {
    const std::int64_t now = NowMs();
    std::chrono::milliseconds longest(0);
    for (const ThrottleKey& key : keys) {
        const std::optional<LoginFailures> failures = store_.FindLoginFailures(key.kind, key.key);
        if (!failures) continue;
        const std::int64_t allowedAt = failures->lastFailureMs + WaitAfter(failures->count, key.rule).count();
        // A clock that went back must not make the wait longer than the rule allows.
        const std::int64_t left = std::min<std::int64_t>(allowedAt - now, key.rule.maxWait.count());
        longest = std::max(longest, std::chrono::milliseconds(std::max<std::int64_t>(left, 0)));
    }
    return longest;
}

// The wait is worked out once, before the hold; failures recorded meanwhile do not lengthen it.
void LoginThrottle::WaitBeforeAttempt(const std::vector<ThrottleKey>& keys) const {
    const std::chrono::milliseconds wait = WaitFor(keys);
    if (wait.count() <= 0) return;
    if (sleep_)
        sleep_(wait);
    else
        std::this_thread::sleep_for(wait);
}

void LoginThrottle::RecordFailure(const std::vector<ThrottleKey>& keys) const {
    const std::int64_t now = NowMs();
    // All keys get the same time stamp. A leak interval below 1 ms is raised to 1, so the store is
    // always given a positive one.
    for (const ThrottleKey& key : keys)
        store_.AddLoginFailure(key.kind, key.key, now, std::max<std::int64_t>(key.rule.leakEvery.count(), 1),
                               now - kForgetAfterMs);
}

void LoginThrottle::RecordSuccess(const ThrottleKey& key) const {
    store_.ClearLoginFailures(key.kind, key.key);
}

} // namespace SorvaneServer
