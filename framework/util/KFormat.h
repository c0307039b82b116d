// The composite format texts used by every log line and message: "{0}" is the first argument,
// "{1:0.0}" the second with one decimal, "{2,6}" right-aligned in six characters, "{{" and "}}"
// literal braces. Numeric formats: custom patterns ("0", "0.0", "0.00", "#,##0", "000"), and
// "F<n>", "N<n>" (thousands separators), "D<n>" (zero-padded), "X<n>"/"x<n>" (hexadecimal),
// "P<n>" (percent). A placeholder whose argument is missing stays as written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/core/TypeRegistry.h"
#include "platform/math/Vector.h"

namespace Kavro {

// One argument of a format text, converted from the caller's value.
class KFormatArg {
public:
    using Value = std::variant<std::monostate, std::int64_t, std::uint64_t, double, bool, std::string>;

    KFormatArg() = default;
    KFormatArg(bool v) : value_(v) {}
    KFormatArg(char v) : value_(std::string(1, v)) {}
    KFormatArg(const char* v) : value_(std::string(v ? v : "")) {}
    KFormatArg(std::string_view v) : value_(std::string(v)) {}
    KFormatArg(const std::string& v) : value_(v) {}
    KFormatArg(std::nullptr_t) {}
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) KFormatArg(T v)
        : intBits_(sizeof(T) * 8) {
        if constexpr (std::is_signed_v<T>)
            value_ = static_cast<std::int64_t>(v);
        else
            value_ = static_cast<std::uint64_t>(v);
    }
    template <class T>
    requires std::is_floating_point_v<T> KFormatArg(T v)
        : value_(static_cast<double>(v)), isSingle_(std::is_same_v<T, float>) {}
    // Enumerations print their member name when the registry knows it, else their number.
    template <class T>
    requires std::is_enum_v<T> KFormatArg(T v) : intBits_(sizeof(T) * 8) {
        auto raw = static_cast<std::int64_t>(v);
        const TypeInfo* info = TypeRegistry::Find<T>();
        const EnumMember* m = info ? info->FindEnumMember(raw) : nullptr;
        if (m)
            value_ = m->name;
        else
            value_ = raw;
    }
    KFormatArg(Vector2 v);
    KFormatArg(Vector3 v);

    const Value& Get() const { return value_; }
    bool IsSingle() const { return isSingle_; }
    // Width of the caller's integer type: "X" writes a negative number in that many bits.
    int IntBits() const { return intBits_; }

private:
    Value value_;
    bool isSingle_ = false; // 32-bit floats print with fewer digits
    int intBits_ = 64;
};

// Fills the placeholders of `format` with `args`.
std::string KFormatText(std::string_view format, const std::vector<KFormatArg>& args);

template <class... Args>
std::string KFormat(std::string_view format, Args&&... args) {
    return KFormatText(format, std::vector<KFormatArg>{KFormatArg(std::forward<Args>(args))...});
}

} // namespace Kavro
