// Timed callbacks: call after d seconds (one-shot), every d seconds (repeating), and plain
// per-frame callbacks (updatables). One scheduler component lives on its own node for the whole
// run; its per-frame update advances every event by the engine's scaled frame time.
//
// The step: take out the events waiting for removal, walk the active events from the last to
// the first (events joining during the walk wait for the next step, so among events due in the
// same step the most recently joined fires first), then the same for the updatables.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/core/KAwaitExtensions.h"
#include "framework/core/KHandler.h"
#include "framework/core/KScheduledEvent.h"
#include "framework/core/KScheduledEventInst.h"
#include "framework/core/WaitForMainThread.h"
#include "framework/util/KLogger.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace Kavro {

class KScheduler : public Component {
public:
    using EventPtr = std::shared_ptr<KScheduledEvent>;

    KScheduler() = default;

    // The scheduler: found among the active nodes or created on its own node, which survives
    // scene changes. Throws std::logic_error when no engine is running.
    static KScheduler* Instance();

    const std::vector<EventPtr>& ActiveEvents() const { return _active_events; }
    const std::vector<EventPtr>& RemoveEvents() const { return _remove_events; }
    float DeltaTime() const { return _delta_time; }
    // Kept for callers that read it; no step uses it.
    float TimeScale() const { return _global_time_scale; }
    void SetTimeScale(float scale) { _global_time_scale = scale; }

    // Calls `callback(args...)` once, `delay` seconds from now (0 or less: at the next step that
    // advances it). The argument values are captured now.
    template <class F, class... A>
    EventPtr Schedule(float delay, F&& callback, A&&... args) {
        auto scheduled = Make(delay, std::forward<F>(callback), std::forward<A>(args)...);
        scheduled->Play();
        return scheduled;
    }

    // Calls `callback(args...)` every `delay` seconds. A delay of 0 or less calls it once, at
    // once, and returns null.
    template <class F, class... A>
    EventPtr Repeat(float delay, F&& callback, A&&... args) {
        if (delay <= 0) {
            KLogger::WriteWarning("[Warning] Repeat Delay is Zero. Function Call Just Once.");
            std::invoke(std::forward<F>(callback), std::forward<A>(args)...);
            return nullptr;
        }
        auto scheduled = Make(delay, std::forward<F>(callback), std::forward<A>(args)...);
        scheduled->Repeat();
        return scheduled;
    }

    // Takes the event out of the scheduler at its next step (without pausing it) and clears the
    // caller's reference.
    static void Cancel(EventPtr& scheduledEvent);

    // Calls `callback` at every step until cancelled; added twice, it runs twice per step.
    void AddUpdatable(KHandler<> callback);
    // Stops calling an equal callback (same method on the same target) from the next step on.
    void CancelUpdatable(const KHandler<>& callback);

    void AddMainThreadCommand(std::function<void()> fun) { RunOnEngineScheduler(std::move(fun)); }
    // Runs `action` now when called on the engine's main thread, else posts it there.
    static void RunOnEngineScheduler(std::function<void()> action);

    // Wait objects for operations that complete later (co_await them in a Task coroutine).
    WaitForMainThread Wait(float duration) const { return WaitForMainThread(duration); }
    WaitForMainThread WaitMainThread() const { return WaitForMainThread(); }

protected:
    void OnUpdate() override;

private:
    friend class KScheduledEvent;

    template <class F, class... A>
    auto Make(float delay, F&& callback, A&&... args) {
        using Inst = KScheduledEventInst<std::decay_t<A>...>;
        return std::make_shared<Inst>(this, delay, typename Inst::Callback(std::forward<F>(callback)),
                                      std::forward<A>(args)...);
    }

    static Handle<KScheduler> _instance;
    static std::mutex _syncobj;

    std::vector<EventPtr> _active_events;
    std::vector<EventPtr> _remove_events;
    std::vector<KHandler<>> _updateObjects;
    std::vector<KHandler<>> _removeObjects;
    float _delta_time = 0;
    float _global_time_scale = 1;
};

} // namespace Kavro
