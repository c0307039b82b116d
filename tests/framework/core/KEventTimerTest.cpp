/*
 * Checks the countdown of a timer component by stepping an engine in fixed slices and noting the
 * frame in which its event reaches the timer's node. The fixture leaves the node inactive, so each
 * test decides when counting starts, by activating the node or calling Play. Expected frames
 * follow from the duration divided by the 0.25 s step. A last test reads the timer's entry in the
 * type registry.
 */
#include "framework/core/KEventTimer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/KEventHandler.h"
#include "framework/core/KScheduler.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
namespace {

// A timer on its own node with a handler recording the frame of each raise; steps of 0.25 s.
class KEventTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        node = engine.CreateNode("Timer");
        // Has to come before AddComponent, or the timer would begin counting during the setup.
        node->SetActive(false);
        timer = node->AddComponent<KEventTimer>();
        Listen("OnEventTimerEnd");
    }
    void TearDown() override { KEventHandler::ClearTable(); }

    void Listen(const std::string& name) {
        // Captures the name by value, because the handler outlives this call's parameter.
        KEventHandler::RegisterEvent(node, name, [this, name] {
            raised.push_back(name + "@" + std::to_string(engine.GetTime().frameCount));
        });
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            engine.Step(0.25f);
    }
    std::string At(int frame) const { return "OnEventTimerEnd@" + std::to_string(frame); }

    Engine engine;
    Node* node = nullptr;
    KEventTimer* timer = nullptr;
    std::vector<std::string> raised;
};

TEST_F(KEventTimerTest, AnEnabledTimerRaisesItsEventOnItsNodeOnceADurationLater) {
    EXPECT_FALSE(timer->IsPlay());
    node->SetActive(true);
    EXPECT_TRUE(timer->IsPlay());
    // The default duration is 1 s, which is 4 steps of 0.25 s: silent through frame 3, raised in
    // frame 4. 0.25 is exact in binary, so the steps add up without rounding.
    Steps(3);
    EXPECT_TRUE(raised.empty());
    Steps(1);
    EXPECT_EQ(raised, (std::vector<std::string>{At(4)}));
    EXPECT_FALSE(timer->IsPlay());
    Steps(8);
    EXPECT_EQ(raised.size(), 1u);
}

TEST_F(KEventTimerTest, DisablingPreventsTheEventAndEnablingStartsAFullDurationAgain) {
    node->SetActive(true);
    Steps(3);
    timer->SetEnabled(false);
    EXPECT_FALSE(timer->IsPlay());
    Steps(4);
    EXPECT_TRUE(raised.empty());
    timer->SetEnabled(true); // at the end of frame 7
    // A full second from frame 7 ends in frame 11; keeping the 3 steps counted earlier would have
    // raised in frame 8.
    Steps(3);
    EXPECT_TRUE(raised.empty());
    Steps(1);
    EXPECT_EQ(raised, (std::vector<std::string>{At(11)}));
}

TEST_F(KEventTimerTest, PauseKeepsTheCountdownAndPlayRestartsItWithTheCurrentDuration) {
    timer->Pause(); // never played: nothing happens
    timer->Resume();
    EXPECT_FALSE(timer->IsPlay());
    node->SetActive(true);
    Steps(2);
    // Two steps are counted, four pass while paused and two more complete the second: 2 + 4 + 2
    // gives frame 8.
    timer->Pause();
    EXPECT_FALSE(timer->IsPlay());
    Steps(4);
    timer->Resume();
    Steps(2);
    EXPECT_EQ(raised, (std::vector<std::string>{At(8)}));

    // 0.5 s is 2 steps. Played after frame 8 and again after frame 9, the timer ends in frame 11,
    // not 10.
    timer->Duration = 0.5f;
    timer->Play();
    Steps(1);
    timer->Play(); // restarts from 0
    Steps(1);
    EXPECT_EQ(raised.size(), 1u);
    Steps(1);
    EXPECT_EQ(raised, (std::vector<std::string>{At(8), At(11)}));
}

TEST_F(KEventTimerTest, FinishRaisesAtOnceAndStops) {
    timer->EventName = "Custom";
    Listen("Custom");
    node->SetActive(true);
    Steps(1);
    timer->Finish();
    EXPECT_EQ(raised, (std::vector<std::string>{"Custom@1"}));
    EXPECT_FALSE(timer->IsPlay());
    Steps(8);
    EXPECT_EQ(raised.size(), 1u);
}

TEST_F(KEventTimerTest, ATimerDestroyedWhileCountingRaisesNothing) {
    node->SetActive(true);
    Steps(2);
    engine.Destroy(node);
    Steps(8);
    EXPECT_TRUE(raised.empty());
}

TEST(KEventTimerTypeTest, IsRegisteredWithItsEditableFields) {
    const TypeInfo* type = TypeRegistry::FindByFullName("Kavro.KEventTimer");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->IsSubclassOf(TypeRegistry::Find<Component>()));
    // ASSERT, because the lines below index both fields.
    ASSERT_EQ(type->OwnFields().size(), 2u);
    EXPECT_EQ(type->OwnFields()[0].name, "Duration");
    EXPECT_EQ(type->OwnFields()[1].name, "EventName");
    KEventTimer defaults;
    EXPECT_EQ(std::any_cast<float>(type->OwnFields()[0].get(&defaults)), 1.0f);
    EXPECT_EQ(std::any_cast<std::string>(type->OwnFields()[1].get(&defaults)), "OnEventTimerEnd");
    EXPECT_EQ(type->FindMethods("Finish").size(), 1u);
}

} // namespace
} // namespace Kavro
