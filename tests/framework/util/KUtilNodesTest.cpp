/*
 * Checks that a transform can be reset with or without its scale, and that a node's children can
 * be destroyed at once or at the end of the frame. The fixture gives each test its own engine with
 * one root node, and most children carry a component that writes the node's name to a shared log
 * on destruction. The log's order is therefore the order of destruction. Deferred destruction
 * reaches the log after the engine has been stepped.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/util/KUtilNodes.h"
#include "platform/core/Engine.h"

namespace Kavro {
namespace {

// Records the order in which nodes are destroyed.
class DestroyRecorder : public Component {
public:
    explicit DestroyRecorder(std::vector<std::string>& log) : log_(log) {}

protected:
    void OnDestroy() override { log_.push_back(GetNode().Name()); }

private:
    std::vector<std::string>& log_;
};

class KUtilNodesTest : public ::testing::Test {
protected:
    Node* Child(const std::string& name) {
        Node* n = engine.CreateNode(name, parent);
        n->AddComponent<DestroyRecorder>(destroyed);
        return n;
    }

    std::vector<std::string> destroyed; // outlives the engine, whose teardown destroys what is left
    Engine engine;
    // Has to stay below the engine: members are initialised in declaration order, and this one
    // calls into it.
    Node* parent = engine.CreateNode("list");
};

TEST_F(KUtilNodesTest, ResetTransformWithAndWithoutScale) {
    Transform& tm = parent->GetTransform();
    auto place = [&] {
        tm.SetLocalPosition({1, 2, 3});
        tm.SetLocalEulerAngles({0, 45, 10});
        tm.SetLocalScale({2, 2, 2});
    };
    place();
    KUtil::ResetTransform(tm);
    EXPECT_EQ(tm.LocalPosition(), Vector3::Zero());
    EXPECT_EQ(tm.LocalRotation(), Quaternion::Identity());
    EXPECT_EQ(tm.LocalScale(), Vector3::One());

    // Set again because the first reset cleared all three values; otherwise the kept scale could
    // not be told from a reset one.
    place();
    KUtil::ResetTransform(parent, false);
    EXPECT_EQ(tm.LocalPosition(), Vector3::Zero());
    EXPECT_EQ(tm.LocalRotation(), Quaternion::Identity());
    EXPECT_EQ(tm.LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_NO_THROW(KUtil::ResetTransform(static_cast<Node*>(nullptr)));
}

TEST_F(KUtilNodesTest, ImmediateDestructionGoesFromTheLastChild) {
    Child("a");
    Child("b");
    Child("c");
    KUtil::DestroyAllChildren(parent, true);
    EXPECT_EQ(destroyed, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(parent->ChildCount(), 0u);
    EXPECT_TRUE(parent->IsAlive());
}

TEST_F(KUtilNodesTest, DeferredDestructionDetachesAtOnceAndDestroysAtTheEndOfTheFrame) {
    // Handles rather than raw pointers, because the nodes are gone after the step and a handle can
    // still be asked whether its node lives.
    Handle<Node> a = Child("a");
    Handle<Node> b = Child("b");
    KUtil::DestroyAllChildren(parent->GetTransform(), false);
    EXPECT_EQ(parent->ChildCount(), 0u);
    EXPECT_TRUE(destroyed.empty());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Parent(), nullptr);
    engine.Step(0.016f);
    EXPECT_EQ(destroyed, (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

TEST_F(KUtilNodesTest, ANodeWithoutChildrenIsOnlyDetachedFrom) {
    Node* other = engine.CreateNode("other");
    other->AddComponent<DestroyRecorder>(destroyed);
    KUtil::DestroyAllChildren(parent, false);
    KUtil::DestroyAllChildren(parent, true);
    engine.Step(0.016f);
    EXPECT_TRUE(destroyed.empty());
    EXPECT_TRUE(parent->IsAlive());
    // The two roots are "list" and "other", so clearing an empty parent destroyed neither itself
    // nor its neighbour.
    EXPECT_EQ(engine.Roots().size(), 2u);
    EXPECT_NO_THROW(KUtil::DestroyAllChildren(static_cast<Node*>(nullptr), true));
}

// A child that destroys its sibling while being destroyed.
class SiblingDestroyer : public Component {
public:
    Node* sibling = nullptr;

protected:
    void OnDestroy() override { GetEngine().DestroyImmediate(sibling); }
};

TEST_F(KUtilNodesTest, ChildrenDestroyedByTheirSiblingsAreSkipped) {
    Node* first = Child("first");
    Node* last = engine.CreateNode("last", parent);
    last->AddComponent<SiblingDestroyer>()->sibling = first;
    KUtil::DestroyAllChildren(parent, true);
    // The last child goes first and destroys "first" from its own callback, so the walk then meets
    // a child that is already gone. It is logged once; "last" carries no recorder and leaves no
    // entry.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"first"}));
    EXPECT_EQ(parent->ChildCount(), 0u);
}

} // namespace
} // namespace Kavro
