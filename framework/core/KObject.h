// The framework's base component for entities on scene nodes: an id and a log tag, the node's
// name, layer and placement as properties, movement and turning steps, calls by name, delayed
// callbacks, and event registrations that remove themselves when the entity is disabled or destroyed.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/KEventHandler.h"
#include "framework/core/KHandler.h"
#include "framework/core/eEntityEventAutoRemove.h"
#include "platform/core/Component.h"
#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

class KObject : public Component {
public:
    KObject();

    // ---- properties ----
    virtual std::string LogTag();
    virtual void SetLogTag(std::string tag) { _log_tag = std::move(tag); }
    virtual std::int64_t Guid() const { return _guid; }
    virtual void SetGuid(std::int64_t guid) { _guid = guid; }
    virtual std::int64_t EntityGuid() const { return Guid(); }
    virtual void SetEntityGuid(std::int64_t guid) { SetGuid(guid); }
    virtual std::string Name() const { return GetNode().Name(); }
    virtual void SetName(std::string name) { GetNode().SetName(std::move(name)); }
    virtual int Layer() const { return GetNode().Layer(); }
    virtual void SetLayer(int layer) { GetNode().SetLayer(layer); }
    virtual bool IsEntity() const { return false; }
    virtual Transform* ParentTransform() const { return GetTransform().Parent(); }
    virtual Vector3 LocalPosition() const { return GetTransform().LocalPosition(); }
    virtual void SetLocalPosition(Vector3 p) { GetTransform().SetLocalPosition(p); }
    virtual Vector3 Position() const { return GetTransform().Position(); }
    virtual void SetPosition(Vector3 p) { GetTransform().SetPosition(p); }
    virtual Vector3 CenterPosition() const { return Position(); }
    virtual void SetCenterPosition(Vector3 p) { SetPosition(p); }
    virtual float LocalRotationY() const { return LocalRotation().EulerAngles().y; }
    virtual void SetLocalRotationY(float degrees) { SetLocalRotation(Quaternion::Euler(0, degrees, 0)); }
    virtual Quaternion LocalRotation() const { return GetTransform().LocalRotation(); }
    virtual void SetLocalRotation(Quaternion q) { GetTransform().SetLocalRotation(q); }
    virtual float RotationY() const { return Rotation().EulerAngles().y; }
    virtual void SetRotationY(float degrees) { SetRotation(Quaternion::Euler(0, degrees, 0)); }
    virtual Quaternion Rotation() const { return GetTransform().Rotation(); }
    virtual void SetRotation(Quaternion q) { GetTransform().SetRotation(q); }
    virtual Vector3 ForwardDirection() const { return GetTransform().Forward(); }
    virtual void SetForwardDirection(Vector3 v) { SetRotation(Quaternion::LookRotation(v)); }
    virtual Vector3 LocalForwardDirection() const {
        return GetTransform().WorldToLocalMatrix().MultiplyVector(GetTransform().Forward());
    }
    virtual void SetLocalForwardDirection(Vector3 v) { SetLocalRotation(Quaternion::LookRotation(v)); }
    virtual Vector3 RightDirection() const { return GetTransform().Right(); }
    virtual Vector3 UpDirection() const { return GetTransform().Up(); }

    // ---- event registrations that remove themselves ----
    template <class... Args>
    void RegisterEntityEvent(const KEventName& eventName, KHandler<Args...> handler,
                             eEntityEventAutoRemove autoRemove = eEntityEventAutoRemove::Disable) {
        RegisterEntityEvent(eventName, KAnyHandler(std::move(handler)), autoRemove);
    }
    void RegisterEntityEvent(const KEventName& eventName, KAnyHandler handler,
                             eEntityEventAutoRemove autoRemove = eEntityEventAutoRemove::Disable);
    template <class... Args>
    void RegisterGlobalEvent(const KEventName& eventName, KHandler<Args...> handler,
                             eEntityEventAutoRemove autoRemove = eEntityEventAutoRemove::Disable) {
        RegisterGlobalEvent(eventName, KAnyHandler(std::move(handler)), autoRemove);
    }
    void RegisterGlobalEvent(const KEventName& eventName, KAnyHandler handler,
                             eEntityEventAutoRemove autoRemove = eEntityEventAutoRemove::Disable);
    // Drops the registrations recorded for that moment.
    void UnregisterAutoEvents(eEntityEventAutoRemove removeEvent);

    // ---- node ----
    virtual void Destroy();
    // Calls `callback` after `delay` seconds of scaled time, unless the entity is disabled or destroyed
    // first.
    void DelayRun(float delay, std::function<void()> callback);
    virtual void SetParent(Transform* parent);
    virtual void SetParent(Component* parent);
    virtual void SetParent(Node* parent);
    virtual void ResetTransform(bool scale = true);

    // ---- calls by name (through the type registry of the entity's actual class) ----
    // The method's result, or an empty value when there is no such method. A name shared by
    // several methods, arguments that do not fit, or an error in the method pass to the caller.
    std::any InvokeMethod(const std::string& methodName, std::vector<std::any> argus = {});
    virtual std::any InvokeMethod(std::int64_t component_guid, const std::string& methodName,
                                  std::vector<std::any> argus = {});
    const MethodInfo* FindMethod(const std::string& methodName);
    bool HasMethod(const std::string& methodName) { return FindMethod(methodName) != nullptr; }

    // ---- movement and turning ----
    virtual bool MoveTowards(Vector3 target, float movement, bool lookAt = false, float checkDist = 0.1f);
    virtual bool MoveTowardsXZ(Vector3 target, float movement, bool lookAt = false, float checkDist = 0.1f);
    static bool IsArriveDestination(Vector3 cur_pos, Vector3 dest_pos, Vector3 nextPos,
                                    float checkDist = 0.1f);
    static bool IsArriveDestinationXZ(Vector3 cur_pos, Vector3 dest_pos, Vector3 nextPos,
                                      float checkDist = 0.1f);
    void RotateTowards(Vector3 target, float t);
    void LookAt(const KObject& target, bool interpolate = false, float rotationSpeed = 1);
    void LookAt(Vector3 pos, bool interpolate = false, float rotationSpeed = 1);
    void LookRotation(Quaternion rotation, bool interpolate = false);
    float GetAngleFromForward(Vector3 worldDirection) const;

    bool IsDestroyedEntity() const { return _destroyed; }

protected:
    void OnCreate() override {}
    void OnEnable() override {}
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct AutoRemoveRecord {
        bool isGlobal;
        eEntityEventAutoRemove when;
        std::string eventName;
    };
    bool MoveStep(Vector3 target, float movement, bool lookAt, float checkDist, bool xz);

    std::int64_t _guid;
    std::optional<std::vector<AutoRemoveRecord>> _autoRemoveEventNames;
    bool _destroyed = false;
    std::optional<std::string> _log_tag;
};

} // namespace Kavro
