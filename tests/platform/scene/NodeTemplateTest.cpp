// Node templates: building a subtree with its placement, layout, components and children; field
// values of every kind; references to nodes and components resolved before the components are
// created; nested templates with overrides; instantiation at a position under a parent.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/NodeTemplate.h"
#include "platform/ui/RectTransform.h"
#include "tests/platform/scene/SceneProbes.h"

using namespace Kavro;
using namespace Kavro::Tests;

namespace {

// Instantiates templates, from the fixture files or from JSON text, and inspects the nodes,
// components and references that come out. Probe components hold a field of each supported kind
// and note what they saw when they were created, which makes the order of building visible
// afterwards. The tests share one engine and one log capture per fixture, and Make carries a path
// through Resources to a finished instance. Vectors are compared within 1e-4, because rotations
// and world placements go through float arithmetic.
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class NodeTemplateTest : public ::testing::Test {
protected:
    void SetUp() override { UseSceneFixtures(); }
    // With an empty list the default roots apply again, so tests that run later do not see this
    // fixture's folders.
    void TearDown() override { Resources::SetRoots({}); }

    Node* Make(const char* path, Node* parent = nullptr) {
        auto t = Resources::Load<NodeTemplate>(path);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one. A failed load therefore goes on to the next line, which has
        // to cope with null.
        EXPECT_NE(t, nullptr) << path;
        return t ? t->Instantiate(engine, parent) : nullptr;
    }

    Engine engine;
    LogCapture log;
};

TEST_F(NodeTemplateTest, ATemplateBuildsItsNodesPlacementComponentsAndChildren) {
    Node* block = Make("Prefabs/Block");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Name(), "Block");
    EXPECT_EQ(block->Layer(), 5);
    EXPECT_TRUE(block->ActiveSelf());
    // A reference into the node: it stays usable only while the block lives.
    const Transform& t = block->GetTransform();
    ExpectNear(t.LocalPosition(), {1, 2, 0});
    ExpectNear(t.LocalEulerAngles(), {0, 0, 90});
    ExpectNear(t.LocalScale(), {2, 2, 1});
    ASSERT_EQ(block->ChildCount(), 2u);
    EXPECT_EQ(block->Child(0)->Name(), "Sprite");
    ExpectNear(block->Child(0)->GetTransform().LocalPosition(), {0, 0.5f, 0});
    EXPECT_NE(block->Child(0)->GetComponent<ClickTarget>(), nullptr);
    // The inactive child still counts as a child and is reached by index like the active one.
    EXPECT_FALSE(block->Child(1)->ActiveSelf());

    auto* probe = block->GetComponent<EverythingProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->i32, 7);
    // The reference must point at the sprite of this very instance, so the pointers are compared,
    // not the names.
    EXPECT_EQ(probe->nodeRef.Get(), block->Child(0));
    EXPECT_EQ(probe->targetRef.Get(), block->GetComponent<ClickTarget>()) << "\"\" names the root";
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().text;
}

TEST_F(NodeTemplateTest, FieldValuesOfEveryKindAreConverted) {
    Node* root = Make("Prefabs/Everything");
    ASSERT_NE(root, nullptr);
    // Each logged line becomes a failure of its own, so a field that did not convert shows its
    // reason beside the failed comparison further down.
    for (const LogEntry& e : log.Entries())
        ADD_FAILURE() << e.text;
    const auto& p = *root->GetComponent<EverythingProbe>();
    EXPECT_TRUE(p.flag);
    // The integer fields hold the ends of their ranges, -128 for i8 and 255 for u8 for instance,
    // so a conversion through too narrow a type would show.
    EXPECT_EQ(p.i8, -128);
    EXPECT_EQ(p.u8, 255);
    EXPECT_EQ(p.i16, -32768);
    EXPECT_EQ(p.u16, 65535);
    // Written as a subtraction because 2147483648 does not fit an int, so the minus sign would be
    // applied to a wider type.
    EXPECT_EQ(p.i32, -2147483647 - 1);
    EXPECT_EQ(p.u32, 4294967295u);
    // The magnitude is 2^53 + 1, the first whole number a double cannot hold; a detour through
    // double would change the last digit.
    EXPECT_EQ(p.i64, -9007199254740993LL);
    EXPECT_EQ(p.u64, 18446744073709551615ULL);
    EXPECT_FLOAT_EQ(p.f, 1.5f);
    EXPECT_DOUBLE_EQ(p.d, 0.25);
    EXPECT_EQ(p.text, "안녕");
    EXPECT_EQ(p.mood, ProbeMood::Sleepy);
    EXPECT_EQ(p.v2, (Vector2{1, 2}));
    EXPECT_EQ(p.v3, (Vector3{1, 2, 3}));
    ExpectNear(p.rot.EulerAngles(), {0, 0, 90});
    EXPECT_FLOAT_EQ(p.color.r, 1);
    // Colour channels given as bytes become fractions of 255, so 128 reads as about 0.502 and not
    // as 0.5.
    EXPECT_FLOAT_EQ(p.color.g, 128 / 255.0f);
    EXPECT_FLOAT_EQ(p.color.b, 0);
    EXPECT_FLOAT_EQ(p.color.a, 64 / 255.0f);
    EXPECT_EQ(p.color32, (Color32{10, 20, 30, 255}));
    EXPECT_EQ(p.inner.count, 3);
    EXPECT_EQ(p.inner.label, "in");
    EXPECT_EQ(p.inner.at, (Vector2{4, 5}));
    EXPECT_EQ(p.list, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p.bits, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(p.triple, (std::array<float, 3>{0.5f, 1.5f, 2.5f}));
    ASSERT_EQ(p.inners.size(), 2u);
    EXPECT_EQ(p.inners[0].count, 1);
    EXPECT_EQ(p.inners[1].label, "second");
    EXPECT_EQ(p.table, (std::map<std::string, int>{{"one", 1}, {"two", 2}}));
    // JSON object keys are text, so "3" and "-1" have to be turned into ints here, and into enum
    // members for the next map.
    EXPECT_EQ(p.byNumber, (std::map<int, std::string>{{3, "three"}, {-1, "minus one"}}));
    EXPECT_EQ(p.byMood,
              (std::unordered_map<ProbeMood, float>{{ProbeMood::Angry, 0.5f}, {ProbeMood::Sleepy, 0.75f}}));
    ASSERT_NE(p.probe, nullptr);
    EXPECT_EQ(p.probe->text, "red");
    EXPECT_EQ(p.probe, Resources::Load<ProbeAsset>("Probes/Red")) << "assets come from the shared cache";
    ASSERT_NE(p.note, nullptr);
    EXPECT_EQ(p.note->Text(), "hello from main\n");
    // The cast only brings both sides to the same pointer type; the base-typed field must share
    // the object of the typed one.
    EXPECT_EQ(p.anyAsset, std::static_pointer_cast<Asset>(p.probe));
    EXPECT_EQ(p.prefab, Resources::Load<NodeTemplate>("Prefabs/Block"));
    EXPECT_EQ(p.Power(), 9) << "properties are set through their setter";

    Node* child = root->Find("Child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(p.nodeRef.Get(), root->Find("Child/Grandchild"));
    // Plain pointers are filled from the same kind of reference as handles, but they do not become
    // null when their target goes.
    EXPECT_EQ(p.nodePtr, root);
    EXPECT_EQ(p.targetRef.Get(), child->GetComponent<DerivedClickTarget>());
    EXPECT_EQ(p.targetPtr, root->GetComponent<ClickTarget>());
    EXPECT_EQ(p.anyRef.Get(), child->GetComponent<DerivedClickTarget>());
    ASSERT_EQ(p.nodeList.size(), 3u);
    EXPECT_EQ(p.nodeList[0].Get(), child);
    // An entry that names nothing keeps its place as an empty handle, so the indices of the
    // entries after it do not shift.
    EXPECT_EQ(p.nodeList[1].Get(), nullptr);
    EXPECT_EQ(p.nodeList[2].Get(), root->Find("Child/Grandchild"));
    ASSERT_EQ(p.onClick.size(), 1u);
    EXPECT_EQ(p.onClick[0].target.Get(), child->GetComponent<DerivedClickTarget>());
    EXPECT_EQ(p.onClick[0].method, "OnClick_Continue");

    // Handles filled from a file still read as none once their target goes.
    engine.DestroyImmediate(child);
    // The grandchild goes together with its parent, which empties nodeRef too. The probe itself
    // sits on the root, so p remains valid after the child is destroyed.
    EXPECT_EQ(p.targetRef.Get(), nullptr);
    EXPECT_EQ(p.nodeRef.Get(), nullptr);
}

TEST_F(NodeTemplateTest, ComponentsAreCreatedAndEnabledOnlyOnceFieldsAndReferencesAreSet) {
    Node* root = Make("Prefabs/Block");
    const auto* probe = root->GetComponent<EverythingProbe>();
    // The value noted at creation equals the one in the file. Had the component been created first
    // and filled afterwards, it would have noted its default instead.
    EXPECT_EQ(probe->i32AtCreate, 7);
    EXPECT_TRUE(probe->referencesAtCreate);
    // Exactly one enable: building the subtree must not switch the component on, off and on again.
    EXPECT_EQ(probe->enables, 1);

    // An inactive root stays inactive: nothing is created until it is activated.
    Node* sleeper = Make("Prefabs/Inactive");
    ASSERT_NE(sleeper, nullptr);
    EXPECT_FALSE(sleeper->ActiveSelf());
    auto* sleeping = sleeper->GetComponent<EverythingProbe>();
    // The component object exists and can be fetched, but -1 shows that its creation step has not
    // run. Activating the node runs it, and by then the file's 5 is in place.
    EXPECT_EQ(sleeping->i32AtCreate, -1);
    sleeper->SetActive(true);
    EXPECT_EQ(sleeping->i32AtCreate, 5);
}

TEST_F(NodeTemplateTest, NestedTemplatesAreInstancesWithTheirOwnReferencesAndTheOuterOverrides) {
    Node* panel = Make("Prefabs/Panel");
    ASSERT_NE(panel, nullptr);
    for (const LogEntry& e : log.Entries())
        ADD_FAILURE() << e.text;
    Node* left = panel->Find("Left");
    Node* right = panel->Find("Right");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);

    // Left: the template as authored, with the name and position written in the outer file.
    ExpectNear(left->GetTransform().LocalPosition(), {-3, 0, 0});
    ExpectNear(left->GetTransform().LocalScale(), {2, 2, 1});
    EXPECT_EQ(left->Layer(), 5);
    EXPECT_TRUE(left->ActiveSelf());
    auto* leftProbe = left->GetComponent<EverythingProbe>();
    EXPECT_EQ(leftProbe->i32, 7);
    EXPECT_EQ(leftProbe->nodeRef.Get(), left->Find("Sprite"))
        << "a template's paths stay inside its instance";

    // Right: an inactive instance whose own probe got an overriding field, one more component
    // and one more child; its authored position is kept.
    EXPECT_FALSE(right->ActiveSelf());
    ExpectNear(right->GetTransform().LocalPosition(), {1, 2, 0});
    // The outer entry of the same type is merged into the probe that the template brought along. A
    // count of 2 would mean that it had been added beside it, and i32 and text could then sit on
    // different components.
    EXPECT_EQ(right->GetComponents<EverythingProbe>().size(), 1u);
    auto* rightProbe = right->GetComponent<EverythingProbe>();
    EXPECT_EQ(rightProbe->i32, 42);
    // No override touches the text, so the template's own value must survive the merge.
    EXPECT_EQ(rightProbe->text, "block");
    EXPECT_EQ(rightProbe->nodeRef.Get(), right->Find("Sprite"));
    EXPECT_NE(right->GetComponent<DerivedClickTarget>(), nullptr);
    // The two children from the template come first and keep their order; the one added by the
    // outer file follows at index 2.
    ASSERT_EQ(right->ChildCount(), 3u);
    EXPECT_EQ(right->Child(2)->Name(), "Extra");

    // The outer file reaches into its instances by their names.
    auto* panelProbe = panel->GetComponent<EverythingProbe>();
    // Outer references are looked up after the instances are built, or the paths through Left and
    // Right would lead nowhere.
    EXPECT_EQ(panelProbe->nodeRef.Get(), left->Find("Sprite"));
    EXPECT_EQ(panelProbe->targetRef.Get(), right->GetComponent<ClickTarget>());
    ASSERT_EQ(panelProbe->nodeList.size(), 2u);
    EXPECT_EQ(panelProbe->nodeList[1].Get(), right->Find("Extra"));

    // Layout rectangles are configured from "rect".
    auto* label = panel->Find("Label")->GetComponent<RectTransform>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->AnchorMin(), (Vector2{0, 1}));
    EXPECT_EQ(label->Pivot(), (Vector2{0, 1}));
    EXPECT_EQ(label->SizeDelta(), (Vector2{300, 96}));
    // Compared with a tolerance, unlike the anchors and the size, which have to match exactly.
    EXPECT_NEAR(label->AnchoredPosition().x, 20, 1e-4f);
    EXPECT_NEAR(label->AnchoredPosition().y, -20, 1e-4f);
}

TEST_F(NodeTemplateTest, ASecondEntryOfATypeAnInstanceHasAddsAnotherComponent) {
    // The first entry of the type is merged into the block's own probe and the second has none
    // left to merge with, so it becomes a new component. Paths start below the outer root, hence
    // "B/Sprite" although the entry is written inside B.
    auto outer = NodeTemplate::FromJson(R"({"name": "Outer", "children": [
        {"template": "Prefabs/Block", "name": "B", "components": [
            {"type": "Kavro.Tests.EverythingProbe", "fields": {"i32": 1, "nodeList": [{"node": "B/Sprite"}]}},
            {"type": "Kavro.Tests.EverythingProbe", "fields": {"i32": 2, "nodeList": [{"node": "B"}, {"node": "B/Sprite"}]}}
        ]}]})",
                                        "outer.template");
    ASSERT_NE(outer, nullptr);
    Node* b = outer->Instantiate(engine)->Find("B");
    ASSERT_NE(b, nullptr);
    for (const LogEntry& e : log.Entries())
        ADD_FAILURE() << e.text;
    auto probes = b->GetComponents<EverythingProbe>();
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[0]->i32, 1);
    EXPECT_EQ(probes[0]->text, "block") << "the instance's own probe keeps its template fields";
    // The lists have different lengths, 1 and 2, so references delivered to the wrong one of the
    // two probes would be noticed.
    ASSERT_EQ(probes[0]->nodeList.size(), 1u);
    EXPECT_EQ(probes[0]->nodeList[0].Get(), b->Find("Sprite"));
    EXPECT_EQ(probes[1]->i32, 2);
    ASSERT_EQ(probes[1]->nodeList.size(), 2u);
    EXPECT_EQ(probes[1]->nodeList[0].Get(), b);
    EXPECT_EQ(probes[1]->nodeList[1].Get(), b->Find("Sprite"));
}

TEST_F(NodeTemplateTest, InstancesArePlacedInTheWorldUnderTheirParentAndAreIndependent) {
    Node* parent = engine.CreateNode("Parent");
    parent->GetTransform().SetLocalPosition({10, 0, 0});
    auto block = Resources::Load<NodeTemplate>("Prefabs/Block");
    // The position is given in world space: with the parent at x = 10, a world x of 3 becomes a
    // local x of 3 - 10 = -7.
    Node* a = block->Instantiate(engine, parent, {3, 4, 0}, Quaternion::Euler(0, 0, 45));
    Node* b = block->Instantiate(engine, parent, {0, 0, 0}, Quaternion::Identity());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Parent(), parent);
    ExpectNear(a->GetTransform().Position(), {3, 4, 0});
    ExpectNear(a->GetTransform().LocalPosition(), {-7, 4, 0});
    ExpectNear(a->GetTransform().EulerAngles(), {0, 0, 45});
    EXPECT_EQ(a->GetComponent<EverythingProbe>()->nodeRef.Get(), a->Find("Sprite"));
    EXPECT_EQ(b->GetComponent<EverythingProbe>()->nodeRef.Get(), b->Find("Sprite"));
    // Both instances come from one shared template object, so each must own its nodes and not hand
    // out the template's.
    EXPECT_NE(a->Find("Sprite"), b->Find("Sprite"));
}

} // namespace
