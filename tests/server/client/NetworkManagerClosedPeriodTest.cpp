// The daily closed period: the rule itself (over midnight or within a day), and the check each
// frame that opens the quit message while logged in.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/server/client/NetworkManagerTestSupport.h"

namespace NetworkManagerTests {
namespace {

// One table of clock cases drives two tests, so the pure rule and the frame check are held to the
// same answers. The first test passes start, end and time straight to IsShutDownTime; the second
// writes them to the NetworkManager statics and the fixture's clock, steps one frame and looks at
// the message box. The last two tests cover the login gate, the confirm button and the minute the
// period begins.
struct PeriodCase {
    const char* name;
    NetworkManager::LocalDateTime start;
    NetworkManager::LocalDateTime end;
    NetworkManager::LocalDateTime now;
    bool closed;
};

// Both ends belong to the period: 22:00 and 13:00 are closed, 06:01 and 13:01 are open. A start
// later than the end wraps over midnight, so 22-06 closes 23:00 and 05:00 but not 12:00, although
// all three values carry the same date.
std::vector<PeriodCase> PeriodCases() {
    return {
        {"22-06 at 23:00", At(2025, 3, 2, 22, 0), At(2025, 3, 2, 6, 0), At(2025, 3, 2, 23, 0), true},
        {"22-06 at 05:00", At(2025, 3, 2, 22, 0), At(2025, 3, 2, 6, 0), At(2025, 3, 2, 5, 0), true},
        {"22-06 at 12:00", At(2025, 3, 2, 22, 0), At(2025, 3, 2, 6, 0), At(2025, 3, 2, 12, 0), false},
        {"22-06 at 22:00 (start)", At(2025, 3, 2, 22, 0), At(2025, 3, 2, 6, 0), At(2025, 3, 2, 22, 0), true},
        {"22-06 at 06:01", At(2025, 3, 2, 22, 0), At(2025, 3, 2, 6, 0), At(2025, 3, 2, 6, 1), false},
        {"12-13 at 12:30", At(2025, 3, 2, 12, 0), At(2025, 3, 2, 13, 0), At(2025, 3, 2, 12, 30), true},
        {"12-13 at 13:01", At(2025, 3, 2, 12, 0), At(2025, 3, 2, 13, 0), At(2025, 3, 2, 13, 1), false},
        {"12-13 at 13:00 (end)", At(2025, 3, 2, 12, 0), At(2025, 3, 2, 13, 0), At(2025, 3, 2, 13, 0), true},
        {"12-13 at 11:59", At(2025, 3, 2, 12, 0), At(2025, 3, 2, 13, 0), At(2025, 3, 2, 11, 59), false},
        {"no period received", {}, {}, At(2025, 3, 2, 12, 0), false},
    };
}

TEST(NetworkManagerClosedPeriod, IsShutDownTimeClosesWithinThePeriodAndOverMidnight) {
    for (const PeriodCase& c : PeriodCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NetworkManager::IsShutDownTime(c.start, c.end, c.now), c.closed);
    }
}

// GoogleTest does not let TEST and TEST_F share a suite name, so the fixture tests need a name of
// their own.
class NetworkManagerClosedPeriodCheck : public ClientTest {};

TEST_F(NetworkManagerClosedPeriodCheck, EachFrameWhileLoggedInOpensTheQuitMessageWhenClosed) {
    for (const PeriodCase& c : PeriodCases()) {
        SCOPED_TRACE(c.name);
        // All cases run in one fixture; a box left open by the 05:00 case would make the 12:00
        // case fail.
        popup->ClosePopup();
        NetworkManager::isLogin = true;
        NetworkManager::shutDownStartDateTime = c.start;
        NetworkManager::shutDownEndDateTime = c.end;
        now = c.now;
        ASSERT_NE(NetworkManager::Instance(), nullptr);
        backend.Step();
        EXPECT_EQ(popup->IsOpen(), c.closed);
        if (!c.closed) continue;
        EXPECT_EQ(popupText->GetText(), "종료시간이 되어 게임이 종료됩니다.");
        EXPECT_FALSE(popupCancel->ActiveSelf());
    }
    // Five cases have opened the box by now, and opening it alone must not quit.
    EXPECT_FALSE(engine.QuitRequested());
}

TEST_F(NetworkManagerClosedPeriodCheck, ConfirmingTheMessageQuitsAndTheCheckWaitsForTheLogin) {
    NetworkManager::Instance();
    NetworkManager::shutDownStartDateTime = At(2025, 3, 2, 12, 0);
    NetworkManager::shutDownEndDateTime = At(2025, 3, 2, 13, 0);
    now = At(2025, 3, 2, 12, 30);

    // 12:30 lies inside 12:00-13:00, so only the missing login can keep the box closed here.
    backend.StepFrames(3);
    EXPECT_FALSE(popup->IsOpen()) << "no check before the user information reply";

    NetworkManager::isLogin = true;
    backend.Step();
    ASSERT_TRUE(popup->IsOpen());
    // Closed by hand, the box comes back on the next frame.
    popup->ClosePopup();
    backend.Step();
    ASSERT_TRUE(popup->IsOpen());

    popup->ConfirmButton();
    EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(NetworkManagerClosedPeriodCheck, TheMessageOpensAtTheFirstFrameOfThePeriod) {
    NetworkManager::Instance();
    NetworkManager::isLogin = true;
    NetworkManager::shutDownStartDateTime = At(2025, 3, 2, 22, 0);
    NetworkManager::shutDownEndDateTime = At(2025, 3, 2, 6, 0);
    now = At(2025, 3, 2, 21, 59);
    backend.StepFrames(2);
    EXPECT_FALSE(popup->IsOpen());
    // One minute later a single frame is enough, because the clock is read again each frame.
    now = At(2025, 3, 2, 22, 0);
    backend.Step();
    EXPECT_TRUE(popup->IsOpen());
}

} // namespace
} // namespace NetworkManagerTests
