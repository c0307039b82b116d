// The order of component calls around activation, frames and destruction.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

using namespace Kavro;

namespace {

// Checks the exact order of the hook calls that components get from an Engine. Recorder components
// append "tag:hook" strings to the vector that g_calls points at, and the fixture's tests compare
// what Take() returns with the expected order after adding, activating, destroying or stepping.
// The pointer is shared by the recorders and the recording system, so it must be set before the
// calls of interest happen. Take() empties the list, so a comparison covers only the calls since
// the previous one. Close requests are checked at the end without a recorder.
std::vector<std::string>* g_calls = nullptr;

class Recorder : public Component {
public:
    explicit Recorder(std::string tag) : tag_(std::move(tag)) {}
    std::string tag_;

protected:
    // The null check is needed after TearDown: the fixture's engine is a member and is destroyed
    // later, when g_calls is already null, and its teardown still calls OnDisable and OnDestroy on
    // components left alive.
    void Note(const char* what) {
        if (g_calls) g_calls->push_back(tag_ + ":" + what);
    }
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnStart() override { Note("start"); }
    void OnUpdate() override { Note("update"); }
    void OnLateUpdate() override { Note("late"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls = &calls; }
    void TearDown() override { g_calls = nullptr; }
    // Hands out the recorded calls and leaves an empty list in one step; g_calls stays valid
    // because the vector object itself is not replaced.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }
    std::vector<std::string> calls;
    Engine engine;
};

using Calls = std::vector<std::string>;

TEST_F(LifecycleTest, FullLifeOfOneComponent) {
    Node* n = engine.CreateNode("n");
    n->AddComponent<Recorder>("a");
    EXPECT_EQ(Take(), (Calls{"a:create", "a:enable"}));
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (Calls{"a:start", "a:update", "a:late"}));
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (Calls{"a:update", "a:late"}));
    engine.Destroy(n);
    EXPECT_TRUE(Take().empty()) << "destroy waits for the end of the frame";
    engine.Step(0.1f);
    // The marked node still gets the update and late update of the frame that removes it; disable
    // and destroy come only after those.
    EXPECT_EQ(Take(), (Calls{"a:update", "a:late", "a:disable", "a:destroy"}));
    engine.Step(0.1f);
    EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, InactiveNodeDefersCreateUntilActivated) {
    Node* n = engine.CreateNode("n");
    n->SetActive(false);
    n->AddComponent<Recorder>("a");
    engine.Step(0.1f);
    EXPECT_TRUE(Take().empty());
    n->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"a:create", "a:enable"}));
}

TEST_F(LifecycleTest, HierarchyActivationReachesDescendantsParentFirst) {
    Node* parent = engine.CreateNode("p");
    Node* child = engine.CreateNode("c", parent);
    Node* hidden = engine.CreateNode("h", parent);
    hidden->SetActive(false);
    parent->AddComponent<Recorder>("p");
    child->AddComponent<Recorder>("c");
    hidden->AddComponent<Recorder>("h");
    // Drops the create and enable calls of setup. "h" adds none, because its node was inactive
    // when the component was added.
    Take();
    parent->SetActive(false);
    EXPECT_EQ(Take(), (Calls{"p:disable", "c:disable"}));
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    parent->SetActive(true);
    // Coming back gives enable without a second create, since create happens once in a component's
    // life.
    EXPECT_EQ(Take(), (Calls{"p:enable", "c:enable"})) << "the own-inactive child stays out";
}

TEST_F(LifecycleTest, DestroyingAnInactiveNodeSkipsDisable) {
    Node* n = engine.CreateNode("n");
    n->AddComponent<Recorder>("a");
    // Deactivating already calls OnDisable, and Take() discards it with the setup calls, so
    // destruction has only OnDestroy left to report.
    n->SetActive(false);
    Take();
    engine.Destroy(n);
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (Calls{"a:destroy"}));
}

TEST_F(LifecycleTest, NeverCreatedComponentIsNotDestroyed) {
    Node* n = engine.CreateNode("n");
    n->SetActive(false);
    n->AddComponent<Recorder>("a");
    // Create and destroy are paired: the component never became active, so it got no OnCreate and
    // gets no OnDestroy either.
    engine.DestroyImmediate(n);
    EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, DisabledComponentGetsCreateButNotEnable) {
    Node* n = engine.CreateNode("n");
    n->SetActive(false);
    auto* r = n->AddComponent<Recorder>("a");
    // Disabled before its node was ever active. Activation then gives create alone, and enable and
    // start both wait for SetEnabled(true).
    r->SetEnabled(false);
    n->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"a:create"}));
    engine.Step(0.1f);
    EXPECT_TRUE(Take().empty());
    r->SetEnabled(true);
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (Calls{"a:enable", "a:start", "a:update", "a:late"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    struct Spawner : Component {
        Node* target = nullptr;
        // AddComponent calls create and enable at once, inside this update, but start and update
        // wait for the next frame. Clearing target keeps later frames from adding another
        // recorder.
        void OnUpdate() override {
            if (target) target->AddComponent<Recorder>("late-comer");
            target = nullptr;
        }
    };
    Node* n = engine.CreateNode("n");
    n->AddComponent<Spawner>()->target = n;
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (Calls{"late-comer:create", "late-comer:enable"}));
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (Calls{"late-comer:start", "late-comer:update", "late-comer:late"}));
}

TEST_F(LifecycleTest, DestroyOneComponentKeepsTheNode) {
    Node* n = engine.CreateNode("n");
    auto* a = n->AddComponent<Recorder>("a");
    n->AddComponent<Recorder>("b");
    Handle<Recorder> ha(a);
    Take();
    engine.Destroy(a);
    // Marking hides "a" from lookups at once, although it is still alive and keeps running until
    // the frame ends.
    EXPECT_EQ(n->GetComponent<Recorder>()->tag_, "b")
        << "a component marked for destruction is no longer found";
    engine.Step(0.1f);
    // Each phase finishes for both components before the next begins, in the order they were
    // added. "a" even gets its first start after being marked.
    EXPECT_EQ(Take(), (Calls{"a:start", "b:start", "a:update", "b:update", "a:late", "b:late", "a:disable",
                             "a:destroy"}));
    EXPECT_FALSE(ha);
    EXPECT_TRUE(n->IsAlive());
    EXPECT_EQ(n->Components().size(), 1u);
}

TEST_F(LifecycleTest, DestroyDuringUpdateSkipsLaterWorkOfThatFrameOnlyAfterTheFrame) {
    struct Killer : Component {
        Node* victim = nullptr;
        // Runs the victim's OnDisable and OnDestroy inside this call, in the middle of the update
        // phase, instead of at the end of the frame.
        void OnUpdate() override { GetEngine().DestroyImmediate(victim); }
    };
    // "k" is created before "v", so its update comes first and "v" dies before its own turn.
    Node* k = engine.CreateNode("k");
    Node* v = engine.CreateNode("v");
    k->AddComponent<Killer>()->victim = v;
    v->AddComponent<Recorder>("v");
    Take();
    engine.Step(0.1f);
    // v started this frame, then died at once inside k's update: no update or late update for it.
    EXPECT_EQ(Take(), (Calls{"v:start", "v:disable", "v:destroy"}));
}

TEST_F(LifecycleTest, HandlesReadNoneAfterDestroy) {
    Node* n = engine.CreateNode("n");
    auto* r = n->AddComponent<Recorder>("a");
    Handle<Node> hn(n);
    // A handle to the base type can be made from a derived pointer, and it empties together with
    // the component's node.
    Handle<Component> hr(r);
    EXPECT_EQ(hr.Get(), r);
    engine.Destroy(n);
    EXPECT_TRUE(hn) << "still alive until the end of the frame";
    engine.Step(0.1f);
    EXPECT_FALSE(hn);
    EXPECT_FALSE(hr);
    EXPECT_EQ(hr, nullptr);
}

TEST_F(LifecycleTest, UnloadSceneNodesKeepsMarkedRoots) {
    Node* kept = engine.CreateNode("kept");
    // The parent "temp" is not marked, so "child" survives only because KeepAcrossScenes()
    // detaches it from there.
    Node* child = engine.CreateNode("child", engine.CreateNode("temp"));
    Node* gone = engine.CreateNode("gone");
    child->KeepAcrossScenes();
    kept->KeepAcrossScenes();
    Handle<Node> hk(kept), hc(child), hg(gone);
    EXPECT_EQ(child->Parent(), nullptr) << "kept nodes move to the root level";
    engine.UnloadSceneNodes();
    engine.Step(0.1f);
    EXPECT_TRUE(hk);
    EXPECT_TRUE(hc);
    EXPECT_FALSE(hg);
    // Two roots remain, "kept" and the detached "child"; "temp" and "gone" are removed.
    EXPECT_EQ(engine.Roots().size(), 2u);
}

TEST_F(LifecycleTest, SystemsRunAtTheirPointsOfTheFrame) {
    struct Recording : EngineSystem {
        void BeginFrame(Engine&) override { g_calls->push_back("sys:begin"); }
        void Update(Engine&) override { g_calls->push_back("sys:update"); }
        void EndFrame(Engine&) override { g_calls->push_back("sys:end"); }
    };
    engine.AddSystem(std::make_unique<Recording>());
    Node* n = engine.CreateNode("n");
    n->AddComponent<Recorder>("a");
    // Posted work runs after the systems' BeginFrame and before any component starts, so a
    // component's first frame already sees its effects.
    engine.MainThread().Post([] { g_calls->push_back("posted"); });
    engine.Destroy(n);
    Take();
    engine.Step(0.1f);
    // Systems update between the components' update and late update, and their EndFrame comes
    // after marked nodes are destroyed.
    EXPECT_EQ(Take(), (Calls{"sys:begin", "posted", "a:start", "a:update", "sys:update", "a:late",
                             "a:disable", "a:destroy", "sys:end"}));
    EXPECT_NE(engine.GetSystem<Recording>(), nullptr);
}

TEST(EngineTeardown, DisablesAndDestroysEverything) {
    std::vector<std::string> calls;
    // Uses its own list instead of the fixture, because g_calls must still be set while the
    // engine's destructor runs at the end of the inner block.
    g_calls = &calls;
    {
        Engine engine;
        engine.CreateNode("n")->AddComponent<Recorder>("a");
        // Drops create and enable, so that only the calls made by the destructor are compared.
        calls.clear();
    }
    // The list is local to this test, so the global pointer must not outlive it.
    g_calls = nullptr;
    EXPECT_EQ(calls, (Calls{"a:disable", "a:destroy"}));
    EXPECT_EQ(Engine::Current(), nullptr);
}

} // namespace

namespace {

// A close request quits unless the close handler keeps the window; a handler that fails quits.
TEST(EngineCloseRequestTest, TheCloseHandlerDecidesAndAFailingOneQuits) {
    struct Case {
        const char* name;
        std::function<bool()> handler;
        bool quits;
    };
    const std::vector<Case> cases = {
        {"no handler", nullptr, true},
        {"handler lets it close", [] { return true; }, true},
        {"handler asks first", [] { return false; }, false},
        {"handler fails", []() -> bool { throw std::runtime_error("broken"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        int quits = 0;
        engine.AddQuitListener([&] { ++quits; });
        engine.SetCloseHandler(c.handler);
        engine.RequestClose();
        EXPECT_EQ(engine.QuitRequested(), c.quits);
        // A second request must not call the listeners again once quitting is decided. For the
        // handler that returns false, both requests are refused and the count stays 0.
        engine.RequestClose();
        EXPECT_EQ(quits, c.quits ? 1 : 0) << "quit listeners run once";
    }
}

} // namespace
