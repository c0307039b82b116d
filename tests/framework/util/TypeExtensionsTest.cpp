/*
 * Checks the helpers that read values, declared types and attributes through the type registry.
 * One probe struct is registered with two fields, a computed property and two attributes of the
 * same type; the tests look up its members by name and pass them on to TypeExtensions.
 */
#include <any>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "framework/util/TypeExtensions.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
namespace {

struct CategoryMark {
    std::string name;
};
// Not attached to any type here, so it serves as the attribute that is not found.
struct UnusedMark {};

struct TypeExtensionsProbe {
    int Count = 3;
    std::string Label = "probe";
    int Doubled() const { return Count * 2; }
};

// Doubled is backed by a const method and has no storage, yet FindField finds it just like the two
// data members.
KAVRO_REGISTER_TYPE(TypeExtensionsProbe, "Kavro.Tests.TypeExtensionsProbe")
    .Field("Count", &TypeExtensionsProbe::Count)
    .Field("Label", &TypeExtensionsProbe::Label)
    .Property("Doubled", &TypeExtensionsProbe::Doubled)
    .Attribute(CategoryMark{"first"})
    .Attribute(CategoryMark{"second"});

const TypeInfo& Probe() {
    // Dereferenced without a check, so the registration above must already have run.
    return *TypeRegistry::Find<TypeExtensionsProbe>();
}

TEST(TypeExtensions, GetValueReadsFieldsAndProperties) {
    TypeExtensionsProbe object;
    object.Count = 21;
    std::any count = TypeExtensions::GetValue(Probe().FindField("Count"), &object);
    ASSERT_EQ(count.type(), typeid(int));
    EXPECT_EQ(std::any_cast<int>(count), 21);
    EXPECT_EQ(std::any_cast<std::string>(TypeExtensions::GetValue(Probe().FindField("Label"), &object)),
              "probe");
    // Computed from this object at the time of the call: 21 * 2 = 42.
    EXPECT_EQ(std::any_cast<int>(TypeExtensions::GetValue(Probe().FindField("Doubled"), &object)), 42);

    EXPECT_FALSE(TypeExtensions::GetValue(nullptr, &object).has_value());
    // An unknown name ends up as an empty value, the same as a null member.
    EXPECT_FALSE(TypeExtensions::GetValue(Probe().FindField("Missing"), &object).has_value());
    // With a valid member, a null object is an error and throws instead.
    EXPECT_THROW(TypeExtensions::GetValue(Probe().FindField("Count"), nullptr), std::invalid_argument);
}

TEST(TypeExtensions, GetMemberTypeGivesTheDeclaredType) {
    const TypeDesc* count = TypeExtensions::GetMemberType(Probe().FindField("Count"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->kind, ValueKind::Int32);
    const TypeDesc* doubled = TypeExtensions::GetMemberType(Probe().FindField("Doubled"));
    ASSERT_NE(doubled, nullptr);
    // A property reports its method's return type.
    EXPECT_EQ(doubled->cpp, std::type_index(typeid(int)));
    EXPECT_EQ(TypeExtensions::GetMemberType(Probe().FindField("Label"))->kind, ValueKind::String);
    EXPECT_EQ(TypeExtensions::GetMemberType(nullptr), nullptr);
}

TEST(TypeExtensions, AttributesOfAType) {
    EXPECT_TRUE(TypeExtensions::HasAttribute<CategoryMark>(&Probe()));
    EXPECT_FALSE(TypeExtensions::HasAttribute<UnusedMark>(&Probe()));
    const CategoryMark* mark = TypeExtensions::GetAttribute<CategoryMark>(&Probe());
    ASSERT_NE(mark, nullptr);
    // Two marks of this type are attached; the one registered first is returned.
    EXPECT_EQ(mark->name, "first");
    EXPECT_EQ(TypeExtensions::GetAttribute<UnusedMark>(&Probe()), nullptr);
    EXPECT_FALSE(TypeExtensions::HasAttribute<CategoryMark>(nullptr));
    EXPECT_EQ(TypeExtensions::GetAttribute<CategoryMark>(nullptr), nullptr);
}

} // namespace
} // namespace Kavro
