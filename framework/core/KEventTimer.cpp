/*
 * Drives one reusable scheduled event: the first Play creates it and later ones reset it to the
 * current Duration. Expiry goes through Finish, so an override of Finish covers both a timeout and
 * a direct call. Pause, Resume and Stop do nothing before the first Play.
 */
#include "framework/core/KEventTimer.h"

#include "framework/core/KEventHandler.h"
#include "framework/core/KScheduler.h"
#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(KEventTimer, "Kavro.KEventTimer")
    .Base<Component>()
    .Field("Duration", &KEventTimer::Duration)
    .Field("EventName", &KEventTimer::EventName)
    .Method("Play", &KEventTimer::Play)
    .Method("Pause", &KEventTimer::Pause)
    .Method("Resume", &KEventTimer::Resume)
    .Method("Finish", &KEventTimer::Finish)
    .Method("Stop", &KEventTimer::Stop);

void KEventTimer::Play() {
    if (_scheduledEvent) {
        _scheduledEvent->Reset(Duration);
        _scheduledEvent->Play();
        return;
    }
    // Through a handle: the event may outlive the component.
    _scheduledEvent = KScheduler::Instance()->Schedule(Duration, [self = Handle<KEventTimer>(this)] {
        if (self) self->Finish();
    });
}

void KEventTimer::Pause() {
    if (_scheduledEvent) _scheduledEvent->Pause();
}

void KEventTimer::Resume() {
    if (_scheduledEvent) _scheduledEvent->Resume();
}

void KEventTimer::Finish() {
    // Stopping comes first so that a handler which calls Play again starts a countdown that is not
    // cancelled here.
    Stop();
    KEventHandler::ExecuteEvent(&GetNode(), EventName);
}

void KEventTimer::Stop() {
    if (_scheduledEvent) _scheduledEvent->Stop();
}

} // namespace Kavro
