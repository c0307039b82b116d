// The asset manager: handles and their cache, loads at once and later with the node event,
// exact-class results, instantiation at once and later, kinds without a store.
#include <gtest/gtest.h>

#include "framework/core/KEventHandler.h"
#include "framework/core/KEvents.h"
#include "framework/presentation/KAssetManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/resources/TextAsset.h"
#include "tests/framework/presentation/PresentationProbes.h"

using namespace Kavro;
using namespace Kavro::Tests;

namespace {

// The kind under which these tests find their fixtures; for the other kinds the default-kind test
// shows every request giving none.
constexpr eAssetType Packed = eAssetType::EngineResources;

// Runs each test against the packed fixtures with an empty handle cache. The manager's cache, its
// default kind, the resource roots and the event registry are static and outlive the engine
// member, so both SetUp and TearDown reset them. Every template the node event carries, null ones
// included, is added to announced in order.
class KAssetManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Resources::SetRoots({PresentationFixtures()});
        KAssetManager::ReleaseCachingAssets();
        // Calls that name no kind use this one. It is set for every test so that the default-kind
        // test does not depend on what ran before it.
        KAssetManager::SetDefaultAssetType(eAssetType::AddressableAsset);
        // The handler captures this, so it must be gone before the fixture is; TearDown
        // unregisters it.
        KEventHandler::RegisterEvent(
            KEvents::OnNodeAssetLoaded,
            KAnyHandler([this](std::shared_ptr<NodeTemplate> t) { announced.push_back(t); }));
    }
    void TearDown() override {
        KEventHandler::UnregisterEvent(KEvents::OnNodeAssetLoaded);
        KAssetManager::ReleaseCachingAssets();
        Resources::SetRoots({});
    }

    // Lets reads started on the worker complete.
    void Settle() {
        // The wait covers the reads on the worker; the frame after it lets the tasks that depend
        // on those reads finish. A test that skips this call after an asynchronous load may look
        // at a task that is still pending.
        Resources::WaitForPendingReads();
        engine.Step(0.016f);
    }

    Engine engine;
    LogCapture log;
    std::vector<std::shared_ptr<NodeTemplate>> announced;
};

TEST_F(KAssetManagerTest, LoadingACachedTemplateAnnouncesItOnceAndKeepsTheHandle) {
    // The last argument asks for the handle to be kept in the cache, which the lookups further
    // down rely on.
    auto loaded = KAssetManager::Load<Node>(Packed, "Prefabs/Crate", true);
    ASSERT_NE(loaded, nullptr);
    // The pointers are equal, so the manager hands out the object of the resource store and not a
    // copy of it. The direct load here also raises no event, as the next check still finds one
    // entry.
    EXPECT_EQ(loaded, Resources::Load<NodeTemplate>("Prefabs/Crate"));
    EXPECT_EQ(announced, (std::vector<std::shared_ptr<NodeTemplate>>{loaded}));
    auto handle = KAssetManager::GetAsset(Packed, "Prefabs/Crate", true);
    // The handle comes from the cache already loaded, because Load worked through the same cached
    // handle.
    EXPECT_TRUE(handle->IsLoaded());
    EXPECT_EQ(KAssetManager::GetAsset(Packed, "Prefabs/Crate", true), handle);
    EXPECT_NE(KAssetManager::GetAsset(Packed, "Prefabs/Crate", false), handle)
        << "without caching, a new handle";
}

// A missing asset is an ordinary null result, not a failure: Result would rethrow a failure. The
// node event depends on the requested type, so the missing sound announces nothing while the
// missing template is announced as null.
TEST_F(KAssetManagerTest, AMissingSoundLoadedLaterIsNoneAndNoNodeEvent) {
    Task<std::shared_ptr<AudioClip>> sound = KAssetManager::LoadAsync<AudioClip>(Packed, "Sound/Nope");
    Settle();
    ASSERT_TRUE(sound.IsCompleted());
    EXPECT_EQ(sound.Result(), nullptr);
    EXPECT_TRUE(announced.empty());
    // A missing template is announced, with none.
    EXPECT_EQ(KAssetManager::Load<Node>(Packed, "Prefabs/Nope"), nullptr);
    EXPECT_EQ(announced, (std::vector<std::shared_ptr<NodeTemplate>>{nullptr}));
}

TEST_F(KAssetManagerTest, InstantiatingLaterForAComponentTheRootLacksGivesNoneButMakesTheNode) {
    // The Empty template has no CrateProbe on its root. The node is made before the component is
    // looked up, so the caller gets null and the node stays in the scene.
    Task<CrateProbe*> none = KAssetManager::InstantiateAsync<CrateProbe>(Packed, "Prefabs/Empty");
    Task<CrateProbe*> crate = KAssetManager::InstantiateAsync<CrateProbe>(Packed, "Prefabs/Crate", {1, 2, 0},
                                                                          Quaternion::Identity());
    EXPECT_FALSE(none.IsCompleted()) << "an unloaded template is read on the worker";
    Settle();
    ASSERT_TRUE(none.IsCompleted() && crate.IsCompleted());
    EXPECT_EQ(none.Result(), nullptr);
    EXPECT_NE(engine.FindNode("Empty"), nullptr);
    ASSERT_NE(crate.Result(), nullptr);
    // The weight comes from the Crate template, which shows that the authored fields have reached
    // the instance.
    EXPECT_EQ(crate.Result()->weight, 3);
    EXPECT_EQ(crate.Result()->GetTransform().Position(), (Vector3{1, 2, 0}));
    // Both loads are announced even though a component was asked for: instantiating reads a node
    // template. Loading a component directly with Load raises no such event.
    EXPECT_EQ(announced.size(), 2u);
}

TEST_F(KAssetManagerTest, TheDefaultKindHasNoStoreSoEverythingThatUsesItIsNone) {
    // Precondition of the whole test: the calls below that name no kind go to the kind SetUp
    // chose.
    ASSERT_EQ(KAssetManager::DefaultAssetType(), eAssetType::AddressableAsset);
    EXPECT_EQ(KAssetManager::Load<Node>("Prefabs/Crate"), nullptr);
    EXPECT_EQ(KAssetManager::Load<TextAsset>("Texts/Hello"), nullptr);
    auto text = KAssetManager::LoadAsync<TextAsset>("Texts/Hello");
    EXPECT_EQ(KAssetManager::Instantiate<Node>("Prefabs/Crate"), nullptr);
    EXPECT_EQ(KAssetManager::Instantiate<CrateProbe>("Prefabs/Crate", {}, Quaternion::Identity()), nullptr);
    auto node = KAssetManager::InstantiateAsync("Prefabs/Crate");
    auto probe = KAssetManager::InstantiateAsync<CrateProbe>("Prefabs/Crate");
    // The three tasks are read only after this, so the results hold whether they completed at once
    // or later.
    Settle();
    EXPECT_EQ(text.Result(), nullptr);
    EXPECT_EQ(node.Result(), nullptr);
    EXPECT_EQ(probe.Result(), nullptr);
    // No node was made on any of the paths above, and the next check shows that a kind without a
    // store gives null without a log entry.
    EXPECT_TRUE(engine.Roots().empty());
    EXPECT_TRUE(log.Entries().empty());

    // Every other kind but the packed resources is the same.
    for (eAssetType kind : {eAssetType::AssetPack, eAssetType::KBinary, eAssetType::RawBinary,
                            eAssetType::Text, eAssetType::Json, eAssetType::Xml})
        EXPECT_EQ(KAssetManager::Instantiate(kind, "Prefabs/Crate", {}, Quaternion::Identity()), nullptr);
}

TEST_F(KAssetManagerTest, TheCacheIsKeyedByNameAloneUntilItIsReleased) {
    // The first request for a name fixes the kind of the cached handle. The second asks for the
    // packed kind, yet gets the same handle, still of kind Text.
    auto first = KAssetManager::GetAsset(eAssetType::Text, "Prefabs/Crate", true);
    auto again = KAssetManager::GetAsset(Packed, "Prefabs/Crate", true);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->AssetType(), eAssetType::Text);

    auto loaded = KAssetManager::GetAsset(Packed, "Texts/Hello", true);
    // Held weakly so that the test does not keep the asset alive itself; the local handle is
    // dropped on the next line for the same reason.
    std::weak_ptr<TextAsset> text = loaded->Load<TextAsset>();
    loaded.reset();
    KAssetManager::ReleaseAsset("Texts/Hello");
    // The two entries are Prefabs/Crate and Texts/Hello. The handle just released by name is still
    // counted.
    EXPECT_EQ(KAssetManager::CachingAssets().size(), 2u) << "releasing one asset has no effect";

    KAssetManager::ReleaseCachingAssets();
    EXPECT_TRUE(KAssetManager::CachingAssets().empty());
    EXPECT_TRUE(text.expired()) << "the store dropped what nobody held";
    auto fresh = KAssetManager::GetAsset(Packed, "Prefabs/Crate", true);
    // The test still holds first, so its address cannot be reused and the comparison does prove a
    // new handle. The new handle takes the kind of this request, as the name is free again.
    EXPECT_NE(fresh, first);
    EXPECT_FALSE(fresh->IsLoaded());
    EXPECT_EQ(fresh->AssetType(), Packed);
}

TEST_F(KAssetManagerTest, ALoadedObjectOfAnotherClassIsAnErrorForTheCaller) {
    EXPECT_NE(KAssetManager::Load<CrateProbe>(Packed, "Prefabs/Crate"), nullptr);
    // Asking for a component the root lacks throws here, whereas a missing asset gives null and
    // InstantiateAsync gives null for the same template.
    EXPECT_THROW(KAssetManager::Load<CrateProbe>(Packed, "Prefabs/Empty"), std::invalid_argument);
    EXPECT_THROW(KAssetManager::Load<CrateBase>(Packed, "Prefabs/Crate"), std::invalid_argument)
        << "a derived class is another class";
    // The asynchronous form does not throw at the call. The error is stored in the task, which
    // becomes faulted, and Result rethrows it.
    auto later = KAssetManager::LoadAsync<CrateProbe>(Packed, "Prefabs/Empty");
    Settle();
    ASSERT_TRUE(later.IsFaulted());
    EXPECT_THROW(later.Result(), std::invalid_argument);
    EXPECT_TRUE(announced.empty()) << "component loads are not node loads";
}

TEST_F(KAssetManagerTest, InstantiatingAtOncePlacesTheNodeUnderItsParent) {
    Node* parent = engine.CreateNode("Parent");
    Node* node =
        KAssetManager::Instantiate(Packed, "Prefabs/Crate", {5, 0, 0}, Quaternion::Identity(), parent);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Parent(), parent);
    EXPECT_EQ(node->GetTransform().Position(), (Vector3{5, 0, 0}));
    EXPECT_NE(node->Find("Lid"), nullptr);
    // The forms without position and parent work as well, for a component type and for Node
    // itself.
    EXPECT_EQ(KAssetManager::Instantiate<CrateProbe>(Packed, "Prefabs/Crate")->weight, 3);
    EXPECT_EQ(KAssetManager::Instantiate<Node>(Packed, "Prefabs/Empty")->Name(), "Empty");
    EXPECT_EQ(KAssetManager::Instantiate(Packed, "", {}, Quaternion::Identity()), nullptr);
    // At once, a missing template gives null and writes nothing, as the log check below confirms.
    EXPECT_EQ(KAssetManager::Instantiate(Packed, "Prefabs/Nope", {}, Quaternion::Identity()), nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(KAssetManagerTest, FailuresWhileInstantiatingLaterAreLoggedAndGiveNone) {
    // A parent that goes while the template is being read.
    Node* parent = engine.CreateNode("Parent");
    auto orphan =
        KAssetManager::InstantiateAsync(Packed, "Prefabs/Crate", {}, Quaternion::Identity(), parent);
    // The parent must go before Settle, while the instantiation still waits for the template. The
    // task then completes with null instead of failing, and no Crate node is left behind.
    engine.DestroyImmediate(parent);
    Settle();
    ASSERT_TRUE(orphan.IsCompleted());
    EXPECT_EQ(orphan.Result(), nullptr);
    EXPECT_EQ(engine.FindNode("Crate"), nullptr);
    EXPECT_TRUE(log.Contains("[KAsset][Prefabs/Crate]the parent was destroyed"));

    // A loaded object that is no template.
    auto text = KAssetManager::GetAsset(Packed, "Texts/Hello");
    // Loads the text into the handle, so that the instantiation below finds an object of the wrong
    // class already there and completes without a frame.
    ASSERT_NE(text->Load<TextAsset>(), nullptr);
    auto made = text->InstantiateAsync({}, Quaternion::Identity(), nullptr);
    ASSERT_TRUE(made.IsCompleted());
    EXPECT_EQ(made.Result(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "[KAsset][Texts/Hello]the asset is a Kavro.TextAsset, not a node template"),
              1);
}

TEST_F(KAssetManagerTest, DownloadsCompleteWithoutLoadingAnything) {
    // With no list of keys there is nothing to wait for, so the task is complete on return.
    EXPECT_TRUE(KAssetManager::DownloadAllAssets(nullptr).IsCompleted());
    const std::vector<std::string> keys{"Prefabs/Crate"};
    // The keys are passed by pointer; the vector stays alive until the end of the test, past the
    // completion of the task.
    Task<> download = KAssetManager::DownloadAllAssets(&keys);
    EXPECT_FALSE(download.IsCompleted()) << "after a zero delay";
    engine.Step(0.016f);
    EXPECT_TRUE(download.IsCompleted());
    // The percentage stays 0 even after the download has completed, so it cannot be used to detect
    // the end. The progress of an unloaded handle is 0 in the same way.
    EXPECT_EQ(KAssetManager::GetDownloadPercent(), 0);
    auto handle = KAssetManager::GetAsset(Packed, "Prefabs/Crate");
    EXPECT_EQ(handle->GetLoadProgress(), 0);
    EXPECT_FALSE(handle->IsLoadDone());
    EXPECT_FALSE(KAsset::AddressableResourceExists("Prefabs/Crate"));
    EXPECT_TRUE(announced.empty());
}

} // namespace
