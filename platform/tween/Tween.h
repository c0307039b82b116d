// One running change of a value over time: a duration, an easing curve, an optional delay and
// a completion callback. The tween runner owns it; callers keep the shared pointer only to
// configure, kill or finish it. A tween whose target (a node or a component) is destroyed
// dies silently: it stops changing anything and never calls back.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Object.h"
#include "platform/tween/Ease.h"

namespace Kavro {

class Tween;

namespace detail {
// A tween that reached its end during one frame; `overshoot` is how much of the frame was left
// after the end, so the tween that ended first has the largest one.
struct TweenCompletion {
    std::shared_ptr<Tween> tween;
    double overshoot;
};
} // namespace detail

class Tween : public std::enable_shared_from_this<Tween> {
public:
    using Callback = std::function<void()>;
    // Sets the value for an eased fraction of the way (0 at the start, 1 at the end).
    using Applier = std::function<void(float eased)>;
    // Reads the start value when the tween starts (after its delay) and returns the applier.
    using Starter = std::function<Applier()>;

    // A tween that changes nothing but its own progress until `targets` die or it ends.
    Tween(float duration, Starter starter, std::vector<Handle<Object>> targets = {});
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // The builders return a tween that already runs; these adjust it before it starts moving.
    Tween& SetEase(Ease ease);
    Tween& SetDelay(float seconds);
    Tween& OnComplete(Callback callback);

    Ease GetEase() const { return ease_; }
    float Delay() const { return delay_; }
    virtual float Duration() const { return duration_; }
    // Seconds run so far, delay included.
    double Elapsed() const { return elapsed_; }

    // Neither completed nor killed.
    bool IsActive() const { return state_ == State::Running; }
    bool IsComplete() const { return state_ == State::Completed; }
    // Killed by a caller, or died with its target.
    bool IsKilled() const { return state_ == State::Killed; }
    // Part of a sequence, which runs it.
    bool InSequence() const { return inSequence_; }

    // Stops the tween where it is; it never calls back. Nothing for a finished tween.
    virtual void Kill();
    // Jumps to the end value and calls back now. Nothing for a finished tween; a tween whose
    // target is gone dies instead.
    virtual void Complete();

protected:
    friend class TweenSequence;
    friend class TweenSystem;

    enum class State { Running, Completed, Killed };

    // Moves time on by `dt`. Returns the overshoot when the tween ended during this call (its
    // completion is added to `completed`, the callback is not run), none otherwise.
    virtual std::optional<double> Advance(double dt, std::vector<detail::TweenCompletion>& completed);
    // Runs the completion callback once, unless the tween was killed in the meantime.
    void FireCallback();
    bool TargetsAlive() const;
    void Die();

    State state_ = State::Running;
    bool callbackDue_ = false;
    bool inSequence_ = false;
    Callback onComplete_;
    double elapsed_ = 0;

private:
    void Begin();

    float duration_;
    float delay_ = 0;
    Ease ease_ = Ease::OutQuad;
    bool begun_ = false;
    Starter starter_;
    Applier applier_;
    std::vector<Handle<Object>> targets_;
};

} // namespace Kavro
