// One engine context: the node tree, the clock, the main-thread queue, the random generator
// and the frame step. A test creates a fresh one and throws it away; at most one exists at a time.
//
// One frame (Step):
//   1. the clock advances (scaled time = unscaled frame time x time scale);
//   2. systems' BeginFrame (input is latched);
//   3. work posted to the main-thread queue runs;
//   4. OnStart of components enabled since the last frame;
//   5. OnUpdate of every active, enabled component;
//   6. routines step;
//   7. systems' Update (tweens, animation, particles, audio);
//   8. OnLateUpdate;
//   9. destroy requests of this frame take effect (disable first, then destroy);
//  10. systems' EndFrame (layout and drawing), so a frame never shows half-built work.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/EngineRandom.h"
#include "platform/core/EngineSystem.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/core/SynchronizationContext.h"
#include "platform/core/Time.h"

namespace Kavro {

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The live engine, or null.
    static Engine* Current();
    // Called for every engine right after it is created, on its main thread (framework start-up hooks).
    static void AddStartupHook(std::function<void(Engine&)> hook);

    // A new active node, at the root level or as the last child of `parent`.
    Node* CreateNode(std::string name, Node* parent = nullptr);
    // Destroys a node (with its subtree) or a component at the end of the frame.
    void Destroy(Object* object);
    // Destroys at once; safe during a frame (the object is skipped for the rest of it).
    void DestroyImmediate(Object* object);

    void Step(float unscaledDeltaSeconds);
    // Frames a second what animates this frame needs (an animation that changes slowly asks
    // for fewer); 0 or less: as many as the display shows. Requests hold for the frame they are
    // made in; the backend paces the next frame by the largest.
    void RequestFrameRate(double framesPerSecond);
    // The largest request of the last step: 0 when nothing asked (the backend's own cadence),
    // infinity when something asked for every frame.
    double RequestedFrameRate() const { return requestedFrameRate_; }
    const Time& GetTime() const { return time_; }
    void SetTimeScale(float scale) { time_.timeScale = scale < 0 ? 0 : scale; }

    MainThreadQueue& MainThread() { return mainThread_; }
    int MainThreadId() const { return mainThreadId_; }
    bool IsMainThread() const { return CurrentThreadId() == mainThreadId_; }
    EngineRandom& Random() { return random_; }

    std::vector<Node*> Roots() const;
    // The first node named `name` that is active in the hierarchy, searching depth first.
    Node* FindNode(std::string_view name) const;
    // Components of type T on nodes active in the hierarchy (enabled ones, unless asked otherwise).
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& root : roots_)
            for (T* c : root->GetComponentsInChildren<T>(includeInactive))
                if (includeInactive || c->IsActiveAndEnabled()) out.push_back(c);
        return out;
    }
    template <class T>
    T* FindObjectOfType() const {
        auto all = FindObjectsOfType<T>();
        return all.empty() ? nullptr : all.front();
    }

    // Installs a per-frame system; the engine owns it. Returns it for convenience.
    template <class S>
    S* AddSystem(std::unique_ptr<S> system) {
        S* raw = system.get();
        systems_.push_back(std::move(system));
        return raw;
    }
    // The first installed system of type S, or null.
    template <class S>
    S* GetSystem() const {
        for (const auto& s : systems_)
            if (auto* t = dynamic_cast<S*>(s.get())) return t;
        return nullptr;
    }

    // Destroys every root node not kept across scene changes (at the end of the frame).
    void UnloadSceneNodes();

    // Asks the backend to end the main loop; quit listeners run once, at the first request.
    void Quit();
    bool QuitRequested() const { return quitRequested_; }
    void AddQuitListener(std::function<void()> listener) { quitListeners_.push_back(std::move(listener)); }
    // The person asked to close the application's window (its close button). Backends call this
    // rather than Quit(): without a close handler it is Quit(); the handler returns true to quit
    // now, or false when it asks first (and calls Quit() itself on a yes).
    void RequestClose();
    void SetCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }

private:
    friend class Node;
    friend class Component;

    void ActivateComponent(Component* c);
    void DeactivateComponent(Component* c);
    void ActivateSubtree(Node* node);
    void DeactivateSubtree(Node* node);
    void DestroyNow(Object* object);
    void DestroyNodeNow(Node* node);
    void DestroyComponentNow(Component* c);
    void CompactActive();
    std::unique_ptr<Node> DetachNode(Node* node);
    void AttachNode(std::unique_ptr<Node> node, Node* parent);
    void RequestDestroy(Object* object);
    void NotifyHierarchyChanged(Node& node) {
        for (auto& system : systems_)
            system->HierarchyChanged(node, false);
    }

    Time time_;
    MainThreadQueue mainThread_;
    SynchronizationContext* previousContext_ = nullptr;
    int mainThreadId_;
    EngineRandom random_;
    std::vector<std::unique_ptr<Node>> roots_;
    // Enabled components on active nodes, in the order they were enabled; slots of components
    // disabled during a phase are nulled and compacted after it.
    std::vector<Component*> active_;
    bool activeHasGaps_ = false;
    std::vector<Handle<Component>> pendingStart_;
    std::vector<Handle<Object>> pendingDestroy_;
    bool quitRequested_ = false;
    double requestedFrameRate_ = 0, requesting_ = 0;
    std::vector<std::function<void()>> quitListeners_;
    std::function<bool()> closeHandler_;
    bool tearingDown_ = false;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
};

} // namespace Kavro
