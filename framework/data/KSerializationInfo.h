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
    template <class V>
    void AddValue(std::string name, V value) {
        members_.push_back({std::move(name), KindOf<V>(), Store(std::move(value))});
    }

    template <class V>
    V GetValue(std::string_view name) const {
        const Member* m = Find(name);
        if (!m) throw KSerializationError("member '" + std::string(name) + "' is missing");
        if (m->kind != KindOf<V>())
            throw KSerializationError("member '" + std::string(name) + "' holds another kind of value");
        return Load<V>(m->value);
    }

    // A value of `V` as its member variant holds it (integers widen to 64 bits), and back;
    // Load throws std::bad_variant_access when the variant holds another alternative.
    template <class V>
    static Value Store(V value) {
        if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, float> || std::is_same_v<V, double> ||
                      std::is_same_v<V, std::string>)
            return Value(std::move(value));
        else if constexpr (std::is_signed_v<V>)
            return Value(static_cast<std::int64_t>(value));
        else
            return Value(static_cast<std::uint64_t>(value));
    }
    template <class V>
    static V Load(const Value& value) {
        if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, float> || std::is_same_v<V, double> ||
                      std::is_same_v<V, std::string>)
            return std::get<V>(value);
        else if constexpr (std::is_signed_v<V>)
            return static_cast<V>(std::get<std::int64_t>(value));
        else
            return static_cast<V>(std::get<std::uint64_t>(value));
    }

    const Member* Find(std::string_view name) const {
        for (const Member& m : members_)
            if (m.name == name) return &m;
        return nullptr;
    }
    const std::vector<Member>& Members() const { return members_; }
    // For readers that rebuild the list from stored data.
    void AddMember(Member member) { members_.push_back(std::move(member)); }
    void Clear() { members_.clear(); }

private:
    template <class V>
    static constexpr ValueKind KindOf() {
        constexpr ValueKind kind = ScalarKindOf<V>();
        static_assert(kind != ValueKind::Unknown && !IsEngineVectorType<V>,
                      "members are primitive values or texts");
        return kind;
    }

    std::vector<Member> members_;
};

} // namespace Kavro
