// Hierarchy, sibling order, finding, and placement maths.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"

using namespace Kavro;

namespace {

// Checks the node tree of an Engine and the placements computed through it. The tests build small
// trees, change parents, order, active state or local transforms, and read back children,
// components and world positions. None of them steps the engine, so these changes have to take
// effect within the call itself. Vectors are compared component by component within eps, because
// turning and scaling leave small rounding errors, while rotations are mostly compared by the
// angle between them.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class NodeTest : public ::testing::Test {
protected:
    Engine engine;
};

TEST_F(NodeTest, ChildrenKeepOrderAndSiblingIndexMoves) {
    Node* p = engine.CreateNode("p");
    Node* a = engine.CreateNode("a", p);
    Node* b = engine.CreateNode("b", p);
    Node* c = engine.CreateNode("c", p);
    EXPECT_EQ(p->Children(), (std::vector<Node*>{a, b, c}));
    c->SetAsFirstSibling();
    EXPECT_EQ(p->Children(), (std::vector<Node*>{c, a, b}));
    // The index is the node's place after the move: taking c out of {c, a, b} leaves {a, b}, and
    // inserting it at 1 gives {a, c, b}.
    c->SetSiblingIndex(1);
    EXPECT_EQ(p->Children(), (std::vector<Node*>{a, c, b}));
    a->SetAsLastSibling();
    EXPECT_EQ(p->Children(), (std::vector<Node*>{c, b, a}));
    EXPECT_EQ(a->SiblingIndex(), 2);
    // An index past the end is clamped to the last place, here 2 of three children.
    c->SetSiblingIndex(99);
    EXPECT_EQ(c->SiblingIndex(), 2);
}

TEST_F(NodeTest, FindByPathAndReparenting) {
    Node* root = engine.CreateNode("Root");
    Node* panel = engine.CreateNode("Panel", root);
    Node* button = engine.CreateNode("Button", panel);
    EXPECT_EQ(root->Find("Panel/Button"), button);
    EXPECT_EQ(root->Find("Panel/Missing"), nullptr);
    // An empty path finds nothing; it does not stand for the node itself.
    EXPECT_EQ(root->Find(""), nullptr);
    button->SetParent(root);
    EXPECT_EQ(root->Find("Button"), button);
    EXPECT_EQ(panel->ChildCount(), 0u);
    // A node cannot become its own descendant.
    root->SetParent(button);
    EXPECT_EQ(root->Parent(), nullptr);
}

TEST_F(NodeTest, MovingUnderAnInactiveParentDisablesComponents) {
    struct Flag : Component {
        int enables = 0, disables = 0;
        void OnEnable() override { ++enables; }
        void OnDisable() override { ++disables; }
    };
    Node* hidden = engine.CreateNode("hidden");
    hidden->SetActive(false);
    Node* n = engine.CreateNode("n");
    auto* f = n->AddComponent<Flag>();
    // The move changes the active state in the hierarchy, so OnDisable runs within SetParent,
    // without a frame.
    n->SetParent(hidden);
    EXPECT_EQ(f->disables, 1);
    EXPECT_FALSE(f->IsActiveAndEnabled());
    n->SetParent(nullptr);
    // One enable came from AddComponent, the second from returning to the root level.
    EXPECT_EQ(f->enables, 2);
}

TEST_F(NodeTest, WorldPlacementThroughParents) {
    Node* p = engine.CreateNode("p");
    Node* c = engine.CreateNode("c", p);
    p->GetTransform().SetLocalPosition({10, 0, 0});
    p->GetTransform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
    p->GetTransform().SetLocalScale({2, 2, 2});
    // The parent scales, then turns, then moves this point: (0, 0, 1) becomes (0, 0, 2), then (2,
    // 0, 0), then (12, 0, 0).
    c->GetTransform().SetLocalPosition({0, 0, 1});

    // Turning 90 degrees about y maps forward (z) to right (x).
    ExpectNear(c->GetTransform().Position(), {12, 0, 0});
    ExpectNear(c->GetTransform().Forward(), {1, 0, 0});
    ExpectNear(c->GetTransform().Right(), {0, 0, -1});
    ExpectNear(c->GetTransform().Up(), {0, 1, 0});
    ExpectNear(c->GetTransform().LossyScale(), {2, 2, 2});
    ExpectNear(c->GetTransform().InverseTransformPoint({12, 0, 0}), {0, 0, 0});
    // The inverse undoes the steps in reverse: (12, 2, 0) less the parent's position is (2, 2, 0),
    // turned back (0, 2, 2), halved (0, 1, 1), and less the child's own (0, 0, 1) it is (0, 1, 0).
    ExpectNear(c->GetTransform().WorldToLocalMatrix().MultiplyPoint({12, 2, 0}), {0, 1, 0});

    // Setting a world position stores a local one: 4 above the parent at scale 2 is 2 in local
    // units.
    c->GetTransform().SetPosition({10, 4, 0});
    ExpectNear(c->GetTransform().LocalPosition(), {0, 2, 0});
}

// World placements are kept between reads: every change above a node, made after its
// placement was read, must still reach it.
TEST_F(NodeTest, AKeptWorldPlacementFollowsEveryChangeAboveIt) {
    Node* top = engine.CreateNode("top");
    Node* mid = engine.CreateNode("mid", top);
    Node* leaf = engine.CreateNode("leaf", mid);
    Node* other = engine.CreateNode("other");
    other->GetTransform().SetLocalPosition({0, 100, 0});
    leaf->GetTransform().SetLocalPosition({1, 0, 0});
    Transform& t = leaf->GetTransform();
    // This first read matters: it makes the leaf hold a computed placement that the changes below
    // must replace.
    ExpectNear(t.Position(), {1, 0, 0});

    top->GetTransform().SetLocalPosition({10, 0, 0});
    ExpectNear(t.Position(), {11, 0, 0});
    // A change two levels up after the level between was read on its own.
    ExpectNear(mid->GetTransform().Position(), {10, 0, 0});
    top->GetTransform().SetLocalScale({2, 2, 2});
    // The leaf's offset of 1 is doubled by the new scale: 10 + 2 * 1 = 12.
    ExpectNear(t.Position(), {12, 0, 0});
    ExpectNear(t.LossyScale(), {2, 2, 2});
    top->GetTransform().SetLocalRotation(Quaternion::Euler(0, 0, 90));
    // A quarter turn about z takes the scaled offset (2, 0, 0) to (0, 2, 0), added to top's (10,
    // 0, 0).
    ExpectNear(t.Position(), {10, 2, 0});
    ExpectNear(t.Right(), {0, 1, 0});
    top->GetTransform().Reset();
    ExpectNear(t.Position(), {1, 0, 0});
    // Moving the level between under another parent, keeping its local placement.
    mid->SetParent(other, false);
    ExpectNear(t.Position(), {1, 100, 0});
    // other has no parent, so its world position is also its local one, and the leaf two levels
    // below follows it.
    other->GetTransform().SetPosition({0, 50, 0});
    ExpectNear(t.Position(), {1, 50, 0});
    mid->SetParent(nullptr, false);
    ExpectNear(t.Position(), {1, 0, 0});
}

TEST_F(NodeTest, ReparentKeepsWorldPlacementUnlessAskedNotTo) {
    Node* p = engine.CreateNode("p");
    p->GetTransform().SetLocalPosition({5, 5, 0});
    Node* a = engine.CreateNode("a");
    a->GetTransform().SetLocalPosition({1, 1, 0});
    a->SetParent(p, true);
    ExpectNear(a->GetTransform().Position(), {1, 1, 0});
    // To stay at (1, 1, 0) in the world under a parent at (5, 5, 0), the local position becomes 1
    // - 5 = -4 on both axes.
    ExpectNear(a->GetTransform().LocalPosition(), {-4, -4, 0});
    Node* b = engine.CreateNode("b");
    b->GetTransform().SetLocalPosition({1, 1, 0});
    // With false the local position is kept instead, so the world position moves to 5 + 1 = 6.
    b->SetParent(p, false);
    ExpectNear(b->GetTransform().Position(), {6, 6, 0});
}

TEST_F(NodeTest, FindComponentsOnNodeChildrenParentsAndScene) {
    struct A : Component {};
    struct B : A {};
    Node* root = engine.CreateNode("root");
    Node* mid = engine.CreateNode("mid", root);
    Node* leaf = engine.CreateNode("leaf", mid);
    Node* off = engine.CreateNode("off", root);
    auto* onRoot = root->AddComponent<A>();
    auto* onLeaf = leaf->AddComponent<B>();
    auto* onOff = off->AddComponent<B>();
    off->SetActive(false);

    EXPECT_EQ(leaf->GetComponent<A>(), onLeaf) << "derived types match";
    EXPECT_EQ(mid->GetComponent<A>(), nullptr);
    EXPECT_EQ(mid->GetComponentInChildren<B>(), onLeaf);
    // The search upwards begins at the node itself, so leaf returns its own component, and mid,
    // which has none, goes on to root.
    EXPECT_EQ(leaf->GetComponentInParent<A>(), onLeaf);
    EXPECT_EQ(mid->GetComponentInParent<A>(), onRoot);
    EXPECT_EQ(root->GetComponentsInChildren<B>(), (std::vector<B*>{onLeaf}));
    // Passing true includes components on inactive nodes, which are otherwise skipped; the
    // scene-wide search below skips them too.
    EXPECT_EQ(root->GetComponentsInChildren<B>(true), (std::vector<B*>{onLeaf, onOff}));
    EXPECT_EQ(engine.FindObjectsOfType<A>(), (std::vector<A*>{onRoot, onLeaf}));
    EXPECT_EQ(engine.FindNode("leaf"), leaf);
    EXPECT_EQ(engine.FindNode("off"), nullptr) << "inactive nodes are not found by name";
}

TEST_F(NodeTest, LookRotationAndEulerRoundTrip) {
    struct Case {
        Vector3 euler;
    };
    for (Case c :
         {Case{{0, 0, 0}}, Case{{0, 90, 0}}, Case{{30, 45, 0}}, Case{{10, 200, 30}}, Case{{0, 270, 0}}}) {
        Quaternion q = Quaternion::Euler(c.euler);
        // Different angles can describe the same rotation, so the rotations are compared, not the
        // angles.
        Quaternion back = Quaternion::Euler(q.EulerAngles());
        EXPECT_LT(Quaternion::Angle(q, back), 0.05f) << c.euler.x << "," << c.euler.y << "," << c.euler.z;
        Quaternion look = Quaternion::LookRotation(q * Vector3::Forward(), q * Vector3::Up());
        EXPECT_LT(Quaternion::Angle(q, look), 0.05f);
    }
    ExpectNear(Quaternion::LookRotation({1, 0, 0}) * Vector3::Forward(), {1, 0, 0});
    // A zero direction gives no way to look, and the result is the identity rotation.
    EXPECT_EQ(Quaternion::LookRotation({0, 0, 0}), Quaternion::Identity());
}

} // namespace
