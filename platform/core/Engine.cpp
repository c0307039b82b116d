/*
 * Runs the node tree through its life: nodes are created and attached, components are activated,
 * stepped, deactivated and destroyed, and systems hear of each change. Step drives a frame over
 * active_, a list of live components that ActivateComponent appends to and DeactivateComponent
 * punches null holes in, so index loops survive changes made by callbacks. Destroy queues work for
 * the end of Step, while DestroyImmediate runs the same path at once. Because a callback may
 * destroy anything, code that calls one holds Handles and checks them again before touching a
 * component.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <limits>

#include <algorithm>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
namespace {
Engine* g_current = nullptr;

// A function-local static is built on first use, so a hook can be added during static
// initialisation in another source file, whatever order those files initialise in.
std::vector<std::function<void(Engine&)>>& StartupHooks() {
    static std::vector<std::function<void(Engine&)>> hooks;
    return hooks;
}
} // namespace

KAVRO_REGISTER_TYPE(Component, "Kavro.Component");

Engine::Engine() : mainThreadId_(CurrentThreadId()) {
    if (g_current) throw std::logic_error("Only one Engine may exist at a time.");
    g_current = this;
    previousContext_ = SynchronizationContext::Current();
    SynchronizationContext::SetCurrent(&mainThread_);
    // Hooks run last, when Engine::Current() and the synchronization context already point at this
    // engine.
    for (auto& hook : StartupHooks())
        hook(*this);
}

// The order matters: Quit comes while components still exist to hear it, and nodes go before
// systems_ because deactivating and detaching them notifies the systems. Work still queued runs
// before the systems are cleared. Quit does nothing here if it was already requested.
Engine::~Engine() {
    tearingDown_ = true;
    Quit();
    while (!roots_.empty())
        DestroyNodeNow(roots_.back().get());
    mainThread_.Drain();
    systems_.clear();
    SynchronizationContext::SetCurrent(previousContext_);
    g_current = nullptr;
}

Engine* Engine::Current() {
    return g_current;
}

void Engine::AddStartupHook(std::function<void(Engine&)> hook) {
    StartupHooks().push_back(std::move(hook));
}

Node* Engine::CreateNode(std::string name, Node* parent) {
    std::unique_ptr<Node> node(new Node(*this, std::move(name)));
    Node* raw = node.get();
    AttachNode(std::move(node), parent);
    return raw;
}

std::vector<Node*> Engine::Roots() const {
    std::vector<Node*> out;
    for (const auto& r : roots_)
        out.push_back(r.get());
    return out;
}

namespace {
// An inactive node hides its whole subtree, so a match has active ancestors all the way up. A node
// is tested before its children, and the first child's branch before the second's.
Node* FindActiveByName(Node* node, std::string_view name) {
    if (!node->ActiveSelf()) return nullptr;
    if (node->Name() == name) return node;
    for (Node* child : node->Children())
        if (Node* found = FindActiveByName(child, name)) return found;
    return nullptr;
}
} // namespace

Node* Engine::FindNode(std::string_view name) const {
    for (const auto& root : roots_)
        if (Node* found = FindActiveByName(root.get(), name)) return found;
    return nullptr;
}

void Engine::UnloadSceneNodes() {
    // Destroy only queues the root, so roots_ does not change under this loop.
    for (const auto& root : roots_)
        if (!root->keepAcrossScenes_) Destroy(root.get());
}

void Engine::RequestClose() {
    if (quitRequested_) return;
    // Starts true so that having no handler, or one that throws a std::exception before the
    // assignment, ends in Quit; a returned false keeps the engine running.
    bool quitNow = true;
    if (closeHandler_) {
        // A handler that fails must not keep a window open that its owner wants closed.
        try {
            quitNow = closeHandler_();
        } catch (const std::exception& e) {
            Log::Error(std::string("Engine.RequestClose: the close handler failed (") + e.what() +
                       "); quitting.");
        }
    }
    if (quitNow) Quit();
}

void Engine::Quit() {
    if (quitRequested_) return;
    // Set before any callback, so a listener that calls Quit again returns at once. The listeners
    // are copied because one of them may add another.
    quitRequested_ = true;
    auto listeners = quitListeners_;
    for (auto& l : listeners)
        l();
    // Handles are gathered before the first call, since OnApplicationQuit may destroy components
    // or reshape the tree; those already gone are skipped.
    std::vector<Handle<Component>> all;
    for (const auto& root : roots_) {
        std::vector<Node*> nodes;
        root->CollectSubtree(nodes);
        for (Node* n : nodes)
            for (auto& c : n->components_)
                all.emplace_back(c.get());
    }
    for (auto& h : all)
        if (Component* c = h.Get()) c->OnApplicationQuit();
}

// ---- frame -------------------------------------------------------------------------------

void Engine::RequestFrameRate(double framesPerSecond) {
    // Infinity lets "every frame" win the max: requests of 30 and 60 give 60, but 30, 60 and 0
    // give infinity.
    double rate = framesPerSecond > 0 ? framesPerSecond : std::numeric_limits<double>::infinity();
    requesting_ = std::max(requesting_, rate);
}

void Engine::Step(float unscaledDeltaSeconds) {
    if (unscaledDeltaSeconds < 0) unscaledDeltaSeconds = 0;
    time_.unscaledDeltaTime = unscaledDeltaSeconds;
    // With a time scale of 0.5, a step of 0.02 advances scaled time by 0.01 and unscaled time by
    // 0.02; a scale of 0 freezes only the scaled clock.
    time_.deltaTime = unscaledDeltaSeconds * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += unscaledDeltaSeconds;
    ++time_.frameCount;
    requesting_ = 0;

    for (auto& system : systems_)
        system->BeginFrame(*this);
    mainThread_.Drain();

    // The queue is moved out first, so a component enabled by an OnStart waits for the next frame.
    // One that was disabled and enabled again before starting is queued twice; started_ keeps
    // OnStart to one call.
    auto starting = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& h : starting) {
        Component* c = h.Get();
        if (c && c->live_ && !c->started_) {
            c->started_ = true;
            c->OnStart();
        }
    }

    // The size is fixed before each pass, so components appended during it are not visited in that
    // pass. Slots are read by index because an append may reallocate the vector.
    std::size_t count = active_.size();
    for (std::size_t i = 0; i < count; ++i)
        if (Component* c = active_[i]; c && c->started_) c->OnUpdate();

    count = active_.size();
    for (std::size_t i = 0; i < count; ++i)
        if (Component* c = active_[i]; c && !c->routines_.empty()) c->StepRoutines();

    for (auto& system : systems_)
        system->Update(*this);

    count = active_.size();
    for (std::size_t i = 0; i < count; ++i)
        if (Component* c = active_[i]; c && c->started_) c->OnLateUpdate();

    CompactActive();
    // OnDisable and OnDestroy may request more destruction; the loop takes further batches until
    // none is left, so those objects also go this frame.
    while (!pendingDestroy_.empty()) {
        auto batch = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (auto& h : batch)
            if (Object* o = h.Get()) DestroyNow(o);
    }
    CompactActive();
    for (auto& system : systems_)
        system->EndFrame(*this);
    requestedFrameRate_ = requesting_;
}

// Closes the holes while keeping the order: [A, null, B, null, C] becomes [A, B, C] with indices
// 0, 1, 2. It must not run inside a pass of Step, where shifting slots would make the loop skip
// components.
void Engine::CompactActive() {
    if (!activeHasGaps_) return;
    std::size_t out = 0;
    for (Component* c : active_)
        if (c) {
            c->activeIndex_ = out;
            active_[out++] = c;
        }
    active_.resize(out);
    activeHasGaps_ = false;
}

// ---- lifecycle ---------------------------------------------------------------------------

void Engine::ActivateComponent(Component* c) {
    if (!c->IsAlive() || c->destroyRequested_) return;
    Handle<Component> self(c);
    if (!c->created_) {
        c->created_ = true;
        c->OnCreate();
        // OnCreate may have destroyed the component or deactivated its node. In the second case
        // created_ stays set, so a later activation goes straight to OnEnable.
        if (!self || !c->node_->ActiveInHierarchy()) return;
    }
    if (c->enabled_ && !c->live_) {
        // The live flag and list slot are in place before systems and OnEnable are told, so a
        // deactivation from inside either finds complete state to undo.
        c->live_ = true;
        c->activeIndex_ = active_.size();
        active_.push_back(c);
        if (!c->started_) pendingStart_.push_back(self);
        for (auto& system : systems_)
            system->ComponentLiveChanged(*c, true);
        if (!self) return;
        c->OnEnable();
    }
}

void Engine::DeactivateComponent(Component* c) {
    if (!c->live_) return;
    // Cleared first, so a nested call returns early and OnDisable is delivered once for this live
    // period.
    c->live_ = false;
    if (c->activeIndex_ < active_.size() && active_[c->activeIndex_] == c) {
        active_[c->activeIndex_] = nullptr;
        activeHasGaps_ = true;
    }
    c->StopAllRoutines();
    for (auto& system : systems_)
        system->ComponentLiveChanged(*c, false);
    c->OnDisable();
}

void Engine::ActivateSubtree(Node* node) {
    // Collect first: OnEnable may change the hierarchy.
    std::vector<Handle<Component>> toActivate;
    std::vector<Node*> stack{node};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (!n->activeSelf_) continue;
        for (auto& c : n->components_)
            toActivate.emplace_back(c.get());
        // Children are pushed last to first so that the first child is popped first, giving
        // parent-before-child, sibling order.
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it)
            stack.push_back(it->get());
    }
    for (auto& h : toActivate)
        if (Component* c = h.Get(); c && c->node_->ActiveInHierarchy()) ActivateComponent(c);
}

void Engine::DeactivateSubtree(Node* node) {
    std::vector<Node*> nodes;
    node->CollectSubtree(nodes);
    std::vector<Handle<Component>> toDeactivate;
    for (Node* n : nodes)
        for (auto& c : n->components_)
            if (c->live_) toDeactivate.emplace_back(c.get());
    // The node's active state must already have changed before this call, as components still
    // active in the hierarchy are skipped. The check also spares those that an earlier OnDisable
    // reactivated.
    for (auto& h : toDeactivate)
        if (Component* c = h.Get(); c && !c->node_->ActiveInHierarchy()) DeactivateComponent(c);
}

void Engine::RequestDestroy(Object* object) {
    if (auto* node = dynamic_cast<Node*>(object)) {
        if (node->destroyRequested_) return;
        node->destroyRequested_ = true;
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (c->destroyRequested_) return;
        c->destroyRequested_ = true;
    } else {
        return;
    }
    pendingDestroy_.emplace_back(object);
}

void Engine::Destroy(Object* object) {
    if (object && object->IsAlive()) RequestDestroy(object);
}

void Engine::DestroyImmediate(Object* object) {
    if (object && object->IsAlive()) DestroyNow(object);
}

void Engine::DestroyNow(Object* object) {
    if (auto* node = dynamic_cast<Node*>(object))
        DestroyNodeNow(node);
    else if (auto* c = dynamic_cast<Component*>(object))
        DestroyComponentNow(c);
}

void Engine::DestroyNodeNow(Node* node) {
    if (!node->IsAlive()) return;
    node->destroyRequested_ = true;
    std::vector<Node*> subtree;
    node->CollectSubtree(subtree);
    std::vector<Handle<Component>> components;
    for (Node* n : subtree)
        for (auto& c : n->components_) {
            c->destroyRequested_ = true;
            components.emplace_back(c.get());
        }
    // A node destroyed while active is disabled first.
    for (auto& h : components)
        if (Component* c = h.Get()) DeactivateComponent(c);
    // Every OnDisable in the subtree has run before the first OnDestroy. Components that never had
    // OnCreate get no OnDestroy, and clearing created_ first prevents a second one.
    for (auto& h : components)
        if (Component* c = h.Get(); c && c->created_) {
            c->created_ = false;
            c->OnDestroy();
        }
    // Anything added to the subtree during OnDestroy goes with it.
    subtree.clear();
    node->CollectSubtree(subtree);
    for (Node* n : subtree) {
        for (auto& c : n->components_) {
            DeactivateComponent(c.get());
            c->StopAllRoutines();
            c->MarkDestroyed();
        }
        n->MarkDestroyed();
    }
    // The node is kept in a local owner so that systems can still read it in HierarchyChanged; its
    // memory is released after they have been told.
    std::unique_ptr<Node> owned = DetachNode(node);
    owned.reset();
}

void Engine::DestroyComponentNow(Component* c) {
    if (!c->IsAlive()) return;
    c->destroyRequested_ = true;
    Handle<Component> self(c);
    DeactivateComponent(c);
    if (self && c->created_) {
        c->created_ = false;
        c->OnDestroy();
    }
    // OnDisable or OnDestroy may have destroyed this component already, in which case c must not
    // be touched.
    if (!self) return;
    c->StopAllRoutines();
    c->MarkDestroyed();
    auto& list = c->node_->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);
}

std::unique_ptr<Node> Engine::DetachNode(Node* node) {
    auto& list = node->parent_ ? node->parent_->children_ : roots_;
    auto it = std::find_if(list.begin(), list.end(), [node](const auto& p) { return p.get() == node; });
    if (it == list.end()) return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    list.erase(it);
    node->parent_ = nullptr;
    for (auto& system : systems_)
        system->HierarchyChanged(*node, node->destroyRequested_);
    return owned;
}

void Engine::AttachNode(std::unique_ptr<Node> node, Node* parent) {
    if (!node) return;
    node->parent_ = parent;
    (parent ? parent->children_ : roots_).push_back(std::move(node));
}

} // namespace Kavro
