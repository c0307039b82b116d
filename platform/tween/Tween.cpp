#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

namespace Kavro {

namespace {
// Frame times are summed in double; this absorbs the rounding of float frame steps so a tween
// of 0.35 s run in steps of 1/60 s ends on the 21st frame, not the 22nd.
constexpr double kEndTolerance = 1e-6;

float ValidSeconds(float seconds, const char* what) {
    if (std::isfinite(seconds) && seconds >= 0) return seconds;
    Log::Warning(std::string("Tween: ") + what + " must be a non-negative number of seconds; 0 is used.");
    return 0;
}
} // namespace

Tween::Tween(float duration, Starter starter, std::vector<Handle<Object>> targets)
    : duration_(ValidSeconds(duration, "duration")), starter_(std::move(starter)),
      targets_(std::move(targets)) {}

Tween& Tween::SetEase(Ease ease) {
    ease_ = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    delay_ = ValidSeconds(seconds, "delay");
    return *this;
}

Tween& Tween::OnComplete(Callback callback) {
    if (state_ == State::Running) onComplete_ = std::move(callback);
    return *this;
}

bool Tween::TargetsAlive() const {
    for (const auto& t : targets_)
        if (!t) return false;
    return true;
}

void Tween::Die() {
    state_ = State::Killed;
    callbackDue_ = false;
    // Callbacks often hold the tween's own pointer; dropping them breaks the cycle.
    onComplete_ = nullptr;
    applier_ = nullptr;
    starter_ = nullptr;
}

void Tween::Kill() {
    if (state_ == State::Running)
        Die();
    else if (callbackDue_)
        Die(); // ended this frame, callback not yet run: it never will be
}

void Tween::Begin() {
    if (begun_) return;
    begun_ = true;
    if (starter_) applier_ = starter_();
    starter_ = nullptr;
}

std::optional<double> Tween::Advance(double dt, std::vector<detail::TweenCompletion>& completed) {
    if (state_ != State::Running) return std::nullopt;
    if (!TargetsAlive()) {
        Die();
        return std::nullopt;
    }
    elapsed_ += dt;
    if (elapsed_ + kEndTolerance < delay_) return std::nullopt;
    Begin();
    double run = elapsed_ - delay_;
    bool done = run + kEndTolerance >= duration_;
    float progress = done ? 1.0f : static_cast<float>(run / duration_);
    if (applier_) applier_(EaseValue(ease_, progress));
    if (!done) return std::nullopt;
    state_ = State::Completed;
    callbackDue_ = true;
    applier_ = nullptr;
    double overshoot = std::max(0.0, run - duration_);
    completed.push_back({shared_from_this(), overshoot});
    return overshoot;
}

void Tween::FireCallback() {
    if (!callbackDue_) return;
    callbackDue_ = false;
    Callback cb = std::move(onComplete_);
    onComplete_ = nullptr;
    if (cb) cb();
}

void Tween::Complete() {
    if (state_ != State::Running) return;
    if (!TargetsAlive()) {
        Die();
        return;
    }
    Begin();
    if (applier_) applier_(1.0f);
    applier_ = nullptr;
    state_ = State::Completed;
    callbackDue_ = true;
    FireCallback();
}

} // namespace Kavro
