// The scene manager: collecting the scenes under its node, the start step, changes by name, by
// type and by scene, their order of steps and failures; scene groups.
#include <gtest/gtest.h>

#include "framework/presentation/KSceneManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneFile.h"
#include "tests/framework/presentation/PresentationProbes.h"

using namespace Kavro;
using namespace Kavro::Tests;

namespace {

// Tests scene changes on a manager loaded from a scene file, or built by hand where a test needs
// an unusual hierarchy. The probe scenes write each enable and disable, with the scene current at
// that moment, to the shared list SceneEvents, so the tests can check the order of steps and not
// just the end state.
class KSceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::SetRoots({PresentationFixtures()});
        // The list is shared by all tests, so entries left by an earlier one must go before any
        // scene is created.
        SceneEvents().clear();
    }
    void TearDown() override { Resources::SetRoots({}); }

    // The manager node of "Scenes/Managers": scenes "SvScene_Lobby" and "SvScene_MainGame",
    // the lobby authored as the start scene.
    void LoadManagers() {
        std::vector<Node*> roots = SceneFile::Load(engine, "Scenes/Managers");
        ASSERT_EQ(roots.size(), 1u);
        manager = roots[0]->GetComponent<KSceneManager>();
        ASSERT_NE(manager, nullptr);
        // FindScene gives the base class; the tests need the probe type for its failOnEnable
        // switch.
        lobby = dynamic_cast<ProbeScene*>(manager->FindScene("SvScene_Lobby"));
        main = dynamic_cast<ProbeScene*>(manager->FindScene("SvScene_MainGame"));
        ASSERT_NE(lobby, nullptr);
        ASSERT_NE(main, nullptr);
    }

    // Sets the private start scene through the type registry. The text must match the registered
    // field name and the cast the field's real type, Handle<KScene>, since nothing checks the cast
    // when it is compiled.
    static void SetStartScene(KSceneManager* m, KScene* scene) {
        const FieldInfo* field = TypeRegistry::Find<KSceneManager>()->FindField("_startScene");
        *static_cast<Handle<KScene>*>(field->address(static_cast<void*>(m))) = Handle<KScene>(scene);
    }

    Engine engine;
    LogCapture log;
    KSceneManager* manager = nullptr;
    ProbeScene* lobby = nullptr;
    ProbeScene* main = nullptr;
};

TEST_F(KSceneManagerTest, AfterCreationOnlyTheStartSceneIsActiveAndTheStartStepKeepsIt) {
    LoadManagers();
    EXPECT_EQ(KSceneManager::Instance(), manager);
    EXPECT_EQ(manager->StartScene(), lobby) << "the start scene is authored in the file";
    EXPECT_EQ(manager->Scenes().size(), 2u);
    EXPECT_EQ(manager->GetFirstScene(), lobby);
    EXPECT_TRUE(lobby->GetNode().ActiveSelf());
    EXPECT_FALSE(main->GetNode().ActiveSelf());
    EXPECT_EQ(KScene::Current(), lobby);
    // The lobby is enabled while no scene is current yet. The main game has no entry at all: it is
    // hidden without ever having been enabled.
    EXPECT_EQ(SceneEvents(), (std::vector<std::string>{"enable SvScene_Lobby current=none"}));

    // The start step runs in the first frame. It finds the lobby already current, so no second
    // enable is recorded.
    engine.Step(0.016f);
    EXPECT_TRUE(lobby->GetNode().ActiveSelf());
    EXPECT_EQ(KScene::Current(), lobby);
    EXPECT_EQ(SceneEvents().size(), 1u) << "the start step changes nothing";
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(KSceneManagerTest, AChangeDisablesTheOldSceneThenEnablesTheNewOneAlreadyCurrentThenCallsBack) {
    LoadManagers();
    // Drops the enable recorded during loading, so that the list holds the steps of the change
    // alone.
    SceneEvents().clear();
    Task<bool> changed = manager->ChangeScene("SvScene_MainGame", [] { SceneEvents().push_back("changed"); });
    // The change needs no frame: it is complete when the call returns.
    ASSERT_TRUE(changed.IsCompleted());
    EXPECT_TRUE(changed.Result());
    // The current scene switches between the two steps. Code in a disable step still sees the old
    // scene as current, code in an enable step already sees its own, and the callback comes last.
    EXPECT_EQ(SceneEvents(),
              (std::vector<std::string>{"disable SvScene_Lobby current=SvScene_Lobby",
                                        "enable SvScene_MainGame current=SvScene_MainGame", "changed"}));
    EXPECT_FALSE(lobby->GetNode().ActiveSelf());
    EXPECT_TRUE(main->GetNode().ActiveSelf());
    EXPECT_EQ(manager->ActiveScene(), main);

    // By scene, and by the short class name of a scene type.
    EXPECT_TRUE(manager->ChangeScene(lobby).Result());
    // The change back to the lobby on the line before makes this a real change; asking for the
    // current scene would give false.
    EXPECT_TRUE(manager->ChangeScene<Tests::SvScene_MainGame>().Result());
    EXPECT_EQ(KScene::Current(), main);
}

TEST_F(KSceneManagerTest, NoSceneToChangeToLogsNullSceneAndChangesNothing) {
    LoadManagers();
    Node* gone = engine.CreateNode("Gone");
    gone->SetActive(false); // it would make itself current
    manager->AddScene(gone->AddComponent<ProbeScene>());
    // Destroyed after it was added, to cover a scene that was known to the manager but no longer
    // exists.
    engine.DestroyImmediate(gone);
    struct Case {
        const char* name;
        // A function, so that each change starts inside the loop, after the log has been cleared
        // for its case.
        std::function<Task<bool>()> change;
    };
    // The null is cast to KScene* so that the overload taking a scene is chosen. The last case
    // passes a class that no scene node is named after.
    const Case cases[] = {
        {"unknown name", [&] { return manager->ChangeScene("SvScene_Nowhere"); }},
        {"none", [&] { return manager->ChangeScene(static_cast<KScene*>(nullptr)); }},
        {"destroyed scene", [&] { return manager->ChangeScene("Gone"); }},
        {"a type no scene is named after", [&] { return manager->ChangeScene<KSceneManager>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        Task<bool> t = c.change();
        ASSERT_TRUE(t.IsCompleted());
        EXPECT_FALSE(t.Result());
        // One error per case, counted from the cleared log. The task itself is not faulted: its
        // result is false.
        EXPECT_EQ(log.Count(LogLevel::Error, "NULL scene"), 1);
        EXPECT_EQ(KScene::Current(), lobby);
        EXPECT_TRUE(lobby->GetNode().ActiveSelf());
    }
}

TEST_F(KSceneManagerTest, ChangingToTheCurrentSceneShowsItButIsNoChange) {
    LoadManagers();
    // The lobby stays the current scene although its node is hidden, which is the state this test
    // needs.
    lobby->GetNode().SetActive(false);
    bool called = false;
    Task<bool> t = manager->ChangeScene("SvScene_Lobby", [&] { called = true; });
    // False does not mean failure here: the scene is shown again, but as nothing was changed the
    // callback is not run.
    EXPECT_FALSE(t.Result());
    EXPECT_FALSE(called);
    EXPECT_TRUE(lobby->GetNode().ActiveSelf());
}

TEST_F(KSceneManagerTest, OfTwoScenesWithOneNameTheLaterIsRegisteredAndTheEarlierLeftAlone) {
    Node* root = engine.CreateNode("SceneManager");
    // Kept inactive while the hierarchy is built, so that the manager does not collect its scenes
    // before the start scene is set. Activating the root below sets that off.
    root->SetActive(false);
    KScene* first = engine.CreateNode("Dup", root)->AddComponent<ProbeScene>();
    KScene* other = engine.CreateNode("Other", root)->AddComponent<ProbeScene>();
    KScene* second = engine.CreateNode("Dup", root)->AddComponent<ProbeScene>();
    auto* m = root->AddComponent<KSceneManager>();
    SetStartScene(m, other);
    root->SetActive(true);
    EXPECT_EQ(m->FindScene("Dup"), second);
    // Three scene nodes but two entries, Dup and Other, because a name holds one scene.
    EXPECT_EQ(m->Scenes().size(), 2u);
    // Registered and not the start scene, so it is hidden.
    EXPECT_FALSE(second->GetNode().ActiveSelf());
    EXPECT_TRUE(first->GetNode().ActiveSelf()) << "not registered, so not hidden";
    EXPECT_TRUE(other->GetNode().ActiveSelf());
}

TEST_F(KSceneManagerTest, AnErrorInAnEnableStepEndsTheChangeAndIsTheOperationsFailure) {
    LoadManagers();
    // Makes the probe throw when its node is enabled, in the middle of the change.
    main->failOnEnable = true;
    bool called = false;
    Task<bool> t = manager->ChangeScene("SvScene_MainGame", [&] { called = true; });
    // The exception does not leave ChangeScene; it is kept in the task and rethrown by Result. The
    // callback is skipped, as it comes after the enable.
    ASSERT_TRUE(t.IsFaulted());
    EXPECT_THROW(t.Result(), std::runtime_error);
    EXPECT_FALSE(called);
    EXPECT_FALSE(lobby->GetNode().ActiveSelf()) << "the steps before the error took effect";
    // Nothing is rolled back: the lobby is already off and the failed scene is current, so a
    // caller that wants the old scene has to change back itself.
    EXPECT_EQ(KScene::Current(), main);
}

TEST_F(KSceneManagerTest, AFailingStartStepIsWrittenToTheLog) {
    LoadManagers();
    // Before the first frame another scene takes over, and the start scene cannot be opened again.
    lobby->GetNode().SetActive(false);
    // Activating the node directly makes the scene current without going through the manager.
    main->GetNode().SetActive(true);
    ASSERT_EQ(KScene::Current(), main);
    lobby->failOnEnable = true;
    // The start step now has a real change to make, back to the lobby, whose enable throws. No
    // caller holds that task, so the log is where the failure shows.
    engine.Step(0.016f);
    EXPECT_TRUE(log.Contains("An operation that nobody waited for failed: the scene failed to open"));
}

TEST_F(KSceneManagerTest, ScenesCanBeAddedReplacedAndRemoved) {
    LoadManagers();
    // Has the same name as the lobby, so adding it takes over that entry instead of making a new
    // one.
    Node* extra = engine.CreateNode("SvScene_Lobby", &manager->GetNode());
    auto* replacement = extra->AddComponent<ProbeScene>();
    manager->AddScene(replacement);
    EXPECT_EQ(manager->FindScene("SvScene_Lobby"), replacement);
    EXPECT_EQ(manager->GetFirstScene(), replacement) << "a replacement keeps its place";

    Handle<Node> mainNode(&main->GetNode());
    // Removing takes the scene out of the manager at once, while its node is checked after a
    // frame. Removing null does nothing, as the count of one shows.
    manager->RemoveScene(main);
    manager->RemoveScene(nullptr);
    EXPECT_EQ(manager->FindScene("SvScene_MainGame"), nullptr);
    EXPECT_EQ(manager->Scenes().size(), 1u);
    engine.Step(0.016f);
    EXPECT_FALSE(mainNode) << "the removed scene's node is destroyed";
}

TEST_F(KSceneManagerTest, GroupNodesLiveUnderTheSceneNode) {
    LoadManagers();
    Node* popups = lobby->AddGroupNode("Popups");
    EXPECT_EQ(popups->Parent(), &lobby->GetNode());
    EXPECT_EQ(lobby->GetGroupNode("Popups"), popups);
    EXPECT_EQ(lobby->GetGroupNode("Nope"), nullptr);

    Node* window = engine.CreateNode("Window");
    lobby->AttachToGroup("Popups", window);
    EXPECT_EQ(window->Parent(), popups);
    Node* loose = engine.CreateNode("Loose");
    // An unknown group is an error for the caller, and it is raised before the node is moved:
    // loose still has no parent.
    EXPECT_THROW(lobby->AttachToGroup("Nope", loose), std::invalid_argument);
    EXPECT_EQ(loose->Parent(), nullptr);

    // Adding a name again makes a second node and points the name at it. The first is no longer
    // reachable through the scene's groups.
    Node* again = lobby->AddGroupNode("Popups");
    EXPECT_EQ(lobby->GetGroupNode("Popups"), again);
    EXPECT_EQ(popups->Parent(), &lobby->GetNode()) << "the earlier group node stays in the hierarchy";

    // Handles show after the frame which of the three nodes are gone, without touching freed ones.
    Handle<Node> kept(popups), cleared(again), child(window);
    lobby->ClearGroups();
    EXPECT_EQ(lobby->GetGroupNode("Popups"), nullptr);
    engine.Step(0.016f);
    EXPECT_FALSE(cleared);
    EXPECT_TRUE(kept) << "only the stored group nodes are destroyed";
    // The window hangs under the earlier group node, so it survives along with it.
    EXPECT_TRUE(child);
}

} // namespace
