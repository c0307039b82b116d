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
        id.kind_ = Kind::Member;
        id.object_ = object;
        id._type = typeid(M);
        id.StoreBytes(method);
        return id;
    }

    template <class F>
    static KHandlerId ForFunction(F* function) {
        static_assert(std::is_function_v<F>);
        KHandlerId id;
        id.kind_ = Kind::Function;
        id._type = typeid(F*);
        id.StoreBytes(function);
        return id;
    }

    // A new identity, equal only to its own copies (for lambdas and other callables).
    static KHandlerId Fresh();

    friend bool operator==(const KHandlerId& a, const KHandlerId& b) {
        return a.kind_ == b.kind_ && a.object_ == b.object_ && a._type == b._type && a.serial_ == b.serial_ &&
               a.size_ == b.size_ && std::memcmp(a.bytes_.data(), b.bytes_.data(), a.size_) == 0;
    }

private:
    enum class Kind : std::uint8_t { None, Member, Function, Callable };

    template <class P>
    void StoreBytes(const P& pointer) {
        static_assert(sizeof(P) <= sizeof(bytes_), "member function pointer larger than expected");
        std::memcpy(bytes_.data(), &pointer, sizeof(P));
        size_ = sizeof(P);
    }

    Kind kind_ = Kind::None;
    const void* object_ = nullptr;
    std::type_index _type = typeid(void);
    std::uint64_t serial_ = 0;
    std::size_t size_ = 0;
    std::array<unsigned char, 32> bytes_{};
};

} // namespace Kavro
