// Login throttling on both stores: failed logins make later attempts on the same account or from
// the same address wait longer, up to a cap; the right password still gets in after the wait;
// every process on the database sees the same counts; the guest account is never held.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/tools/sorvane-game-server/GameServerTestSupport.h"
#include "tests/tools/sorvane-game-server/StoreKinds.h"
#include "tools/sorvane-game-server/game/GameServer.h"
#include "tools/sorvane-game-server/game/LoginThrottle.h"

namespace SorvaneServer {
namespace {

using std::chrono::milliseconds;
using TestSupport::StoreKind;

constexpr const char* kPassword = "right-pass-1";

class LoginThrottleTest : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        _address = TestSupport::FreshStore(GetParam(), _folder.File("game.db"));
        ASSERT_FALSE(_address.empty()) << TestSupport::StoreFailure(GetParam());
        _server = Process();
        _server->AddAccount({"pupil01", kPassword, "", "", 4});
        _server->AddAccount({"pupil02", kPassword, "", "", 4});
        _server->EnsureGuestAccount("guest", "guest-pass");
    }

    // One server process on the test's database; its held logins are recorded, not slept.
    std::unique_ptr<GameServer> Process() {
        GameServerSettings settings;
        settings.clock = [this] { return _now; };
        settings.throttleSleep = [this](milliseconds wait) { _waits.push_back(wait.count()); };
        return std::make_unique<GameServer>(_address, settings);
    }

    // The wait the attempt was held for (0 when it was not held), and its code.
    std::pair<long long, int> Attempt(GameServer& server, const char* id, const char* password,
                                      const char* address = "10.0.0.1") {
        _waits.clear();
        const int code = server.Login(GameServer::GameNo, id, password, address).Code();
        return {_waits.empty() ? 0 : _waits.front(), code};
    }

    TestSupport::TempFolder _folder;
    std::string _address;
    std::int64_t _now = 1'700'000'000;
    std::vector<long long> _waits;
    std::unique_ptr<GameServer> _server;
};

TEST_P(LoginThrottleTest, FailuresOnOneAccountGrowTheWaitUpToItsCapAndTheRightPasswordStillGetsIn) {
    // Three free failures, then 1 s doubling to 8 s, whatever the address.
    const std::vector<long long> expected = {0, 0, 0, 0, 1000, 2000, 4000, 8000, 8000};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const char* address = i % 2 ? "10.0.0.1" : "10.0.0.2";
        EXPECT_EQ(Attempt(*_server, "pupil01", "guess", address), std::make_pair(expected[i], -1));
    }
    // The pupil is held for the wait, never locked out, and the success forgets the failures.
    EXPECT_EQ(Attempt(*_server, "pupil01", kPassword, "10.0.0.3"), std::make_pair(8000LL, 1));
    EXPECT_EQ(Attempt(*_server, "pupil01", "guess", "10.0.0.3").first, 0);
    // Another account was never held, and an unknown id counts like a known one.
    EXPECT_EQ(Attempt(*_server, "pupil02", kPassword, "10.0.0.3"), std::make_pair(0LL, 1));
    for (int i = 0; i < 4; ++i)
        Attempt(*_server, "nobody", "guess", "10.0.0.4");
    EXPECT_EQ(Attempt(*_server, "nobody", "guess", "10.0.0.4").first, 1000);
}

TEST_P(LoginThrottleTest, FailuresLeakAwayWithQuietTime) {
    for (int i = 0; i < 6; ++i)
        Attempt(*_server, "pupil01", "guess");
    EXPECT_EQ(Attempt(*_server, "pupil01", "guess").first, 4000);
    // Seven failures; an hour of quiet forgets them all (one a minute), so the next is free.
    _now += 3600;
    EXPECT_EQ(Attempt(*_server, "pupil01", "guess").first, 0);
    EXPECT_EQ(Attempt(*_server, "pupil01", "guess").first, 0);
    // Past the wait itself, an attempt is not held at all.
    for (int i = 0; i < 2; ++i)
        Attempt(*_server, "pupil01", "guess");
    _now += 2;
    EXPECT_EQ(Attempt(*_server, "pupil01", "guess").first, 0);
}

TEST_P(LoginThrottleTest, OneAddressGuessingManyAccountsIsHeldButOtherAddressesAreNot) {
    // Twenty failures from one address are free (a classroom shares one); the next ones count.
    for (int i = 0; i < 21; ++i) {
        const std::string id = "someone" + std::to_string(i);
        ASSERT_EQ(Attempt(*_server, id.c_str(), "guess", "192.0.2.7").first, 0) << i;
    }
    EXPECT_EQ(Attempt(*_server, "pupil02", "guess", "192.0.2.7").first, 250);
    EXPECT_EQ(Attempt(*_server, "pupil02", kPassword, "192.0.2.8"), std::make_pair(0LL, 1));
    // A right password does not clear the address: a guesser may share it with pupils.
    EXPECT_EQ(Attempt(*_server, "pupil01", kPassword, "192.0.2.7"), std::make_pair(500LL, 1));
}

TEST_P(LoginThrottleTest, EveryProcessOnTheDatabaseSeesTheSameCounts) {
    std::unique_ptr<GameServer> other = Process();
    for (int i = 0; i < 4; ++i)
        Attempt(i % 2 ? *_server : *other, "pupil01", "guess");
    EXPECT_EQ(Attempt(*other, "pupil01", "guess").first, 1000);
    EXPECT_EQ(Attempt(*_server, "pupil01", "guess").first, 2000);
}

TEST_P(LoginThrottleTest, TheGuestAccountIsNeverHeldForItsOwnFailures) {
    for (int i = 0; i < 10; ++i)
        Attempt(*_server, "guest", "wrong", "10.0.0.9");
    EXPECT_EQ(Attempt(*_server, "guest", "guest-pass", "10.0.0.10"), std::make_pair(0LL, 1));
}

INSTANTIATE_TEST_SUITE_P(SQLite, LoginThrottleTest, testing::Values(StoreKind::Sqlite));
INSTANTIATE_TEST_SUITE_P(PostgreSQL, LoginThrottleTest, testing::Values(StoreKind::Postgres));

TEST(LoginThrottleRuleTest, WaitsDoubleFromTheFirstAndStopAtTheCap) {
    const ThrottleRule rule{2, milliseconds(100), milliseconds(700), milliseconds(1000)};
    const std::vector<long long> expected = {0, 0, 0, 100, 200, 400, 700, 700};
    for (std::size_t failures = 0; failures < expected.size(); ++failures)
        EXPECT_EQ(LoginThrottle::WaitAfter(static_cast<std::int64_t>(failures), rule).count(),
                  expected[failures])
            << failures;
    EXPECT_EQ(LoginThrottle::WaitAfter(1'000'000, rule).count(), 700) << "no overflow";
}

} // namespace
} // namespace SorvaneServer
