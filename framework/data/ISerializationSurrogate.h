// A member-wise form of one value type: how a binary formatter stores a value as named
// members and builds it back from them. KSerializationSurrogate<V> is the typed base.
#pragma once

#include <string_view>
#include <typeindex>

#include "framework/data/KSerializationInfo.h"

namespace Kavro {

class ISerializationSurrogate {
public:
    virtual ~ISerializationSurrogate() = default;
    // The C++ type handled.
    virtual std::type_index Type() const = 0;
    // The name the stored form carries for it ("Kavro.Vector3").
    virtual std::string_view TypeName() const = 0;
    // `value` is an object of Type().
    virtual void GetObjectData(const void* value, KSerializationInfo& info) const = 0;
    // Sets `value`, an object of Type(), from the members; a missing member or one of another
    // kind is a KSerializationError.
    virtual void SetObjectData(void* value, const KSerializationInfo& info) const = 0;
};

template <class V>
class KSerializationSurrogate : public ISerializationSurrogate {
public:
    std::type_index Type() const final { return typeid(V); }
    void GetObjectData(const void* value, KSerializationInfo& info) const final {
        Store(*static_cast<const V*>(value), info);
    }
    void SetObjectData(void* value, const KSerializationInfo& info) const final {
        *static_cast<V*>(value) = Build(info);
    }

protected:
    virtual void Store(const V& value, KSerializationInfo& info) const = 0;
    virtual V Build(const KSerializationInfo& info) const = 0;
};

} // namespace Kavro
