// Bit flags in 32-bit and 64-bit signed integers and in enumerations used as flag sets.
#pragma once

#include <cstdint>
#include <type_traits>

namespace Kavro {

class KBitMask {
public:
    KBitMask() = delete;

    static void SetMask(std::int32_t& flags, std::int32_t flagValue) { flags |= flagValue; }
    static void SetMask(std::int64_t& flags, std::int64_t flagValue) { flags |= flagValue; }
    static void UnsetMask(std::int32_t& flags, std::int32_t flagValue) { flags &= ~flagValue; }
    static void UnsetMask(std::int64_t& flags, std::int64_t flagValue) { flags &= ~flagValue; }
    // True when `flag` is not 0 and every bit of it is set in `flags`.
    static bool IsMaskSet(std::int32_t flags, std::int32_t flag) {
        return flag != 0 && (flags & flag) == flag;
    }
    static bool IsMaskSet(std::int64_t flags, std::int64_t flag) {
        return flag != 0 && (flags & flag) == flag;
    }

    // The same over enumerations (of 32-bit or 64-bit underlying type) used as flag sets.
    // Compare: whether the two share any bit.
    template <class E>
    requires std::is_enum_v<E>
    static bool Compare(E flags, E flag) { return (Bits(flags) & Bits(flag)) != 0; }
    template <class E>
    requires std::is_enum_v<E>
    static bool IsSet(E flags, E flag) { return Bits(flag) != 0 && (Bits(flags) & Bits(flag)) == Bits(flag); }
    template <class E>
    requires std::is_enum_v<E>
    static void Set(E& flags, E flag) { flags = static_cast<E>(Bits(flags) | Bits(flag)); }
    template <class E>
    requires std::is_enum_v<E>
    static void Unset(E& flags, E flag) { flags = static_cast<E>(Bits(flags) & ~Bits(flag)); }

private:
    template <class E>
    static auto Bits(E value) {
        return static_cast<std::make_unsigned_t<std::underlying_type_t<E>>>(value);
    }
};

} // namespace Kavro
