#include "framework/core/KScheduledEvent.h"

#include <algorithm>
#include <stdexcept>

#include "framework/core/KScheduler.h"

namespace Kavro {

KScheduledEvent::KScheduledEvent(KScheduler* owner, float duration)
    : _scheduler(owner), _duration(duration) {}

KScheduledEvent::KScheduledEvent(float duration) : KScheduledEvent(KScheduler::Instance(), duration) {}

void KScheduledEvent::ChangeState(bool pause) {
    if (_pause == pause) return;
    _pause = pause;
    KScheduler* owner = _scheduler.Get();
    if (!owner) return; // the scheduler is gone: nothing will advance the event again
    std::shared_ptr<KScheduledEvent> self = weak_from_this().lock();
    if (!self) throw std::logic_error("KScheduledEvent: an event must be owned by a std::shared_ptr to run.");
    auto& removing = owner->_remove_events;
    if (pause) {
        removing.push_back(std::move(self));
        return;
    }
    // Every pending removal is taken back, also one left by Cancel: an event that is run again
    // (Stop then Play after a Cancel) must stay in the active list.
    removing.erase(std::remove(removing.begin(), removing.end(), self), removing.end());
    auto& active = owner->_active_events;
    if (std::find(active.begin(), active.end(), self) == active.end()) active.push_back(std::move(self));
}

void KScheduledEvent::Play() {
    _repeat = false;
    ChangeState(false);
}

void KScheduledEvent::Repeat() {
    _repeat = true;
    ChangeState(false);
}

void KScheduledEvent::Pause() {
    ChangeState(true);
}

void KScheduledEvent::Resume() {
    ChangeState(false);
}

void KScheduledEvent::Stop() {
    ChangeState(true);
    _currentTime = 0;
}

void KScheduledEvent::Finish() {
    ChangeState(true);
    _currentTime = 0;
    _deltaTime = 0;
    Execute();
}

void KScheduledEvent::Reset() {
    _repeat = false;
    _currentTime = 0;
    _deltaTime = 0;
    _pause = true;
    _timeScale = 1;
}

void KScheduledEvent::Reset(float length) {
    Reset();
    _duration = length;
}

void KScheduledEvent::Update(float add_time) {
    if (_pause) return;
    _deltaTime = _timeScale * add_time;
    _currentTime += _deltaTime;
    if (!_repeat) {
        if (_currentTime >= _duration) {
            // Paused before the callback runs, so the callback may play the event again.
            ChangeState(true);
            _currentTime = 0;
            _deltaTime = 0;
            Execute();
        }
    } else if (_duration > 0) {
        // A long frame fires several times; the callback may change the duration or the time.
        while (_currentTime >= _duration) {
            _currentTime -= _duration;
            Execute();
            // Paused by its callback: no more firings. A duration set to 0 or less would never
            // end this loop; from the next step it fires once per step.
            if (_pause || _duration <= 0) break;
        }
    } else {
        Execute();
    }
}

} // namespace Kavro
