// The small stores: SimpleDictionary and its text file, typed reads of XML nodes, bit masks.
#include <stdexcept>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "framework/data/KBitMask.h"
#include "framework/data/SimpleDictionary.h"
#include "framework/data/XMLExtensions.h"
#include "tests/framework/data/DataTestFolder.h"

namespace Kavro {
namespace {

using SimpleDictionaryTest = Tests::DataTestFolder;

// Save writes entries in insertion order, while Load splits each line at its first equals, so a
// value may itself hold equals signs. The keys list keeps the order in which keys first appear,
// and a repeated key keeps its place.
TEST_F(SimpleDictionaryTest, SavesOneLinePerEntryAndLoadsLinesBackByTheirFirstEquals) {
    SimpleDictionary store;
    store.Set("a", "1");
    store.Set("b", "2");
    store.Save("store.txt");
    EXPECT_EQ(Contents(Path("store.txt")), "a=1\nb=2\n");

    // Six lines give three entries: "x=y=z" becomes x with "y=z", the line with an empty key and
    // the line without equals are dropped, and both k lines share one entry.
    Put(Path("load.txt"), "x=y=z\n=v\nno equals\nk=first\r\nk=second\nempty=\n");
    SimpleDictionary loaded;
    // This entry shows that Load replaces the content instead of adding to it: if it survived, the
    // count below would be 4.
    loaded.Set("stale", "gone");
    loaded.Load(Path("load.txt"));
    EXPECT_EQ(loaded.keys, (std::vector<std::string>{"x", "k", "empty"}));
    EXPECT_EQ(loaded.Get("x"), "y=z");
    EXPECT_EQ(loaded.Get("k"), "second") << "a later line replaces the value";
    EXPECT_EQ(loaded.Get("empty"), "");
    EXPECT_EQ(loaded.Count(), 3);

    loaded.Load(Path("missing.txt"));
    EXPECT_EQ(loaded.Count(), 0) << "a missing file leaves the store empty";
}

// Values are stored as text and converted on reading, so one store serves every type. Single reads
// fall back to 0, false or the empty string, whereas the array reads throw on a piece they can't
// convert.
TEST(SimpleDictionary, TypedReads) {
    SimpleDictionary store;
    store.Set("int", " -42 ");
    store.Set("float", "2.5");
    store.Set("yes", "TRUE");
    store.Set("no", "nope");
    store.Set("digits", "1,2,3");
    store.Set("open", "1,2,");
    store.Set("gaps", "10,,7");
    store.Set("signed", "1,-2");
    store.Set("floats", "1.5;-2");
    store.Set("badfloats", "1.5;x");
    EXPECT_EQ(store.GetInt("int"), -42);
    // "2.5" is not cut down to 2: text that is not a whole number reads as 0, just like a missing
    // key.
    EXPECT_EQ(store.GetInt("float"), 0);
    EXPECT_EQ(store.GetInt("missing"), 0);
    EXPECT_EQ(store.GetFloat("float"), 2.5f);
    EXPECT_TRUE(store.GetBool("yes"));
    EXPECT_FALSE(store.GetBool("no"));
    EXPECT_EQ(store.Get("missing"), "");

    EXPECT_EQ(store.GetIntArray("digits"), (std::vector<std::int32_t>{1, 2, 3}));
    // The empty piece after the last comma still counts and reads as 0, as does the one between
    // two commas below, so positions in the array match positions in the text.
    EXPECT_EQ(store.GetIntArray("open"), (std::vector<std::int32_t>{1, 2, 0}));
    EXPECT_EQ(store.GetIntArray("gaps", ","), (std::vector<std::int32_t>{10, 0, 7}));
    // The integer array refuses a minus sign, although GetInt reads " -42 " and the float array
    // accepts "-2".
    EXPECT_THROW(store.GetIntArray("signed", ","), std::invalid_argument);
    EXPECT_EQ(store.GetFloatArray("floats", ';'), (std::vector<float>{1.5f, -2.0f}));
    EXPECT_THROW(store.GetFloatArray("badfloats", ';'), std::invalid_argument);

    // The key has already been read as -42, so this shows that a new value also takes effect after
    // an earlier read.
    store.Set("int", "5");
    EXPECT_EQ(store.GetInt("int"), 5);
    store.Remove("int");
    store.Remove("never there");
    EXPECT_EQ(store.Get("int"), "");
    // Ten different keys were set, the second "int" only replaced a value, and one removal took
    // effect: 10 - 1 = 9. Reading or removing an unknown key changes nothing.
    EXPECT_EQ(store.Count(), 9);
}

TEST(XMLExtensions, AttributesWithDefaultsAndReferenceForms) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<root flag="True" bad="maybe" n="12" f="0.25" word="x" v="1 2 3" v2="1 2"
                                        vx="a 2 3"><item>one</item><item> two <b>bold</b></item></root>)"));
    pugi::xml_node root = doc.child("root");
    EXPECT_TRUE(XMLExtensions::HasAttribute(root, "n"));
    EXPECT_FALSE(XMLExtensions::HasAttribute(root, "none"));
    EXPECT_EQ(XMLExtensions::GetAttr(root, "word"), "x");
    EXPECT_EQ(XMLExtensions::GetAttr(root, "none"), "");
    std::string text = "kept";
    // In the form with a target, a missing attribute gives false and leaves the target as it was.
    EXPECT_FALSE(XMLExtensions::GetAttr(root, "none", &text));
    EXPECT_EQ(text, "kept");

    EXPECT_TRUE(XMLExtensions::GetAttrBool(root, "flag", false));
    EXPECT_TRUE(XMLExtensions::GetAttrBool(root, "none", true));
    // The default stands in for a missing attribute only. "maybe" is present but is not a true
    // value, so the result is false despite the default of true.
    EXPECT_FALSE(XMLExtensions::GetAttrBool(root, "bad", true));
    bool flag = true;
    // The flag starts as true to show that it is overwritten here, so a false return does not by
    // itself mean an untouched target.
    EXPECT_FALSE(XMLExtensions::GetAttrBool(root, "bad", &flag));
    EXPECT_FALSE(flag);

    EXPECT_EQ(XMLExtensions::GetAttrInt(root, "n", 5), 12);
    EXPECT_EQ(XMLExtensions::GetAttrInt(root, "none", 5), 5);
    // The attribute exists but holds no number, so it reads as 0 and not as the default of 5.
    EXPECT_EQ(XMLExtensions::GetAttrInt(root, "word", 5), 0);
    EXPECT_EQ(XMLExtensions::GetAttrFloat(root, "f", 1), 0.25f);
    float f = 9;
    EXPECT_FALSE(XMLExtensions::GetAttrFloat(root, "none", &f));
    EXPECT_EQ(f, 9);
    std::int32_t n = 0;
    EXPECT_TRUE(XMLExtensions::GetAttrInt(root, "n", &n));
    EXPECT_EQ(n, 12);

    Vector3 dv(7, 8, 9);
    EXPECT_EQ(XMLExtensions::GetAttrVector3(root, "v", dv), Vector3(1, 2, 3));
    EXPECT_EQ(XMLExtensions::GetAttrVector3(root, "v2", dv), dv) << "two pieces give the default";
    EXPECT_EQ(XMLExtensions::GetAttrVector3(root, "none"), Vector3(0, 0, 0));
    // Three pieces are enough for a vector: the unreadable "a" becomes 0 and the other two keep
    // their values.
    EXPECT_EQ(XMLExtensions::GetAttrVector3(root, "vx"), Vector3(0, 2, 3));
    Vector3 v = dv;
    EXPECT_FALSE(XMLExtensions::GetAttrVector3(root, "v2", &v));
    EXPECT_EQ(v, dv);
    EXPECT_TRUE(XMLExtensions::GetAttrVector3(root, "v", &v));
    EXPECT_EQ(v, Vector3(1, 2, 3));
    EXPECT_EQ(XMLExtensions::GetAttrHexColor("#FF0000"), Color(0, 0, 0));
}

TEST(XMLExtensions, ChildrenByPathAndNodeTexts) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<root><item>one</item><item> two <b>bold</b></item><empty/></root>"));
    pugi::xml_node root = doc.child("root");
    EXPECT_EQ(XMLExtensions::GetChilds(root, "item").size(), 2u);
    // The path counts from one, as XPath does, so item[2] is the second item.
    EXPECT_STREQ(XMLExtensions::GetChild(root, "item[2]/b").child_value(), "bold");
    EXPECT_FALSE(XMLExtensions::GetChild(root, "nothing"));
    // With a path, the text includes that of nested elements and keeps its leading space. The form
    // that takes only a node, used below, gives the node's own text trimmed.
    EXPECT_EQ(XMLExtensions::GetNodeValue(root, "item[2]", "d"), " two bold");
    EXPECT_EQ(XMLExtensions::GetNodeValue(root, "nothing", "d"), "d");
    EXPECT_EQ(XMLExtensions::GetNodeValue(root.child("item").next_sibling("item")), "two");
    EXPECT_EQ(XMLExtensions::GetNodeValue(root.child("empty")), "");
}

TEST(KBitMask, SetsClearsAndTestsFlags) {
    EXPECT_TRUE(KBitMask::IsMaskSet(6, 2));
    // A mask counts as set only if all its bits are: 6 is 110 and 3 is 011 in binary, so the
    // lowest bit is lacking. A zero mask is never reported as set.
    EXPECT_FALSE(KBitMask::IsMaskSet(6, 3));
    EXPECT_FALSE(KBitMask::IsMaskSet(6, 0));
    std::int32_t flags = 0;
    KBitMask::SetMask(flags, 5);
    KBitMask::UnsetMask(flags, 1);
    EXPECT_EQ(flags, 4);
    std::int64_t wide = 0;
    // Bit 40 lies outside 32 bits, so a narrowing anywhere in the 64-bit overloads would lose it.
    KBitMask::SetMask(wide, std::int64_t(1) << 40);
    EXPECT_TRUE(KBitMask::IsMaskSet(wide, std::int64_t(1) << 40));
    KBitMask::UnsetMask(wide, std::int64_t(1) << 40);
    EXPECT_EQ(wide, 0);

    enum class Flags : std::int64_t { A = 1, B = 2, C = std::int64_t(1) << 50 };
    Flags set = Flags::A;
    KBitMask::Set(set, Flags::C);
    EXPECT_TRUE(KBitMask::IsSet(set, Flags::C));
    // The set holds A and C at this point, so Compare tests for contained bits and not for
    // equality.
    EXPECT_TRUE(KBitMask::Compare(set, Flags::A));
    EXPECT_FALSE(KBitMask::Compare(set, Flags::B));
    KBitMask::Unset(set, Flags::A);
    EXPECT_EQ(set, Flags::C);
}

} // namespace
} // namespace Kavro
