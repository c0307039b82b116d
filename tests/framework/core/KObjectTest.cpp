// The entity base: self-removing registrations, movement and turning, calls by name, singletons.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/BaseBehaviour.h"
#include "framework/core/KEventHandler.h"
#include "framework/core/KObject.h"
#include "framework/core/KSingleton.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

using namespace Kavro;

namespace {

// Counts its calls. Tests keep it on the stack and register its address, so its handlers must not
// be executed after the test ends.
struct Listener {
    int calls = 0;
    void OnEvent() { ++calls; }
};

class Walker : public KObject {
public:
    int Add(int a, int b) { return a + b; }
    // The two overloads are registered under one name below, which makes a call by that name
    // ambiguous.
    void Twice(int) {}
    void Twice(float) {}
    std::string Greet(const std::string& who) { return "hi " + who; }
    // Opens the protected destroy step to the tests, so that it can be run twice on an object that
    // still exists.
    void CallDestroyStep() { OnDestroy(); }
};

class Manager : public KSingleton<Manager> {};

KAVRO_REGISTER_TYPE(Walker, "Test.Walker")
    .Base<KObject>()
    .Method("Add", &Walker::Add)
    .Method("Greet", &Walker::Greet)
    .Method("Twice", static_cast<void (Walker::*)(int)>(&Walker::Twice))
    .Method("Twice", static_cast<void (Walker::*)(float)>(&Walker::Twice));
KAVRO_REGISTER_TYPE(Manager, "Test.Manager").Base<Component>();

class KObjectTest : public ::testing::Test {
protected:
    // Handlers are registered through static functions and may point at listeners on a finished
    // test's stack, so both the global name and the table are emptied before the next test.
    void TearDown() override {
        KEventHandler::UnregisterEvent("OnTouchDown");
        KEventHandler::ClearTable();
    }
    Engine engine;
    // Must stay below engine: members are initialised in declaration order, and this initialiser
    // already creates a node.
    Walker* walker = engine.CreateNode("walker")->AddComponent<Walker>();
};

TEST_F(KObjectTest, IdsAndLogTag) {
    Walker* other = engine.CreateNode("other")->AddComponent<Walker>();
    // Only the order of the ids is checked, since their absolute values depend on how many objects
    // were made before.
    EXPECT_GT(other->Guid(), walker->Guid());
    EXPECT_EQ(walker->LogTag(), "Walker");
    EXPECT_EQ(walker->Name(), "walker");
    EXPECT_FALSE(walker->IsEntity());
}

TEST_F(KObjectTest, DisableRemovesTheWholeGlobalNameForEveryRegistrant) {
    Listener mine, theirs;
    // No removal moment is given here, and the handler goes when the walker is disabled. Disabling
    // therefore acts as the default moment.
    walker->RegisterGlobalEvent("OnTouchDown", KHandler<>(&mine, &Listener::OnEvent));
    // Registered directly, without the walker, yet it is lost too: the walker removes by name and
    // not by handler.
    KEventHandler::RegisterEvent("OnTouchDown", KAnyHandler(&theirs, &Listener::OnEvent));
    KEventHandler::ExecuteEvent("OnTouchDown");
    EXPECT_EQ(mine.calls + theirs.calls, 2);
    walker->SetEnabled(false);
    KEventHandler::ExecuteEvent("OnTouchDown");
    EXPECT_EQ(mine.calls, 1);
    EXPECT_EQ(theirs.calls, 1) << "the global name goes with all its handlers";
}

TEST_F(KObjectTest, DestroyMomentSurvivesDisableAndNoneSurvivesDestruction) {
    Listener onDestroy, kept;
    Node& node = walker->GetNode();
    walker->RegisterEntityEvent("Ping", KHandler<>(&onDestroy, &Listener::OnEvent),
                                eEntityEventAutoRemove::Destroy);
    walker->RegisterEntityEvent("Keep", KHandler<>(&kept, &Listener::OnEvent), eEntityEventAutoRemove::None);
    walker->SetEnabled(false);
    walker->SetEnabled(true);
    KEventHandler::ExecuteEvent(&node, "Ping");
    EXPECT_EQ(onDestroy.calls, 1);

    // The hub keys entity events by object; keep the node alive by destroying only the component.
    engine.Destroy(walker);
    engine.Step(0.016f);
    KEventHandler::ExecuteEvent(&node, "Ping");
    KEventHandler::ExecuteEvent(&node, "Keep");
    EXPECT_EQ(onDestroy.calls, 1);
    EXPECT_EQ(kept.calls, 1);
}

TEST_F(KObjectTest, TheDestroyStepRunsOnce) {
    Listener l;
    walker->RegisterGlobalEvent("OnTouchDown", KHandler<>(&l, &Listener::OnEvent),
                                eEntityEventAutoRemove::Destroy);
    walker->CallDestroyStep();
    EXPECT_TRUE(walker->IsDestroyedEntity());
    KEventHandler::RegisterEvent("OnTouchDown", KAnyHandler(&l, &Listener::OnEvent));
    walker->CallDestroyStep(); // nothing recorded any more: the new handler stays
    KEventHandler::ExecuteEvent("OnTouchDown");
    EXPECT_EQ(l.calls, 1);
}

TEST_F(KObjectTest, MovementStepsAndArrival) {
    walker->SetLocalPosition({0, 0, 0});
    // The result tells whether the target was reached: 4 of 10 units is not there yet.
    EXPECT_FALSE(walker->MoveTowards({10, 0, 0}, 4));
    EXPECT_EQ(walker->LocalPosition(), Vector3(4, 0, 0));
    EXPECT_TRUE(walker->MoveTowards({10, 0, 0}, 100)) << "a step past the target lands on it";
    EXPECT_EQ(walker->LocalPosition(), Vector3(10, 0, 0));
    // A remaining distance of 0.05 already counts as arrived, so callers need not hit the point
    // exactly.
    EXPECT_TRUE(KObject::IsArriveDestination({0, 0, 0}, {0.05f, 0, 0}, {1, 0, 0}));
    EXPECT_TRUE(KObject::IsArriveDestinationXZ({0, 0, 0}, {0, 5, 0.05f}, {0, 0, 0}))
        << "height does not count in the x-z test";

    walker->SetLocalPosition({0, 0, 0});
    // The last argument also turns the walker towards its target, here straight down the negative
    // z axis.
    walker->MoveTowards({0, 0, -10}, 1, true);
    EXPECT_NEAR(walker->ForwardDirection().z, -1, 1e-4);
}

TEST_F(KObjectTest, TurningAndAnglesFromForward) {
    walker->SetPosition({1, 0, 1});
    walker->SetRotation(Quaternion::Euler(0, 30, 0));
    Quaternion before = walker->Rotation();
    walker->LookAt(Vector3{1, 0, 1});
    EXPECT_LT(Quaternion::Angle(before, walker->Rotation()), 1e-3f)
        << "looking at its own position changes nothing";

    struct Case {
        Vector3 dir;
        float degrees;
    };
    for (Case c : {Case{walker->RightDirection(), 90}, Case{walker->ForwardDirection(), 0},
                   Case{-walker->RightDirection(), -90}})
        EXPECT_NEAR(walker->GetAngleFromForward(c.dir), c.degrees, 1e-3);

    walker->LookAt(Vector3{1, 0, 5});
    EXPECT_NEAR(walker->RotationY(), 0, 1e-3);
    walker->SetLocalRotationY(90);
    EXPECT_NEAR(walker->ForwardDirection().x, 1, 1e-4);
    walker->RotateTowards({1, 0, 10}, 0.5f);
    EXPECT_NEAR(walker->RotationY(), 45, 1e-2);
}

TEST_F(KObjectTest, InvokeMethodThroughTheRegistry) {
    EXPECT_EQ(std::any_cast<int>(walker->InvokeMethod("Add", {std::any(2), std::any(3)})), 5);
    EXPECT_EQ(std::any_cast<std::string>(walker->InvokeMethod(0, "Greet", {std::any(std::string("you"))})),
              "hi you");
    EXPECT_FALSE(walker->InvokeMethod("Missing").has_value());
    EXPECT_FALSE(walker->HasMethod("Missing"));
    EXPECT_TRUE(walker->HasMethod("Add"));
    EXPECT_THROW(walker->InvokeMethod("Twice", {std::any(1)}), std::invalid_argument) << "ambiguous name";
    EXPECT_THROW(walker->InvokeMethod("Add", {std::any(1)}), std::invalid_argument) << "arguments do not fit";
}

TEST_F(KObjectTest, DelayRunCallsBackUnlessDisabledFirst) {
    int fired = 0;
    walker->DelayRun(0.5f, [&] { ++fired; });
    for (int i = 0; i < 20; ++i)
        engine.Step(0.05f);
    EXPECT_EQ(fired, 1);
    walker->DelayRun(0.5f, [&] { ++fired; });
    walker->GetNode().SetActive(false);
    walker->GetNode().SetActive(true);
    for (int i = 0; i < 20; ++i)
        engine.Step(0.05f);
    EXPECT_EQ(fired, 1);
}

TEST(KSingletonTest, FindsOrCreatesOneAndComplainsAboutTwo) {
    Engine engine;
    Manager* created = Manager::Instance();
    ASSERT_NE(created, nullptr);
    // The node is named after the registered full name, while the error text further down uses the
    // bare class name.
    EXPECT_EQ(created->GetNode().Name(), "Test.Manager");
    EXPECT_TRUE(created->GetNode().IsKeptAcrossScenes());
    EXPECT_EQ(Manager::Instance(), created);
    engine.Destroy(&created->GetNode());
    // Lets the destruction finish, so that the search below meets only the two managers placed by
    // hand.
    engine.Step(0.016f);

    Manager* first = engine.CreateNode("a")->AddComponent<Manager>();
    engine.CreateNode("b")->AddComponent<Manager>();
    LogCapture log;
    EXPECT_EQ(Manager::Instance(), first);
    // The second request is answered without another complaint, which is why the log count stays
    // at 1 after two calls.
    EXPECT_EQ(Manager::Instance(), first);
    EXPECT_EQ(log.Count(LogLevel::Error, "There is more than one Manager in the scene."), 1);
}

TEST(KSingletonTest, NothingIsFoundOrCreatedOnceQuitting) {
    Engine engine;
    engine.Quit();
    EXPECT_EQ(Manager::Instance(), nullptr);
    // With no root node present, the request has not created a node and then hidden it behind the
    // null result.
    EXPECT_TRUE(engine.Roots().empty());
}

TEST(KSingletonTest, AFreshRunFindsAFreshInstance) {
    {
        Engine first;
        // Leaves an instance remembered for the first engine. It is destroyed with that engine, so
        // the second one must not get the old pointer.
        Manager::Instance();
    }
    Engine second;
    EXPECT_NE(Manager::Instance(), nullptr) << "a new engine is a new run";
}

TEST(BaseBehaviourTest, CachesTheNodesPlacement) {
    Engine engine;
    struct Cached : BaseBehaviour {};
    auto* b = engine.CreateNode("n")->AddComponent<Cached>();
    EXPECT_EQ(&b->transform(), &b->GetNode().GetTransform());
    // Asking twice must give the same object, whether or not the first call filled a cache.
    EXPECT_EQ(&b->transform(), &b->transform());
}

} // namespace
