/*
 * Switches components on and off and runs their routines, which are functions that pause and go on
 * in later frames. StartRoutine runs a routine at once up to its first wait; StepRoutines then
 * resumes those whose wait is over. Both use AdvanceRoutine, which works on a stack of nested
 * routines and records the next wait. A routine may stop itself, start others or destroy its
 * component while it runs, so the code holds shared states and checks a handle after each run.
 */
#include "platform/core/Component.h"

#include <algorithm>
#include <atomic>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"

namespace Kavro {
namespace {
// Counting begins at 1 because StartRoutine returns 0 when it starts nothing.
std::atomic<RoutineId> g_nextRoutineId{1};
} // namespace

Component::~Component() = default;

Transform& Component::GetTransform() const {
    return node_->GetTransform();
}
Engine& Component::GetEngine() const {
    return node_->GetEngine();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Without a living node that is active in the hierarchy, only the flag changes and the engine
    // is not told.
    if (!node_ || !IsAlive() || !node_->ActiveInHierarchy()) return;
    if (enabled)
        GetEngine().ActivateComponent(this);
    else
        GetEngine().DeactivateComponent(this);
}

RoutineId Component::StartRoutine(Routine routine) {
    if (!live_ || !routine.Valid()) return 0;
    auto state = std::make_shared<RoutineState>();
    state->id = g_nextRoutineId++;
    state->stack.push_back(std::make_shared<Routine>(std::move(routine)));
    RoutineId id = state->id;
    // The state is listed before its first step, so that the routine can already be stopped from
    // inside that step.
    routines_.push_back(state);
    Handle<Component> self(this);
    bool running = AdvanceRoutine(*state);
    // The handle is tested first because the step may have destroyed this component, and
    // StopRoutine uses its members.
    if (self && !running) StopRoutine(id);
    return id;
}

void Component::StopRoutine(RoutineId id) {
    auto it = std::find_if(routines_.begin(), routines_.end(), [id](const auto& r) { return r->id == id; });
    if (it != routines_.end()) {
        (*it)->stopped = true;
        // Erasing alone is not enough: a snapshot in StepRoutines or a running AdvanceRoutine may
        // still hold the state, and they go by the stopped mark.
        routines_.erase(it);
    }
}

void Component::StopAllRoutines() {
    for (auto& r : routines_)
        r->stopped = true;
    routines_.clear();
}

// Returns true when the routine now waits, and false when it has finished, was stopped or failed.
// The last element of the stack is the innermost routine, the one that runs.
bool Component::AdvanceRoutine(RoutineState& state) {
    const Time& time = GetEngine().GetTime();
    while (!state.stack.empty() && !state.stopped) {
        // Keep the running frame alive even if the routine stops itself while it runs.
        std::shared_ptr<Routine> top = state.stack.back();
        bool more;
        try {
            more = top->Step();
        } catch (const std::exception& e) {
            Log::Error(std::string("A routine ended with an error: ") + e.what());
            // An error ends the whole stack: the outer routines waiting for this one do not go on
            // either.
            return false;
        } catch (...) {
            Log::Error("A routine ended with an unknown error.");
            return false;
        }
        if (state.stopped) return false;
        if (!more) {
            state.stack.pop_back(); // the parent goes on in the same frame
            continue;
        }
        RoutineInstruction& ins = top->Current();
        if (auto* nested = std::get_if<std::shared_ptr<Routine>>(&ins)) {
            // The nested routine takes its first step in this same loop, without waiting for a
            // frame. An empty or invalid one is skipped and the parent goes on at once.
            if (*nested && (*nested)->Valid()) state.stack.push_back(std::move(*nested));
            continue;
        }
        state.condition = nullptr;
        if (auto* w = std::get_if<WaitForSeconds>(&ins)) {
            state.wait = RoutineState::Wait::ScaledTime;
            // The end is kept as a point in time: a wait of 0.5 s begun at 10.0 resumes at 10.5.
            state.resumeAt = time.time + w->seconds;
        } else if (auto* r = std::get_if<WaitForSecondsRealtime>(&ins)) {
            state.wait = RoutineState::Wait::RealTime;
            state.resumeAt = time.unscaledTime + r->seconds;
        } else if (auto* u = std::get_if<WaitUntil>(&ins)) {
            state.wait = RoutineState::Wait::Condition;
            state.condition = std::move(u->condition);
        } else {
            // Any other instruction waits for one frame: yielded in frame 7, the routine resumes
            // in frame 8.
            state.wait = RoutineState::Wait::Frame;
            state.resumeFrame = time.frameCount + 1;
        }
        return true;
    }
    return false;
}

void Component::StepRoutines() {
    const Time& time = GetEngine().GetTime();
    Handle<Component> self(this);
    // Routines may change the list while they run, so a copy is walked. One started during this
    // pass has already taken its first step in StartRoutine and is not stepped again here.
    auto snapshot = routines_;
    for (auto& state : snapshot) {
        if (state->stopped) continue;
        bool ready = false;
        switch (state->wait) {
        case RoutineState::Wait::Frame:
            ready = time.frameCount >= state->resumeFrame;
            break;
        case RoutineState::Wait::ScaledTime:
            // The small tolerance keeps rounding in the summed time from delaying a due routine by
            // a whole frame.
            ready = time.time >= state->resumeAt - 1e-9;
            break;
        case RoutineState::Wait::RealTime:
            ready = time.unscaledTime >= state->resumeAt - 1e-9;
            break;
        case RoutineState::Wait::Condition:
            // An empty condition counts as met; calling it would throw.
            ready = !state->condition || state->condition();
            break;
        }
        if (!ready) continue;
        bool running = AdvanceRoutine(*state);
        if (!self) return; // destroyed from inside the routine
        if (!running) StopRoutine(state->id);
    }
}

} // namespace Kavro
