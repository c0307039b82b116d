/*
 * Checks how components are found, added and cached on nodes, and how destroyed nodes and layer
 * masks are tested. Each fixture test builds a small node tree in its own Engine and compares the
 * returned pointers with the components it added. The caches differ in one important way: the
 * single lookups on a node or its active parents search again after a miss, whereas the lists and
 * the inactive-parent lookup also remember an empty answer. Destruction takes effect in
 * Engine::Step, so a step comes between Destroy and the checks that depend on it.
 */
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/util/EngineExtensions.h"
#include "framework/util/KNodeExtensions.h"
#include "framework/util/KUtilEase.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
namespace {

using testing::ElementsAre;

// Two unrelated types let a lookup for one miss while the other is present. They are not
// registered here, as the template functions are called with the type itself.
struct ProbeA : Component {};
struct ProbeB : Component {};
struct RegisteredProbe : Component {};
// The overload that takes a TypeInfo needs a registered type; the test gets it back through
// TypeRegistry::Find.
KAVRO_REGISTER_TYPE(RegisteredProbe, "Kavro.Tests.KNodeExtensionsProbe").Base<Component>();

class KNodeExtensionsTest : public testing::Test {
protected:
    // The test framework builds a new fixture for each test, so nodes from one test are not in the
    // engine of the next.
    Engine engine;
};

TEST_F(KNodeExtensionsTest, GetOrAddComponentFindsBeforeAdding) {
    Node* node = engine.CreateNode("node");
    Node* child = engine.CreateNode("child", node);
    ProbeA* onChild = child->AddComponent<ProbeA>();

    // With true the search also covers children, so the child's component is returned and nothing
    // is added to the node itself.
    ProbeA* found = KNodeExtensions::GetOrAddComponent<ProbeA>(node, true);
    EXPECT_EQ(found, onChild);
    EXPECT_EQ(node->GetComponent<ProbeA>(), nullptr);

    // Without the flag the child's component does not count, and the node gets one of its own.
    ProbeA* added = KNodeExtensions::GetOrAddComponent<ProbeA>(node);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(&added->GetNode(), node);
    EXPECT_EQ(KNodeExtensions::GetOrAddComponent<ProbeA>(node), added);
    EXPECT_EQ(KNodeExtensions::GetOrAddComponent<ProbeA>(node, true), added); // its own comes first
    // Four calls have been made on this node, yet just one component was added to it.
    EXPECT_EQ(node->GetComponents<ProbeA>().size(), 1u);

    // An inactive child is not searched.
    Node* other = engine.CreateNode("other");
    Node* hidden = engine.CreateNode("hidden", other);
    hidden->AddComponent<ProbeB>();
    hidden->SetActive(false);
    // The hidden child's ProbeB is passed over, so a new one is added to the node that was asked.
    ProbeB* b = KNodeExtensions::GetOrAddComponent<ProbeB>(other, true);
    EXPECT_EQ(&b->GetNode(), other);

    EXPECT_THROW(KNodeExtensions::GetOrAddComponent<ProbeA>(nullptr), std::invalid_argument);
}

TEST_F(KNodeExtensionsTest, GetOrAddComponentByRegisteredType) {
    const TypeInfo* type = TypeRegistry::Find<RegisteredProbe>();
    ASSERT_NE(type, nullptr);
    Node* node = engine.CreateNode("node");
    Node* child = engine.CreateNode("child", node);
    auto* onChild = child->AddComponent<RegisteredProbe>();

    EXPECT_EQ(KNodeExtensions::GetOrAddComponent(node, type, true), onChild);
    Component* added = KNodeExtensions::GetOrAddComponent(node, type);
    ASSERT_NE(added, nullptr);
    // The function returns a plain Component pointer, so the cast is what proves that an object of
    // the registered type was created.
    EXPECT_NE(dynamic_cast<RegisteredProbe*>(added), nullptr);
    EXPECT_EQ(&added->GetNode(), node);
    EXPECT_EQ(KNodeExtensions::GetOrAddComponent(node, type), added);

    // The enum is registered but is no component. That case is logged and gives null, while a null
    // node or a null type throws. The capture has to exist before the call to see the message.
    LogCapture log;
    EXPECT_EQ(KNodeExtensions::GetOrAddComponent(node, TypeRegistry::Find<eEaseCurveType>()), nullptr);
    EXPECT_TRUE(log.Contains("Kavro.eEaseCurveType is not a component type"));

    EXPECT_THROW(KNodeExtensions::GetOrAddComponent(nullptr, type), std::invalid_argument);
    EXPECT_THROW(KNodeExtensions::GetOrAddComponent(node, nullptr), std::invalid_argument);
}

TEST_F(KNodeExtensionsTest, CachedComponentKeepsHitsButNotMisses) {
    Node* node = engine.CreateNode("node");
    EXPECT_EQ(KNodeExtensions::GetCachedComponent<ProbeA>(node), nullptr);
    ProbeA* a = node->AddComponent<ProbeA>();
    EXPECT_EQ(KNodeExtensions::GetCachedComponent<ProbeA>(node), a); // the miss was not kept
    // A null node simply gives null here, whereas GetOrAddComponent throws for it.
    EXPECT_EQ(KNodeExtensions::GetCachedComponent<ProbeA>(nullptr), nullptr);

    // Cached per node and type.
    Node* other = engine.CreateNode("other");
    ProbeA* otherA = other->AddComponent<ProbeA>();
    EXPECT_EQ(KNodeExtensions::GetCachedComponent<ProbeA>(other), otherA);
    EXPECT_EQ(KNodeExtensions::GetCachedComponent<ProbeB>(node), nullptr);
    // The requested type is part of the key: asking for the base class is a separate lookup, and
    // it finds the ProbeA because that derives from Component.
    EXPECT_EQ(KNodeExtensions::GetCachedComponent<Component>(node), a);
}

TEST_F(KNodeExtensionsTest, CachedParentComponentIsKeptOnceFound) {
    Node* parent = engine.CreateNode("parent");
    Node* child = engine.CreateNode("child", parent);
    ProbeA* onParent = parent->AddComponent<ProbeA>();
    EXPECT_EQ(KNodeExtensions::GetCachedParentComponent<ProbeA>(child), onParent);
    // A nearer one added later is not seen: the answer was cached.
    child->AddComponent<ProbeA>();
    EXPECT_EQ(KNodeExtensions::GetCachedParentComponent<ProbeA>(child), onParent);

    // Inactive ancestors do not count here, and the miss is not cached.
    Node* hiddenParent = engine.CreateNode("hiddenParent");
    Node* hiddenChild = engine.CreateNode("hiddenChild", hiddenParent);
    ProbeB* hiddenB = hiddenParent->AddComponent<ProbeB>();
    hiddenParent->SetActive(false);
    // The parent holds a ProbeB but is inactive, so it is skipped. If this miss were kept, the
    // same call after the reactivation below would still give null.
    EXPECT_EQ(KNodeExtensions::GetCachedParentComponent<ProbeB>(hiddenChild), nullptr);
    hiddenParent->SetActive(true);
    EXPECT_EQ(KNodeExtensions::GetCachedParentComponent<ProbeB>(hiddenChild), hiddenB);
}

TEST_F(KNodeExtensionsTest, CachedInactiveComponentInParentCachesEvenNone) {
    Node* parent = engine.CreateNode("parent");
    Node* child = engine.CreateNode("child", parent);
    ProbeA* onParent = parent->AddComponent<ProbeA>();
    parent->SetActive(false);
    // Unlike GetCachedParentComponent, this lookup accepts a component on an inactive parent.
    EXPECT_EQ(KNodeExtensions::GetCachedInactiveComponentInParent<ProbeA>(child), onParent);

    // The empty answer is stored, so the ProbeB added next stays unseen. Callers should not ask
    // before the parents have been given their components.
    EXPECT_EQ(KNodeExtensions::GetCachedInactiveComponentInParent<ProbeB>(child), nullptr);
    parent->AddComponent<ProbeB>();
    EXPECT_EQ(KNodeExtensions::GetCachedInactiveComponentInParent<ProbeB>(child), nullptr);
}

TEST_F(KNodeExtensionsTest, CachedComponentListsAreKeptEvenWhenEmpty) {
    Node* grand = engine.CreateNode("grand");
    Node* parent = engine.CreateNode("parent", grand);
    Node* node = engine.CreateNode("node", parent);
    ProbeA* g = grand->AddComponent<ProbeA>();
    ProbeA* p1 = parent->AddComponent<ProbeA>();
    ProbeA* p2 = parent->AddComponent<ProbeA>();
    ProbeA* n = node->AddComponent<ProbeA>();
    // The node's own component comes first, then those of the parent and the grandparent.
    // Components on the same node keep the order in which they were added.
    EXPECT_THAT(KNodeExtensions::GetCachedParentComponents<ProbeA>(node), ElementsAre(n, p1, p2, g));
    EXPECT_THAT(KNodeExtensions::GetCachedComponents<ProbeA>(parent), ElementsAre(p1, p2));

    EXPECT_TRUE(KNodeExtensions::GetCachedComponents<ProbeB>(node).empty());
    node->AddComponent<ProbeB>();
    EXPECT_TRUE(KNodeExtensions::GetCachedComponents<ProbeB>(node).empty());
    parent->AddComponent<ProbeA>();
    // A third ProbeA now exists, but the list stored before it was added is returned, with its two
    // entries.
    EXPECT_EQ(KNodeExtensions::GetCachedComponents<ProbeA>(parent).size(), 2u);
}

TEST_F(KNodeExtensionsTest, DestroyedComponentsAreNeverHandedBack) {
    Node* node = engine.CreateNode("node");
    ProbeA* first = node->AddComponent<ProbeA>();
    ProbeA* second = node->AddComponent<ProbeA>();
    // These two lookups fill both caches. Without them the calls after the destruction would be
    // first lookups and would prove nothing about stale entries.
    ASSERT_EQ(KNodeExtensions::GetCachedComponent<ProbeA>(node), first);
    ASSERT_THAT(KNodeExtensions::GetCachedComponents<ProbeA>(node), ElementsAre(first, second));

    engine.Destroy(first);
    engine.Step(0.016f);
    // The cached one is gone: the lookup is made again rather than handing back a dead component.
    EXPECT_EQ(KNodeExtensions::GetCachedComponent<ProbeA>(node), second);
    // The stored list must not contain the dead component either, although lists otherwise ignore
    // later changes.
    EXPECT_THAT(KNodeExtensions::GetCachedComponents<ProbeA>(node), ElementsAre(second));

    // A destroyed node's cached component reads as none through a handle.
    Handle<ProbeA> cached(KNodeExtensions::GetCachedComponent<ProbeA>(node));
    // After the step the raw node pointer dangles, so the last lookup has to go through this
    // handle.
    Handle<Node> held(node);
    engine.Destroy(node);
    engine.Step(0.016f);
    EXPECT_FALSE(cached);
    EXPECT_EQ(KNodeExtensions::GetCachedComponent<ProbeA>(held.Get()), nullptr);
}

TEST_F(KNodeExtensionsTest, CachesForgetDestroyedNodes) {
    for (int i = 0; i < 300; ++i) {
        Node* node = engine.CreateNode("short-lived");
        node->AddComponent<ProbeA>();
        ASSERT_NE(KNodeExtensions::GetCachedComponent<ProbeA>(node), nullptr);
        // This node has no ProbeB, so an empty list is cached as well, and such entries have to be
        // forgotten too.
        KNodeExtensions::GetCachedComponents<ProbeB>(node);
        engine.Destroy(node);
        engine.Step(0.016f);
    }
    // Without any cleanup the count would reach 300. The bound is not 0, so entries of dead nodes
    // may linger for a while as long as they do not pile up.
    EXPECT_LT(KNodeExtensions::CachedNodeCount(), 150u);
}

TEST_F(KNodeExtensionsTest, IsDestroyedTellsAHeldNodeIsGone) {
    Node* node = engine.CreateNode("node");
    Handle<Node> held(node);
    EXPECT_FALSE(KNodeExtensions::IsDestroyed(held));
    engine.Destroy(node);
    EXPECT_FALSE(KNodeExtensions::IsDestroyed(held)); // destruction takes effect at the end of the frame
    engine.Step(0.016f);
    EXPECT_TRUE(KNodeExtensions::IsDestroyed(held));
    // An empty handle and one whose node has died both refer to nothing, but only the second
    // counts as destroyed.
    EXPECT_FALSE(KNodeExtensions::IsDestroyed(Handle<Node>())) << "an empty handle held no node";
}

TEST(EngineExtensions, ContainsTestsTheLayerBit) {
    struct Case {
        std::int32_t mask, layer;
        bool expected;
    };
    // With this bit alone the mask is negative, so the bit test has to compare with zero for
    // inequality; a check for greater than zero would miss layer 31.
    const std::int32_t top = std::numeric_limits<std::int32_t>::min(); // bit 31 only
    // The layer counts by its low five bits, as a 32-bit shift count does: 33 and -31 both mean
    // bit 1, 32 means bit 0 and 63 means bit 31.
    const std::vector<Case> cases = {
        {0b1010, 1, true},  {0b1010, 0, false},  {0b1010, 3, true}, {0b1010, 2, false},
        {0b1010, 33, true}, {0b1010, 32, false}, {top, 31, true},   {top, 63, true},
        {top, 30, false},   {-1, 17, true},      {0, 5, false},     {0b10, -31, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EngineExtensions::Contains(c.mask, c.layer), c.expected) << c.mask << " layer " << c.layer;
}

} // namespace
} // namespace Kavro
