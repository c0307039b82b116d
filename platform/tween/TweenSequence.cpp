/*
 * Runs a list of steps, each a group of tweens, as if they were one tween. Accept marks a tween as
 * taken, which makes the runner stop advancing it; from then on Advance here passes time to it, or
 * Complete finishes it. `current_` moves only forward, and what is left of a frame after one step
 * is handed to the next, so step borders lose no time. A sequence whose tweens all died dies too,
 * without calling back.
 */
#include "platform/tween/TweenSequence.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace Kavro {

namespace {
constexpr double kEndTolerance = 1e-6;
}

TweenSequence::TweenSequence() : Tween(0, nullptr) {
    SetEase(Ease::Linear);
}

bool TweenSequence::Accept(const std::shared_ptr<Tween>& tween, const char* how) {
    std::string what = std::string("TweenSequence.") + how + ": ";
    if (!tween) {
        Log::Warning(what + "the tween is null.");
        return false;
    }
    if (tween.get() == this) {
        Log::Warning(what + "a sequence cannot hold itself.");
        return false;
    }
    if (tween->InSequence()) {
        Log::Warning(what + "the tween already belongs to a sequence.");
        return false;
    }
    if (!tween->IsActive()) {
        Log::Warning(what + "the tween has already ended.");
        return false;
    }
    if (!IsActive()) {
        Log::Warning(what + "the sequence has already ended.");
        return false;
    }
    tween->inSequence_ = true;
    return true;
}

TweenSequence& TweenSequence::Join(const std::shared_ptr<Tween>& tween) {
    if (!Accept(tween, "Join")) return *this;
    // A join after the running step has ended cannot start with it; it becomes a new step.
    if (steps_.empty() || current_ >= steps_.size()) steps_.emplace_back();
    steps_.back().push_back(tween);
    return *this;
}

TweenSequence& TweenSequence::Append(const std::shared_ptr<Tween>& tween) {
    if (!Accept(tween, "Append")) return *this;
    steps_.push_back({tween});
    return *this;
}

// A tween's own delay counts towards the step: delay 0.5 with duration 1 outlasts no delay with
// duration 1.2, so that step lasts 1.5.
float TweenSequence::StepLength(const std::vector<std::shared_ptr<Tween>>& step) {
    float length = 0;
    for (const auto& t : step)
        length = std::max(length, t->Delay() + t->Duration());
    return length;
}

float TweenSequence::Duration() const {
    float total = 0;
    for (const auto& step : steps_)
        total += StepLength(step);
    return total;
}

std::optional<double> TweenSequence::Advance(double dt, std::vector<detail::TweenCompletion>& completed) {
    if (state_ != State::Running) return std::nullopt;
    elapsed_ += dt;
    double available = dt;
    if (!begun_) {
        if (elapsed_ + kEndTolerance < Delay()) return std::nullopt;
        begun_ = true;
        // Only the time past the delay goes to the first step: with a delay of 0.5, an elapsed
        // time of 0.6 passes on 0.1, not the whole frame.
        available = std::max(0.0, elapsed_ - Delay());
    }
    while (current_ < steps_.size()) {
        bool running = false;
        std::optional<double> left;
        // By index: a completion callback never runs here, but a tween may be joined meanwhile
        // by code that runs between frames.
        auto& step = steps_[current_];
        for (std::size_t i = 0; i < step.size(); ++i) {
            Tween& t = *step[i];
            if (!t.IsActive()) continue;
            // The smallest overshoot belongs to the tween that ended last: lengths 0.1 and 0.25 in
            // a frame of 0.3 leave 0.2 and 0.05, and the next step gets 0.05.
            if (auto over = t.Advance(available, completed))
                left = left ? std::min(*left, *over) : *over;
            else if (t.IsActive())
                running = true;
        }
        if (running) return std::nullopt;
        // The next step starts where the longest tween of this one ended.
        if (left) available = *left;
        ++current_;
    }
    for (const auto& step : steps_)
        for (const auto& t : step)
            if (t->IsComplete() || t->callbackDue_) anyCompleted_ = true;
    if (!steps_.empty() && !anyCompleted_) {
        Die();
        return std::nullopt;
    }
    state_ = State::Completed;
    callbackDue_ = true;
    // Added after its tweens, so on equal overshoot the runner's stable sort keeps their callbacks
    // ahead of this one.
    completed.push_back({shared_from_this(), available});
    return available;
}

void TweenSequence::Kill() {
    // Read before Tween::Kill, which clears both; a sequence that has fully ended leaves its
    // tweens alone.
    bool wasRunning = IsActive() || callbackDue_;
    Tween::Kill();
    if (!wasRunning) return;
    for (const auto& step : steps_)
        for (const auto& t : step)
            t->Kill();
}

void TweenSequence::Complete() {
    if (state_ != State::Running) return;
    begun_ = true;
    // Indexed afresh each time, because a callback run by Complete may join or append tweens and
    // so move the storage.
    for (; current_ < steps_.size(); ++current_)
        for (std::size_t i = 0; i < steps_[current_].size(); ++i) {
            steps_[current_][i]->Complete();
            if (state_ != State::Running) return; // a callback killed the sequence
        }
    for (const auto& step : steps_)
        for (const auto& t : step)
            if (t->IsComplete()) anyCompleted_ = true;
    if (!steps_.empty() && !anyCompleted_) {
        Die();
        return;
    }
    state_ = State::Completed;
    callbackDue_ = true;
    FireCallback();
}

} // namespace Kavro
