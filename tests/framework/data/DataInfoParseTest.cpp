// The cell text conversions of data info records: scalar parses, splitting, arrays, lists,
// enumerations, vectors and maps, and AutoConvert on each kind of field.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/data/KDataInfo.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro::Tests {
namespace {

// Pins down how the text of a data cell becomes a typed value, first through the static parse
// functions of KDataInfo, then through AutoConvert, which picks a conversion from a type
// description and writes through a pointer. Text that does not convert ends in one of several
// ways: a zero or false value, a dropped part, an empty optional or std::invalid_argument. The
// tests fix which one applies to each kind of value. The enumeration serves the name, mask,
// dictionary and field tests; its non-zero values are single bits, so combined members never
// overlap. Each test builds its own values and needs no other test to run first.
enum class eDataInfoTestFlag : std::int32_t { None = 0, A = 1, B = 2, C = 4 };
// Cells are matched against the strings given here. "D" is in neither the enumeration nor this
// list and serves below as an unknown name.
KAVRO_REGISTER_TYPE(eDataInfoTestFlag, "Kavro.Tests.eDataInfoTestFlag")
    .EnumMember("None", eDataInfoTestFlag::None)
    .EnumMember("A", eDataInfoTestFlag::A)
    .EnumMember("B", eDataInfoTestFlag::B)
    .EnumMember("C", eDataInfoTestFlag::C);

// The run-time description feeds the overloads that return plain integers; the template overloads
// take the enumeration type itself and return its values.
const TypeInfo* FlagType() {
    return TypeRegistry::Find<eDataInfoTestFlag>();
}

// Every text goes through all five parsers, so a row also fixes what the parsers of the other
// types make of it.
TEST(DataInfoParseTest, ScalarsParseOrGiveFalseOrZero) {
    struct Case {
        std::string text;
        bool asBool;
        std::int32_t asInt;
        std::int64_t asLong;
        float asFloat;
        double asDouble;
    };
    // A number must fill the whole text apart from outer spaces: "12abc" gives 0, not 12, and
    // "1.5" gives 0 as an integer instead of being cut to 1. Overflow gives 0 too, without
    // wrapping or clamping: 3000000000 is above the 32-bit limit of 2147483647 but fits 64 bits,
    // and the twenty nines fit neither. A false result does not tell " FALSE " from unreadable
    // text such as "yes".
    const std::vector<Case> cases = {
        {"true", true, 0, 0, 0.0f, 0.0},
        {" FALSE ", false, 0, 0, 0.0f, 0.0},
        {"True", true, 0, 0, 0.0f, 0.0},
        {"yes", false, 0, 0, 0.0f, 0.0},
        {"12", false, 12, 12, 12.0f, 12.0},
        {" -7 ", false, -7, -7, -7.0f, -7.0},
        {"+3", false, 3, 3, 3.0f, 3.0},
        {"1.5", false, 0, 0, 1.5f, 1.5},
        {"-2e3", false, 0, 0, -2000.0f, -2000.0},
        {"abc", false, 0, 0, 0.0f, 0.0},
        {"12abc", false, 0, 0, 0.0f, 0.0},
        {"", false, 0, 0, 0.0f, 0.0},
        {"3000000000", false, 0, 3000000000LL, 3e9f, 3e9},
        {"99999999999999999999", false, 0, 0, 1e20f, 1e20},
    };
    for (const Case& c : cases) {
        // The quotes make empty and padded texts visible in a failure message.
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(KDataInfo::ParseBool(c.text), c.asBool);
        EXPECT_EQ(KDataInfo::ParseInt(c.text), c.asInt);
        EXPECT_EQ(KDataInfo::ParseLong(c.text), c.asLong);
        // The floating-point checks allow a few units in the last place, so a parse need not round
        // exactly like the literal.
        EXPECT_FLOAT_EQ(KDataInfo::ParseFloat(c.text), c.asFloat);
        EXPECT_DOUBLE_EQ(KDataInfo::ParseDouble(c.text), c.asDouble);
    }
}

TEST(DataInfoParseTest, SplitKeepsEmptyPartsAndListsDropWhatDoesNotParse) {
    EXPECT_EQ(KDataInfo::SplitSeparator("a,,b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(KDataInfo::ParseStringList("a,,b"), (std::vector<std::string>{"a", "b"}));
    // With no separators given, '#', space and comma all split, even mixed in one text.
    EXPECT_EQ(KDataInfo::SplitSeparator("1#2 3,4"), (std::vector<std::string>{"1", "2", "3", "4"}));
    // Separators passed in replace the default set, so the comma stays inside "y,z".
    EXPECT_EQ(KDataInfo::SplitSeparator("x;y,z", ";"), (std::vector<std::string>{"x", "y,z"}));
    EXPECT_TRUE(KDataInfo::SplitSeparator("").empty());
    // One separator has an empty part on each side, while empty text has no parts at all.
    EXPECT_EQ(KDataInfo::SplitSeparator(","), (std::vector<std::string>{"", ""}));

    // Arrays keep one element per part, lists keep the parts that parse; no text gives an empty
    // array but no list at all.
    EXPECT_EQ(KDataInfo::ParseIntArray("1,x,3"), (std::vector<std::int32_t>{1, 0, 3}));
    EXPECT_EQ(KDataInfo::ParseIntList("1,x,3"), (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(KDataInfo::ParseLongArray("5000000000#-1"), (std::vector<std::int64_t>{5000000000LL, -1}));
    // The '#' and the comma enclose an empty part, which the list drops. 5000000000 needs more
    // than 32 bits.
    EXPECT_EQ(KDataInfo::ParseLongList("5000000000#,-1"), (std::vector<std::int64_t>{5000000000LL, -1}));
    EXPECT_EQ(KDataInfo::ParseFloatArray("0.5 y"), (std::vector<float>{0.5f, 0.0f}));
    EXPECT_EQ(KDataInfo::ParseFloatList("0.5 y"), (std::vector<float>{0.5f}));
    // "no" is not a truth value but still takes its place as false, so later elements keep their
    // positions.
    EXPECT_EQ(KDataInfo::ParseBoolArray("true,no,FALSE,True"), (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(KDataInfo::ParseStringArray("a b"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(KDataInfo::ParseIntArray("").empty());
    EXPECT_TRUE(KDataInfo::ParseStringArray("").empty());
    // An empty optional means there was no text. Text without a single usable part gives a list
    // that is present but empty, as "x,y" shows below.
    EXPECT_EQ(KDataInfo::ParseIntList(""), std::nullopt);
    EXPECT_EQ(KDataInfo::ParseStringList(""), std::nullopt);
    EXPECT_EQ(KDataInfo::ParseIntList("x,y"), std::vector<std::int32_t>{}) << "parts, none of them numbers";
}

TEST(DataInfoParseTest, EnumerationsAreReadByExactMemberName) {
    EXPECT_EQ(KDataInfo::ParseEnum(FlagType(), "B"), 2);
    EXPECT_EQ(KDataInfo::ParseEnum<eDataInfoTestFlag>("C"), eDataInfoTestFlag::C);
    EXPECT_EQ(KDataInfo::ParseEnum(FlagType(), "b"), std::nullopt) << "case-sensitive";
    EXPECT_EQ(KDataInfo::ParseEnum(FlagType(), "2"), std::nullopt) << "names only, not numbers";
    // Enumeration names are not trimmed, unlike the scalars, where " -7 " parses.
    EXPECT_EQ(KDataInfo::ParseEnum(FlagType(), " B"), std::nullopt);
    // A missing type description gives no value instead of an exception.
    EXPECT_EQ(KDataInfo::ParseEnum(nullptr, "B"), std::nullopt);

    // The integer overload puts 0 in the place of an unknown name; the template overload below
    // throws for the same kind of input.
    EXPECT_EQ(KDataInfo::ParseEnumArray(FlagType(), "A,x,C"), (std::vector<std::int64_t>{1, 0, 4}));
    EXPECT_EQ(KDataInfo::ParseEnumArray<eDataInfoTestFlag>("A#C"),
              (std::vector<eDataInfoTestFlag>{eDataInfoTestFlag::A, eDataInfoTestFlag::C}));
    EXPECT_THROW(KDataInfo::ParseEnumArray<eDataInfoTestFlag>("A,x"), std::invalid_argument);
    EXPECT_EQ(KDataInfo::ParseEnumList(FlagType(), "A,x,C"), (std::vector<std::int64_t>{1, 4}));
    EXPECT_EQ(KDataInfo::ParseEnumList(FlagType(), ""), std::nullopt);

    // Members are combined bit by bit: A is 1 and C is 4, so the mask is 5.
    EXPECT_EQ(KDataInfo::ParseEnumMask(FlagType(), "A,C"), 5);
    EXPECT_EQ(KDataInfo::ParseEnumMask(FlagType(), "A,x,B"), 3) << "unknown parts add nothing";
    // 1 and 2 make 3, which no member is named for, so the expected value needs a cast.
    EXPECT_EQ(KDataInfo::ParseEnumMask<eDataInfoTestFlag>("A;B", ";"), static_cast<eDataInfoTestFlag>(3));
    // The template overload refuses an unknown name that the integer overload would pass over.
    EXPECT_THROW(KDataInfo::ParseEnumMask<eDataInfoTestFlag>("A,D"), std::invalid_argument);
}

TEST(DataInfoParseTest, Vector3TakesThreeNumbersOrFails) {
    // Double quotes around the three numbers are accepted and do not spoil the first or the last
    // one.
    Vector3 v = KDataInfo::ParseVector3("\"1.5,2,-3\"");
    EXPECT_FLOAT_EQ(v.x, 1.5f);
    EXPECT_FLOAT_EQ(v.y, 2.0f);
    EXPECT_FLOAT_EQ(v.z, -3.0f);
    // Numbers after the third are ignored.
    Vector3 extra = KDataInfo::ParseVector3("1,2,3,4");
    EXPECT_FLOAT_EQ(extra.z, 3.0f);
    // Too few parts give a zero vector, not a partly filled one: x is 0 although "1" would parse.
    // Only a part that is not a number throws.
    Vector3 shortText = KDataInfo::ParseVector3("1,2");
    EXPECT_FLOAT_EQ(shortText.x, 0.0f);
    EXPECT_FLOAT_EQ(shortText.y, 0.0f);
    EXPECT_THROW(KDataInfo::ParseVector3("1,x,3"), std::invalid_argument);
    EXPECT_FLOAT_EQ(KDataInfo::ParseVector3("\"\"").x, 0.0f);
}

TEST(DataInfoParseTest, DictionariesFillFromEntriesAndRefuseRepeatedKeys) {
    std::map<std::int32_t, std::int32_t> dict;
    // The first separator divides entries and the second divides key from value, so "1,10#2,20"
    // gives 1 to 10 and 2 to 20.
    KDataInfo::ParseDictionary("1,10#2,20", dict, '#', ',');
    EXPECT_EQ(dict, (std::map<std::int32_t, std::int32_t>{{1, 10}, {2, 20}}));

    // Entries of other than two parts are skipped.
    std::map<std::string, float> named;
    // "b" has one part and "c,1,2" has three, so only a and d are stored.
    KDataInfo::ParseDictionary("a,0.5#b#c,1,2#d,2", named, '#', ',');
    EXPECT_EQ(named, (std::map<std::string, float>{{"a", 0.5f}, {"d", 2.0f}}));

    std::map<std::int32_t, std::int32_t> repeated;
    // This overload writes straight into the caller's map, so a failure part way leaves a partly
    // filled map behind.
    EXPECT_THROW(KDataInfo::ParseDictionary("1,10#1,20", repeated, '#', ','), std::invalid_argument);
    EXPECT_EQ(repeated, (std::map<std::int32_t, std::int32_t>{{1, 10}})) << "entries before the failure stay";
    std::map<std::int32_t, std::int32_t> notNumbers;
    EXPECT_THROW(KDataInfo::ParseDictionary("1,10#x,20", notNumbers, '#', ','), std::invalid_argument);
    // The map carries over from the call before, so the check below sees the result of both.
    EXPECT_THROW(KDataInfo::ParseDictionary("1,ten", notNumbers, '#', ','), std::invalid_argument);
    EXPECT_EQ(notNumbers, (std::map<std::int32_t, std::int32_t>{{1, 10}})) << "a bad value adds no entry";

    // The overload that returns a map lets a later entry replace an earlier one, where the filling
    // overload throws.
    auto last = KDataInfo::ParseDictionary<std::int32_t, std::int32_t>("1,10#1,20", '#', ',');
    EXPECT_EQ(last, (std::map<std::int32_t, std::int32_t>{{1, 20}}));
    auto flags = KDataInfo::ParseDictionary<eDataInfoTestFlag, bool>("A:true;C:false", ';', ':');
    EXPECT_EQ(flags, (std::map<eDataInfoTestFlag, bool>{{eDataInfoTestFlag::A, true},
                                                        {eDataInfoTestFlag::C, false}}));
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // between the template arguments.
    EXPECT_THROW((KDataInfo::ParseDictionary<eDataInfoTestFlag, bool>("D:true", ';', ':')),
                 std::invalid_argument);
}

// AutoConvert on each kind of field: the converted value, or the field left as it was.
struct Fields {
    bool flag = false;
    // Starts at -1 because failed numbers convert to 0: a stored zero can then be told from an
    // untouched field.
    std::int32_t i32 = -1;
    std::int64_t i64 = -1;
    float f = -1;
    double d = -1;
    std::string text = "before";
    eDataInfoTestFlag e = eDataInfoTestFlag::A;
    Vector3 v{9, 9, 9};
    std::array<std::int32_t, 3> fixed{7, 7, 7};
    std::array<eDataInfoTestFlag, 2> fixedFlags{};
    // The old element shows that a conversion replaces the contents and does not append to them.
    std::vector<std::int32_t> ints{7};
    std::vector<std::string> texts{"before"};
    std::vector<eDataInfoTestFlag> flags{eDataInfoTestFlag::C};
    std::vector<bool> bits{true};
    std::vector<double> doubles{7.0};
    std::map<std::int32_t, std::int32_t> map{{7, 7}};
    std::int16_t i16 = -1;
};

// True means a value was stored, even if it is only the zero for unreadable text; false and an
// exception both leave the field alone. One Fields object serves the whole test, so later checks
// build on values stored earlier.
TEST(DataInfoParseTest, AutoConvertStoresTheConversionOrLeavesTheField) {
    KDataInfo info;
    Fields f;
    // The description and the pointer are separate arguments, so the description has to be that of
    // the field pointed to.
    EXPECT_TRUE(info.AutoConvert(DescribeType<bool>(), "TRUE", &f.flag));
    EXPECT_TRUE(f.flag);
    EXPECT_TRUE(info.AutoConvert(DescribeType<std::int32_t>(), "abc", &f.i32));
    EXPECT_EQ(f.i32, 0) << "an integer field given text reads 0";
    EXPECT_TRUE(info.AutoConvert(DescribeType<std::int64_t>(), "5000000000", &f.i64));
    EXPECT_EQ(f.i64, 5000000000LL);
    EXPECT_TRUE(info.AutoConvert(DescribeType<float>(), "0.25", &f.f));
    EXPECT_FLOAT_EQ(f.f, 0.25f);
    EXPECT_TRUE(info.AutoConvert(DescribeType<double>(), "x", &f.d));
    EXPECT_EQ(f.d, 0.0);
    // Text is stored as it stands, with its outer spaces and its characters outside ASCII.
    EXPECT_TRUE(info.AutoConvert(DescribeType<std::string>(), " 사과 ", &f.text));
    EXPECT_EQ(f.text, " 사과 ");

    EXPECT_FALSE(info.AutoConvert(DescribeType<eDataInfoTestFlag>(), "2", &f.e)) << "a number is not a name";
    EXPECT_EQ(f.e, eDataInfoTestFlag::A);
    EXPECT_TRUE(info.AutoConvert(DescribeType<eDataInfoTestFlag>(), "B", &f.e));
    EXPECT_EQ(f.e, eDataInfoTestFlag::B);

    EXPECT_TRUE(info.AutoConvert(DescribeType<Vector3>(), "1,2,3", &f.v));
    EXPECT_FLOAT_EQ(f.v.y, 2.0f);
    // The y checked next is the 2 stored by the previous conversion.
    EXPECT_THROW(info.AutoConvert(DescribeType<Vector3>(), "1,b,3", &f.v), std::invalid_argument);
    EXPECT_FLOAT_EQ(f.v.y, 2.0f);

    EXPECT_TRUE(info.AutoConvert(DescribeType<std::array<std::int32_t, 3>>(), "4,x,6", &f.fixed));
    EXPECT_EQ(f.fixed, (std::array<std::int32_t, 3>{4, 0, 6}));
    // Two parts do not fill three elements, and a fixed array is not padded.
    EXPECT_THROW(info.AutoConvert(DescribeType<std::array<std::int32_t, 3>>(), "1,2", &f.fixed),
                 std::invalid_argument);
    EXPECT_EQ(f.fixed, (std::array<std::int32_t, 3>{4, 0, 6}))
        << "a fixed array keeps its values on a length mismatch";
    // An unknown name becomes 0, which is None, as in the integer overload of ParseEnumArray; the
    // template overload would throw.
    EXPECT_TRUE(info.AutoConvert(DescribeType<std::array<eDataInfoTestFlag, 2>>(), "C,zzz", &f.fixedFlags));
    EXPECT_EQ(f.fixedFlags,
              (std::array<eDataInfoTestFlag, 2>{eDataInfoTestFlag::C, eDataInfoTestFlag::None}));

    // A vector field follows the list rule and drops "x", while the fixed array above kept a 0 in
    // its place.
    EXPECT_TRUE(info.AutoConvert(DescribeType<std::vector<std::int32_t>>(), "1,x,3", &f.ints));
    EXPECT_EQ(f.ints, (std::vector<std::int32_t>{1, 3}));
    EXPECT_FALSE(info.AutoConvert(DescribeType<std::vector<std::string>>(), "", &f.texts));
    EXPECT_EQ(f.texts, std::vector<std::string>{"before"}) << "an empty cell gives no list";
    EXPECT_TRUE(info.AutoConvert(DescribeType<std::vector<eDataInfoTestFlag>>(), "A B x", &f.flags));
    EXPECT_EQ(f.flags, (std::vector<eDataInfoTestFlag>{eDataInfoTestFlag::A, eDataInfoTestFlag::B}));
    EXPECT_FALSE(info.AutoConvert(DescribeType<std::vector<bool>>(), "true", &f.bits))
        << "no list of truth values";
    EXPECT_FALSE(info.AutoConvert(DescribeType<std::vector<double>>(), "1", &f.doubles));
    EXPECT_EQ(f.bits, std::vector<bool>{true});

    // Map cells use '#' between entries and a comma inside them.
    EXPECT_TRUE(info.AutoConvert(DescribeType<std::map<std::int32_t, std::int32_t>>(), "1,10#2,20", &f.map));
    EXPECT_EQ(f.map, (std::map<std::int32_t, std::int32_t>{{1, 10}, {2, 20}}));
    // ParseDictionary on the caller's map would leave {1, 10} behind here; the field instead keeps
    // its earlier map whole.
    EXPECT_THROW(info.AutoConvert(DescribeType<std::map<std::int32_t, std::int32_t>>(), "1,10#1,20", &f.map),
                 std::invalid_argument);
    EXPECT_EQ(f.map, (std::map<std::int32_t, std::int32_t>{{1, 10}, {2, 20}})) << "the field keeps its map";

    EXPECT_FALSE(info.AutoConvert(DescribeType<std::int16_t>(), "5", &f.i16))
        << "kinds the cells do not cover";
    EXPECT_EQ(f.i16, -1);
    // The template form needs no field and returns an optional, which is empty where the other
    // form would return false.
    EXPECT_EQ(info.AutoConvert<std::int32_t>("42"), 42);
    EXPECT_EQ(info.AutoConvert<eDataInfoTestFlag>("nope"), std::nullopt);
}

} // namespace
} // namespace Kavro::Tests
