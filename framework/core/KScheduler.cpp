#include "framework/core/KScheduler.h"

#include <algorithm>
#include <stdexcept>

#include "framework/core/KEngineContextUtil.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/SynchronizationContext.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(KScheduler, "Kavro.KScheduler").Base<Component>();

Handle<KScheduler> KScheduler::_instance;
std::mutex KScheduler::_syncobj;

KScheduler* KScheduler::Instance() {
    std::lock_guard lock(_syncobj);
    if (!_instance) {
        Engine* engine = Engine::Current();
        if (!engine) throw std::logic_error("KScheduler.Instance: no engine is running.");
        auto found = engine->FindObjectsOfType<KScheduler>();
        KScheduler* scheduler = nullptr;
        if (!found.empty()) {
            scheduler = found.front();
        } else {
            Node* node = engine->CreateNode("KScheduler");
            scheduler = node->AddComponent<KScheduler>();
        }
        scheduler->GetNode().KeepAcrossScenes();
        _instance = scheduler;
    }
    return _instance.Get();
}

void KScheduler::Cancel(EventPtr& scheduledEvent) {
    if (scheduledEvent && Engine::Current()) {
        KScheduler* scheduler = Instance();
        auto& active = scheduler->_active_events;
        if (std::find(active.begin(), active.end(), scheduledEvent) != active.end())
            scheduler->_remove_events.push_back(scheduledEvent);
    }
    scheduledEvent = nullptr;
}

void KScheduler::AddUpdatable(KHandler<> callback) {
    _updateObjects.push_back(std::move(callback));
}

void KScheduler::CancelUpdatable(const KHandler<>& callback) {
    _removeObjects.push_back(callback);
}

void KScheduler::RunOnEngineScheduler(std::function<void()> action) {
    SynchronizationContext* context = KEngineContextUtil::EngineSynchronizationContext();
    if (!context) {
        Log::Warning("KScheduler.RunOnEngineScheduler: no engine is running; the command was dropped.");
        return;
    }
    if (SynchronizationContext::Current() == context)
        action();
    else
        context->Post(std::move(action));
}

void KScheduler::OnUpdate() {
    _delta_time = GetEngine().GetTime().deltaTime;
    // A callback may destroy the scheduler itself; nothing of it is touched after that.
    Handle<KScheduler> self(this);

    if (!_remove_events.empty()) {
        // Moved out first: the removed events stay alive until the end of this block, so no
        // event is destroyed while the active list is being changed.
        std::vector<EventPtr> removing = std::move(_remove_events);
        _remove_events.clear();
        for (const EventPtr& e : removing)
            if (auto it = std::find(_active_events.begin(), _active_events.end(), e);
                it != _active_events.end())
                _active_events.erase(it);
    }
    // Only appends happen during the walk, so the indices below the starting count stay valid.
    for (std::size_t i = _active_events.size(); i-- > 0;) {
        EventPtr e = _active_events[i];
        e->Update(_delta_time);
        if (!self) return;
    }

    if (!_removeObjects.empty()) {
        std::vector<KHandler<>> removing = std::move(_removeObjects);
        _removeObjects.clear();
        for (const KHandler<>& h : removing)
            if (auto it = std::find(_updateObjects.begin(), _updateObjects.end(), h);
                it != _updateObjects.end())
                _updateObjects.erase(it);
    }
    for (std::size_t i = _updateObjects.size(); i-- > 0;) {
        // A copy: the callback may add updatables, which can move the list.
        KHandler<> callback = _updateObjects[i];
        callback();
        if (!self) return;
    }
}

} // namespace Kavro
