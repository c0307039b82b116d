// The binary object serialiser: round trips of a data table manager and of every value kind,
// shared objects and cycles, the member-wise value forms, tolerance of changed classes, and
// broken data (truncation at every length, random bytes, forged counts, bad references).
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/KSerialization.h"
#include "tests/framework/data/StandInDataInfoManager.h"

namespace Kavro {
namespace {

using Tests::StandInOtherManager;
using Tests::StandInQuiz;
using Tests::StandInQuizManager;

// Tests the binary serialiser from both ends: objects of small registered structs are written and
// read back, and byte sequences put together by hand are fed to the reader. The registrations give
// fields the names under which the data stores them, and the reader matches stored members to
// fields by those names. Hand-made data starts with the usual header, then adds tags, counts and
// type entries. A failed read is turned into its message text, so broken input is judged by
// wording. Graphs with cycles go through ReleaseGraph, or their shared pointers would keep them
// alive.
enum class eSerialMood : std::uint8_t { Calm = 1, Angry = 200 };
// Both values need the full 64-bit type: 1LL << 40 is past the range of 32 bits, and so is the
// int64 minimum.
enum class eSerialWide : std::int64_t { Low = std::numeric_limits<std::int64_t>::min(), High = 1LL << 40 };

struct SerialPoint {
    std::int32_t x = 0;
    std::string label;
    // Lets gtest compare points by value, alone and inside a vector, since vector equality calls
    // the element's operator==.
    bool operator==(const SerialPoint&) const = default;
};

struct SerialAllKinds {
    bool b = false;
    std::int8_t i8 = 0;
    std::uint8_t u8 = 0;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    std::string text;
    eSerialMood mood = eSerialMood::Calm;
    eSerialWide wide = eSerialWide::High;
    Vector2 v2;
    Vector3 v3;
    Quaternion q;
    Color color;
    Color32 color32;
    std::vector<std::int32_t> ints;
    std::vector<bool> bits;
    // The length is part of the type, so this field cannot take on a stored count the way a vector
    // does; data with two elements here is an error.
    std::array<float, 3> fixed{};
    std::map<std::string, std::int32_t> byName;
    std::unordered_map<std::int32_t, std::string> byNumber;
    std::map<eSerialMood, std::vector<std::string>> byMood;
    std::vector<std::vector<std::int16_t>> nested;
    SerialPoint point;
    std::vector<SerialPoint> points;
    std::vector<Vector3> path;
    // Left unset in the round trip, which covers a null object pointer inside a larger object.
    std::shared_ptr<SerialPoint> none;
};

struct SerialNode {
    // The virtual destructor makes the type polymorphic. dynamic_pointer_cast needs that, and so
    // does finding out that a SerialNode pointer really holds a SerialLeaf.
    virtual ~SerialNode() = default;
    std::string name;
    std::shared_ptr<SerialNode> next;
    std::vector<std::shared_ptr<SerialNode>> children;
};
struct SerialLeaf : SerialNode {
    double weight = 0;
};

struct SerialRawPointer {
    int kept = 0;
    // Registering this field is accepted; the refusal comes from Serialize, and it comes even
    // though the pointer is null.
    SerialNode* raw = nullptr;
};

struct SerialColours {
    Color32 tint;
    Color glow;
};

// The example of docs/data-file-format.md.
struct SerialDemoPoint {
    std::int32_t x = 0;
    std::string label;
};

// A record whose reader knows fields a and c only (field b was removed, d added later).
struct SerialVersioned {
    // The initial values differ from zero and from what the test stores, so a field the reader
    // left alone can be told from one it set.
    std::int32_t a = -1;
    std::string c = "default";
    std::int32_t d = 99;
};

// The registered name, not the C++ name, identifies a type in the data, so hand-made type entries
// must spell it exactly as it stands here.
KAVRO_REGISTER_TYPE(eSerialMood, "Kavro.Tests.eSerialMood")
    .EnumMember("Calm", eSerialMood::Calm)
    .EnumMember("Angry", eSerialMood::Angry);
KAVRO_REGISTER_TYPE(eSerialWide, "Kavro.Tests.eSerialWide")
    .EnumMember("Low", eSerialWide::Low)
    .EnumMember("High", eSerialWide::High);
KAVRO_REGISTER_TYPE(SerialPoint, "Kavro.Tests.SerialPoint")
    .Field("x", &SerialPoint::x)
    .Field("label", &SerialPoint::label);
KAVRO_REGISTER_TYPE(SerialAllKinds, "Kavro.Tests.SerialAllKinds")
    .Field("b", &SerialAllKinds::b)
    .Field("i8", &SerialAllKinds::i8)
    .Field("u8", &SerialAllKinds::u8)
    .Field("i16", &SerialAllKinds::i16)
    .Field("u16", &SerialAllKinds::u16)
    .Field("i32", &SerialAllKinds::i32)
    .Field("u32", &SerialAllKinds::u32)
    .Field("i64", &SerialAllKinds::i64)
    .Field("u64", &SerialAllKinds::u64)
    .Field("f", &SerialAllKinds::f)
    .Field("d", &SerialAllKinds::d)
    .Field("text", &SerialAllKinds::text)
    .Field("mood", &SerialAllKinds::mood)
    .Field("wide", &SerialAllKinds::wide)
    .Field("v2", &SerialAllKinds::v2)
    .Field("v3", &SerialAllKinds::v3)
    .Field("q", &SerialAllKinds::q)
    .Field("color", &SerialAllKinds::color)
    .Field("color32", &SerialAllKinds::color32)
    .Field("ints", &SerialAllKinds::ints)
    .Field("bits", &SerialAllKinds::bits)
    .Field("fixed", &SerialAllKinds::fixed)
    .Field("byName", &SerialAllKinds::byName)
    .Field("byNumber", &SerialAllKinds::byNumber)
    .Field("byMood", &SerialAllKinds::byMood)
    .Field("nested", &SerialAllKinds::nested)
    .Field("point", &SerialAllKinds::point)
    .Field("points", &SerialAllKinds::points)
    .Field("path", &SerialAllKinds::path)
    .Field("none", &SerialAllKinds::none);
KAVRO_REGISTER_TYPE(SerialNode, "Kavro.Tests.SerialNode")
    .Field("name", &SerialNode::name)
    .Field("next", &SerialNode::next)
    .Field("children", &SerialNode::children);
// Declaring the base lets a SerialLeaf stand where a SerialNode is expected, and its name and next
// are stored along with weight.
KAVRO_REGISTER_TYPE(SerialLeaf, "Kavro.Tests.SerialLeaf")
    .Base<SerialNode>()
    .Field("weight", &SerialLeaf::weight);
KAVRO_REGISTER_TYPE(SerialRawPointer, "Kavro.Tests.SerialRawPointer")
    .Field("kept", &SerialRawPointer::kept)
    .Field("raw", &SerialRawPointer::raw);
KAVRO_REGISTER_TYPE(SerialColours, "Kavro.Tests.SerialColours")
    .Field("tint", &SerialColours::tint)
    .Field("glow", &SerialColours::glow);
// The documented byte sequence depends on this registration: "Demo.Point" has ten characters,
// hence its length byte 0x0A, and x comes before label in the data as it does here.
KAVRO_REGISTER_TYPE(SerialDemoPoint, "Demo.Point")
    .Field("x", &SerialDemoPoint::x)
    .Field("label", &SerialDemoPoint::label);
KAVRO_REGISTER_TYPE(SerialVersioned, "Kavro.Tests.SerialVersioned")
    .Field("a", &SerialVersioned::a)
    .Field("c", &SerialVersioned::c)
    .Field("d", &SerialVersioned::d);

// Hand-made data in the stored form, for data that our writer would never produce.
class DataBuilder {
public:
    // Writes six bytes, four of magic and two of version, so the first tag lands at byte 6. Byte
    // positions expected in error messages count from the start of this header.
    DataBuilder() {
        for (std::uint8_t b : KBinaryFormatter::Magic)
            w.WriteUInt8(b);
        w.WriteUInt16(KBinaryFormatter::FormatVersion);
    }
    // Returns the builder, as the other writing methods do, so a whole value can be spelled out in
    // one chain in storage order.
    DataBuilder& Tag(KValueTag t) {
        w.WriteUInt8(static_cast<std::uint8_t>(t));
        return *this;
    }
    // Also used for type indexes and object numbers. The form holds seven bits to a byte, lowest
    // first, with the high bit set when more follow: 300 becomes 0xAC 0x02.
    DataBuilder& Count(std::int32_t n) {
        w.Write7BitEncodedInt(n);
        return *this;
    }
    DataBuilder& Text(const std::string& s) {
        w.WriteString(s);
        return *this;
    }
    // A new type entry (index = number of entries so far).
    DataBuilder& NewType(std::int32_t index, std::uint8_t kind, const std::string& name,
                         const std::vector<std::string>& members) {
        // The entry lists member names but no values; those follow as separate calls, in the order
        // listed. A later object of the same type gives just the index, with no second entry. In
        // the data below, kind 1 goes with objects, 2 with enumerations and 3 with value kinds
        // such as Kavro.Vector3.
        Count(index);
        w.WriteUInt8(kind);
        Text(name);
        Count(static_cast<std::int32_t>(members.size()));
        for (const auto& m : members)
            Text(m);
        return *this;
    }
    DataBuilder& Int32(std::int32_t v) {
        Tag(KValueTag::Int32);
        w.WriteInt32(v);
        return *this;
    }
    DataBuilder& String(const std::string& s) {
        Tag(KValueTag::String);
        return Text(s);
    }
    // Puts down a byte with no tag and no check, for what the typed methods cannot express, such
    // as an unknown tag or a boolean of 2.
    DataBuilder& Raw(std::uint8_t b) {
        w.WriteUInt8(b);
        return *this;
    }
    // Returned by value, so a case can alter or shorten its bytes without touching the builder.
    std::vector<std::uint8_t> Bytes() const { return w.Buffer(); }
    // Public so that cases can append values the builder has no method for, such as a float or the
    // 64-bit number of an enumeration.
    BinaryWriter w;
};

// An empty result means the bytes were accepted. The graph is released first, because accepted
// data may describe a cycle. Exceptions of other types are not caught here and so fail the calling
// test.
std::string ErrorOf(std::span<const std::uint8_t> bytes) {
    try {
        KObjectRef o = KSerialization::Deserialize(bytes);
        KBinaryFormatter::ReleaseGraph(o);
    } catch (const KSerializationError& e) {
        return e.what();
    }
    return "";
}

TEST(KSerializationTest, ManagerRoundTripThroughBytesComparesEqual) {
    StandInQuizManager manager = Tests::MakeStandInManager(50);
    std::vector<std::uint8_t> bytes = KSerialization::Serialize(manager);
    auto rebuilt = KSerialization::Deserialize<StandInQuizManager>(bytes);
    ASSERT_NE(rebuilt, nullptr);
    Tests::ExpectSameManager(manager, *rebuilt);

    // Stored through its base, the manager is rebuilt as what it is.
    const Tests::StandInManagerBase& asBase = manager;
    auto viaBase = KSerialization::Deserialize<Tests::StandInManagerBase>(KSerialization::Serialize(asBase));
    // The call returns a base pointer, so this cast works only if the reader created the derived
    // class named in the data.
    auto typed = std::dynamic_pointer_cast<StandInQuizManager>(viaBase);
    ASSERT_NE(typed, nullptr);
    Tests::ExpectSameManager(manager, *typed);
}

// Many values sit where a careless conversion would show: 4000000000 is too large for a signed
// 32-bit number, 1e-300 would become zero as a float, and the empty key and empty inner lists
// exercise lengths and counts of zero.
TEST(KSerializationTest, EveryValueKindRoundTrips) {
    SerialAllKinds in;
    in.b = true;
    in.i8 = std::numeric_limits<std::int8_t>::min();
    in.u8 = 255;
    in.i16 = -12345;
    in.u16 = 65535;
    in.i32 = std::numeric_limits<std::int32_t>::min();
    in.u32 = 4000000000u;
    in.i64 = std::numeric_limits<std::int64_t>::min() + 1;
    in.u64 = std::numeric_limits<std::uint64_t>::max();
    in.f = -0.0f;
    in.d = 1e-300;
    in.text = "한글 텍스트 ✓ \n\t\"quoted\"";
    // The underlying number is 200, above 127; an 8-bit value read as signed would come back as
    // -56.
    in.mood = eSerialMood::Angry;
    in.wide = eSerialWide::Low;
    in.v2 = {1.5f, -2.5f};
    in.v3 = {1, 2, 3};
    in.q = {0.1f, 0.2f, 0.3f, 0.9f};
    in.color = {0.25f, 0.5f, 0.75f, 0.125f};
    in.color32 = {1, 2, 3, 4};
    in.ints = {3, -1, 7};
    in.bits = {true, false, true, true};
    in.fixed = {1.f, std::numeric_limits<float>::infinity(), -3.f};
    in.byName = {{"하나", 1}, {"", 0}, {"two", 2}};
    in.byNumber = {{1, "one"}, {-5, "minus five"}};
    in.byMood = {{eSerialMood::Calm, {"a", "b"}}, {eSerialMood::Angry, {}}};
    in.nested = {{1, 2}, {}, {-3}};
    in.point = {7, "seven"};
    in.points = {{1, "x"}, {2, "y"}};
    in.path = {{1, 1, 1}, {2, 2, 2}};

    auto out = KSerialization::Deserialize<SerialAllKinds>(KSerialization::Serialize(in));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->b, in.b);
    EXPECT_EQ(out->i8, in.i8);
    EXPECT_EQ(out->u8, in.u8);
    EXPECT_EQ(out->i16, in.i16);
    EXPECT_EQ(out->u16, in.u16);
    EXPECT_EQ(out->i32, in.i32);
    EXPECT_EQ(out->u32, in.u32);
    EXPECT_EQ(out->i64, in.i64);
    EXPECT_EQ(out->u64, in.u64);
    // Equality would not notice a lost sign, because -0.0f == 0.0f is true; the sign bit has to be
    // looked at directly.
    EXPECT_TRUE(std::signbit(out->f)) << "negative zero keeps its sign";
    EXPECT_EQ(out->d, in.d);
    EXPECT_EQ(out->text, in.text);
    EXPECT_EQ(out->mood, in.mood);
    EXPECT_EQ(out->wide, in.wide);
    EXPECT_EQ(out->v2, in.v2);
    EXPECT_EQ(out->v3, in.v3);
    EXPECT_EQ(out->q, in.q);
    EXPECT_EQ(out->color, in.color);
    EXPECT_EQ(out->color32, in.color32);
    EXPECT_EQ(out->ints, in.ints);
    EXPECT_EQ(out->bits, in.bits);
    EXPECT_EQ(out->fixed, in.fixed);
    EXPECT_EQ(out->byName, in.byName);
    // Equality of unordered maps ignores iteration order, so the entries may be inserted in a
    // different order when read.
    EXPECT_EQ(out->byNumber, in.byNumber);
    EXPECT_EQ(out->byMood, in.byMood);
    EXPECT_EQ(out->nested, in.nested);
    EXPECT_EQ(out->point, in.point);
    EXPECT_EQ(out->points, in.points);
    EXPECT_EQ(out->path, in.path);
    EXPECT_EQ(out->none, nullptr);
}

TEST(KSerializationTest, ColourOfFourBytesKeepsItsBytesAndValueKindsUseMemberNames) {
    SerialColours in;
    in.tint = {10, 20, 30, 40};
    in.glow = {0.1f, 0.2f, 0.3f, 0.4f};
    std::vector<std::uint8_t> bytes = KSerialization::Serialize(in);
    auto out = KSerialization::Deserialize<SerialColours>(bytes);
    EXPECT_EQ(out->tint.r, 10);
    EXPECT_EQ(out->tint.g, 20);
    EXPECT_EQ(out->tint.b, 30);
    EXPECT_EQ(out->tint.a, 40);
    EXPECT_EQ(out->glow, in.glow);

    // The Color32 entry lists its members r, g, b, a and stores each as a byte.
    std::string data(bytes.begin(), bytes.end());
    // 0x0D is 13, the length of "Kavro.Color32"; 0x04 is the member count, and each one-letter
    // name follows its length 0x01. The literal is split around b and a because both are hex
    // digits: "\x01b" would be taken as a single escape.
    std::string entry =
        std::string("\x0D", 1) + "Kavro.Color32" + std::string("\x04\x01r\x01g\x01") + "b\x01" + "a";
    EXPECT_NE(data.find(entry), std::string::npos);
    // Four pairs of tag and value: 0x03 marks an unsigned byte, and 0x0A, 0x14, 0x1E and 0x28 are
    // 10, 20, 30 and 40.
    std::string tintValues("\x03\x0A\x03\x14\x03\x1E\x03\x28", 8);
    EXPECT_NE(data.find(tintValues), std::string::npos);
}

// A reference can name an object that is still being read: leaf->next points at the root while the
// root's children are being filled. An object therefore needs its number before its fields are
// complete.
TEST(KSerializationTest, SharedObjectsAreStoredOnceAndCyclesSurvive) {
    auto shared = std::make_shared<SerialNode>();
    shared->name = "shared";
    auto root = std::make_shared<SerialNode>();
    root->name = "root";
    auto leaf = std::make_shared<SerialLeaf>();
    leaf->name = "leaf";
    leaf->weight = 2.5;
    root->children = {shared, shared, leaf};
    leaf->next = root;     // a cycle back to the root
    shared->next = shared; // and one onto itself

    std::vector<std::uint8_t> bytes = KSerialization::Serialize(root);
    auto out = KSerialization::Deserialize<SerialNode>(bytes);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->children.size(), 3u);
    EXPECT_EQ(out->children[0], out->children[1]) << "one object, shared";
    EXPECT_EQ(out->children[0]->next, out->children[0]);
    auto outLeaf = std::dynamic_pointer_cast<SerialLeaf>(out->children[2]);
    ASSERT_NE(outLeaf, nullptr) << "the derived class is rebuilt";
    EXPECT_EQ(outLeaf->weight, 2.5);
    EXPECT_EQ(outLeaf->next, out);

    std::string data(bytes.begin(), bytes.end());
    // The first and the last match are at the same place, so the text occurs once. This works
    // because no class name, field name or other text in the graph contains "shared".
    EXPECT_EQ(data.find("shared"), data.rfind("shared")) << "the shared object's text is stored once";

    // The weak pointer watches the root without owning it. Once out and outLeaf are dropped, the
    // one owner the root could still have is leaf->next, so expiry shows that ReleaseGraph cut
    // that link.
    std::weak_ptr<SerialNode> watch = out;
    KBinaryFormatter::ReleaseGraph(out);
    out.reset();
    outLeaf.reset();
    EXPECT_TRUE(watch.expired()) << "a released graph frees its cycles";
    // The input graph holds the same two cycles as the rebuilt one and would otherwise leak.
    KBinaryFormatter::ReleaseGraph(root);
}

TEST(KSerializationTest, FileWrittenByOneFormatterIsReadByAFreshOne) {
    StandInQuizManager manager = Tests::MakeStandInManager(12);
    std::vector<std::uint8_t> bytes = KSerialization::MakeBinaryFormatter()->Serialize(manager);
    auto fresh = KSerialization::MakeBinaryFormatter();
    Tests::ExpectSameManager(manager, *fresh->Deserialize<StandInQuizManager>(bytes));
    EXPECT_EQ(bytes, KSerialization::Serialize(manager)) << "the shared formatter writes the same bytes";

    // Several graphs in one stream, each read in turn.
    BinaryWriter stream;
    fresh->Serialize(stream, manager);
    StandInOtherManager other;
    other._names = {"x", "y"};
    fresh->Serialize(stream, other);
    // Reading from a BinaryReader takes one graph and leaves the position just behind it, so the
    // second can follow. Given as a plain byte buffer, the same bytes would fail as trailing
    // garbage.
    BinaryReader reader(stream.Buffer());
    Tests::ExpectSameManager(manager, *fresh->Deserialize<StandInQuizManager>(reader));
    EXPECT_EQ(fresh->Deserialize<StandInOtherManager>(reader)->_names, other._names);
    EXPECT_TRUE(reader.IsAtEnd());
}

TEST(KSerializationTest, DocumentedExampleHasExactlyTheDocumentedBytes) {
    SerialDemoPoint point;
    point.x = 7;
    point.label = "hi";
    // After magic and version come 0x11 for an object, type index 0, kind 1 and the name. Two
    // member names with lengths 1 and 5 follow, then the values: 0x06 with the number 7 in four
    // bytes, lowest first, and 0x0C with a text of length 2.
    std::vector<std::uint8_t> expected = {0x4B, 0x56, 0x42, 0x46, 0x01, 0x00, 0x11, 0x00, 0x01, 0x0A,
                                          'D',  'e',  'm',  'o',  '.',  'P',  'o',  'i',  'n',  't',
                                          0x02, 0x01, 'x',  0x05, 'l',  'a',  'b',  'e',  'l',  0x06,
                                          0x07, 0x00, 0x00, 0x00, 0x0C, 0x02, 'h',  'i'};
    EXPECT_EQ(KSerialization::Serialize(point), expected);
}

TEST(KSerializationTest, NullGraphStaysNull) {
    std::shared_ptr<SerialNode> none;
    std::vector<std::uint8_t> bytes = KSerialization::Serialize(none);
    // Six header bytes and a single tag for null.
    EXPECT_EQ(bytes.size(), 7u);
    EXPECT_EQ(KSerialization::Deserialize<SerialNode>(bytes), nullptr);
}

TEST(KSerializationTest, ReaderToleratesReorderedRemovedAndAddedFields) {
    // Stored: c, b (gone from the class, holding objects, one of a class nobody knows), a.
    DataBuilder data;
    // Type indexes and object numbers are separate counts that happen to agree here: the root is
    // 0, the Old.Removed object 1 and the SerialNode 2 in both.
    data.Tag(KValueTag::Object).NewType(0, 1, "Kavro.Tests.SerialVersioned", {"c", "b", "a"});
    data.String("stored c");
    data.Tag(KValueTag::List).Count(3);
    data.Tag(KValueTag::Object).NewType(1, 1, "Old.Removed", {"v"}).Int32(5);
    // Points at the Old.Removed object just before it. Skipped objects must still take a number,
    // or later references would land on the wrong object.
    data.Tag(KValueTag::ObjectRef).Count(1);
    // A known object that refers to itself, inside the skipped value: made, then freed.
    data.Tag(KValueTag::Object).NewType(2, 1, "Kavro.Tests.SerialNode", {"next"});
    data.Tag(KValueTag::ObjectRef).Count(2);
    // Arrives in field a only if skipping b consumed exactly the bytes of its list, nested objects
    // included.
    data.Int32(42);
    auto out = KSerialization::Deserialize<SerialVersioned>(data.Bytes());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->a, 42);
    EXPECT_EQ(out->c, "stored c");
    EXPECT_EQ(out->d, 99) << "a field the data does not have keeps its default";
}

TEST(KSerializationTest, FieldsThatCannotBeStoredFailNamingTheField) {
    SerialRawPointer raw;
    try {
        KSerialization::Serialize(raw);
        FAIL() << "a raw pointer was stored";
    } catch (const KSerializationError& e) {
        EXPECT_NE(std::string(e.what()).find("field 'raw' of class 'Kavro.Tests.SerialRawPointer'"),
                  std::string::npos)
            << e.what();
    }

    auto head = std::make_shared<SerialNode>();
    auto tail = head;
    // The assignment runs from right to left: tail->next receives the new node, then tail moves on
    // to it. The chain ends MaxDepth + 10 links below head.
    for (int i = 0; i < KBinaryFormatter::MaxDepth + 10; ++i)
        tail = tail->next = std::make_shared<SerialNode>();
    EXPECT_THROW(KSerialization::Serialize(head), KSerializationError) << "deeper than a reader accepts";
    KBinaryFormatter::ReleaseGraph(head);

    // Texts are UTF-8 in its shortest form, without surrogate halves, up to U+10FFFF.
    const std::vector<std::string> bad = {"\xFF\xFE",     "a\xC3",        "\xC0\xAF",
                                          "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                          "12345678\x80", "\xE2\x82"};
    // C0 AF and E0 80 AF are overlong spellings of a slash, ED A0 80 would be U+D800 and F4 90 80
    // 80 would be U+110000. The others hold stray bytes or characters cut short. In the text with
    // digits the bad byte comes ninth, so a check working in blocks of eight must still look at
    // the remainder.
    for (const std::string& text : bad) {
        SerialPoint point;
        point.label = text;
        EXPECT_THROW(KSerialization::Serialize(point), KSerializationError)
            << "accepted a bad text of " << text.size();
    }
    // These touch the limits from the valid side: 0x7F is the last one-byte character, and F4 8F
    // BF BF is U+10FFFF.
    for (std::string text : {"", "plain ascii text", "한글", "€ and 𝄞 \x7F", "\xF4\x8F\xBF\xBF"}) {
        SerialPoint point;
        point.label = text;
        EXPECT_EQ(KSerialization::Deserialize<SerialPoint>(KSerialization::Serialize(point))->label, text);
    }
}

TEST(KSerializationTest, EveryTruncationOfAValidFileFails) {
    StandInQuizManager manager = Tests::MakeStandInManager(3);
    std::vector<std::uint8_t> bytes = KSerialization::Serialize(manager);
    // Starts with no bytes at all and stops one short of the full length, which the last line
    // expects to be accepted.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::span<const std::uint8_t> prefix(bytes.data(), n);
        std::string error = ErrorOf(prefix);
        EXPECT_FALSE(error.empty()) << "prefix of " << n << " bytes was accepted";
        // Searching backwards from position 0 can match only at the start, so this means "begins
        // with". The reported position is the length of the prefix, wherever the unfinished value
        // began.
        EXPECT_EQ(error.rfind("data file is truncated at byte " + std::to_string(n), 0), 0u) << error;
    }
    EXPECT_EQ(ErrorOf(bytes), "");
}

TEST(KSerializationTest, RandomAndMutatedBytesNeverCrash) {
    StandInQuizManager manager = Tests::MakeStandInManager(4);
    std::vector<std::uint8_t> valid = KSerialization::Serialize(manager);
    // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> bytes;
        if (round % 3 == 0) {
            bytes.resize(random() % 200);
            for (auto& b : bytes)
                b = static_cast<std::uint8_t>(random());
            // Applies to every sixth round, if there is room for six bytes. With a valid header in
            // place, the random bytes get as far as the value reader and are not turned away at
            // the magic.
            if (bytes.size() >= 6 && round % 2 == 0) std::memcpy(bytes.data(), valid.data(), 6);
        } else {
            bytes = valid;
            // One to four overwrites, which may hit the same byte twice or put back the value it
            // had, so the data can still be valid.
            int flips = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < flips; ++i)
                bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        }
        // Either outcome passes, a result or a KSerializationError; another exception type would
        // escape and fail the test. Changed references may form cycles, hence the release.
        try {
            auto typed = KSerialization::Deserialize<StandInQuizManager>(bytes);
            KBinaryFormatter::ReleaseGraph(typed);
        } catch (const KSerializationError&) {
        }
    }
}

TEST(KSerializationTest, BrokenDataRaisesClearErrors) {
    // The message is a fragment that must occur somewhere in the error, not its full text.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    std::vector<Case> cases;
    cases.push_back({"bad magic", {'X', 'V', 'B', 'F', 1, 0, 0}, "not a data file"});
    cases.push_back({"newer version", {'K', 'V', 'B', 'F', 9, 0, 0}, "unsupported data file version 9"});
    cases.push_back({"root is not an object", DataBuilder().Int32(1).Bytes(), "root at byte 6 holds Int32"});
    cases.push_back(
        {"unknown value tag", DataBuilder().Raw(0x7F).Bytes(), "unknown value tag 127 at byte 6"});
    cases.push_back({"unknown class",
                     DataBuilder().Tag(KValueTag::Object).NewType(0, 1, "Nobody.Knows", {}).Bytes(),
                     "unknown class 'Nobody.Knows'"});
    cases.push_back({"kind mismatch",
                     DataBuilder()
                         .Tag(KValueTag::Object)
                         .NewType(0, 1, "Kavro.Tests.SerialVersioned", {"a"})
                         .String("not a number")
                         .Bytes(),
                     "kind mismatch at byte"});
    // The tag is byte 6 and the index byte 7. With no type entry so far, 0 is the only index that
    // could be right, as it opens a new entry.
    cases.push_back({"bad type index", DataBuilder().Tag(KValueTag::Object).Count(3).Bytes(),
                     "bad type index 3 at byte 7"});
    {
        DataBuilder d;
        d.Tag(KValueTag::Object).NewType(0, 1, "Kavro.Tests.SerialNode", {"next"});
        // Only the root exists at this point, as object number 0.
        d.Tag(KValueTag::ObjectRef).Count(4);
        cases.push_back({"bad reference", d.Bytes(), "bad object reference 4"});
    }
    {
        DataBuilder d;
        d.Tag(KValueTag::Object).NewType(0, 1, "Kavro.Tests.SerialNode", {"next"});
        d.Tag(KValueTag::Object).NewType(1, 1, "Kavro.Tests.SerialPoint", {});
        cases.push_back({"object of a class that does not fit the field", d.Bytes(),
                         "of class 'Kavro.Tests.SerialPoint'"});
    }
    {
        DataBuilder d;
        d.Tag(KValueTag::Object).NewType(0, 1, "Kavro.Tests.SerialAllKinds", {"ints"});
        // The count is 2147483647 with nothing behind it; the message shows that it is compared
        // with the bytes left.
        d.Tag(KValueTag::List).Count(std::numeric_limits<std::int32_t>::max());
        cases.push_back({"forged list count", d.Bytes(), "cannot fit in the 0 bytes left"});
    }
    {
        DataBuilder d;
        d.Tag(KValueTag::Object).NewType(0, 1, "Kavro.Tests.SerialAllKinds", {"byName"});
        d.Tag(KValueTag::Map).Count(2).String("k").Int32(1).String("k").Int32(2);
        cases.push_back({"duplicate map key", d.Bytes(), "duplicate map key"});
    }
    {
        DataBuilder d;
        d.Tag(KValueTag::Object).NewType(0, 1, "Kavro.Tests.SerialAllKinds", {"mood"});
        d.Tag(KValueTag::Enum).NewType(1, 2, "Kavro.Tests.eSerialMood", {});
        // The enumeration's number is stored in 64 bits, while its type is an unsigned byte, so
        // 300 is past the limit of 255.
        d.w.WriteInt64(300);
        cases.push_back({"enumeration value out of range", d.Bytes(), "does not fit enumeration"});
    }
    {
        DataBuilder d;
        d.Tag(KValueTag::Object).NewType(0, 1, "Kavro.Tests.SerialAllKinds", {"v3"});
        // A value kind must bring all its members, unlike an object of a class, where a missing
        // field keeps its initial value.
        d.Tag(KValueTag::Surrogate).NewType(1, 3, "Kavro.Vector3", {"x", "y"});
        d.Tag(KValueTag::Float).w.WriteFloat(1);
        d.Tag(KValueTag::Float).w.WriteFloat(2);
        cases.push_back({"value kind with a missing member", d.Bytes(), "member 'z' is missing"});
    }
    {
        DataBuilder d;
        d.Tag(KValueTag::Object).NewType(0, 1, "Kavro.Tests.SerialAllKinds", {"fixed"});
        d.Tag(KValueTag::Array).Count(2);
        d.Tag(KValueTag::Float).w.WriteFloat(1);
        d.Tag(KValueTag::Float).w.WriteFloat(2);
        cases.push_back({"array of another length", d.Bytes(), "array length mismatch"});
    }
    {
        DataBuilder d;
        d.Tag(KValueTag::Object).NewType(0, 1, "Kavro.Tests.SerialVersioned", {"gone"});
        // Puts 400 lists inside each other, one element apiece. The class has no field "gone", so
        // the depth limit has to hold while skipping as well.
        for (int i = 0; i < 400; ++i)
            d.Tag(KValueTag::List).Count(1);
        d.Int32(0);
        cases.push_back({"nesting too deep in a skipped field", d.Bytes(), "nests deeper than 256 levels"});
    }
    {
        DataBuilder d;
        d.Tag(KValueTag::Object).NewType(0, 1, "Kavro.Tests.SerialVersioned", {"c"});
        // 0xC3 opens a two-byte character, but 0x28 is not a continuation byte, which would lie
        // between 0x80 and 0xBF.
        d.Tag(KValueTag::String).Count(2).Raw(0xC3).Raw(0x28);
        cases.push_back({"text that is not UTF-8", d.Bytes(), "is not valid UTF-8"});
    }
    {
        DataBuilder d;
        d.Tag(KValueTag::Object).NewType(0, 1, "Kavro.Tests.SerialAllKinds", {"b"});
        d.Tag(KValueTag::Bool).Raw(2);
        cases.push_back({"bad boolean", d.Bytes(), "bad boolean value 2"});
    }
    {
        DataBuilder d;
        d.Tag(KValueTag::Object).NewType(0, 1, "Kavro.Component", {});
        cases.push_back({"engine component", d.Bytes(), "engine component"});
    }
    {
        DataBuilder d;
        d.Tag(KValueTag::Object).NewType(0, 1, "Kavro.Tests.SerialNode", {"next"});
        // Uses type 0 again by its index alone, so next holds a second SerialNode whose own next
        // is null. The graph is complete there and two bytes remain.
        d.Tag(KValueTag::Object).Count(0);
        d.Tag(KValueTag::Null).Raw(0xAA).Raw(0xBB);
        cases.push_back({"trailing garbage", d.Bytes(), "2 bytes of trailing garbage after byte"});
    }
    {
        DataBuilder d;
        d.Tag(KValueTag::Object).NewType(0, 1, "Kavro.Tests.SerialVersioned", {});
        d.Raw(0);
        auto bytes = d.Bytes();
        // The header takes bytes 0 to 5, then come the tag, the type index and the kind, which
        // puts the name length at byte 9.
        bytes[9] = 0x80;  // the name length's byte says more follows ...
        bytes.resize(10); // ... but the data ends
        cases.push_back({"truncated count", bytes, "data file is truncated at byte 10"});
    }
    for (const Case& c : cases) {
        std::string error = ErrorOf(c.bytes);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": got \"" << error << "\"";
    }
}

TEST(KSerializationTest, DataOfAnotherManagerTypeIsAnError) {
    StandInOtherManager other;
    other._names = {"a"};
    std::vector<std::uint8_t> bytes = KSerialization::Serialize(other);
    try {
        KSerialization::Deserialize<StandInQuizManager>(bytes);
        FAIL() << "another manager type was accepted";
    } catch (const KSerializationError& e) {
        EXPECT_STREQ(
            e.what(),
            "the data holds a 'Kavro.Tests.StandInOtherManager', not a 'Kavro.Tests.StandInQuizManager'");
    }
    // The same bytes are accepted through the base class, so it was the requested type that caused
    // the error above.
    EXPECT_NE(KSerialization::Deserialize<Tests::StandInManagerBase>(bytes), nullptr) << "its base fits";
}

} // namespace
} // namespace Kavro
