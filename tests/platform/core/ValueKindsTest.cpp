// The value kinds: the scalar visitor, the kinds the registry gives C++ types, and the names.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/TypeRegistry.h"
#include "platform/core/ValueKinds.h"

using namespace Kavro;

namespace {

// An enum of the tests' own: the registry describes it as Enum, yet it has no scalar kind, even
// though its underlying type is an integer.
enum class Shade : std::uint8_t { Light, Dark };

// Every kind, in declaration order, with its name and whether it is scalar.
struct KindCase {
    ValueKind kind;
    const char* name;
    bool scalar;
};
// The tests below loop over this table, so a kind left out of it goes unchecked. A new kind needs
// a row here with its exact name.
constexpr KindCase kKinds[] = {
    {ValueKind::Unknown, "Unknown", false},
    {ValueKind::Bool, "Bool", true},
    {ValueKind::Int8, "Int8", true},
    {ValueKind::UInt8, "UInt8", true},
    {ValueKind::Int16, "Int16", true},
    {ValueKind::UInt16, "UInt16", true},
    {ValueKind::Int32, "Int32", true},
    {ValueKind::UInt32, "UInt32", true},
    {ValueKind::Int64, "Int64", true},
    {ValueKind::UInt64, "UInt64", true},
    {ValueKind::Float, "Float", true},
    {ValueKind::Double, "Double", true},
    {ValueKind::String, "String", true},
    {ValueKind::Enum, "Enum", false},
    {ValueKind::Vector2, "Vector2", true},
    {ValueKind::Vector3, "Vector3", true},
    {ValueKind::Quaternion, "Quaternion", true},
    {ValueKind::Class, "Class", false},
    {ValueKind::Pointer, "Pointer", false},
    {ValueKind::SharedPointer, "SharedPointer", false},
    {ValueKind::Handle, "Handle", false},
    {ValueKind::List, "List", false},
    {ValueKind::Array, "Array", false},
    {ValueKind::Map, "Map", false},
};

TEST(ValueKindsTest, TheVisitorGivesEachScalarKindTheTypeTheRegistryDescribesAsThatKind) {
    // A set drops duplicates, so its final size equals the table's length only if no two kinds
    // share a name.
    std::set<std::string> names;
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(ValueKindName(c.kind), c.name);
        names.insert(ValueKindName(c.kind));
        EXPECT_EQ(IsScalarKind(c.kind), c.scalar);
        // The visited type maps back to the kind, both by ScalarKindOf and by the registry.
        ValueKind back = VisitScalarKind(
            c.kind,
            [](auto tag) {
                using T = typename decltype(tag)::Type;
                // The body is compiled for each type the visitor can pass, but runs only for the
                // type of the kind being visited. The registry and ScalarKindOf must agree on that
                // type.
                EXPECT_EQ(DescribeType<T>().kind, ScalarKindOf<T>());
                return ScalarKindOf<T>();
            },
            [] { return ValueKind::Unknown; });
        // A kind that is not scalar reaches the second callable and comes back as Unknown. A
        // visitor that paired a kind with another kind's type would return that other kind here.
        EXPECT_EQ(back, c.scalar ? c.kind : ValueKind::Unknown);
    }
    EXPECT_EQ(names.size(), std::size(kKinds));
}

TEST(ValueKindsTest, IntegerKindsAreTheEightWholeNumberKindsAndTheSignedOnesHalfOfThem) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.name);
        // This range test leans on the declaration order: the eight integer kinds must stay
        // together between Int8 and UInt64, with Bool before them and Float after.
        bool integer = c.kind >= ValueKind::Int8 && c.kind <= ValueKind::UInt64;
        EXPECT_EQ(IsIntegerKind(c.kind), integer);
        bool isSigned = c.kind == ValueKind::Int8 || c.kind == ValueKind::Int16 ||
                        c.kind == ValueKind::Int32 || c.kind == ValueKind::Int64;
        EXPECT_EQ(IsSignedIntegerKind(c.kind), isSigned);
    }
}

TEST(ValueKindsTest, TypesThatAreNotScalarHaveNoScalarKind) {
    EXPECT_EQ(ScalarKindOf<Shade>(), ValueKind::Unknown);
    EXPECT_EQ(DescribeType<Shade>().kind, ValueKind::Enum);
    // In C++, char is a type distinct from both signed char and unsigned char, so it matches
    // neither Int8 nor UInt8.
    EXPECT_EQ(ScalarKindOf<char>(), ValueKind::Unknown);
    EXPECT_EQ(ScalarKindOf<std::vector<int>>(), ValueKind::Unknown);
    EXPECT_EQ(ScalarKindOf<std::shared_ptr<int>>(), ValueKind::Unknown);
    // The extra parentheses keep the macro from taking the comma between the template arguments as
    // the end of its own first argument.
    EXPECT_EQ((DescribeType<std::map<int, int>>().kind), ValueKind::Map);
    EXPECT_EQ((DescribeType<std::array<float, 2>>().kind), ValueKind::Array);
}

} // namespace
