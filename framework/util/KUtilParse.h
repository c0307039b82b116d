// The toolbox's small text parsers: one number out of a space-separated text, three numbers
// into a vector, and enumeration members by name. They never fail: a piece that is not a
// number reads as 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/TypeRegistry.h"
#include "platform/math/Vector.h"

namespace Kavro::KUtil {

// Splits `firststring` at single spaces; when `count` is from 1 to the number of pieces,
// piece `count` (counting from 1) is parsed into `value` (0 when it is not a number);
// otherwise `value` is left alone. The 32-bit and float forms always return true.
bool Sscanf(std::string_view firststring, int count, std::int32_t& value);
bool Sscanf(std::string_view firststring, int count, float& value);
void Sscanf(std::string_view firststring, int count, std::int64_t& value);

// Splits `str` at `sp`: fewer than three pieces leave `v` alone and give false; otherwise
// pieces 1 to 3 become x, y, z (0 for a piece that is not a number), the rest is ignored.
bool TryParse(std::string_view str, Vector3& v, char sp);

// The value of the member of `type` named `str_enum`; none when it names no member (or
// `type` is not a registered enumeration).
std::optional<std::int64_t> ParseEnum(const TypeInfo* type, std::string_view str_enum);

// The member of E named `str_enum`; `defaultValue` when the text is empty or names no member.
template <class E>
requires std::is_enum_v<E> E ParseEnum(std::string_view str_enum, E defaultValue) {
    if (str_enum.empty()) return defaultValue;
    std::optional<std::int64_t> value = ParseEnum(TypeRegistry::Find<E>(), str_enum);
    return value ? static_cast<E>(*value) : defaultValue;
}

} // namespace Kavro::KUtil
