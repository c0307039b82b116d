// A countdown on a node: `Duration` seconds of scheduler time after it is played (which happens
// whenever the component is enabled) it raises the entity event `EventName` on its own node.
#pragma once

#include <memory>
#include <string>

#include "framework/core/KScheduledEvent.h"
#include "platform/core/Component.h"

namespace Kavro {

class KEventTimer : public Component {
public:
    float Duration = 1;
    std::string EventName = "OnEventTimerEnd";

    // Counting down (false before the first play and again once the event was raised).
    bool IsPlay() const { return _scheduledEvent && _scheduledEvent->IsPlay(); }

    // Starts a fresh countdown of the current Duration, from any state.
    virtual void Play();
    virtual void Pause();
    virtual void Resume();
    // Stops, then raises the event at once.
    virtual void Finish();
    virtual void Stop();

protected:
    void OnEnable() override { Play(); }
    void OnDisable() override { Stop(); }

private:
    std::shared_ptr<KScheduledEvent> _scheduledEvent;
};

} // namespace Kavro
