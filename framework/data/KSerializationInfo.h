// The named members one value is stored as by a member-wise form (a surrogate): an ordered
// list of name, primitive kind and value. Reading a member by a name it does not have, or
// as another kind than it holds, is a KSerializationError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "framework/data/KSerializationError.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

class KSerializationInfo {
public:
    using Value = std::variant<bool, std::int64_t, std::uint64_t, float, double, std::string>;
    struct Member {
        std::string name;
        ValueKind kind; // Bool, an integer width, Float, Double or String
        Value value;
    };

    // `V` is bool, an integer type, float, double or std::string.
    template <class V> void AddValue(std::string name, V value) {
        _members.push_back({std::move(name), KindOf<V>(), Store(std::move(value))});
    }

    template <class V> V GetValue(std::string_view name) const {
        const Member* m = Find(name);
        if (!m) throw KSerializationError("member '" + std::string(name) + "' is missing");
        if (m->kind != KindOf<V>())
            throw KSerializationError("member '" + std::string(name) + "' holds another kind of value");
        if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, float> || std::is_same_v<V, double> ||
                      std::is_same_v<V, std::string>)
            return std::get<V>(m->value);
        else if constexpr (std::is_signed_v<V>)
            return static_cast<V>(std::get<std::int64_t>(m->value));
        else
            return static_cast<V>(std::get<std::uint64_t>(m->value));
    }

    const Member* Find(std::string_view name) const {
        for (const Member& m : _members)
            if (m.name == name) return &m;
        return nullptr;
    }
    const std::vector<Member>& Members() const { return _members; }
    // For readers that rebuild the list from stored data.
    void AddMember(Member member) { _members.push_back(std::move(member)); }
    void Clear() { _members.clear(); }

private:
    template <class V> static constexpr ValueKind KindOf() {
        if constexpr (std::is_same_v<V, bool>)
            return ValueKind::Bool;
        else if constexpr (std::is_same_v<V, std::int8_t>)
            return ValueKind::Int8;
        else if constexpr (std::is_same_v<V, std::uint8_t>)
            return ValueKind::UInt8;
        else if constexpr (std::is_same_v<V, std::int16_t>)
            return ValueKind::Int16;
        else if constexpr (std::is_same_v<V, std::uint16_t>)
            return ValueKind::UInt16;
        else if constexpr (std::is_same_v<V, std::int32_t>)
            return ValueKind::Int32;
        else if constexpr (std::is_same_v<V, std::uint32_t>)
            return ValueKind::UInt32;
        else if constexpr (std::is_same_v<V, std::int64_t>)
            return ValueKind::Int64;
        else if constexpr (std::is_same_v<V, std::uint64_t>)
            return ValueKind::UInt64;
        else if constexpr (std::is_same_v<V, float>)
            return ValueKind::Float;
        else if constexpr (std::is_same_v<V, double>)
            return ValueKind::Double;
        else {
            static_assert(std::is_same_v<V, std::string>, "members are primitive values or texts");
            return ValueKind::String;
        }
    }
    template <class V> static Value Store(V value) {
        if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, float> || std::is_same_v<V, double> ||
                      std::is_same_v<V, std::string>)
            return Value(std::move(value));
        else if constexpr (std::is_signed_v<V>)
            return Value(static_cast<std::int64_t>(value));
        else
            return Value(static_cast<std::uint64_t>(value));
    }

    std::vector<Member> _members;
};

} // namespace Kavro
