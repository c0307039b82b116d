// Tweens run as one: joined tweens start together, an appended tween starts when everything
// before it has ended. The sequence completes (and calls back) when its last step has ended.
// A tween in a sequence is run by the sequence only; killing the sequence kills its tweens.
#pragma once

#include <memory>
#include <vector>

#include "platform/tween/Tween.h"

namespace Kavro {

class TweenSequence final : public Tween {
public:
    TweenSequence();

    // Runs `tween` together with the tweens of the last step (or as the first step).
    TweenSequence& Join(const std::shared_ptr<Tween>& tween);
    // Runs `tween` as a new step, after every step before it has ended.
    TweenSequence& Append(const std::shared_ptr<Tween>& tween);

    // Delay plus the length of every step (a step lasts as long as its longest tween).
    float Duration() const override;
    void Kill() override;
    // Finishes every tween still running, in order (each calls back), then the sequence.
    void Complete() override;

private:
    std::optional<double> Advance(double dt, std::vector<detail::TweenCompletion>& completed) override;
    bool Accept(const std::shared_ptr<Tween>& tween, const char* how);
    static float StepLength(const std::vector<std::shared_ptr<Tween>>& step);

    std::vector<std::vector<std::shared_ptr<Tween>>> steps_;
    std::size_t current_ = 0;
    bool begun_ = false;
    // Whether any tween of the sequence reached its end; a sequence whose tweens all died with
    // their targets dies too.
    bool anyCompleted_ = false;
};

} // namespace Kavro
