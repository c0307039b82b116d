// The persistent singleton base of the shell classes: made on demand on a node named after its
// type, the first one created wins and survives scene changes, later ones are removed, and a
// destroyed instance counts as none.
#include <gtest/gtest.h>

#include "lobby/PopupManager.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"

using namespace Kavro;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class SingletonDonDestoryNodeTest : public ::testing::Test {
protected:
    void SetUp() override { HeadlessBackend::InstallSystems(engine); }

    Engine engine;
};

TEST_F(SingletonDonDestoryNodeTest, AskedForBeforeAnyExistsItIsMadeOnceOnAKeptNodeNamedAfterTheType) {
    EXPECT_FALSE(PopupManager::HasInstance());
    PopupManager* first = PopupManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(PopupManager::HasInstance());
    EXPECT_EQ(first->GetNode().Name(), "PopupManager");
    EXPECT_TRUE(first->GetNode().IsKeptAcrossScenes());
    EXPECT_EQ(PopupManager::Instance(), first);
    engine.Step(kFrame);
    EXPECT_EQ(engine.FindObjectsOfType<PopupManager>().size(), 1u);
}

TEST_F(SingletonDonDestoryNodeTest, TheFirstCreatedWinsAndLaterOnesLoseTheirNodes) {
    Node* scene = engine.CreateNode("Scene");
    Node* firstNode = engine.CreateNode("Shell", scene);
    auto* first = firstNode->AddComponent<PopupManager>();
    // The winner is lifted to the root level so that it can be kept.
    EXPECT_EQ(firstNode->Parent(), nullptr);
    EXPECT_TRUE(firstNode->IsKeptAcrossScenes());

    Node* secondNode = engine.CreateNode("Shell2");
    Handle<Node> second(secondNode);
    secondNode->AddComponent<PopupManager>();
    engine.Step(kFrame);

    EXPECT_FALSE(second);
    EXPECT_EQ(PopupManager::Instance(), first);
    EXPECT_EQ(engine.FindObjectsOfType<PopupManager>().size(), 1u);
}

TEST_F(SingletonDonDestoryNodeTest, ADuplicateOnTheInstancesOwnNodeGoesAloneAndTheInstanceStays) {
    Node* node = engine.CreateNode("Shell");
    auto* first = node->AddComponent<PopupManager>();
    Handle<PopupManager> duplicate(node->AddComponent<PopupManager>());
    engine.Step(kFrame);

    EXPECT_FALSE(duplicate);
    ASSERT_TRUE(PopupManager::HasInstance());
    EXPECT_EQ(PopupManager::Instance(), first);
}

TEST_F(SingletonDonDestoryNodeTest, TheInstanceSurvivesASceneChange) {
    Handle<Node> sceneNode(engine.CreateNode("Lobby"));
    PopupManager* instance = PopupManager::Instance();
    engine.UnloadSceneNodes();
    engine.Step(kFrame);

    EXPECT_FALSE(sceneNode);
    EXPECT_TRUE(PopupManager::HasInstance());
    EXPECT_EQ(PopupManager::Instance(), instance);
}

TEST_F(SingletonDonDestoryNodeTest, ADestroyedInstanceCountsAsNoneAndIsMadeAgainWhenAskedFor) {
    PopupManager* first = PopupManager::Instance();
    engine.Destroy(&first->GetNode());
    engine.Step(kFrame);

    EXPECT_FALSE(PopupManager::HasInstance());
    PopupManager* again = PopupManager::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsAlive());
    EXPECT_EQ(engine.FindObjectsOfType<PopupManager>().size(), 1u);

    // A component created after the instance is gone becomes the new instance.
    engine.Destroy(&again->GetNode());
    engine.Step(kFrame);
    auto* placed = engine.CreateNode("Placed")->AddComponent<PopupManager>();
    EXPECT_EQ(PopupManager::Instance(), placed);
}

TEST(SingletonDonDestoryNodeEngineTest, AnInstanceOfAFinishedEngineIsNoneInTheNext) {
    {
        Engine first;
        ASSERT_NE(PopupManager::Instance(), nullptr);
    }
    EXPECT_EQ(PopupManager::Instance(), nullptr); // no engine, nothing to make it on
    Engine second;
    EXPECT_FALSE(PopupManager::HasInstance());
    PopupManager* made = PopupManager::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(&made->GetEngine(), &second);
}

} // namespace
