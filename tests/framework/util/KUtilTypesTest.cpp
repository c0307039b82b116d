/*
 * Exercises type lookup by name, subclass tests, making instances from a field's type, and copying
 * objects field by field. The small classes below are registered with their fields and bases, and
 * the tests reach them through the resulting TypeInfo or through the helper templates. A few
 * classes stay unregistered on purpose, to show what happens without that description.
 * CloneProcedure returns a new value, while DataCopy writes into an existing one; both skip empty
 * pointer fields of registered classes, which is why several members start with recognisable
 * values.
 */
#include <array>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/util/KLogger.h"
#include "framework/util/KUtilTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Log.h"

namespace Kavro {
namespace {

struct TypesLeaf {
    int value = 0;
};

// Has one field of each kind that copying treats: a number, a string, a collection, shared
// pointers and an enum.
struct TypesRecord {
    float x = 0;
    std::string label;
    std::vector<int> numbers;
    std::shared_ptr<TypesLeaf> leaf;
    // Set by the constructor: a copy keeps it when the source's field is empty.
    std::shared_ptr<TypesLeaf> preset = std::make_shared<TypesLeaf>(TypesLeaf{42});
    eLogColor color = eLogColor::BLACK;
};

struct TypesBase {
    // The virtual destructor makes the class polymorphic, which the dynamic_cast checks below
    // need.
    virtual ~TypesBase() = default;
    int id = 0;
};

struct TypesDerived : TypesBase {
    std::string name;
};

// A first base with data of its own, so the registered base sits at an offset.
struct TypesPadding {
    virtual ~TypesPadding() = default;
    // Starts at 1, 2, 3 so that a freshly built object can be told from one whose pad was copied.
    double pad[3] = {1, 2, 3};
};

// TypesPadding comes first, so the TypesBase part does not start where the object does. Swapping
// the bases would take away what the offset tests check.
struct TypesMulti : TypesPadding, TypesBase {
    int extra = 0;
};

struct TypesShape {
    virtual ~TypesShape() = default;
    // Pure virtual, so no instance can be made from a field of this type.
    virtual float Area() const = 0;
    float scale = 1;
};

struct TypesOwnerBase {
    std::shared_ptr<TypesLeaf> leafProperty;
    // Not zero, so that an int made from this field's type can be told from the owner's default.
    int count = 3;
};

struct TypesOwner : TypesOwnerBase {
    std::shared_ptr<TypesShape> shape;
    TypesLeaf inlineLeaf;
};

// Clones itself; the copy is marked so the test can tell it was used.
struct TypesSelfCloning {
    int n = 0;
    // CloneProcedure uses this instead of copying fields; the extra 100 is the mark.
    std::shared_ptr<TypesSelfCloning> Clone() const {
        auto copy = std::make_shared<TypesSelfCloning>(*this);
        copy->n = n + 100;
        return copy;
    }
};

// Hands back a clone of another type.
struct TypesWrongCloning : TypesBase {
    std::shared_ptr<TypesBase> Clone() const { return std::make_shared<TypesBase>(); }
};

// Registered below under a name without a dot, that is, without a namespace.
struct TypesNoNamespace {};

struct TypesUnregistered {
    int a = 1;
    std::shared_ptr<TypesLeaf> shared;
};
// Polymorphic but unregistered, so its actual type can be told apart while its fields cannot be
// listed.
struct TypesUnregisteredBase {
    virtual ~TypesUnregisteredBase() = default;
};
struct TypesUnregisteredDerived : TypesUnregisteredBase {};

// The part after the last dot is the short name that FindTypeByName matches. Only fields listed in
// a registration are copied, so a new member must be added to its chain too.
KAVRO_REGISTER_TYPE(TypesLeaf, "Kavro.Tests.KUtilTypes.TypesLeaf").Field("value", &TypesLeaf::value);
KAVRO_REGISTER_TYPE(TypesRecord, "Kavro.Tests.KUtilTypes.TypesRecord")
    .Field("x", &TypesRecord::x)
    .Field("label", &TypesRecord::label)
    .Field("numbers", &TypesRecord::numbers)
    .Field("leaf", &TypesRecord::leaf)
    .Field("preset", &TypesRecord::preset)
    .Field("color", &TypesRecord::color);
KAVRO_REGISTER_TYPE(TypesBase, "Kavro.Tests.KUtilTypes.TypesBase").Field("id", &TypesBase::id);
KAVRO_REGISTER_TYPE(TypesDerived, "Kavro.Tests.KUtilTypes.TypesDerived")
    .Base<TypesBase>()
    .Field("name", &TypesDerived::name);
// TypesPadding is left out of the registration, so pad is never copied.
KAVRO_REGISTER_TYPE(TypesMulti, "Kavro.Tests.KUtilTypes.TypesMulti")
    .Base<TypesBase>()
    .Field("extra", &TypesMulti::extra);
KAVRO_REGISTER_TYPE(TypesShape, "Kavro.Tests.KUtilTypes.TypesShape").Field("scale", &TypesShape::scale);
KAVRO_REGISTER_TYPE(TypesOwnerBase, "Kavro.Tests.KUtilTypes.TypesOwnerBase")
    .Field("leafProperty", &TypesOwnerBase::leafProperty)
    .Field("count", &TypesOwnerBase::count);
KAVRO_REGISTER_TYPE(TypesOwner, "Kavro.Tests.KUtilTypes.TypesOwner")
    .Base<TypesOwnerBase>()
    .Field("shape", &TypesOwner::shape)
    .Field("inlineLeaf", &TypesOwner::inlineLeaf);
KAVRO_REGISTER_TYPE(TypesWrongCloning, "Kavro.Tests.KUtilTypes.TypesWrongCloning").Base<TypesBase>();
KAVRO_REGISTER_TYPE(TypesNoNamespace, "KUtilTypesNoNamespace");

const char* const kLeafName = "Kavro.Tests.KUtilTypes.TypesLeaf";

TEST(KUtilTypes, LookupsByFullAndShortName) {
    const TypeInfo* leaf = TypeRegistry::Find<TypesLeaf>();
    ASSERT_NE(leaf, nullptr);
    LogCapture capture;
    struct Case {
        const char* name;
        // Every lookup in the table has this one signature; the pointer type also picks the right
        // overload where a name has several.
        const TypeInfo* (*lookup)(std::string_view);
        std::string text;
        const TypeInfo* expected;
    };
    // Text after a comma names a module: "Kavro" is accepted, any other gives null. The white
    // space cases put tabs, a form feed and a line end around both parts. GetGlobalType is asked
    // twice for the same name so that a repeated lookup is covered as well.
    const std::vector<Case> cases = {
        {"GetType", KUtil::GetType, kLeafName, leaf},
        {"GetType qualified", KUtil::GetType, std::string(kLeafName) + ", Kavro", leaf},
        {"GetType of another module", KUtil::GetType, std::string(kLeafName) + ", Elsewhere", nullptr},
        {"GetType trims the white space of data files", KUtil::GetType,
         "\t\v" + std::string(kLeafName) + " ,\fKavro\r\n", leaf},
        {"GetType missing", KUtil::GetType, "Kavro.Tests.Nothing", nullptr},
        {"StringToType", KUtil::StringToType, kLeafName, leaf},
        {"FindType", KUtil::FindType, kLeafName, leaf},
        {"FindType needs the full name", KUtil::FindType, "TypesLeaf", nullptr},
        {"OldGetType", KUtil::OldGetType, kLeafName, leaf},
        {"OldGetType missing", KUtil::OldGetType, "Nothing.At.All", nullptr},
        {"FindTypeByName", KUtil::FindTypeByName, "TypesLeaf", leaf},
        {"FindTypeByName needs the short name", KUtil::FindTypeByName, kLeafName, nullptr},
        {"NameToType by full name", KUtil::NameToType, kLeafName, leaf},
        {"NameToType by short name", KUtil::NameToType, "TypesLeaf", leaf},
        {"NameToType missing", KUtil::NameToType, "TypesNothing", nullptr},
        {"GetGlobalType", KUtil::GetGlobalType, kLeafName, leaf},
        {"GetGlobalType again", KUtil::GetGlobalType, kLeafName, leaf},
        {"GetGlobalType missing", KUtil::GetGlobalType, "Kavro.Tests.Nothing", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lookup(c.text), c.expected) << c.name;
    // Only an empty name is worth an error line.
    EXPECT_TRUE(capture.Entries().empty());
}

TEST(KUtilTypes, GetTypeOfAnEmptyNameWritesAnError) {
    LogCapture capture;
    EXPECT_EQ(KUtil::GetType(""), nullptr);
    EXPECT_EQ(KUtil::StringToType(""), nullptr);
    // One error for each of the two calls, so StringToType reports an empty name just as GetType
    // does.
    EXPECT_EQ(capture.Count(LogLevel::Error, "[ERROR] type_name is null."), 2);
}

TEST(KUtilTypes, TypeNames) {
    const TypeInfo* leaf = TypeRegistry::Find<TypesLeaf>();
    EXPECT_EQ(KUtil::TypeToString(leaf), kLeafName);
    EXPECT_EQ(KUtil::TypeToString(TypeRegistry::Find<Component>()), "Kavro.Component");
    EXPECT_EQ(KUtil::TypeToString(nullptr), "");
    // A type with a namespace comes back as itself; one without, or null, gives null.
    EXPECT_EQ(KUtil::MakeGenericTypeName(leaf), leaf);
    EXPECT_EQ(KUtil::MakeGenericTypeName(TypeRegistry::Find<TypesNoNamespace>()), nullptr);
    EXPECT_EQ(KUtil::MakeGenericTypeName(nullptr), nullptr);
}

TEST(KUtilTypes, CollectionElementTypes) {
    // DescribeType returns a reference to one description per type, so the addresses can be
    // compared.
    EXPECT_EQ(KUtil::GetCollectionType<std::vector<int>>(), &DescribeType<int>());
    EXPECT_EQ((KUtil::GetCollectionType<std::array<float, 3>>()), &DescribeType<float>());
    EXPECT_EQ(KUtil::GetCollectionType<int[4]>(), &DescribeType<int>());
    // A shared pointer reports the type it points to, as if it were a collection of it.
    EXPECT_EQ(KUtil::GetCollectionType<std::shared_ptr<TypesLeaf>>(), &DescribeType<TypesLeaf>());
    EXPECT_EQ(KUtil::GetCollectionType<std::set<std::string>>(), &DescribeType<std::string>());
    // The element of a map is the whole pair, with its key const.
    EXPECT_EQ((KUtil::GetCollectionType<std::map<std::string, int>>()),
              (&DescribeType<std::pair<const std::string, int>>()));
    // A string holds characters but counts as a plain value here, not as a collection.
    EXPECT_EQ(KUtil::GetCollectionType<std::string>(), nullptr);
    EXPECT_EQ(KUtil::GetCollectionType<int>(), nullptr);
    EXPECT_EQ(KUtil::GetCollectionType<TypesLeaf>(), nullptr);

    // This overload asks the same question of a description at run time, when the type is not
    // known to the compiler.
    EXPECT_EQ(KUtil::GetCollectionType(&DescribeType<std::vector<TypesLeaf>>()), &DescribeType<TypesLeaf>());
    EXPECT_EQ((KUtil::GetCollectionType(&DescribeType<std::array<int, 2>>())), &DescribeType<int>());
    EXPECT_EQ(KUtil::GetCollectionType(&DescribeType<int>()), nullptr);
    EXPECT_EQ(KUtil::GetCollectionType(nullptr), nullptr);
}

TEST(KUtilTypes, SubclassesAndSameTypes) {
    const TypeInfo* base = TypeRegistry::Find<TypesBase>();
    const TypeInfo* derived = TypeRegistry::Find<TypesDerived>();
    TypesDerived d;
    TypesBase b;
    TypesLeaf leaf;
    // The static type is the base and the object is derived, so the checks with it show that the
    // object's actual type decides.
    const TypesBase& derivedAsBase = d;

    // The object's type must be the given type or derive from it; a base object is therefore not a
    // subclass of the derived type.
    EXPECT_TRUE(KUtil::IsSubclassOf(d, base));
    EXPECT_TRUE(KUtil::IsSubclassOf(derivedAsBase, derived));
    EXPECT_FALSE(KUtil::IsSubclassOf(b, derived));
    EXPECT_FALSE(KUtil::IsSubclassOf(leaf, base));
    EXPECT_TRUE(KUtil::IsSubclassOf<TypesBase>(d));
    EXPECT_TRUE(KUtil::IsSubclassOf<TypesDerived>(derivedAsBase));
    EXPECT_FALSE(KUtil::IsSubclassOf<TypesDerived>(b));

    // Despite the name, two different types pass if either derives from the other, in whichever
    // order they are given. Null matches nothing here.
    EXPECT_TRUE(KUtil::IsSameType(base, derived));
    EXPECT_TRUE(KUtil::IsSameType(derived, base));
    EXPECT_FALSE(KUtil::IsSameType(base, TypeRegistry::Find<TypesLeaf>()));
    EXPECT_FALSE(KUtil::IsSameType(base, nullptr));
    EXPECT_TRUE(KUtil::IsSameType(d, b));
    EXPECT_TRUE(KUtil::IsSameType(leaf, TypesLeaf{}));
    EXPECT_FALSE(KUtil::IsSameType(d, leaf));

    // With true the actual type must be exactly the one named: d is a TypesDerived, so asking for
    // TypesBase fails. With false a relation in either direction is enough.
    EXPECT_TRUE(KUtil::IsSameType<TypesDerived>(derivedAsBase, true));
    EXPECT_FALSE(KUtil::IsSameType<TypesBase>(d, true));
    EXPECT_TRUE(KUtil::IsSameType<TypesBase>(d, false));
    EXPECT_TRUE(KUtil::IsSameType<TypesDerived>(b, false)); // assignable the other way
    EXPECT_FALSE(KUtil::IsSameType<TypesLeaf>(d, false));
}

TEST(KUtilTypes, CreatePropertyInstanceWalksUpTheBases) {
    const TypeInfo* owner = TypeRegistry::Find<TypesOwner>();
    // The field is declared in TypesOwnerBase, so the search has to go on from TypesOwner to its
    // base.
    std::shared_ptr<void> leaf = KUtil::CreatePropertyInstance(owner, "leafProperty");
    ASSERT_NE(leaf, nullptr);
    // The result is untyped, so the caller must cast it to the field's exact type. The object is
    // new and holds its default of 0.
    EXPECT_EQ(static_cast<TypesLeaf*>(leaf.get())->value, 0);
    EXPECT_NE(KUtil::CreatePropertyInstance(owner, "inlineLeaf"), nullptr);
    EXPECT_EQ(KUtil::CreatePropertyInstance(owner, "shape"), nullptr); // abstract
    EXPECT_EQ(KUtil::CreatePropertyInstance(owner, "missing"), nullptr);
    EXPECT_EQ(KUtil::CreatePropertyInstance(owner, "count"), nullptr); // no factory for plain values
    EXPECT_EQ(KUtil::CreatePropertyInstance(nullptr, "count"), nullptr);

    std::shared_ptr<TypesLeaf> typed = KUtil::CreatePropertyInstance<TypesLeaf>(owner, "leafProperty");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->value, 0);
    // The typed form can make a plain value, since the compiler knows the type. It gives 0, not
    // the 3 that an owner starts with.
    std::shared_ptr<int> count = KUtil::CreatePropertyInstance<int>(owner, "count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(*count, 0);
    // The requested type has to fit the field: a string does not fit an int, so the result is
    // null.
    EXPECT_EQ(KUtil::CreatePropertyInstance<std::string>(owner, "count"), nullptr);
    EXPECT_EQ(KUtil::CreatePropertyInstance<TypesShape>(owner, "shape"), nullptr);
}

TEST(KUtilTypes, CloneOfPlainValuesAndEmptyPointers) {
    EXPECT_EQ(KUtil::CloneProcedure(5), 5);
    EXPECT_EQ(KUtil::CloneProcedure(std::string("text")), "text");
    EXPECT_EQ(KUtil::CloneProcedure(eLogColor::CYAN), eLogColor::CYAN);
    // An empty pointer clones to an empty pointer and no object is made.
    EXPECT_EQ(KUtil::CloneProcedure(std::shared_ptr<TypesRecord>()), nullptr);
}

TEST(KUtilTypes, CloneOfARegisteredClassSharesWhatItsFieldsReferTo) {
    auto source = std::make_shared<TypesRecord>();
    source->x = 1.5f;
    source->label = "apple";
    source->numbers = {1, 2, 3};
    source->leaf = std::make_shared<TypesLeaf>(TypesLeaf{7});
    // Emptied on purpose: the clone is a newly constructed record, so it keeps the 42 from its own
    // constructor.
    source->preset = nullptr;
    source->color = eLogColor::GREEN;

    std::shared_ptr<TypesRecord> copy = KUtil::CloneProcedure(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->x, 1.5f);
    EXPECT_EQ(copy->label, "apple");
    EXPECT_EQ(copy->numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(copy->leaf, source->leaf); // shared, not copied
    EXPECT_EQ(copy->color, eLogColor::GREEN);
    ASSERT_NE(copy->preset, nullptr); // an empty field leaves the new object's own value
    EXPECT_EQ(copy->preset->value, 42);

    TypesRecord value = *source;
    // A value goes through the same field-by-field copy. The C++ copy constructor would have
    // carried the empty preset over instead of leaving 42.
    TypesRecord valueCopy = KUtil::CloneProcedure(value);
    EXPECT_EQ(valueCopy.label, "apple");
    ASSERT_NE(valueCopy.preset, nullptr);
    EXPECT_EQ(valueCopy.preset->value, 42);
}

TEST(KUtilTypes, CloneKeepsTheActualType) {
    auto derived = std::make_shared<TypesDerived>();
    derived->id = 9;
    derived->name = "pear";
    // Only the base is visible to the call, so the clone's type has to come from the object
    // itself.
    std::shared_ptr<TypesBase> asBase = derived;
    std::shared_ptr<TypesBase> copy = KUtil::CloneProcedure(asBase);
    auto* typed = dynamic_cast<TypesDerived*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_NE(typed, derived.get());
    EXPECT_EQ(typed->id, 9);
    EXPECT_EQ(typed->name, "pear");
}

// The registered base of TypesMulti is not at the start of the object.
TEST(KUtilTypes, CloneFindsBaseFieldsAtTheirOffset) {
    auto multi = std::make_shared<TypesMulti>();
    multi->id = 4;
    multi->extra = 8;
    multi->pad[0] = 99;
    // This pointer is past the TypesPadding part. Reading fields such as extra from it without
    // first finding the start of the whole object would hit the wrong memory.
    std::shared_ptr<TypesBase> asBase = multi;
    std::shared_ptr<TypesBase> copy = KUtil::CloneProcedure(asBase);
    auto* typed = dynamic_cast<TypesMulti*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->id, 4);
    EXPECT_EQ(typed->extra, 8);
    EXPECT_EQ(typed->pad[0], 1); // not registered: the new object's own value
}

TEST(KUtilTypes, CloneOfCollectionsCopiesTheElements) {
    std::vector<std::shared_ptr<TypesLeaf>> list{std::make_shared<TypesLeaf>(TypesLeaf{1}), nullptr,
                                                 std::make_shared<TypesLeaf>(TypesLeaf{3})};
    // Pointers that are elements of a collection are cloned, unlike the pointer fields of a
    // registered class, which stay shared. Empty ones keep their place, so the positions still
    // match.
    auto listCopy = KUtil::CloneProcedure(list);
    ASSERT_EQ(listCopy.size(), 3u);
    EXPECT_NE(listCopy[0], list[0]);
    EXPECT_EQ(listCopy[0]->value, 1);
    EXPECT_EQ(listCopy[1], nullptr);
    EXPECT_EQ(listCopy[2]->value, 3);

    std::array<std::shared_ptr<TypesLeaf>, 1> array{std::make_shared<TypesLeaf>(TypesLeaf{5})};
    auto arrayCopy = KUtil::CloneProcedure(array);
    EXPECT_NE(arrayCopy[0], array[0]);
    EXPECT_EQ(arrayCopy[0]->value, 5);

    std::map<std::string, std::shared_ptr<TypesLeaf>> map{{"b", std::make_shared<TypesLeaf>(TypesLeaf{2})},
                                                          {"a", std::make_shared<TypesLeaf>(TypesLeaf{1})}};
    auto mapCopy = KUtil::CloneProcedure(map);
    ASSERT_EQ(mapCopy.size(), 2u);
    // The map is ordered by key, so "a" comes first although it was inserted second.
    EXPECT_EQ(mapCopy.begin()->first, "a");
    // Indexing a map adds a missing key, so the size is checked before this.
    EXPECT_NE(mapCopy["b"], map["b"]);
    EXPECT_EQ(mapCopy["b"]->value, 2);
}

TEST(KUtilTypes, CloneUsesTheObjectsOwnClone) {
    auto self = std::make_shared<TypesSelfCloning>();
    self->n = 1;
    // 1 + 100: the object's own Clone was used, not the field copy.
    EXPECT_EQ(KUtil::CloneProcedure(self)->n, 101);

    std::shared_ptr<TypesWrongCloning> wrong = std::make_shared<TypesWrongCloning>();
    try {
        KUtil::CloneProcedure(wrong);
        // Reached only if nothing was thrown. The exact message is compared below because it has
        // to name both the type received and the one expected.
        FAIL() << "a clone of another type was handed back";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "KUtil.CloneProcedure: the clone is a Kavro.Tests.KUtilTypes.TypesBase, not a "
                               "Kavro.Tests.KUtilTypes.TypesWrongCloning.");
    }
}

TEST(KUtilTypes, CloneOfUnregisteredClasses) {
    TypesUnregistered value;
    value.a = 5;
    value.shared = std::make_shared<TypesLeaf>();
    // Without a registration a value is copied by its C++ copy constructor, so the pointer inside
    // is shared.
    TypesUnregistered copy = KUtil::CloneProcedure(value);
    EXPECT_EQ(copy.a, 5);
    EXPECT_EQ(copy.shared, value.shared);

    auto exact = std::make_shared<TypesUnregistered>(value);
    // Behind a pointer this works too, as long as the object's actual type is the pointer's own
    // type.
    auto exactCopy = KUtil::CloneProcedure(exact);
    ASSERT_NE(exactCopy, nullptr);
    EXPECT_NE(exactCopy, exact);
    EXPECT_EQ(exactCopy->a, 5);

    // Copying through the base would cut the object down: nothing instead.
    std::shared_ptr<TypesUnregisteredBase> sliced = std::make_shared<TypesUnregisteredDerived>();
    // The object is a TypesUnregisteredDerived behind a base pointer, and the caller gets an empty
    // result it must check for.
    EXPECT_EQ(KUtil::CloneProcedure(sliced), nullptr);
}

TEST(KUtilTypes, DataCopyLeavesPlainTargetsAndEmptySourcesAlone) {
    int number = 1;
    // DataCopy sets fields, and a number or a string has none, so the target is not assigned even
    // though the types match.
    KUtil::DataCopy(number, 5);
    EXPECT_EQ(number, 1);
    std::string text = "kept";
    KUtil::DataCopy(text, std::string("other"));
    EXPECT_EQ(text, "kept");

    TypesRecord record;
    record.label = "kept";
    KUtil::DataCopy(record, std::shared_ptr<TypesRecord>());
    EXPECT_EQ(record.label, "kept");
}

TEST(KUtilTypes, DataCopySetsTheFieldsThatAreNotNone) {
    TypesRecord target;
    target.leaf = std::make_shared<TypesLeaf>(TypesLeaf{1});
    auto targetPreset = target.preset;
    TypesRecord source;
    source.x = 2;
    source.label = "melon";
    source.numbers = {4};
    // An empty field in the source means "leave alone": the target keeps its leaf with 1, while
    // preset, which is set, replaces the target's 42 with 8.
    source.leaf = nullptr;
    source.preset = std::make_shared<TypesLeaf>(TypesLeaf{8});

    KUtil::DataCopy(target, source);
    EXPECT_EQ(target.x, 2);
    EXPECT_EQ(target.label, "melon");
    EXPECT_EQ(target.numbers, std::vector<int>{4});
    ASSERT_NE(target.leaf, nullptr); // the source's is empty
    EXPECT_EQ(target.leaf->value, 1);
    EXPECT_EQ(target.preset->value, 8);

    auto sharedTarget = std::make_shared<TypesRecord>();
    KUtil::DataCopy(sharedTarget, std::make_shared<TypesRecord>(source));
    EXPECT_EQ(sharedTarget->label, "melon");
}

TEST(KUtilTypes, DataCopyFromABaseOnly) {
    TypesDerived derived;
    derived.name = "kept";
    TypesBase base;
    base.id = 12;
    // Only fields that a TypesBase has are written, so id becomes 12 and name is untouched.
    KUtil::DataCopy(derived, base);
    EXPECT_EQ(derived.id, 12);
    EXPECT_EQ(derived.name, "kept");

    TypesDerived source;
    source.id = 30;
    TypesBase onlyBase;
    KUtil::DataCopy(onlyBase, source); // a derived source does not fit a base target
    EXPECT_EQ(onlyBase.id, 0);

    TypesMulti multi;
    // The id has to be written at the offset of the TypesBase part; at the start of the object it
    // would land in TypesPadding.
    KUtil::DataCopy(multi, base);
    EXPECT_EQ(multi.id, 12);
}

TEST(KUtilTypes, DataCopyIntoAnArrayCopiesEachElement) {
    // Three slots against two source elements: the empty first two receive new objects, and the
    // third, with no counterpart, stays the same object.
    std::vector<std::shared_ptr<TypesLeaf>> target(3);
    auto last = std::make_shared<TypesLeaf>(TypesLeaf{9});
    target[2] = last;
    std::vector<std::shared_ptr<TypesLeaf>> source{std::make_shared<TypesLeaf>(TypesLeaf{1}),
                                                   std::make_shared<TypesLeaf>(TypesLeaf{2})};
    KUtil::DataCopy(target, source);
    ASSERT_NE(target[0], nullptr);
    // The element was cloned into the slot, so the two collections do not share it.
    EXPECT_NE(target[0], source[0]);
    EXPECT_EQ(target[0]->value, 1);
    EXPECT_EQ(target[1]->value, 2);
    EXPECT_EQ(target[2], last);

    // A fixed array cannot grow to hold the second element, so the copy throws.
    std::array<int, 1> tooShort{};
    EXPECT_THROW(KUtil::DataCopy(tooShort, std::vector<int>{1, 2}), std::out_of_range);
}

TEST(KUtilTypes, DataCopyOfUnregisteredClassesWarns) {
    LogCapture capture;
    TypesUnregistered target, source;
    source.a = 7;
    KUtil::DataCopy(target, source);
    // Unlike CloneProcedure, DataCopy has no fallback for unregistered classes: a stays 1, not 7,
    // and a single warning is the only sign of it.
    EXPECT_EQ(target.a, 1);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].level, LogLevel::Warning);
    EXPECT_TRUE(capture.Contains("is not a registered type"));
}

} // namespace
} // namespace Kavro
