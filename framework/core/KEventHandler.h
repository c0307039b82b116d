// The framework's process-wide publish/subscribe hub. Handlers register under an event name,
// either globally or on one target object (a node or a component); raising the event calls
// every handler of that name, in registration order, with the given argument values.
//
// Handler lists are immutable: registering or removing a handler stores a new list, so an
// execution that is running keeps working on the list it started with. All of it runs on the
// engine's main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/KAnyHandler.h"
#include "framework/core/KEventName.h"
#include "framework/core/KParameterType.h"
#include "platform/core/Object.h"

namespace Kavro {

class KEventHandler {
public:
    KEventHandler() = delete;

    static void RegisterEvent(KEventName eventName, KAnyHandler handler);
    static void RegisterEvent(Object* obj, KEventName eventName, KAnyHandler handler);

    // Removes the most recently registered handler equal to `handler`.
    static void UnregisterEvent(KEventName eventName, const KAnyHandler& handler);
    static void UnregisterEvent(Object* obj, KEventName eventName, const KAnyHandler& handler);
    // Removes the name with all its handlers.
    static void UnregisterEvent(KEventName eventName);
    static void UnregisterEvent(Object* obj, KEventName eventName);

    // Calls the handlers now. Handlers of another signature are not called; an error raised by
    // a handler ends the execution and reaches the caller.
    template <class... A>
    static void ExecuteEvent(KEventName eventName, A&&... args) {
        HandlerListPtr list = FindHandlers(eventName.View());
        Invoke(list, std::forward<A>(args)...);
    }
    template <class... A>
    static void ExecuteEvent(Object* obj, KEventName eventName, A&&... args) {
        if (!obj) return;
        HandlerListPtr list = FindHandlers(obj->InstanceId(), eventName.View());
        Invoke(list, std::forward<A>(args)...);
    }

    // Executes at the scheduler's next step with the values given now; the handlers are looked
    // up then. The target is remembered by its instance id, so a target destroyed meanwhile
    // is never touched.
    template <class... A>
    static void ExecuteDelayedEvent(KEventName eventName, A&&... args) {
        ScheduleDelayed(
            [name = std::string(eventName.View()), ... values = KNormalizedArg<A>(std::forward<A>(args))]() {
                ExecuteEvent(name, values...);
            });
    }
    template <class... A>
    static void ExecuteDelayedEvent(Object* obj, KEventName eventName, A&&... args) {
        ScheduleDelayed([hasTarget = obj != nullptr, id = obj ? obj->InstanceId() : 0,
                         name = std::string(eventName.View()),
                         ... values = KNormalizedArg<A>(std::forward<A>(args))]() {
            if (!hasTarget) return;
            HandlerListPtr list = FindHandlers(id, name);
            Invoke(list, values...);
        });
    }

    // Network replies raise their events through this; it behaves exactly like ExecuteEvent.
    template <class... A>
    static void ExecuteNetworkEvent(KEventName eventName, A&&... args) {
        ExecuteEvent(eventName, std::forward<A>(args)...);
    }
    template <class... A>
    static void ExecuteNetworkEvent(Object* obj, KEventName eventName, A&&... args) {
        ExecuteEvent(obj, eventName, std::forward<A>(args)...);
    }

    // Drops every entity registration, then raises "OnEventHandlerClear". Global ones stay.
    static void ClearTable();

private:
    using HandlerList = std::vector<KAnyHandler>;
    using HandlerListPtr = std::shared_ptr<const HandlerList>;
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using NameMap = std::unordered_map<std::string, HandlerListPtr, NameHash, std::equal_to<>>;

    static HandlerListPtr FindHandlers(std::string_view eventName);
    static HandlerListPtr FindHandlers(std::uint64_t objectId, std::string_view eventName);
    static void AddHandler(NameMap& map, std::string_view eventName, KAnyHandler handler);
    static void RemoveHandler(NameMap& map, std::string_view eventName, const KAnyHandler& handler);
    static void ScheduleDelayed(std::function<void()> execution);

    template <class... A>
    static void Invoke(const HandlerListPtr& list, A&&... args) {
        if (!list || list->empty()) return;
        InvokeNormalized(*list, NormalizeArg(std::forward<A>(args))...);
    }
    template <class... V>
    static void InvokeNormalized(const HandlerList& list, const V&... values) {
        static_assert(sizeof...(V) <= KAnyHandler::MaxArguments, "events carry at most six arguments");
        if constexpr (sizeof...(V) == 0) {
            Dispatch(list, nullptr, nullptr, 0);
        } else {
            const KParameterType* types[] = {&KParameterType::Of<V>()...};
            void* slots[] = {KParameterType::SlotOf(values)...};
            Dispatch(list, types, slots, sizeof...(V));
        }
    }
    static void Dispatch(const HandlerList& list, const KParameterType* const* types, void* const* slots,
                         std::size_t count);

    static NameMap s_GlobalEventTable;
    // Keyed by the target's instance id, which is never reused.
    static std::unordered_map<std::uint64_t, NameMap> s_EventTable;
};

} // namespace Kavro
