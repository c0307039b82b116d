// Base of every behaviour on a node.
//
// Calls, in this order for one component:
//   OnCreate    once, when the component first stands in an active hierarchy (at once when it is
//               added to an active node, otherwise when its node is first activated);
//   OnEnable    every time it becomes enabled and active in the hierarchy (right after OnCreate);
//   OnStart     once, at the start of the first frame in which it is enabled, before its first OnUpdate;
//   OnUpdate    every frame while enabled and active; routines step right after all updates;
//   OnLateUpdate every frame, after all updates and routines;
//   OnDisable   every time it stops being enabled and active (also first when destroyed while active);
//   OnDestroy   once, when it is destroyed (only if OnCreate ran).
// OnApplicationQuit reaches every live component once, when the engine is asked to quit.
// A destroy request takes effect at the end of the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace Kavro {

class Engine;
class Node;
class Transform;

using RoutineId = std::uint64_t;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    Node& GetNode() const { return *node_; }
    Transform& GetTransform() const;
    Engine& GetEngine() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on a node that is active in the hierarchy, and not destroyed.
    bool IsActiveAndEnabled() const { return live_; }

    // Starts a routine owned by this component and runs it to its first yield. Returns 0 when
    // the component is not active and enabled (the routine is not started).
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    int RunningRoutineCount() const { return static_cast<int>(routines_.size()); }

protected:
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The application is quitting (Engine::Quit); every component still alive hears it once.
    virtual void OnApplicationQuit() {}

private:
    friend class Engine;
    friend class Node;

    struct RoutineState {
        RoutineId id;
        std::vector<std::shared_ptr<Routine>> stack; // outermost first
        enum class Wait { Frame, ScaledTime, RealTime, Condition } wait = Wait::Frame;
        std::int64_t resumeFrame = 0;
        double resumeAt = 0;
        std::function<bool()> condition;
        bool stopped = false;
    };
    // Runs the routine until it yields a wait that is not yet over; false when it ended.
    bool AdvanceRoutine(RoutineState& state);
    void StepRoutines();

    Node* node_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool live_ = false; // OnEnable delivered and OnDisable not yet
    bool destroyRequested_ = false;
    std::size_t activeIndex_ = 0;
    std::vector<std::shared_ptr<RoutineState>> routines_;
};

} // namespace Kavro
