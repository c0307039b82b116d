// Members by name: cached method lookup and calls, static methods, parameter names, the calling
// method, member lists (non-public ones too), field and property access, the field-by-field
// binary form and its name order.
#include <any>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/KReflection.h"

namespace Kavro {
namespace {

// Checks name-based access to members using small classes built for the purpose. Each class is
// registered with a chain of names and member pointers, and the tests look the members up through
// the resulting type information. Member lists come back in registration order with a base's
// members first, while the binary forms sort by name before writing or reading. The expected
// lists, counts and bytes depend on both orders, so adding, renaming or moving a registered member
// changes results in several tests.
struct ReflRecord {
    std::int32_t b = 0;
    std::string a;
    bool c = false;
};

// By name the list comes before n and s, so the writer fails on it at once, while the reader has
// to pass over it without consuming bytes.
struct ReflUnwritable {
    std::int32_t n = 0;
    std::vector<int> list;
    std::string s;
};

// The virtual methods make this class polymorphic, so an object passed as a ReflBase can still be
// recognised as its derived class at run time.
struct ReflBase {
    virtual ~ReflBase() = default;
    int baseField = 1;
    int Twice(int x) { return 2 * x; }
    virtual std::string Name() const { return "base"; }
};

// Covers three lookup cases: Twice is inherited, Name hides a method that the base registers too,
// and Over is ambiguous because it has two overloads.
struct ReflDerived : ReflBase {
    float derivedField = 0.5f;
    std::string Name() const override { return "derived"; }
    void Over(int) {}
    void Over(float) {}
    std::int32_t Level() const { return _level; }
    void SetLevel(std::int32_t level) { _level = level; }
    std::string Label() const { return "label"; }
    // Backs the Level property and is not registered as a field, so it stays out of the field
    // lists and the field-by-field bytes.
    std::int32_t _level = 3;
};

// A class with static and non-public members, and methods whose parameters are named.
class ReflCounter {
public:
    int Add(int amount, const std::string& reason) {
        _total += amount;
        _lastReason = reason;
        return _total;
    }
    static int Sum(int a, int b) { return a + b; }
    // A name alone cannot choose between these two, so FindStaticMethod throws for it.
    static int Over(int a) { return a; }
    static int Over(float a) { return static_cast<int>(a); }
    // Who called the method that asks: the caller's place is handed on.
    static std::string WhoCalls(KCallerPlace caller = KCallerPlace::current()) {
        // A default argument is evaluated where the function is called, so caller describes
        // whoever called WhoCalls. Without passing it on, the inner call would use its own default
        // and name WhoCalls instead.
        return KReflection::GetCurrentMethodName(caller);
    }
    static const MethodInfo* WhichCalls(KCallerPlace caller = KCallerPlace::current()) {
        return KReflection::GetCurrentMethod(caller);
    }
    std::string Step() { return WhoCalls(); }
    const MethodInfo* StepMethod() { return WhichCalls(); }
    static std::string Reset() { return WhoCalls(); }

    int visible = 0;
    static int s_count;

    // As a member function this can name the private members. NonPublic and ParameterNames apply
    // to the entry added just before them, so their position in the chain matters. The mark, not
    // the C++ access, decides what counts as non-public: Reset is declared public but is listed
    // with the hidden members.
    static void Reflect(TypeBuilder<ReflCounter>& type) {
        type.Field("visible", &ReflCounter::visible)
            .Field("_total", &ReflCounter::_total)
            .NonPublic()
            .Field("_lastReason", &ReflCounter::_lastReason)
            .NonPublic()
            .Method("Add", &ReflCounter::Add)
            .ParameterNames({"amount", "reason"})
            .Method("Step", &ReflCounter::Step)
            .Method("StepMethod", &ReflCounter::StepMethod)
            .StaticField("s_count", &ReflCounter::s_count)
            .StaticField("s_hidden", &ReflCounter::s_hidden)
            .NonPublic()
            .StaticMethod("Sum", &ReflCounter::Sum)
            .ParameterNames({"a", "b"})
            .StaticMethod("Reset", &ReflCounter::Reset)
            .NonPublic()
            .StaticMethod("Over", static_cast<int (*)(int)>(&ReflCounter::Over))
            .StaticMethod("Over", static_cast<int (*)(float)>(&ReflCounter::Over));
    }

private:
    int _total = 0;
    std::string _lastReason;
    static int s_hidden;
};
int ReflCounter::s_count = 0;
int ReflCounter::s_hidden = 7;

struct ReflCounterChild : ReflCounter {
    int childField = 0;
};

// The names are declared out of order and include a leading underscore and a pair that differs in
// case alone. With ten fields the sort makes a pass with gap 4 before the final one with gap 1.
struct ReflNamed {
    int Zeta = 0, alpha = 0, Beta = 0, beta = 0, _under = 0, gamma = 0, Delta = 0, epsilon = 0, eta = 0,
        Theta = 0;
};

// The order b, a, c differs from the name order, so the binary test can tell sorted output from
// registration order.
KAVRO_REGISTER_TYPE(ReflRecord, "Kavro.Tests.ReflRecord")
    .Field("b", &ReflRecord::b)
    .Field("a", &ReflRecord::a)
    .Field("c", &ReflRecord::c);
KAVRO_REGISTER_TYPE(ReflUnwritable, "Kavro.Tests.ReflUnwritable")
    .Field("n", &ReflUnwritable::n)
    .Field("list", &ReflUnwritable::list)
    .Field("s", &ReflUnwritable::s);
KAVRO_REGISTER_TYPE(ReflBase, "Kavro.Tests.ReflBase")
    .Field("baseField", &ReflBase::baseField)
    .Method("Twice", &ReflBase::Twice)
    .Method("Name", &ReflBase::Name);
// Base links the two registrations, so inherited members are found as well and are listed first.
// Label gets no setter, which makes it read-only. The casts are needed because the address of an
// overloaded method is ambiguous until its type is given.
KAVRO_REGISTER_TYPE(ReflDerived, "Kavro.Tests.ReflDerived")
    .Base<ReflBase>()
    .Field("derivedField", &ReflDerived::derivedField)
    .Property("Level", &ReflDerived::Level, &ReflDerived::SetLevel)
    .Property("Label", &ReflDerived::Label)
    .Method("Name", &ReflDerived::Name)
    .Method("Over", static_cast<void (ReflDerived::*)(int)>(&ReflDerived::Over))
    .Method("Over", static_cast<void (ReflDerived::*)(float)>(&ReflDerived::Over));
// No chain follows here: the members come from ReflCounter::Reflect, since code outside the class
// could not take the addresses of the private ones.
KAVRO_REGISTER_TYPE(ReflCounter, "Kavro.ReflCounter");
KAVRO_REGISTER_TYPE(ReflCounterChild, "Kavro.Tests.ReflCounterChild")
    .Base<ReflCounter>()
    .Field("childField", &ReflCounterChild::childField);
KAVRO_REGISTER_TYPE(ReflNamed, "Kavro.Tests.ReflNamed")
    .Field("Zeta", &ReflNamed::Zeta)
    .Field("alpha", &ReflNamed::alpha)
    .Field("Beta", &ReflNamed::Beta)
    .Field("beta", &ReflNamed::beta)
    .Field("_under", &ReflNamed::_under)
    .Field("gamma", &ReflNamed::gamma)
    .Field("Delta", &ReflNamed::Delta)
    .Field("epsilon", &ReflNamed::epsilon)
    .Field("eta", &ReflNamed::eta)
    .Field("Theta", &ReflNamed::Theta);

// Keeps order and duplicates, as the tests compare both; a method registered by base and derived
// class appears twice.
std::vector<std::string> Names(const std::vector<KMemberInfo>& members) {
    std::vector<std::string> out;
    for (const auto& m : members)
        out.push_back(m.Name());
    return out;
}

TEST(KReflectionTest, WriteAllFieldsWritesFieldsInNameOrderWithTheWritersEncodings) {
    ReflRecord record;
    record.b = 7;
    record.a = "text";
    record.c = true;
    BinaryWriter writer;
    KReflection::WriteAllFields(writer, &record);

    // Equal buffers show more than the order: no names, counts or type marks are written between
    // the values, so a reader depends entirely on having the same fields.
    BinaryWriter expected;
    expected.WriteString("text");
    expected.WriteInt32(7);
    expected.WriteBool(true);
    EXPECT_EQ(writer.Buffer(), expected.Buffer()) << "a, b, c";

    ReflRecord back;
    BinaryReader reader(writer.Buffer());
    KReflection::ReadAllFields(reader, &back);
    EXPECT_EQ(back.a, "text");
    EXPECT_EQ(back.b, 7);
    EXPECT_TRUE(back.c);
    EXPECT_TRUE(reader.IsAtEnd());

    BinaryWriter none;
    KReflection::WriteAllFields(none, static_cast<const ReflRecord*>(nullptr));
    EXPECT_EQ(none.Size(), 0u) << "nothing for a missing object";
    // Writing a null object is allowed and produces nothing, but reading has nowhere to put the
    // values and throws.
    EXPECT_THROW(KReflection::ReadAllFields(reader, static_cast<ReflRecord*>(nullptr)),
                 std::invalid_argument);
}

TEST(KReflectionTest, UnwritableFieldFailsTheWriterWhileTheReaderSkipsIt) {
    ReflUnwritable record;
    BinaryWriter writer;
    // Caught by hand because the message is checked too: it must name the type of the offending
    // field, with std::vector<int> shown as List<Int32>.
    try {
        KReflection::WriteAllFields(writer, &record);
        FAIL() << "a list field was written";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Failed to find write method for type List<Int32>");
    }

    BinaryWriter data; // n and s, in name order (list is skipped by the reader)
    data.WriteInt32(41);
    data.WriteString("kept");
    ReflUnwritable back;
    // Filled beforehand so that a reader which cleared the skipped field would be noticed.
    back.list = {1, 2};
    BinaryReader reader(data.Buffer());
    KReflection::ReadAllFields(reader, &back);
    EXPECT_EQ(back.n, 41);
    EXPECT_EQ(back.s, "kept");
    EXPECT_EQ(back.list, (std::vector<int>{1, 2}));
    EXPECT_TRUE(reader.IsAtEnd());
}

TEST(KReflectionTest, SortMembersListUsesShellGapsAndCaseBlindNames) {
    // Each gap is three times the smaller one plus 1, giving 1, 4, 13. These cases start at the
    // largest gap not above the count: 13 is too big for 10 items, so they start at 4, while 13
    // items start at 13. A count of 0 still yields the gap 1.
    EXPECT_EQ(KReflection::SortGaps(10), (std::vector<std::size_t>{4, 1}));
    EXPECT_EQ(KReflection::SortGaps(13), (std::vector<std::size_t>{13, 4, 1}));
    EXPECT_EQ(KReflection::SortGaps(3), (std::vector<std::size_t>{1}));
    EXPECT_EQ(KReflection::SortGaps(0), (std::vector<std::size_t>{1}));

    std::vector<KMemberInfo> members = KReflection::FindAllFields(TypeRegistry::Find<ReflNamed>());
    ASSERT_EQ(members.size(), 10u);
    KReflection::SortMembersList(members);
    // Comparing plain bytes would put the capitalised names before all the others. Here case
    // matters just as a tie-break, with beta ahead of Beta.
    EXPECT_EQ(Names(members), (std::vector<std::string>{"_under", "alpha", "beta", "Beta", "Delta", "epsilon",
                                                        "eta", "gamma", "Theta", "Zeta"}));
}

TEST(KReflectionTest, StaticMethodsAreFoundOnTheirOwnTypeAndCalledWithoutAnObject) {
    const TypeInfo* counter = TypeRegistry::Find<ReflCounter>();
    const MethodInfo* sum = KReflection::FindStaticMethod(counter, "Sum");
    ASSERT_NE(sum, nullptr);
    std::vector<std::any> args{std::any(2), std::any(40)};
    // The null stands where an instance method would get its object.
    EXPECT_EQ(std::any_cast<int>(sum->invoke(nullptr, args)), 42);
    EXPECT_TRUE(KReflection::HasStaticMethod(counter, "Reset")) << "non-public ones too";
    EXPECT_FALSE(KReflection::HasStaticMethod(counter, "Add")) << "an instance method is not static";
    EXPECT_FALSE(KReflection::HasStaticMethod(counter, "Missing"));
    EXPECT_FALSE(KReflection::HasStaticMethod(nullptr, "Sum"));
    EXPECT_EQ(KReflection::FindMethod(counter, "Sum"), nullptr) << "a static method is no instance method";
    EXPECT_THROW(KReflection::FindStaticMethod(counter, "Over"), std::logic_error) << "overloads";
    // Static members stay out of what walks an object's fields.
    EXPECT_EQ(Names(KReflection::FindAllFields(counter)),
              (std::vector<std::string>{"visible", "_total", "_lastReason"}));
}

TEST(KReflectionTest, GetParamNameGivesTheRegisteredNameOrNothing) {
    const TypeInfo* counter = TypeRegistry::Find<ReflCounter>();
    const MethodInfo* add = KReflection::FindMethod(counter, "Add");
    const MethodInfo* sum = KReflection::FindStaticMethod(counter, "Sum");
    const MethodInfo* step = KReflection::FindMethod(counter, "Step");
    struct Case {
        const MethodInfo* method;
        std::size_t index;
        std::string name;
    };
    // An index past the last parameter, a method without parameters and a null method all give an
    // empty string, so callers need no range check of their own.
    const std::vector<Case> cases = {
        {add, 0, "amount"}, {add, 1, "reason"}, {add, 2, ""},     {sum, 1, "b"},
        {sum, 2, ""},       {step, 0, ""},      {nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(KReflection::GetParamName(c.method, c.index), c.name);
    }
}

TEST(KReflectionTest, GetCurrentMethodNamesTheCallerOfTheMethodThatAsks) {
    ReflCounter counter;
    // Step calls WhoCalls and WhoCalls does the asking, so the answer is the name one level above
    // the asking method.
    EXPECT_EQ(counter.Step(), "Step");
    EXPECT_EQ(ReflCounter::Reset(), "Reset");
    // Compares addresses: the lookup by caller and the lookup by name must lead to the same
    // registered entry.
    EXPECT_EQ(counter.StepMethod(), KReflection::FindMethod(TypeRegistry::Find<ReflCounter>(), "StepMethod"));
    // A function of no registered class has a name but no registered method.
    EXPECT_EQ(ReflCounter::WhoCalls(), "TestBody");
    // googletest puts a test's code into a method named TestBody. Its class is not registered, so
    // the name can be given but the method lookup ends in null.
    EXPECT_EQ(ReflCounter::WhichCalls(), nullptr);
}

TEST(KReflectionTest, FindAllStaticMembersListsTheNonPublicMembersInstanceAndStatic) {
    const TypeInfo* child = TypeRegistry::Find<ReflCounterChild>();
    const TypeInfo* counter = TypeRegistry::Find<ReflCounter>();
    // Members marked NonPublic are listed whether static or not, fields before methods; visible,
    // Add and Sum are left out.
    EXPECT_EQ(Names(KReflection::FindAllStaticMembers(counter)),
              (std::vector<std::string>{"_total", "_lastReason", "s_hidden", "Reset"}));
    // The three flags select fields, properties and methods, in that order, so this call asks for
    // methods alone.
    EXPECT_EQ(Names(KReflection::FindAllStaticMembers(counter, false, false, true)),
              (std::vector<std::string>{"Reset"}));
    EXPECT_EQ(Names(KReflection::FindAllStaticMembers(counter, true, false, false)),
              (std::vector<std::string>{"_total", "_lastReason", "s_hidden"}));
    ReflCounterChild object;
    // A base's non-public instance members are the child's too; its statics are not.
    EXPECT_EQ(Names(KReflection::FindAllStaticMembers(object)),
              (std::vector<std::string>{"_total", "_lastReason"}));
    // Neither class registers a property, so asking for properties alone gives an empty list; a
    // null type gives one as well, not an error.
    EXPECT_TRUE(KReflection::FindAllStaticMembers(child, false, true, false).empty());
    EXPECT_TRUE(KReflection::FindAllStaticMembers(nullptr).empty());
}

TEST(KReflectionTest, MemberNamesCompareInTheCultureInvariantOrder) {
    // Each pair in order: punctuation before digits before letters, case and accents only where
    // the letters are otherwise equal.
    const std::vector<std::pair<std::string, std::string>> ordered = {
        {"a_1", "a1"},    {"_under", "alpha"}, {"a1", "aa"}, {"a", "a_"},      {"beta", "Beta"},
        {"Beta", "betb"}, {"eta", "éta"},      {"éta", "f"}, {"Zeta", "zetb"}, {"item9", "itemA"},
    };
    // Both directions are checked because a sort needs the comparison to be consistent when its
    // arguments are swapped. For a_1 and a1 the second characters decide, so the longer name comes
    // first; for a and a_ one is the start of the other, and the shorter comes first.
    for (const auto& [first, second] : ordered) {
        SCOPED_TRACE(first + " < " + second);
        EXPECT_LT(KReflection::CompareMemberNames(first, second), 0);
        EXPECT_GT(KReflection::CompareMemberNames(second, first), 0);
    }
    // Zero is kept for identical texts. The two spellings of é below, one code point against e
    // with a combining accent, look the same but differ in bytes, so they must not compare as 0.
    EXPECT_EQ(KReflection::CompareMemberNames("same", "same"), 0);
    // Texts the collation finds equal still have one order, so a sort is fully defined.
    EXPECT_NE(KReflection::CompareMemberNames("\u00E9", "e\u0301"), 0);
}

TEST(KReflectionTest, MethodsAreFoundCachedAndCalledOnTheRightClass) {
    const TypeInfo* derived = TypeRegistry::Find<ReflDerived>();
    const MethodInfo* twice = KReflection::FindMethod(derived, "Twice");
    ASSERT_NE(twice, nullptr) << "inherited from the base";
    // The same pointer comes back on a repeated lookup, so callers may compare methods by address.
    EXPECT_EQ(KReflection::FindMethod(derived, "Twice"), twice);
    EXPECT_EQ(KReflection::FindMethod(derived, "Missing"), nullptr);
    // Two overloads within one class make the lookup throw. Name is registered by both classes yet
    // is not ambiguous, because the derived entry takes precedence.
    EXPECT_THROW(KReflection::FindMethod(derived, "Over"), std::logic_error) << "overloads";

    ReflDerived object;
    ReflBase& asBase = object;
    EXPECT_EQ(std::any_cast<int>(KReflection::InvokeMethod(asBase, "Twice", {std::any(21)})), 42);
    EXPECT_EQ(std::any_cast<std::string>(KReflection::InvokeMethod(asBase, "Name")), "derived")
        << "the derived class's method hides the base's";
    // An unknown method is not an error and gives an empty any, so the result must be checked
    // before any_cast. An existing method called with an argument of the wrong type does throw.
    EXPECT_FALSE(KReflection::InvokeMethod(asBase, "Missing").has_value());
    EXPECT_THROW(KReflection::InvokeMethod(asBase, "Twice", {std::any(std::string("x"))}),
                 std::invalid_argument);
    EXPECT_TRUE(KReflection::HasMethod(asBase, "Name"));
    EXPECT_FALSE(KReflection::HasMethod(asBase, "Missing"));

    auto params = KReflection::GetMethodParameterTypes(derived, "Twice");
    ASSERT_TRUE(params.has_value());
    EXPECT_EQ(*params, (std::vector<std::type_index>{typeid(int)}));
    EXPECT_FALSE(KReflection::GetMethodParameterTypes(derived, "Missing").has_value());
}

TEST(KReflectionTest, MemberListsAndValuesByName) {
    ReflDerived object;
    // The pointer's type is ReflBase, yet derivedField and Level are found through it: lookups
    // follow the object's run-time class.
    ReflBase* asBase = &object;
    EXPECT_EQ(Names(KReflection::FindAllFields(*asBase)),
              (std::vector<std::string>{"baseField", "derivedField"}));
    EXPECT_EQ(Names(KReflection::FindAllProperties(*asBase)), (std::vector<std::string>{"Level", "Label"}));
    std::vector<KMemberInfo> methodsOnly = KReflection::FindAllMembers(*asBase, false, false, true);
    // Nothing is merged: the base gives Twice and Name, then the derived class gives its own Name
    // and both overloads of Over.
    EXPECT_EQ(Names(methodsOnly), (std::vector<std::string>{"Twice", "Name", "Name", "Over", "Over"}));
    // Two fields, two properties and five methods make 9.
    EXPECT_EQ(KReflection::FindAllMembers(*asBase).size(), 9u);

    EXPECT_EQ(std::any_cast<int>(KReflection::GetFieldValue2(asBase, "baseField")), 1);
    EXPECT_EQ(KReflection::GetFieldValue<float>(asBase, "derivedField"), 0.5f);
    // The last argument is returned when the name is unknown or the object is null. It does not
    // cover a type mismatch: asking for the int field as a string throws.
    EXPECT_EQ(KReflection::GetFieldValue<int>(asBase, "missing", 9), 9);
    EXPECT_EQ(KReflection::GetFieldValue<int>(static_cast<ReflBase*>(nullptr), "baseField", 8), 8);
    EXPECT_THROW(KReflection::GetFieldValue<std::string>(asBase, "baseField"), std::invalid_argument);
    EXPECT_EQ(KReflection::GetPropertyValue<std::int32_t>(asBase, "Level"), 3);
    EXPECT_EQ(std::any_cast<int>(KReflection::GetPropertyValue2(asBase, "nothing", std::any(5))), 5);

    KReflection::SetFieldValue(asBase, "baseField", std::any(11));
    // Setting an unknown field, or a property without a setter, does nothing and raises no error,
    // so a misspelled name goes unnoticed. A value of the wrong type for an existing field throws.
    KReflection::SetFieldValue(asBase, "missing", std::any(11));
    KReflection::SetPropertyValue(asBase, "Level", std::any(std::int32_t(6)));
    KReflection::SetPropertyValue(asBase, "Label", std::any(std::string("read-only")));
    EXPECT_EQ(object.baseField, 11);
    EXPECT_EQ(object._level, 6);
    EXPECT_THROW(KReflection::SetFieldValue(asBase, "baseField", std::any(std::string("x"))),
                 std::invalid_argument);
}

TEST(KReflectionTest, ReadAndWriteMapsCoverTheBinaryPrimitives) {
    EXPECT_EQ(KReflection::ReadMethods().size(), 12u);
    EXPECT_EQ(KReflection::WriteMethods().size(), 13u);
    EXPECT_TRUE(KReflection::HasReadMethod(typeid(std::uint16_t)));
    EXPECT_FALSE(KReflection::HasReadMethod(typeid(std::vector<std::uint8_t>)));
    EXPECT_TRUE(KReflection::HasWriteMethod(typeid(std::vector<std::uint8_t>)));

    BinaryWriter writer;
    EXPECT_TRUE(KReflection::Write(writer, typeid(double), std::any(2.5)));
    EXPECT_TRUE(KReflection::Write(writer, typeid(std::string), std::any(std::string("글"))));
    EXPECT_TRUE(KReflection::Write(writer, typeid(std::vector<std::uint8_t>),
                                   std::any(std::vector<std::uint8_t>{9})));
    // For a type it cannot handle, Write returns false where WriteAllFields throws; Read answers
    // with an empty any.
    EXPECT_FALSE(KReflection::Write(writer, typeid(ReflRecord), std::any(ReflRecord{})));
    BinaryReader reader(writer.Buffer());
    EXPECT_EQ(std::any_cast<double>(KReflection::Read(reader, typeid(double))), 2.5);
    EXPECT_EQ(std::any_cast<std::string>(KReflection::Read(reader, typeid(std::string))), "글");
    // The byte vector was written without a length in front, so its single element reads back as a
    // plain byte. Code that reads such data has to know the count from elsewhere.
    EXPECT_EQ(std::any_cast<std::uint8_t>(KReflection::Read(reader, typeid(std::uint8_t))), 9);
    EXPECT_FALSE(KReflection::Read(reader, typeid(ReflRecord)).has_value());
}

TEST(KReflectionTest, PropertyFormsWriteReadableAndReadEvenUnsettableProperties) {
    ReflDerived object;
    object._level = 12;
    BinaryWriter writer;
    KReflection::WriteAllProperties(writer, &object);
    BinaryWriter expected; // Label, then Level
    expected.WriteString("label");
    expected.WriteInt32(12);
    EXPECT_EQ(writer.Buffer(), expected.Buffer());

    ReflDerived back;
    BinaryReader reader(writer.Buffer());
    // Label cannot be set, but its value must still be read and dropped. It comes before Level in
    // the data, so skipping it without reading would leave the reader on the string's bytes and
    // Level would not come out as 12.
    KReflection::ReadAllProperties(reader, &back);
    EXPECT_EQ(back._level, 12);
    EXPECT_TRUE(reader.IsAtEnd()) << "the read-only property's value was read too";

    BinaryWriter withBases;
    // With this scope the inherited baseField is written too. It comes before derivedField by name
    // as well as by class, so the expected bytes fit either ordering.
    KReflection::WriteAllFields(withBases, &object, KMemberScope::WithBases);
    BinaryWriter both; // baseField, derivedField
    both.WriteInt32(1);
    both.WriteFloat(0.5f);
    EXPECT_EQ(withBases.Buffer(), both.Buffer());
}

} // namespace
} // namespace Kavro
