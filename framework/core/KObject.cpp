/*
 * Implements an entity component on top of its scene node, the event hub and the type registry.
 * Registering an event with an automatic removal moment also stores a record of it, and the
 * disable and destroy callbacks replay the records for their moment to unregister the names. Calls
 * by name search the actual class and then its bases, caching what they find. Both movement
 * functions share one step routine that either advances or snaps to the target, depending on an
 * arrival test.
 */
#include "framework/core/KObject.h"

#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

#include "framework/util/KUtil.h"
#include "platform/core/Engine.h"
#include "platform/core/Routine.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(KObject, "Kavro.KObject").Base<Component>();

namespace {

constexpr float kRadToDeg = 57.29578f;

// Found methods per class and name; misses are not kept, so a method registered later is found.
const MethodInfo* CachedMethod(const TypeInfo* type, const std::string& name) {
    static std::mutex mutex;
    static std::map<std::pair<const TypeInfo*, std::string>, const MethodInfo*> cache;
    {
        // The lock covers only the map access, not the search below. Two threads may therefore
        // both miss and search, but they then store the same pointer.
        std::lock_guard lock(mutex);
        auto it = cache.find({type, name});
        if (it != cache.end()) return it->second;
    }
    // The most derived class that has methods of this name decides; two of them there is ambiguous.
    for (const TypeInfo* t = type; t; t = t->Base()) {
        const MethodInfo* found = nullptr;
        for (const MethodInfo& m : t->OwnMethods()) {
            if (m.name != name) continue;
            if (found)
                throw std::invalid_argument("InvokeMethod: more than one method is named " + name + ".");
            found = &m;
        }
        if (found) {
            std::lock_guard lock(mutex);
            cache[{type, name}] = found;
            return found;
        }
    }
    return nullptr;
}

// Both parameters are taken by value so that they live in the coroutine's frame; a reference could
// dangle once the routine is suspended at the wait.
Routine DelayRoutine(float delay, std::function<void()> callback) {
    co_yield WaitForSeconds{delay};
    if (callback) callback();
}

} // namespace

KObject::KObject() : _guid(KUtil::CreateUniqueId()) {}

std::string KObject::LogTag() {
    // Worked out on first use rather than in the constructor, where the object's dynamic type is
    // still KObject and a derived class would get the wrong tag. A tag given through SetLogTag
    // beforehand is kept.
    if (!_log_tag) {
        const TypeInfo* info = TypeRegistry::TypeOf(*this);
        _log_tag = info ? info->Name() : std::string(typeid(*this).name());
    }
    return *_log_tag;
}

// ---- registrations ----

void KObject::RegisterEntityEvent(const KEventName& eventName, KAnyHandler handler,
                                  eEntityEventAutoRemove autoRemove) {
    // With None nothing is recorded, so neither OnDisable nor OnDestroy removes the handler.
    if (autoRemove != eEntityEventAutoRemove::None) {
        if (!_autoRemoveEventNames) _autoRemoveEventNames.emplace();
        // The name is copied because a KEventName only views the caller's text, while the record
        // outlives this call.
        _autoRemoveEventNames->push_back({false, autoRemove, std::string(eventName.View())});
    }
    KEventHandler::RegisterEvent(&GetNode(), eventName, std::move(handler));
}

void KObject::RegisterGlobalEvent(const KEventName& eventName, KAnyHandler handler,
                                  eEntityEventAutoRemove autoRemove) {
    if (autoRemove != eEntityEventAutoRemove::None) {
        if (!_autoRemoveEventNames) _autoRemoveEventNames.emplace();
        _autoRemoveEventNames->push_back({true, autoRemove, std::string(eventName.View())});
    }
    KEventHandler::RegisterEvent(eventName, std::move(handler));
}

void KObject::UnregisterAutoEvents(eEntityEventAutoRemove removeEvent) {
    if (!_autoRemoveEventNames) return;
    for (const AutoRemoveRecord& r : *_autoRemoveEventNames) {
        if (r.when != removeEvent) continue;
        if (r.isGlobal)
            KEventHandler::UnregisterEvent(KEventName(r.eventName));
        else
            KEventHandler::UnregisterEvent(&GetNode(), KEventName(r.eventName));
    }
    // The records are erased after the loop, since erasing inside it would invalidate the
    // iteration. With them gone, a handler meant to work again after the next enable has to be
    // registered anew.
    std::erase_if(*_autoRemoveEventNames,
                  [removeEvent](const AutoRemoveRecord& r) { return r.when == removeEvent; });
}

void KObject::OnDisable() {
    // An override in a derived class has to call this one, or the registrations marked Disable
    // stay in the hub.
    UnregisterAutoEvents(eEntityEventAutoRemove::Disable);
}

void KObject::OnDestroy() {
    // The flag makes a repeated call do nothing, and it is what IsDestroyedEntity reports.
    if (_destroyed) return;
    UnregisterAutoEvents(eEntityEventAutoRemove::Destroy);
    _autoRemoveEventNames.reset();
    _destroyed = true;
}

// ---- node ----

void KObject::Destroy() {
    GetEngine().Destroy(&GetNode());
}

void KObject::DelayRun(float delay, std::function<void()> callback) {
    StartRoutine(DelayRoutine(delay, std::move(callback)));
}

void KObject::SetParent(Transform* parent) {
    GetNode().SetParent(parent ? &parent->GetNode() : nullptr);
}
void KObject::SetParent(Component* parent) {
    GetNode().SetParent(parent ? &parent->GetNode() : nullptr);
}
void KObject::SetParent(Node* parent) {
    GetNode().SetParent(parent);
}
void KObject::ResetTransform(bool scale) {
    KUtil::ResetTransform(GetTransform(), scale);
}

// ---- calls by name ----

const MethodInfo* KObject::FindMethod(const std::string& methodName) {
    const TypeInfo* type = TypeRegistry::TypeOf(*this);
    return type ? CachedMethod(type, methodName) : nullptr;
}

std::any KObject::InvokeMethod(const std::string& methodName, std::vector<std::any> argus) {
    const MethodInfo* method = FindMethod(methodName);
    if (!method) return {};
    const TypeInfo* type = TypeRegistry::TypeOf(*this);
    // Finds the class that declares the method by comparing addresses, which works because
    // FindMethod returns a pointer into that class's own method list.
    const TypeInfo* owner = nullptr;
    for (const TypeInfo* t = type; t && !owner; t = t->Base())
        for (const MethodInfo& m : t->OwnMethods())
            if (&m == method) owner = t;
    // The cast to void* yields the address of the complete object, matching `type`, its actual
    // class. Upcast then moves from there to the part belonging to the declaring class; passing
    // plain `this` could be off under multiple inheritance.
    void* self = type->Upcast(static_cast<void*>(dynamic_cast<void*>(this)), owner);
    return method->invoke(self, argus);
}

std::any KObject::InvokeMethod(std::int64_t, const std::string& methodName, std::vector<std::any> argus) {
    // The id plays no part here; as the overload is virtual, a derived class can use it to choose
    // a receiver.
    return InvokeMethod(methodName, std::move(argus));
}

// ---- movement and turning ----

bool KObject::MoveStep(Vector3 target, float movement, bool lookAt, float checkDist, bool xz) {
    // Works in the parent's space, and `movement` is the distance for this one call. With the
    // target 10 away on x and a movement of 3, the calls reach 3, 6 and 9; the next would give 12,
    // past the target, so the position becomes exactly 10 and the result is true.
    Vector3 cur = LocalPosition();
    Vector3 dir = (target - cur).Normalized();
    Vector3 next = cur + dir * movement;
    // `xz` affects only this test: the step itself follows all three axes, and arriving also takes
    // over the target's height.
    bool arrived = xz ? IsArriveDestinationXZ(cur, target, next, checkDist)
                      : IsArriveDestination(cur, target, next, checkDist);
    if (arrived) {
        SetLocalPosition(target);
        return true;
    }
    if (lookAt) SetLocalRotation(Quaternion::LookRotation(dir));
    SetLocalPosition(next);
    return false;
}

bool KObject::MoveTowards(Vector3 target, float movement, bool lookAt, float checkDist) {
    return MoveStep(target, movement, lookAt, checkDist, false);
}

bool KObject::MoveTowardsXZ(Vector3 target, float movement, bool lookAt, float checkDist) {
    return MoveStep(target, movement, lookAt, checkDist, true);
}

bool KObject::IsArriveDestination(Vector3 cur, Vector3 dest, Vector3 next, float checkDist) {
    if ((dest - cur).Length() < checkDist) return true;
    // Compares the directions to the target before and after the step; they turn against each
    // other once the step has passed it. At 9 heading for 10 with the next position 12, they are
    // +1 and -2, an angle of 180, so it counts as arrived.
    return Vector3::Angle(dest - cur, dest - next) > 90.0f;
}

bool KObject::IsArriveDestinationXZ(Vector3 cur, Vector3 dest, Vector3 next, float checkDist) {
    Vector3 toDest{dest.x - cur.x, 0, dest.z - cur.z};
    if (toDest.Length() < checkDist) return true;
    // The overshoot test stays in the same plane as the distance test.
    Vector3 fromNext{dest.x - next.x, 0, dest.z - next.z};
    return Vector3::Angle(toDest, fromNext) > 90.0f;
}

void KObject::RotateTowards(Vector3 target, float t) {
    Vector3 pos = Position();
    Vector3 v{target.x - pos.x, 0, target.z - pos.z};
    // Almost straight above or below the target there is no usable heading, so the rotation is
    // left as it is.
    if (v.Length() < 0.1f) return;
    SetLocalRotation(Quaternion::Slerp(LocalRotation(), Quaternion::LookRotation(v), t));
}

void KObject::LookAt(const KObject& target, bool interpolate, float rotationSpeed) {
    LookAt(target.Position(), interpolate, rotationSpeed);
}

void KObject::LookAt(Vector3 pos, bool interpolate, float rotationSpeed) {
    Vector3 d = (pos - Position()).Normalized();
    if (d.Length() <= 0.1f) return; // the two positions coincide
    // Each call covers a share of the remaining angle, so the turn needs a call every frame and
    // slows as it closes in. With a deltaTime of 0.02 and a speed of 5 the share is 0.1.
    if (interpolate)
        d = Vector3::Slerp(ForwardDirection(), d, GetEngine().GetTime().deltaTime * rotationSpeed);
    SetRotation(Quaternion::LookRotation(d));
}

void KObject::LookRotation(Quaternion rotation, bool) {
    SetRotation(rotation);
}

float KObject::GetAngleFromForward(Vector3 worldDirection) const {
    Vector3 local = GetTransform().InverseTransformDirection(worldDirection);
    // Zero is straight ahead, positive angles lie towards local +x, and the range is -180 to 180;
    // height is ignored. A local direction of (1, 0, 1) gives 45.
    return std::atan2(local.x, local.z) * kRadToDeg;
}

} // namespace Kavro
