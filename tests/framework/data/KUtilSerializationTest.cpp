// The toolbox's object file operations: binary data files of a data table manager, JSON and
// XML forms of registered objects, and the in-memory streams.
#include <filesystem>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "framework/data/KUtilSerialization.h"
#include "tests/framework/data/DataTestFolder.h"
#include "tests/framework/data/StandInDataInfoManager.h"

namespace Kavro {
namespace {

using Tests::StandInManagerBase;
using Tests::StandInQuizManager;

// The gap in the values keeps a member's number apart from its position: Angry is the second
// member but has the value 5.
enum class eFormMood : std::int32_t { Calm = 0, Angry = 5 };

// The virtual destructor makes the class polymorphic, which dynamic_pointer_cast needs to find a
// FormSpecialItem behind a FormItem pointer.
struct FormItem {
    virtual ~FormItem() = default;
    std::string label;
};
struct FormSpecialItem : FormItem {
    std::int64_t big = 0;
};
// Orders points by x, then by y, so that they can be map keys: (1, 5) comes before (2, 0), and (1,
// 2) before (1, 3). Comparing x alone would make (1, 2) and (1, 3) the same key.
struct Vector2Less {
    bool operator()(const Vector2& a, const Vector2& b) const {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    }
};
// The common target of the JSON and XML tests, with fields of many kinds. The initial values
// count: a field that the text lacks keeps them.
struct FormKinds {
    bool flag = false;
    std::uint8_t small = 0;
    std::int64_t big = 0;
    std::uint64_t huge = 0;
    float ratio = 0;
    double precise = 0;
    std::string text;
    eFormMood mood = eFormMood::Calm;
    Vector3 where;
    Color32 tint;
    std::vector<bool> bits;
    // A fixed size, so a text with a third element has nowhere to go and is refused, where a
    // vector would grow.
    std::array<std::int16_t, 2> pair{};
    std::map<eFormMood, std::string> byMood;
    std::map<Vector2, int, Vector2Less> byPoint;
    std::vector<std::shared_ptr<FormItem>> items;
    std::shared_ptr<FormItem> none;
};
// Can own itself, which gives the simplest object graph with a cycle.
struct FormCycle {
    std::shared_ptr<FormCycle> self;
};

// The member names are text forms as well: they become JSON map keys and XML values.
KAVRO_REGISTER_TYPE(eFormMood, "Kavro.Tests.eFormMood")
    .EnumMember("Calm", eFormMood::Calm)
    .EnumMember("Angry", eFormMood::Angry);
// The registered name, not the C++ one, is what "$type" holds and what the error messages quote,
// so changing it breaks the expected texts below.
KAVRO_REGISTER_TYPE(FormItem, "Kavro.Tests.FormItem").Field("label", &FormItem::label);
// The link to the base lets a FormItem field accept an object of this class. FormKinds has no such
// link and is refused in the same place.
KAVRO_REGISTER_TYPE(FormSpecialItem, "Kavro.Tests.FormSpecialItem")
    .Base<FormItem>()
    .Field("big", &FormSpecialItem::big);
// The field names are the JSON keys and XML element names, and the failure tests look for them in
// messages.
KAVRO_REGISTER_TYPE(FormKinds, "Kavro.Tests.FormKinds")
    .Field("flag", &FormKinds::flag)
    .Field("small", &FormKinds::small)
    .Field("big", &FormKinds::big)
    .Field("huge", &FormKinds::huge)
    .Field("ratio", &FormKinds::ratio)
    .Field("precise", &FormKinds::precise)
    .Field("text", &FormKinds::text)
    .Field("mood", &FormKinds::mood)
    .Field("where", &FormKinds::where)
    .Field("tint", &FormKinds::tint)
    .Field("bits", &FormKinds::bits)
    .Field("pair", &FormKinds::pair)
    .Field("byMood", &FormKinds::byMood)
    .Field("byPoint", &FormKinds::byPoint)
    .Field("items", &FormKinds::items)
    .Field("none", &FormKinds::none);
KAVRO_REGISTER_TYPE(FormCycle, "Kavro.Tests.FormCycle").Field("self", &FormCycle::self);

// The values are chosen to break a careless text form: limits of the number types, an infinity,
// characters that need escaping, a derived object and null pointers.
FormKinds SampleKinds() {
    FormKinds in;
    in.flag = true;
    in.small = 200;
    in.big = std::numeric_limits<std::int64_t>::min();
    // 2^64 - 1 has no exact double, so a form that passes whole numbers through floating point
    // would change it.
    in.huge = std::numeric_limits<std::uint64_t>::max();
    // Widened to double this is about 0.1000000015, so the JSON text "0.1" appears only if the
    // number is written with the precision of a float.
    in.ratio = 0.1f;
    // JSON has no literal for infinity, which is why the text "INF" takes its place.
    in.precise = std::numeric_limits<double>::infinity();
    // Quote, backslash and line break need escaping in JSON, the angle brackets and the ampersand
    // in XML; the Hangul checks text beyond ASCII.
    in.text = "따옴표 \" <tag> & \\ 줄\n바꿈";
    in.mood = eFormMood::Angry;
    in.where = {1.5f, -2, 3};
    in.tint = {10, 20, 30, 40};
    in.bits = {true, false};
    in.pair = {-1, 1};
    in.byMood = {{eFormMood::Calm, "calm"}, {eFormMood::Angry, "angry"}};
    in.byPoint = {{{1, 2}, 3}};
    auto special = std::make_shared<FormSpecialItem>();
    special->label = "special";
    special->big = 1LL << 60;
    auto plain = std::make_shared<FormItem>();
    plain->label = "plain";
    // The order base, derived, null is relied on by ExpectSameKinds and by the JSON test's look at
    // items[0] and items[1].
    in.items = {plain, special, nullptr};
    return in;
}

// Fits only objects made from SampleKinds: the items are compared with fixed values, since
// comparing the shared pointers would compare addresses, which differ after a round trip.
void ExpectSameKinds(const FormKinds& in, const FormKinds& out) {
    EXPECT_EQ(out.flag, in.flag);
    EXPECT_EQ(out.small, in.small);
    EXPECT_EQ(out.big, in.big);
    EXPECT_EQ(out.huge, in.huge);
    // Compared exactly, without a tolerance, so the text must carry enough digits to give back the
    // same float.
    EXPECT_EQ(out.ratio, in.ratio);
    EXPECT_EQ(out.precise, in.precise);
    EXPECT_EQ(out.text, in.text);
    EXPECT_EQ(out.mood, in.mood);
    EXPECT_EQ(out.where, in.where);
    EXPECT_EQ(out.tint, in.tint);
    EXPECT_EQ(out.bits, in.bits);
    EXPECT_EQ(out.pair, in.pair);
    EXPECT_EQ(out.byMood, in.byMood);
    EXPECT_EQ(out.byPoint, in.byPoint);
    // Fatal, because the lines below index the vector; it leaves this function, not the calling
    // test.
    ASSERT_EQ(out.items.size(), 3u);
    EXPECT_EQ(out.items[0]->label, "plain");
    auto special = std::dynamic_pointer_cast<FormSpecialItem>(out.items[1]);
    ASSERT_NE(special, nullptr) << "the derived class is kept";
    EXPECT_EQ(special->big, 1LL << 60);
    EXPECT_EQ(out.items[2], nullptr);
    EXPECT_EQ(out.none, nullptr);
}

using KUtilSerializationTest = Tests::DataTestFolder;

TEST_F(KUtilSerializationTest, ManagerRoundTripThroughADataFileComparesEqual) {
    std::string path = Path("QuizTable.bytes");
    StandInQuizManager manager = Tests::MakeStandInManager(40);
    // Through the base reference the static type no longer says what the object is, so its own
    // class has to be found at run time and stored with it.
    const StandInManagerBase& asBase = manager;
    EXPECT_TRUE(KUtil::SerializeBinary(path, asBase));

    auto rebuilt = KUtil::DeserializeBinary<StandInManagerBase>(path);
    auto typed = std::dynamic_pointer_cast<StandInQuizManager>(rebuilt);
    ASSERT_NE(typed, nullptr) << "rebuilt as the manager's own class";
    Tests::ExpectSameManager(manager, *typed);

    // The form without a type argument takes the class from the file and returns it beside the
    // object.
    KObjectRef any = KUtil::DeserializeBinary(path);
    EXPECT_EQ(any.type, TypeRegistry::Find<StandInQuizManager>());

    std::vector<std::uint8_t> bytes = KFile::ReadAllBytes(path);
    Tests::ExpectSameManager(manager, *KUtil::DeserializeBinary<StandInQuizManager>(bytes));
    // For a path, a missing file is an ordinary result, null or an empty reference. A file that
    // holds another class than the one asked for is an error, as the StandInOtherManager case
    // shows.
    EXPECT_EQ(KUtil::DeserializeBinary<StandInQuizManager>(Path("missing.bytes")), nullptr);
    EXPECT_FALSE(KUtil::DeserializeBinary(Path("missing.bytes")));
    EXPECT_THROW(KUtil::DeserializeBinary<Tests::StandInOtherManager>(path), KSerializationError);

    // One byte more than the object needs: the whole file must be used up, otherwise it is
    // refused.
    bytes.push_back(0);
    KFile::WriteAllBytes(path, bytes);
    EXPECT_THROW(KUtil::DeserializeBinary<StandInQuizManager>(path), KSerializationError)
        << "trailing garbage";
}

TEST_F(KUtilSerializationTest, GraphThatCannotBeStoredLeavesTheOldDataFile) {
    std::string path = Path("kept.bytes");
    KUtil::SerializeBinary(path, Tests::MakeStandInManager(2));
    std::string before = Contents(path);
    FormItem bad;
    // 0xC0 cannot occur in valid UTF-8, so this label makes the object impossible to store.
    bad.label = std::string("\xC0", 1);
    EXPECT_THROW(KUtil::SerializeBinary(path, bad), KSerializationError);
    // The failure must come before the old file is opened for writing or replaced, since its
    // contents have to stay the same.
    EXPECT_EQ(Contents(path), before);
}

TEST_F(KUtilSerializationTest, JsonRoundTripsEveryKindAndNamesDerivedClasses) {
    FormKinds in = SampleKinds();
    std::string text = KUtil::ToJson(in);
    EXPECT_EQ(text.find('\n'), std::string::npos) << "compact";
    nlohmann::json j = nlohmann::json::parse(text);
    EXPECT_EQ(j["ratio"].dump(), "0.1");
    EXPECT_EQ(j["precise"], "INF");
    // As a value the enumeration is stored by number, as a map key by member name: Angry is 5 here
    // and "Angry" in byMood.
    EXPECT_EQ(j["mood"], 5);
    EXPECT_EQ(j["where"], nlohmann::json::parse(R"({"x":1.5,"y":-2.0,"z":3.0})"));
    EXPECT_EQ(j["byMood"]["Angry"], "angry");
    EXPECT_TRUE(j["byPoint"].is_array()) << "keys without a text form are stored as pairs";
    EXPECT_EQ(j["items"][1]["$type"], "Kavro.Tests.FormSpecialItem");
    // The class is named only where it differs from the declared one: items[0] is a plain FormItem
    // in a list of FormItem and needs no "$type".
    EXPECT_FALSE(j["items"][0].contains("$type"));
    EXPECT_TRUE(j["none"].is_null());

    auto out = KUtil::FromJson<FormKinds>(text);
    ASSERT_NE(out, nullptr);
    ExpectSameKinds(in, *out);
}

TEST_F(KUtilSerializationTest, ManagerJsonRebuildsTheManagersOwnClass) {
    StandInQuizManager manager = Tests::MakeStandInManager(9);
    const StandInManagerBase& asBase = manager;
    std::string text = KUtil::ToJson(asBase);
    // rfind with position 0 can match only at the start, so this tests a prefix: "$type" must be
    // the first key of the root.
    EXPECT_EQ(text.rfind(R"({"$type":"Kavro.Tests.StandInQuizManager")", 0), 0u) << text.substr(0, 80);
    auto rebuilt = std::dynamic_pointer_cast<StandInQuizManager>(KUtil::FromJson<StandInManagerBase>(text));
    ASSERT_NE(rebuilt, nullptr);
    Tests::ExpectSameManager(manager, *rebuilt);
}

TEST_F(KUtilSerializationTest, JsonFailuresAreClear) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Each text is read as a FormKinds, and each message is looked for as a part of the full one,
    // so the wording around it may vary.
    std::vector<Case> cases = {
        {"{not json", "FromJson: the text is not JSON"},
        {"[1]", "FromJson: the root object expects a JSON object"},
        {R"({"small": 300})", "field 'small' of class 'Kavro.Tests.FormKinds' holds 300"},
        {R"({"text": 5})", "field 'text' of class 'Kavro.Tests.FormKinds' expects a text"},
        {R"({"mood": "Sad"})", "names no member of its enumeration"},
        {R"({"pair": [1, 2, 3]})", "holds 2 elements, the text 3"},
        {R"({"items": [{"$type": "Nobody"}]})", "names the unknown class 'Nobody'"},
        {R"({"items": [{"$type": "Kavro.Tests.FormKinds"}]})", "which is not a 'Kavro.Tests.FormItem'"},
        {R"({"$type": "Kavro.Tests.FormItem"})", "which is not a 'Kavro.Tests.FormKinds'"},
    };
    for (const Case& c : cases) {
        try {
            KUtil::FromJson<FormKinds>(c.json);
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const KSerializationError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.json << ": " << e.what();
        }
    }
    // Unknown keys are skipped, whatever their value, while a known key with a wrong value fails
    // as above.
    auto tolerant = KUtil::FromJson<FormKinds>(R"({"unknown": [1, 2], "small": 7})");
    EXPECT_EQ(tolerant->small, 7);
    EXPECT_EQ(tolerant->text, "") << "fields the text lacks keep their initial values";

    auto cycle = std::make_shared<FormCycle>();
    cycle->self = cycle;
    EXPECT_THROW(KUtil::ToJson(*cycle), KSerializationError);
    // The object holds the last reference to itself; without this reset it would never be freed.
    cycle->self.reset();
}

// Each scalar field takes only values of its own kind and, for whole numbers, its own width.
TEST_F(KUtilSerializationTest, JsonScalarsTakeOnlyTheirOwnKindAndRange) {
    struct Case {
        const char* json;
        const char* message; // null: accepted
    };
    // The pairs sit on both sides of a limit: 255 fits the 8-bit field and 256 does not; -32768
    // fits 16 bits and -32769 does not; 9223372036854775808 is 2^63, one more than the signed
    // 64-bit field holds. The texts "NaN" and "1.5" show that a number field takes special names
    // but not digits in quotes.
    const Case cases[] = {
        {R"({"small": 255})", nullptr},
        {R"({"small": 256})",
         "field 'small' of class 'Kavro.Tests.FormKinds' holds 256, which does not fit its number type"},
        {R"({"small": -1})", "holds -1, which does not fit its number type"},
        {R"({"small": "5"})", "expects a number, the text holds string \"5\""},
        {R"({"small": 1.5})", "expects a number, the text holds number 1.5"},
        {R"({"pair": [-32768, 32767]})", nullptr},
        {R"({"pair": [-32769, 0]})", "holds -32769, which does not fit its number type"},
        {R"({"big": 9223372036854775808})", "holds 9223372036854775808, which does not fit its number type"},
        {R"({"huge": 18446744073709551615})", nullptr},
        {R"({"huge": -1})", "holds -1, which does not fit its number type"},
        {R"({"flag": 1})", "expects a truth value, the text holds number 1"},
        {R"({"ratio": "NaN"})", nullptr},
        {R"({"ratio": "1.5"})", "expects a number, the text holds string \"1.5\""},
        {R"({"text": true})", "expects a text, the text holds boolean true"},
    };
    // Checks both ways: a text that should fail must not get past FromJson, and one that should
    // pass must not throw. The fatal check for null comes first because the message is then used
    // as a string.
    for (const Case& c : cases) {
        try {
            KUtil::FromJson<FormKinds>(c.json);
            EXPECT_EQ(c.message, nullptr) << c.json << " was accepted";
        } catch (const KSerializationError& e) {
            ASSERT_NE(c.message, nullptr) << c.json << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.json << ": " << e.what();
        }
    }
    // The accepted cases above show only that nothing was thrown; this checks that the limits
    // arrive with their exact values.
    auto extremes = KUtil::FromJson<FormKinds>(R"({"small": 255, "pair": [-32768, 32767], "ratio": "-INF"})");
    EXPECT_EQ(extremes->small, 255);
    EXPECT_EQ(extremes->pair[0], -32768);
    EXPECT_EQ(extremes->pair[1], 32767);
    EXPECT_EQ(extremes->ratio, -std::numeric_limits<float>::infinity());
}

TEST_F(KUtilSerializationTest, XmlDocumentRoundTripsEveryKind) {
    std::string path = Path("kinds.xml");
    FormKinds in = SampleKinds();
    KUtil::SerializeXML(path, in);

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(path.c_str()));
    // The root element has the short class name, without the "Kavro.Tests." of the registered one.
    pugi::xml_node root = doc.child("FormKinds");
    ASSERT_TRUE(root);
    // XML stores an enumeration value by name, where JSON stores the number 5.
    EXPECT_STREQ(root.child("mood").child_value(), "Angry");
    EXPECT_STREQ(root.child("where").child("y").child_value(), "-2");
    // A null pointer still gets an element, marked with nil, so it can be told from an object
    // whose fields are empty.
    EXPECT_STREQ(root.child("none").attribute("nil").value(), "true");
    // Derived items carry their registered name in a type attribute, which plays the part of
    // "$type" in JSON.
    EXPECT_STREQ(root.child("items")
                     .find_child_by_attribute("Item", "type", "Kavro.Tests.FormSpecialItem")
                     .child("label")
                     .child_value(),
                 "special");

    auto out = KUtil::DeserializeXML<FormKinds>(path);
    ASSERT_NE(out, nullptr);
    ExpectSameKinds(in, *out);

    auto manager = std::make_shared<StandInQuizManager>(Tests::MakeStandInManager(6));
    KUtil::SerializeXML(Path("manager.xml"), std::shared_ptr<StandInManagerBase>(manager));
    auto rebuilt = std::dynamic_pointer_cast<StandInQuizManager>(
        KUtil::DeserializeXML<StandInManagerBase>(Path("manager.xml")));
    ASSERT_NE(rebuilt, nullptr) << "the root's class is named in the document";
    Tests::ExpectSameManager(*manager, *rebuilt);
    // A null root has no object to write and is refused, unlike a null field.
    EXPECT_THROW(KUtil::SerializeXML(Path("none.xml"), std::shared_ptr<StandInQuizManager>()),
                 KSerializationError);

    // A missing file throws here, where the binary read returns null.
    EXPECT_THROW(KUtil::DeserializeXML<FormKinds>(Path("missing.xml")), std::runtime_error);
    // The root element is never closed, so parsing fails. The next text is well formed and fails
    // later, when "big" has to become a number.
    Put(Path("broken.xml"), "<FormKinds><small>1</small>");
    EXPECT_THROW(KUtil::DeserializeXML<FormKinds>(Path("broken.xml")), KSerializationError);
    Put(Path("badvalue.xml"), "<FormKinds><small>big</small></FormKinds>");
    EXPECT_THROW(KUtil::DeserializeXML<FormKinds>(Path("badvalue.xml")), KSerializationError);
}

TEST(KUtilStreams, SerializableStreamsGiveTheBytesWrittenAndReadBuffersInPlace) {
    std::vector<std::uint8_t> written = KUtil::MakeSerializableWriter([](BinaryWriter& writer) {
        // The room is reserved before the callback runs.
        EXPECT_GE(writer.Buffer().capacity(), KUtil::SerializableStreamCapacity);
        writer.WriteInt32(5);
        KSerialization::Serialize(writer, Tests::MakeStandInManager(1));
    });
    std::shared_ptr<StandInQuizManager> manager;
    KUtil::MakeDeserializableReader(written, [&](BinaryReader& reader) {
        // The integer was written ahead of the manager, so it must be taken off first for the
        // object to start at the right byte.
        EXPECT_EQ(reader.ReadInt32(), 5);
        manager = KSerialization::Deserialize<StandInQuizManager>(reader);
        EXPECT_TRUE(reader.IsAtEnd());
    });
    // The reader has called its callback by the time it returns, so the manager is set here.
    Tests::ExpectSameManager(Tests::MakeStandInManager(1), *manager);

    std::vector<std::uint8_t> streamed =
        KUtil::MakeSerializableStream([](std::ostream& stream) { stream << "abc"; });
    EXPECT_EQ(streamed, (std::vector<std::uint8_t>{'a', 'b', 'c'})) << "only the bytes written";
    KUtil::MakeDeserializableStream(streamed, [](std::istream& stream) {
        std::string text;
        stream >> text;
        EXPECT_EQ(text, "abc");
        // Reading the word ran into the end of the stream and set its end flag. The flags are
        // cleared before going back to offset 1, where the second byte, 'b', is read.
        stream.clear();
        stream.seekg(1);
        EXPECT_EQ(stream.get(), 'b');
    });
}

} // namespace
} // namespace Kavro
