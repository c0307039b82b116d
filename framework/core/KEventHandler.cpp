/*
 * Keeps two tables of handler lists, one by event name and one by target instance id and then
 * name. A raise fetches its list as a shared pointer, the header's templates turn the arguments
 * into typed slots, and Dispatch checks those slots once before calling the handlers. One check is
 * enough because AddHandler holds every list to a single signature. The tables have no lock, so
 * their callers must stay on one thread.
 */
#include "framework/core/KEventHandler.h"

#include <stdexcept>

#include "framework/core/KScheduler.h"
#include "framework/core/eEntityEventAutoRemove.h"
#include "framework/util/KLogger.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(eEntityEventAutoRemove, "Kavro.eEntityEventAutoRemove")
    .EnumMember("None", eEntityEventAutoRemove::None)
    .EnumMember("Disable", eEntityEventAutoRemove::Disable)
    .EnumMember("Destroy", eEntityEventAutoRemove::Destroy);

KEventHandler::NameMap KEventHandler::s_GlobalEventTable;
std::unordered_map<std::uint64_t, KEventHandler::NameMap> KEventHandler::s_EventTable;

void KEventHandler::RegisterEvent(KEventName eventName, KAnyHandler handler) {
    AddHandler(s_GlobalEventTable, eventName.View(), std::move(handler));
}

void KEventHandler::RegisterEvent(Object* obj, KEventName eventName, KAnyHandler handler) {
    if (!obj) {
        KLogger::Write("KEventHandler.RegisterEvent error: target object cannot be null.");
        return;
    }
    AddHandler(s_EventTable[obj->InstanceId()], eventName.View(), std::move(handler));
}

void KEventHandler::UnregisterEvent(KEventName eventName, const KAnyHandler& handler) {
    RemoveHandler(s_GlobalEventTable, eventName.View(), handler);
}

void KEventHandler::UnregisterEvent(Object* obj, KEventName eventName, const KAnyHandler& handler) {
    if (!obj) {
        KLogger::Write("KEventHandler.UnregisterEvent error: target object cannot be null.");
        return;
    }
    // Uses find where registration uses operator[], so removing from an object without
    // registrations does not create an empty table for it.
    auto it = s_EventTable.find(obj->InstanceId());
    if (it != s_EventTable.end()) RemoveHandler(it->second, eventName.View(), handler);
}

void KEventHandler::UnregisterEvent(KEventName eventName) {
    // Erasing drops only the table's share of the list; an execution already running holds its own
    // shared pointer.
    if (auto it = s_GlobalEventTable.find(eventName.View()); it != s_GlobalEventTable.end())
        s_GlobalEventTable.erase(it);
}

void KEventHandler::UnregisterEvent(Object* obj, KEventName eventName) {
    if (!obj) {
        KLogger::Write("KEventHandler.UnregisterEvent error: target object cannot be null.");
        return;
    }
    auto it = s_EventTable.find(obj->InstanceId());
    if (it == s_EventTable.end()) return;
    if (auto name = it->second.find(eventName.View()); name != it->second.end()) it->second.erase(name);
}

void KEventHandler::ClearTable() {
    s_EventTable.clear();
    // Raised after the clearing, so entity registrations that a global handler makes in response
    // are kept.
    ExecuteEvent("OnEventHandlerClear");
}

KEventHandler::HandlerListPtr KEventHandler::FindHandlers(std::string_view eventName) {
    auto it = s_GlobalEventTable.find(eventName);
    return it == s_GlobalEventTable.end() ? nullptr : it->second;
}

KEventHandler::HandlerListPtr KEventHandler::FindHandlers(std::uint64_t objectId,
                                                          std::string_view eventName) {
    auto obj = s_EventTable.find(objectId);
    if (obj == s_EventTable.end()) return nullptr;
    auto it = obj->second.find(eventName);
    return it == obj->second.end() ? nullptr : it->second;
}

void KEventHandler::AddHandler(NameMap& map, std::string_view eventName, KAnyHandler handler) {
    auto it = map.find(eventName);
    if (it == map.end()) {
        auto list = std::make_shared<HandlerList>();
        list->push_back(std::move(handler));
        map.emplace(std::string(eventName), std::move(list));
        return;
    }
    // The first handler stands for the whole list. A list emptied by removals stays under its name
    // and accepts any signature again.
    const HandlerList& current = *it->second;
    if (!current.empty() && !SameSignature(current.front().Signature(), handler.Signature()))
        throw std::invalid_argument(
            "KEventHandler.RegisterEvent error: the handler's parameters differ from those "
            "of the handlers registered for \"" +
            std::string(eventName) + "\".");
    auto next = std::make_shared<HandlerList>();
    next->reserve(current.size() + 1);
    *next = current;
    next->push_back(std::move(handler));
    // `current` refers to the list being replaced, which may be freed here, so it must not be read
    // after this.
    it->second = std::move(next);
}

void KEventHandler::RemoveHandler(NameMap& map, std::string_view eventName, const KAnyHandler& handler) {
    auto it = map.find(eventName);
    if (it == map.end()) return;
    const HandlerList& current = *it->second;
    if (current.empty()) return;
    if (!SameSignature(current.front().Signature(), handler.Signature()))
        throw std::invalid_argument(
            "KEventHandler.UnregisterEvent error: the handler's parameters differ from "
            "those of the handlers registered for \"" +
            std::string(eventName) + "\".");
    // Counts down to take the latest match: removing A from [A, B, A] stops at index 2 and leaves
    // [A, B]. The decrement inside the test lets the unsigned index reach 0 without wrapping.
    for (std::size_t i = current.size(); i-- > 0;) {
        if (!(current[i] == handler)) continue;
        auto next = std::make_shared<HandlerList>();
        next->reserve(current.size() - 1);
        next->insert(next->end(), current.begin(), current.begin() + static_cast<std::ptrdiff_t>(i));
        next->insert(next->end(), current.begin() + static_cast<std::ptrdiff_t>(i) + 1, current.end());
        it->second = std::move(next);
        return;
    }
}

void KEventHandler::ScheduleDelayed(std::function<void()> execution) {
    KScheduler::Instance()->Schedule(0, std::move(execution));
}

// Needs a non-empty list, which Invoke ensures. `types` and `slots` are null when `count` is 0,
// and then neither is read.
void KEventHandler::Dispatch(const HandlerList& list, const KParameterType* const* types, void* const* slots,
                             std::size_t count) {
    const KSignature& signature = list.front().Signature();
    if (signature.size() != count) return;
    void* passed[KAnyHandler::MaxArguments > 0 ? KAnyHandler::MaxArguments : 1];
    // All values are checked before the first handler runs, so one mismatch means that none is
    // called. The slots point at the caller's values and are valid only during this call.
    for (std::size_t i = 0; i < count; ++i)
        if (!signature[i].Accepts(*types[i], slots[i], passed[i])) return;
    for (const KAnyHandler& handler : list)
        handler.Invoke(passed);
}

} // namespace Kavro
