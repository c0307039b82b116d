/*
 * Checks when two handlers count as equal, which is what lets a handler be found again by a
 * freshly built one. Methods compare by target and method, free functions by address, and other
 * callables only through copies of one handler. The typed and the type-erased handler must agree
 * on this, and null targets or empty callables are refused on construction.
 */
#include "framework/core/KHandler.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/KAnyHandler.h"

namespace Kavro {
namespace {

struct Base {
    virtual ~Base() = default;
    virtual void First() {}
    virtual void Second() {}
    void Plain() {}
    void Text(const std::string&) {}
    void Peek() const {}
};
// Slot0 follows a virtual destructor just as Base::First does, so on common ABIs both take the
// same vtable position.
struct Other {
    virtual ~Other() = default;
    virtual void Slot0() {}
};
// Puts Base at a non-zero offset inside Derived.
struct Padding {
    virtual ~Padding() = default;
    long pad = 0;
};
// With Padding first, a Derived* and its Base* differ in address, yet both must give the same
// identity.
struct Derived : Padding, Base {};

void FreeA() {}
void FreeB() {}

TEST(KHandlerTest, IdentityIsTheSameMethodOnTheSameTargetOrTheSameFunction) {
    Base a, b;
    Derived d;
    Other o;
    struct Case {
        const char* what;
        KHandler<> left, right;
        bool equal;
    };
    // Each row builds both sides separately, so equality can't come from a shared handler object.
    const std::vector<Case> cases = {
        {"fresh handlers, same object and method", {&a, &Base::Plain}, {&a, &Base::Plain}, true},
        {"same virtual method", {&a, &Base::First}, {&a, &Base::First}, true},
        {"const method", {&a, &Base::Peek}, {&a, &Base::Peek}, true},
        {"another object", {&a, &Base::Plain}, {&b, &Base::Plain}, false},
        {"another method", {&a, &Base::Plain}, {&a, &Base::First}, false},
        {"another virtual slot", {&a, &Base::First}, {&a, &Base::Second}, false},
        {"base method through the derived object",
         {&d, &Base::Plain},
         {static_cast<Base*>(&d), &Base::Plain},
         true},
        {"same free function", &FreeA, &FreeA, true},
        {"another free function", &FreeA, &FreeB, false},
        {"two constructions from one lambda", [] {}, [] {}, false},
        // Objects at one address with member pointers of equal bytes, but of other classes.
        {"other class, same vtable slot",
         {&o, &Other::Slot0},
         {reinterpret_cast<Base*>(&o), &Base::First},
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.left == c.right, c.equal) << c.what;
}

TEST(KHandlerTest, CopiesOfACallableHandlerStayEqualAndCallTheSameCallable) {
    int calls = 0;
    KHandler<int> h([&](int v) { calls += v; });
    KHandler<int> copy = h;
    EXPECT_TRUE(copy == h);
    copy(2);
    h(3);
    // 2 through the copy and 3 through the original add up to 5: both reach the same counter.
    EXPECT_EQ(calls, 5);
    EXPECT_TRUE(KAnyHandler(copy) == KAnyHandler(h));
}

TEST(KHandlerTest, AnyHandlerKeepsIdentityAndSignature) {
    Base a;
    KAnyHandler fromTyped = KHandler<const std::string&>(&a, &Base::Text);
    KAnyHandler fromMethod(&a, &Base::Text);
    EXPECT_TRUE(fromTyped == fromMethod);
    ASSERT_EQ(fromTyped.Signature().size(), 1u);
    // The parameter is const std::string&, but it is recorded as the plain type.
    EXPECT_EQ(fromTyped.Signature()[0].type, std::type_index(typeid(std::string)));
    EXPECT_TRUE(KAnyHandler(&a, &Base::Plain).Signature().empty());
}

TEST(KHandlerTest, NullTargetsAndEmptyCallablesAreRefused) {
    Base* none = nullptr;
    void (*noFunction)() = nullptr;
    EXPECT_THROW(KHandler<>(none, &Base::Plain), std::invalid_argument);
    // The braces matter: with parentheses this statement would declare a new variable called
    // noFunction and construct nothing from the null pointer.
    EXPECT_THROW(KHandler<>{noFunction}, std::invalid_argument);
    EXPECT_THROW(KHandler<>(std::function<void()>()), std::invalid_argument);
}

} // namespace
} // namespace Kavro
