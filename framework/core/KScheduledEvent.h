// The handle of one timed callback on the scheduler: one-shot or repeating, and pausable,
// resumable, stoppable, restartable and with its own play speed. Events are owned through
// std::shared_ptr (the caller's handle and the scheduler's lists share them).
#pragma once

#include <memory>

#include "platform/core/Object.h"

namespace Kavro {

class KScheduler;

class KScheduledEvent : public std::enable_shared_from_this<KScheduledEvent> {
public:
    virtual ~KScheduledEvent() = default;
    KScheduledEvent(const KScheduledEvent&) = delete;
    KScheduledEvent& operator=(const KScheduledEvent&) = delete;

    bool IsPlay() const { return !_pause; }
    bool IsPause() const { return _pause; }
    float Duration() const { return _duration; }
    void SetDuration(float duration) { _duration = duration; }
    float CurrentTime() const { return _currentTime; }
    float RemainingTime() const { return _pause ? 0.0f : _duration - _currentTime; }
    float DeltaTime() const { return _deltaTime; }
    float TimeScale() const { return _timeScale; }

    // Makes the event one-shot and runs it.
    virtual void Play();
    // Stops advancing, keeping the elapsed time.
    virtual void Pause();
    // Runs again, one-shot or repeating as it was.
    virtual void Resume();
    // Pauses and rewinds to 0.
    virtual void Stop();
    // Stops, then fires at once, in the caller's context.
    virtual void Finish();

    // Makes the event repeating and runs it.
    void Repeat();
    // Back to a fresh one-shot state (paused, elapsed 0, play speed 1) without touching the
    // scheduler's lists.
    void Reset();
    void Reset(float length);
    void ResetTime() { _currentTime = 0; }
    void SetTime(float time) { _currentTime = time < _duration ? time : _duration; }
    // 0 freezes the event, values above 1 speed it up.
    void SetPlaySpeed(float speed) { _timeScale = speed; }

    // Advances the event by one step of the scheduler.
    void Update(float add_time);
    // What happens when the event fires.
    virtual void Execute() = 0;

protected:
    KScheduledEvent(KScheduler* owner, float duration);
    // Owned by KScheduler::Instance().
    explicit KScheduledEvent(float duration);

private:
    // The one rule behind every pause and run: a pause takes effect at once and the event leaves
    // the active list at the owner's next step; running again takes back a pending removal and
    // joins the active list at the end unless it is still there.
    void ChangeState(bool pause);

    Handle<KScheduler> _scheduler;
    bool _pause = true;
    float _duration = 0;
    float _currentTime = 0;
    float _deltaTime = 0;
    float _timeScale = 1;
    bool _repeat = false;
};

} // namespace Kavro
