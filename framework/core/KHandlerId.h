// The identity of a callback, shared by the event hub's handlers and the scheduler's updatables:
// "the same method on the same target", "the same free function", or one particular callable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <typeindex>

namespace Kavro {

class KHandlerId {
public:
    KHandlerId() = default;

    // A member function on one object. The object's address is taken as the method's own class
    // sees it, and the member pointer is compared byte for byte (a fresh pointer to the same
    // method has the same bytes).
    template <class T, class M>
    static KHandlerId ForMember(const T* object, M method) {
        static_assert(std::is_member_function_pointer_v<M>);
        KHandlerId id;
        id._kind = Kind::Member;
        id._object = object;
        id._type = typeid(M);
        id.StoreBytes(method);
        return id;
    }

    template <class F>
    static KHandlerId ForFunction(F* function) {
        static_assert(std::is_function_v<F>);
        KHandlerId id;
        id._kind = Kind::Function;
        id._type = typeid(F*);
        id.StoreBytes(function);
        return id;
    }

    // A new identity, equal only to its own copies (for lambdas and other callables).
    static KHandlerId Fresh();

    friend bool operator==(const KHandlerId& a, const KHandlerId& b) {
        return a._kind == b._kind && a._object == b._object && a._type == b._type && a._serial == b._serial &&
               a._size == b._size && std::memcmp(a._bytes.data(), b._bytes.data(), a._size) == 0;
    }

private:
    enum class Kind : std::uint8_t { None, Member, Function, Callable };

    template <class P>
    void StoreBytes(const P& pointer) {
        static_assert(sizeof(P) <= sizeof(_bytes), "member function pointer larger than expected");
        std::memcpy(_bytes.data(), &pointer, sizeof(P));
        _size = sizeof(P);
    }

    Kind _kind = Kind::None;
    const void* _object = nullptr;
    std::type_index _type = typeid(void);
    std::uint64_t _serial = 0;
    std::size_t _size = 0;
    std::array<unsigned char, 32> _bytes{};
};

} // namespace Kavro
