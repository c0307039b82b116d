// Base of everything the engine can destroy (nodes and components), and the handle that
// reads as none once its target is gone.
#pragma once

#include <cstdint>
#include <memory>

namespace Kavro {

class Object;

// Shared between an object and its handles; the object clears `target` when destroyed.
struct ObjectLifetime {
    Object* target = nullptr;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique for the whole run, never reused; the identity used by tables keyed by object.
    std::uint64_t InstanceId() const { return instanceId_; }
    // False from the moment the engine starts destroying the object.
    bool IsAlive() const { return lifetime_->target != nullptr; }
    const std::shared_ptr<ObjectLifetime>& Lifetime() const { return lifetime_; }

protected:
    friend class Engine;
    // Handles read as none from here on.
    void MarkDestroyed() { lifetime_->target = nullptr; }

private:
    std::uint64_t instanceId_;
    std::shared_ptr<ObjectLifetime> lifetime_;
};

// A non-owning reference to an engine object. It reads as none (null) once the object is
// destroyed, so holding one never dangles.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) {
        if (object && object->Object::IsAlive()) {
            lifetime_ = object->Lifetime();
            ptr_ = object;
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other)
        : Handle(static_cast<T*>(other.Get())) {}

    T* Get() const { return lifetime_ && lifetime_->target ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // Set once and its object destroyed since (a handle never set is not expired).
    bool Expired() const { return lifetime_ && !lifetime_->target; }
    void Reset() {
        lifetime_.reset();
        ptr_ = nullptr;
    }

    friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Handle& a, std::nullptr_t) { return a.Get() == nullptr; }
    friend bool operator==(const Handle& a, const T* b) { return a.Get() == b; }

private:
    std::shared_ptr<ObjectLifetime> lifetime_;
    T* ptr_ = nullptr;
};

} // namespace Kavro
