/*
 * Drives the process-wide event hub through its public calls: handlers are registered under a
 * name, or under an object and a name, then events are raised at once or for a later step and the
 * calls that arrive are compared. Many handlers append a text to the fixture's shared list, so one
 * vector comparison checks who ran, with which argument and in what order. Delayed events also
 * need an Engine, whose Step runs the pending requests. Registrations outlive a test, so the
 * fixture takes them back after each one.
 */
#include "framework/core/KEventHandler.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/KEvents.h"
#include "framework/core/KScheduler.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
namespace {

// Records each call as "<name>" or "<name>:<argument>".
struct Listener {
    // Not owned. The fixture's listeners share one vector, so their order relative to each other
    // can be compared.
    std::vector<std::string>* calls;
    std::string name;
    void OnNone() { calls->push_back(name); }
    void OnText(const std::string& text) { calls->push_back(name + ":" + text); }
    void OnInt(int value) { calls->push_back(name + ":" + std::to_string(value)); }
};

// A plain function has no object to carry the vector, so it goes through this global. It is null
// outside a test, and FreeOnText doesn't check it.
std::vector<std::string>* g_freeCalls = nullptr;
void FreeOnText(const std::string& text) {
    g_freeCalls->push_back("free:" + text);
}

// A component whose Component part does not start at the object's own address, so passing it
// as a Component* needs a real pointer adjustment.
struct Padding {
    virtual ~Padding() = default;
    std::int64_t pad = 7;
};
// Padding has to stay the first base: on the usual ABIs it then sits at the object's start and
// pushes the Component part behind it.
class PaddedComponent : public Padding, public Component {};
// Deliberately has no registration. It works as an event target, but as an argument it isn't
// passed on to a handler taking Component*.
class UnregisteredComponent : public Component {};
// Naming Component as the base is what lets a PaddedComponent* argument reach a handler that takes
// Component*.
KAVRO_REGISTER_TYPE(PaddedComponent, "Kavro.Tests.PaddedComponent").Base<Component>();

// The underlying type has the size of int on common platforms, so the exact-match test shows that
// the type decides and not the bytes.
enum class TestKind : std::int32_t { A = 1 };

// The hub's tables live for the whole process: every test leaves them as it found them.
class KEventHandlerTest : public ::testing::Test {
protected:
    void SetUp() override { g_freeCalls = &calls; }
    void TearDown() override {
        // ClearTable raises OnEventHandlerClear, so a handler still registered for it runs here
        // once more. Such a handler may touch fixture members only, because the test body's locals
        // are already gone.
        KEventHandler::ClearTable();
        // ClearTable keeps events registered without a target, so their names are removed one by
        // one. A test that uses a new name must add it here, or its handlers would stay in the hub
        // with pointers into a destroyed fixture.
        for (const char* name : {"OnClickButton", "TestEvent", "Other", "OnEventHandlerClear"})
            KEventHandler::UnregisterEvent(name);
        g_freeCalls = nullptr;
    }

    std::vector<std::string> calls;
    Listener a{&calls, "a"}, b{&calls, "b"}, c{&calls, "c"};
};

// All four handlers take const std::string&. Every way of passing text has to arrive as the same
// string, while a wrong argument count, another type or a name with different case reaches nobody
// and logs nothing.
TEST_F(KEventHandlerTest, OnClickButtonReachesEveryTextHandlerInRegistrationOrder) {
    KEventHandler::RegisterEvent("OnClickButton", {&a, &Listener::OnText});
    KEventHandler::RegisterEvent("OnClickButton", &FreeOnText);
    KEventHandler::RegisterEvent("OnClickButton",
                                 [this](const std::string& t) { calls.push_back("lambda:" + t); });
    KEventHandler::RegisterEvent("OnClickButton", {&b, &Listener::OnText});

    // b comes after the free function and the lambda, so a hub that grouped handlers by kind would
    // fail here.
    const std::vector<std::string> expected = {"a:Start", "free:Start", "lambda:Start", "b:Start"};
    struct Case {
        const char* what;
        std::function<void()> raise;
        std::vector<std::string> calls;
    };
    const std::string text = "Start";
    // A writable array has another type than the literal's array of const char, and must still be
    // taken as text.
    char buffer[] = "Start";
    const std::vector<Case> cases = {
        {"literal", [] { KEventHandler::ExecuteEvent("OnClickButton", "Start"); }, expected},
        {"std::string", [&] { KEventHandler::ExecuteEvent("OnClickButton", text); }, expected},
        {"string_view", [] { KEventHandler::ExecuteEvent("OnClickButton", std::string_view("Start")); },
         expected},
        {"char buffer", [&] { KEventHandler::ExecuteEvent("OnClickButton", buffer); }, expected},
        {"std::string name", [] { KEventHandler::ExecuteEvent(std::string("OnClickButton"), "Start"); },
         expected},
        {"no argument", [] { KEventHandler::ExecuteEvent("OnClickButton"); }, {}},
        {"a number", [] { KEventHandler::ExecuteEvent("OnClickButton", 5); }, {}},
        {"two texts", [] { KEventHandler::ExecuteEvent("OnClickButton", "Start", "x"); }, {}},
        {"another name", [] { KEventHandler::ExecuteEvent("OnClickbutton", "Start"); }, {}},
    };
    // Here c is the current case and hides the listener of that name: c.calls is the expected
    // list, plain calls is what arrived.
    for (const Case& c : cases) {
        calls.clear();
        // Built anew before each raise, so an entry can only come from the case being run.
        LogCapture log;
        c.raise();
        EXPECT_EQ(calls, c.calls) << c.what;
        EXPECT_TRUE(log.Entries().empty()) << c.what;
    }
}

TEST_F(KEventHandlerTest, ARepeatedHandlerRunsOncePerRegistration) {
    for (int i = 0; i < 2; ++i)
        KEventHandler::RegisterEvent("TestEvent", {&a, &Listener::OnNone});
    // Each round raises first and unregisters afterwards: two registrations give 2 calls, then 1,
    // then 0. The last two removals find an empty list, which must not be an error.
    const std::vector<std::vector<std::string>> afterEachUnregistration = {{"a", "a"}, {"a"}, {}, {}};
    for (const auto& expected : afterEachUnregistration) {
        calls.clear();
        KEventHandler::ExecuteEvent("TestEvent");
        EXPECT_EQ(calls, expected);
        // A freshly built handler for the same object and method is the registered one.
        KEventHandler::UnregisterEvent("TestEvent", KHandler<>(&a, &Listener::OnNone));
    }
}

TEST_F(KEventHandlerTest, UnregisteringRemovesOnlyTheLastEqualHandler) {
    KEventHandler::RegisterEvent("TestEvent", {&a, &Listener::OnNone});
    KEventHandler::RegisterEvent("TestEvent", {&b, &Listener::OnNone});
    KEventHandler::RegisterEvent("TestEvent", {&a, &Listener::OnNone});

    // Other objects, other methods and lambdas are different handlers.
    KEventHandler::UnregisterEvent("TestEvent", {&c, &Listener::OnNone});
    // A new lambda equals no registered handler, so nothing is removed. It still has to fit the
    // list's signature, since a mismatch throws.
    KEventHandler::UnregisterEvent("TestEvent", [] {});
    KEventHandler::ExecuteEvent("TestEvent");
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a"}));

    calls.clear();
    // The list is a, b, a. Taking out the first match would leave b, a; the expected a, b shows
    // that the search picks the last one.
    KEventHandler::UnregisterEvent("TestEvent", {&a, &Listener::OnNone});
    KEventHandler::ExecuteEvent("TestEvent");
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
}

TEST_F(KEventHandlerTest, AnExecutionWorksOnTheListAsItWasWhenItBegan) {
    // A handler made from a lambda equals only its own copies, so one that unregisters itself
    // needs a copy at hand. This starts as a placeholder because the lambda below captures the
    // variable before the real handler exists.
    KHandler<> self([] {});
    std::function<void()> first = [] {};
    KHandler<> late(&c, &Listener::OnNone);
    KHandler<> added(&b, &Listener::OnNone);
    int round = 0;
    KHandler<> removesItself([&] {
        calls.push_back("self");
        KEventHandler::UnregisterEvent("TestEvent", self);
    });
    // Copying keeps the identity, so the removal inside the lambda now finds the registered entry.
    self = removesItself;
    KEventHandler::RegisterEvent("TestEvent", KHandler<>([&] {
                                     calls.push_back("first");
                                     // Changes the list in the first round only; otherwise the
                                     // second raise would register b again.
                                     if (round++ == 0) {
                                         KEventHandler::UnregisterEvent("TestEvent", late);
                                         KEventHandler::RegisterEvent("TestEvent", added);
                                     }
                                 }));
    KEventHandler::RegisterEvent("TestEvent", self);
    KEventHandler::RegisterEvent("TestEvent", late);

    // In this raise c still runs although the first handler has just removed it, and b, added at
    // the same moment, doesn't. The second raise shows the changed list: self and c are gone and b
    // is there.
    KEventHandler::ExecuteEvent("TestEvent");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "self", "c"}));
    calls.clear();
    KEventHandler::ExecuteEvent("TestEvent");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "b"}));
}

TEST_F(KEventHandlerTest, AnEventRaisedInsideItsOwnHandlerUsesTheNewestList) {
    int depth = 0;
    KEventHandler::RegisterEvent("TestEvent", KHandler<>([&] {
                                     calls.push_back("outer" + std::to_string(depth));
                                     // The post-increment ends the recursion: the outer call sees
                                     // 0 and raises again, the nested one sees 1 and only moves
                                     // depth on to 2.
                                     if (depth++ == 0) {
                                         KEventHandler::RegisterEvent("TestEvent", {&a, &Listener::OnNone});
                                         KEventHandler::ExecuteEvent("TestEvent");
                                     }
                                 }));
    KEventHandler::ExecuteEvent("TestEvent");
    // The nested raise sees the handler added just before it; the outer one does not.
    EXPECT_EQ(calls, (std::vector<std::string>{"outer0", "outer1", "a"}));
}

TEST_F(KEventHandlerTest, AHandlerErrorStopsTheRestAndReachesTheCaller) {
    KEventHandler::RegisterEvent("TestEvent", {&a, &Listener::OnNone});
    // The hub lets the exception through, so b, next in the list, isn't reached, while the call
    // already made to a stands.
    KEventHandler::RegisterEvent("TestEvent", [] { throw std::runtime_error("boom"); });
    KEventHandler::RegisterEvent("TestEvent", {&b, &Listener::OnNone});
    EXPECT_THROW(KEventHandler::ExecuteEvent("TestEvent"), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
}

TEST_F(KEventHandlerTest, AHandlerOfAnotherSignatureIsRefusedAndTheTableStaysAsItWas) {
    KEventHandler::RegisterEvent("TestEvent", {&a, &Listener::OnText});
    // The handler already in the list fixes its signature to one text. Unregistering with another
    // signature throws as well, instead of quietly finding no match.
    EXPECT_THROW(KEventHandler::RegisterEvent("TestEvent", {&b, &Listener::OnInt}), std::invalid_argument);
    EXPECT_THROW(KEventHandler::RegisterEvent("TestEvent", {&b, &Listener::OnNone}), std::invalid_argument);
    EXPECT_THROW(KEventHandler::UnregisterEvent("TestEvent", {&a, &Listener::OnInt}), std::invalid_argument);

    Engine engine;
    Node* node = engine.CreateNode("Target");
    // A target's list has a signature of its own: TestEvent takes int on this node while the
    // global list of that name takes text.
    KEventHandler::RegisterEvent(node, "TestEvent", {&a, &Listener::OnInt});
    EXPECT_THROW(KEventHandler::RegisterEvent(node, "TestEvent", {&b, &Listener::OnText}),
                 std::invalid_argument);
    EXPECT_THROW(KEventHandler::UnregisterEvent(node, "TestEvent", {&a, &Listener::OnText}),
                 std::invalid_argument);

    // Each list still holds just its first handler: no b got in, and the refused removals left a
    // in place.
    KEventHandler::ExecuteEvent("TestEvent", "x");
    KEventHandler::ExecuteEvent(node, "TestEvent", 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:x", "a:3"}));
}

TEST_F(KEventHandlerTest, AListEmptiedOrANameRemovedTakesAnySignatureAgain) {
    KEventHandler::RegisterEvent("TestEvent", {&a, &Listener::OnText});
    KEventHandler::RegisterEvent("Other", {&a, &Listener::OnText});
    KEventHandler::RegisterEvent("Other", {&b, &Listener::OnText});

    // The emptied list stays and raises nothing.
    KEventHandler::UnregisterEvent("TestEvent", {&a, &Listener::OnText});
    KEventHandler::ExecuteEvent("TestEvent", "x");
    KEventHandler::ExecuteEvent("TestEvent");
    EXPECT_TRUE(calls.empty());
    // The last text handler is gone, so an int handler fits; a list that remembered its old
    // signature would throw here.
    KEventHandler::RegisterEvent("TestEvent", {&c, &Listener::OnInt});

    // The whole name goes at once, with the handlers of every registrant.
    KEventHandler::UnregisterEvent("Other");
    KEventHandler::ExecuteEvent("Other", "x");
    EXPECT_TRUE(calls.empty());
    KEventHandler::RegisterEvent("Other", {&c, &Listener::OnNone});

    KEventHandler::ExecuteEvent("TestEvent", 4);
    KEventHandler::ExecuteEvent("Other");
    EXPECT_EQ(calls, (std::vector<std::string>{"c:4", "c"}));
}

// A null name throws, unlike a null target, which is logged or ignored.
TEST_F(KEventHandlerTest, AMissingEventNameIsAnError) {
    // Typed as const char*, so overload resolution sees a name; a bare nullptr wouldn't say
    // whether a name or a target is meant.
    const char* none = nullptr;
    Engine engine;
    Node* node = engine.CreateNode("Target");
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"register",
         [&] {
             KEventHandler::RegisterEvent(none, {&a, &Listener::OnNone});
         }},
        {"register entity",
         [&] {
             KEventHandler::RegisterEvent(node, none, {&a, &Listener::OnNone});
         }},
        {"unregister one", [&] { KEventHandler::UnregisterEvent(none, KAnyHandler(&a, &Listener::OnNone)); }},
        {"unregister name", [&] { KEventHandler::UnregisterEvent(none); }},
        {"unregister entity name", [&] { KEventHandler::UnregisterEvent(node, none); }},
        {"execute", [&] { KEventHandler::ExecuteEvent(none, 1); }},
        {"execute entity", [&] { KEventHandler::ExecuteEvent(node, none); }},
        {"execute delayed", [&] { KEventHandler::ExecuteDelayedEvent(none); }},
        {"execute network", [&] { KEventHandler::ExecuteNetworkEvent(none); }},
    };
    for (const auto& [what, call] : cases)
        EXPECT_THROW(call(), std::invalid_argument) << what;
}

TEST_F(KEventHandlerTest, EntityEventsReachOnlyTheirTarget) {
    Engine engine;
    Node* first = engine.CreateNode("First");
    Node* second = engine.CreateNode("Second");
    // The component belongs to first but has its own registrations: an event raised on the node
    // isn't handed to its components, nor the other way round.
    Component* component = first->AddComponent<UnregisteredComponent>();
    KEventHandler::RegisterEvent(first, "TestEvent", {&a, &Listener::OnNone});
    KEventHandler::RegisterEvent(component, "TestEvent", {&b, &Listener::OnNone});

    // Three near misses: no target, another node, and the right node with an argument its handler
    // doesn't take.
    KEventHandler::ExecuteEvent("TestEvent");
    KEventHandler::ExecuteEvent(second, "TestEvent");
    KEventHandler::ExecuteEvent(first, "TestEvent", 1);
    EXPECT_TRUE(calls.empty());
    KEventHandler::ExecuteEvent(first, "TestEvent");
    // With only the engine set up, the network form calls the local handler just as ExecuteEvent
    // does.
    KEventHandler::ExecuteNetworkEvent(component, "TestEvent");
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));

    calls.clear();
    // The node loses one given handler, the component the whole name; both must end up silent.
    KEventHandler::UnregisterEvent(first, "TestEvent", {&a, &Listener::OnNone});
    KEventHandler::UnregisterEvent(component, "TestEvent");
    KEventHandler::ExecuteEvent(first, "TestEvent");
    KEventHandler::ExecuteEvent(component, "TestEvent");
    EXPECT_TRUE(calls.empty());
}

TEST_F(KEventHandlerTest, ADestroyedTargetsRegistrationsNeverReachANewObject) {
    Engine engine;
    // Whether a new node gets the freed address is up to the allocator, so several rounds make a
    // reuse likely. Registrations found by the bare address would then call a for the fresh node.
    for (int i = 0; i < 8; ++i) {
        Node* old = engine.CreateNode("Old");
        KEventHandler::RegisterEvent(old, "TestEvent", {&a, &Listener::OnNone});
        engine.DestroyImmediate(old);
        // Often at the same address as the destroyed node.
        Node* fresh = engine.CreateNode("Fresh");
        KEventHandler::ExecuteEvent(fresh, "TestEvent");
        engine.DestroyImmediate(fresh);
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(KEventHandlerTest, AMissingTargetIsLoggedForRegistrationsAndIgnoredForExecutions) {
    // Typed as Object*, so the calls resolve to the overloads that take a target.
    Object* none = nullptr;
    struct Case {
        const char* what;
        std::function<void()> call;
        // The exact log text, or null where the call must log nothing.
        const char* line;
    };
    const std::vector<Case> cases = {
        {"register",
         [&] {
             KEventHandler::RegisterEvent(none, "TestEvent", {&a, &Listener::OnNone});
         },
         "KEventHandler.RegisterEvent error: target object cannot be null."},
        {"unregister one",
         [&] {
             KEventHandler::UnregisterEvent(none, "TestEvent", {&a, &Listener::OnNone});
         },
         "KEventHandler.UnregisterEvent error: target object cannot be null."},
        {"unregister name", [&] { KEventHandler::UnregisterEvent(none, "TestEvent"); },
         "KEventHandler.UnregisterEvent error: target object cannot be null."},
        {"execute", [&] { KEventHandler::ExecuteEvent(none, "TestEvent"); }, nullptr},
        {"execute network", [&] { KEventHandler::ExecuteNetworkEvent(none, "TestEvent"); }, nullptr},
    };
    for (const Case& c : cases) {
        LogCapture log;
        c.call();
        if (c.line) {
            // ASSERT leaves the test on a mismatch; with an empty log the checks below would index
            // past the end.
            ASSERT_EQ(log.Entries().size(), 1u) << c.what;
            // The text says error, but the level is Info; the test pins down both.
            EXPECT_EQ(log.Entries()[0].level, LogLevel::Info) << c.what;
            EXPECT_EQ(log.Entries()[0].text, c.line) << c.what;
        } else {
            EXPECT_TRUE(log.Entries().empty()) << c.what;
        }
    }
    // Nothing was registered anywhere.
    KEventHandler::ExecuteEvent("TestEvent");
    KEventHandler::ExecuteEvent(none, "TestEvent");
    EXPECT_TRUE(calls.empty());
}

TEST_F(KEventHandlerTest, ClearTableDropsEntityEventsOnlyAndAnnouncesItOnce) {
    Engine engine;
    Node* node = engine.CreateNode("Target");
    KEventHandler::RegisterEvent(node, "TestEvent", {&a, &Listener::OnNone});
    KEventHandler::RegisterEvent("TestEvent", {&b, &Listener::OnNone});
    // This handler has no target itself, so it survives the clearing and can hear the
    // announcement.
    KEventHandler::RegisterEvent("OnEventHandlerClear", {&c, &Listener::OnNone});

    KEventHandler::ClearTable();
    EXPECT_EQ(calls, (std::vector<std::string>{"c"}));

    calls.clear();
    // a was registered on the node and is gone; b, under the same name without a target, still
    // answers.
    KEventHandler::ExecuteEvent(node, "TestEvent");
    KEventHandler::ExecuteEvent("TestEvent");
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
}

TEST_F(KEventHandlerTest, ObjectArgumentsReachHandlersOfTheirBaseClass) {
    Engine engine;
    Node* node = engine.CreateNode("Target");
    auto* padded = node->AddComponent<PaddedComponent>();
    auto* unregistered = node->AddComponent<UnregisteredComponent>();
    std::vector<const void*> received;
    // Stores the address without following it, since null is among the arguments, and a pointer
    // that wasn't adjusted has to show up as a different address.
    KEventHandler::RegisterEvent("TestEvent", [&](Component* c) { received.push_back(c); });

    const PaddedComponent* constPadded = padded;
    Node* otherClass = node;
    KEventHandler::ExecuteEvent("TestEvent", padded);                          // derived: adjusted
    KEventHandler::ExecuteEvent("TestEvent", static_cast<Component*>(padded)); // exact
    KEventHandler::ExecuteEvent("TestEvent", nullptr);                         // none
    // A typed null has to stay null: adding the offset of the Component part to it would give a
    // small non-null address.
    KEventHandler::ExecuteEvent("TestEvent", static_cast<PaddedComponent*>(nullptr));
    KEventHandler::ExecuteEvent("TestEvent", constPadded);  // would drop const: not called
    KEventHandler::ExecuteEvent("TestEvent", otherClass);   // unrelated: not called
    KEventHandler::ExecuteEvent("TestEvent", unregistered); // derivation unknown: not called

    // Guards the test itself: with equal addresses, a missing adjustment would go unnoticed.
    ASSERT_NE(static_cast<const void*>(static_cast<Component*>(padded)), static_cast<const void*>(padded));
    // Four of the seven raises arrive: the derived pointer, the exact one and the two nulls.
    EXPECT_EQ(received, (std::vector<const void*>{static_cast<Component*>(padded),
                                                  static_cast<Component*>(padded), nullptr, nullptr}));
}

TEST_F(KEventHandlerTest, ValueArgumentsMustMatchExactly) {
    std::vector<std::string> got;
    KEventHandler::RegisterEvent("TestEvent", [&](int v) { got.push_back("int " + std::to_string(v)); });
    KEventHandler::RegisterEvent("Other",
                                 [&](TestKind k) { got.push_back("kind " + std::to_string(int(k))); });
    // In a plain call long, float, short and unsigned would convert to int. The hub converts none
    // of them, so of these six raises only the first arrives.
    KEventHandler::ExecuteEvent("TestEvent", 1);
    KEventHandler::ExecuteEvent("TestEvent", 2L);
    KEventHandler::ExecuteEvent("TestEvent", 3.0f);
    KEventHandler::ExecuteEvent("TestEvent", short(4));
    KEventHandler::ExecuteEvent("TestEvent", 5u);
    KEventHandler::ExecuteEvent("TestEvent", TestKind::A);
    // The value of TestKind::A is 1, yet a plain 1 doesn't reach the enum handler, just as A
    // didn't reach the int handler above.
    KEventHandler::ExecuteEvent("Other", 1);
    KEventHandler::ExecuteEvent("Other", TestKind::A);
    EXPECT_EQ(got, (std::vector<std::string>{"int 1", "kind 1"}));
}

TEST_F(KEventHandlerTest, SixArgumentsArriveInOrder) {
    std::string seen;
    KEventHandler::RegisterEvent(
        "TestEvent", [&](int a1, const std::string& a2, float a3, bool a4, TestKind a5, double a6) {
            // The parts read 1, two, 3, T, 1 for TestKind::A, and 6. Casting the float and the
            // double to int keeps the decimals of to_string out of the text.
            seen = std::to_string(a1) + a2 + std::to_string(int(a3)) + (a4 ? "T" : "F") +
                   std::to_string(int(a5)) + std::to_string(int(a6));
        });
    // The numbers must have the parameters' own types, so 3.0f and 6.0 can't trade suffixes; only
    // the literal is turned into a std::string.
    KEventHandler::ExecuteEvent("TestEvent", 1, "two", 3.0f, true, TestKind::A, 6.0);
    EXPECT_EQ(seen, "1two3T16");
}

TEST_F(KEventHandlerTest, DelayedEventsRunAtTheNextStepWithTheValuesOfTheRequest) {
    Engine engine;
    // The result isn't used: the call is there to have the scheduler in place before the warm-up
    // step and the requests.
    KScheduler::Instance();
    engine.Step(0.1f);

    std::string label = "first";
    KEventHandler::ExecuteDelayedEvent("OnClickButton", label);
    // The raise still expects "first", so the request must hold its own copy and not a reference
    // to this variable.
    label = "changed";
    KEventHandler::ExecuteDelayedEvent("OnClickButton", "second");
    // Registered after the requests: the handlers are looked up when the step runs them.
    KEventHandler::RegisterEvent("OnClickButton", {&a, &Listener::OnText});
    EXPECT_TRUE(calls.empty());

    engine.Step(0.1f);
    // Requested before the same step: the later request runs first.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:second", "a:first"}));
    calls.clear();
    // A request is used up by the step that runs it, so another step raises nothing.
    engine.Step(0.1f);
    EXPECT_TRUE(calls.empty());
}

TEST_F(KEventHandlerTest, ADelayedEventRequestedDuringAStepRunsInTheNextOne) {
    Engine engine;
    KScheduler* scheduler = KScheduler::Instance();
    engine.Step(0.1f);
    KEventHandler::RegisterEvent("TestEvent", [&] {
        calls.push_back("handled in frame " + std::to_string(engine.GetTime().frameCount));
    });
    // A delay of 0 means the next step, not at once: scheduled after frame 1, this runs in frame
    // 2.
    scheduler->Schedule(0, [&] {
        calls.push_back("requested in frame " + std::to_string(engine.GetTime().frameCount));
        KEventHandler::ExecuteDelayedEvent("TestEvent");
    });
    // The request is made while the scheduler is busy with frame 2. It must wait for frame 3 and
    // not join the work under way.
    engine.Step(0.1f);
    engine.Step(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"requested in frame 2", "handled in frame 3"}));
}

TEST_F(KEventHandlerTest, DelayedEntityEventsFindTheirTargetWhenTheyRun) {
    Engine engine;
    Node* kept = engine.CreateNode("Kept");
    Node* destroyed = engine.CreateNode("Destroyed");
    KEventHandler::RegisterEvent(kept, "TestEvent", {&a, &Listener::OnInt});
    KEventHandler::ExecuteDelayedEvent(kept, "TestEvent", 7);
    // The node is destroyed before the step, so this request outlives its target and must then do
    // nothing.
    KEventHandler::ExecuteDelayedEvent(destroyed, "TestEvent", 8);
    // The cast picks the overload with a target; a request for a null target is dropped without an
    // exception.
    KEventHandler::ExecuteDelayedEvent(static_cast<Object*>(nullptr), "TestEvent", 9);
    engine.DestroyImmediate(destroyed);
    engine.Step(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:7"}));
}

TEST(KEventsTest, EachConstantIsItsOwnName) {
// #name turns the identifier into text and KEvents::name reads the constant, so a constant whose
// text differs from its identifier fails.
#define KAVRO_EVENT_CASE(name)                                                                               \
    { #name, KEvents::name }
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        KAVRO_EVENT_CASE(OnReloadDataInfo),  KAVRO_EVENT_CASE(OnTouchDown),
        KAVRO_EVENT_CASE(OnTouchDrag),       KAVRO_EVENT_CASE(OnTouchClick),
        KAVRO_EVENT_CASE(OnTouchUp),         KAVRO_EVENT_CASE(OnAppModeInitialized),
        KAVRO_EVENT_CASE(OnNodeAssetLoaded), KAVRO_EVENT_CASE(OnScene_PawnEnter),
        KAVRO_EVENT_CASE(OnScene_PawnExit),  KAVRO_EVENT_CASE(OnPawnControllerAttached),
    };
#undef KAVRO_EVENT_CASE
    for (const auto& [name, value] : cases)
        EXPECT_EQ(name, value);
}

} // namespace
} // namespace Kavro
