/*
 * Pins down the behaviour of the collection helpers by running them on small literal containers
 * and comparing what comes back or what is left in the container. The map helpers run once per map
 * type through a typed suite; the list, array, sequence, two-key map and comparer tests are plain
 * tests that share no state. Item and SameKey supply elements that count as equal by key yet stay
 * distinguishable by id, which shows the sequence and comparer tests which of several equal
 * elements was kept. Null collections and empty callables are covered as well, with
 * std::invalid_argument as the expected outcome.
 */
#include <array>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/util/ArrayExtensions.h"
#include "framework/util/DictionaryExtensions.h"
#include "framework/util/ListExtensions.h"
#include "framework/util/MultiKeyDictionary.h"
#include "framework/util/PredicateComparer.h"
#include "framework/util/SequenceExtensions.h"

namespace Kavro {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// An element whose key and identity differ, so tests can tell equal keys apart.
struct Item {
    int key;
    char id;
    // Compares both key and id, so an expected Item{1, 'b'} does not match Item{1, 'c'}, although
    // SameKey calls those two equal.
    bool operator==(const Item&) const = default;
};
bool SameKey(const Item& a, const Item& b) {
    return a.key == b.key;
}

// Empty fixture that only carries the map type: each typed test is instantiated once per entry of
// MapTypes and sees that entry as TypeParam. Since one entry is unordered, the tests must not rely
// on iteration order and compare by lookup or by whole-map equality.
template <class Map>
class DictionaryExtensionsTest : public testing::Test {};
using MapTypes = testing::Types<std::map<std::string, int>, std::unordered_map<std::string, int>>;
TYPED_TEST_SUITE(DictionaryExtensionsTest, MapTypes);

TYPED_TEST(DictionaryExtensionsTest, ReadsAndChangesEntries) {
    TypeParam dic{{"one", 1}, {"two", 2}};
    EXPECT_EQ(DictionaryExtensions::GetValue(dic, "one", -1), 1);
    EXPECT_EQ(DictionaryExtensions::GetValue(dic, "ten", -1), -1);
    EXPECT_FALSE(dic.contains("ten")); // reading an absent key adds nothing

    DictionaryExtensions::SetValue(dic, "one", 11);
    DictionaryExtensions::SetValue(dic, "three", 3);
    EXPECT_EQ(dic.at("one"), 11);
    EXPECT_EQ(dic.at("three"), 3);

    // "two" is present, so 22 is dropped and 2 stays, where SetValue would have overwritten it as
    // it did with "one".
    DictionaryExtensions::TryAdd(dic, "two", 22);
    DictionaryExtensions::TryAdd(dic, "four", 4);
    EXPECT_EQ(dic.at("two"), 2);
    EXPECT_EQ(dic.at("four"), 4);

    DictionaryExtensions::TryRemove(dic, "two");
    EXPECT_FALSE(dic.contains("two"));
    // The copy allows a whole-map comparison, which would reveal a lost, added or altered entry
    // after removing an absent key.
    const TypeParam before = dic;
    DictionaryExtensions::TryRemove(dic, "absent");
    EXPECT_EQ(dic, before);
}

TYPED_TEST(DictionaryExtensionsTest, RemoveAllRemovesTheMatchingValues) {
    TypeParam dic{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
    // The predicate receives the value, not the key: 2 and 4 are even, so "b" and "d" go.
    DictionaryExtensions::RemoveAll(dic, [](int v) { return v % 2 == 0; });
    EXPECT_EQ(dic, (TypeParam{{"a", 1}, {"c", 3}}));
    // Matching everything makes the helper erase through to the last entry, the case where an
    // iterator kept past an erase would break.
    DictionaryExtensions::RemoveAll(dic, [](int) { return true; });
    EXPECT_TRUE(dic.empty());
}

TEST(ListExtensions, AddUniqueAppendsOnlyNewElements) {
    std::vector<std::string> list{"a", "b"};
    // The result tells whether the element was appended, so a duplicate gives false and leaves the
    // list as it was.
    EXPECT_TRUE(ListExtensions::AddUnique(list, std::string("c")));
    EXPECT_FALSE(ListExtensions::AddUnique(list, std::string("a")));
    EXPECT_THAT(list, ElementsAre("a", "b", "c"));
}

TEST(ListExtensions, ResizeDropsFromTheEndOrAppendsCopies) {
    std::vector<int> list{1, 2, 3};
    // The third argument only fills new slots: growing from 3 to 5 appends two 9s and keeps 1, 2,
    // 3.
    ListExtensions::Resize(list, 5, 9);
    EXPECT_THAT(list, ElementsAre(1, 2, 3, 9, 9));
    EXPECT_GE(list.capacity(), 5u);
    // The size already fits, so the 7 must not appear anywhere.
    ListExtensions::Resize(list, 5, 7);
    EXPECT_THAT(list, ElementsAre(1, 2, 3, 9, 9));
    ListExtensions::Resize(list, 1, 7);
    EXPECT_THAT(list, ElementsAre(1));
    ListExtensions::Resize(list, 0, 7);
    EXPECT_TRUE(list.empty());
}

TEST(ArrayExtensions, NullOrEmpty) {
    // A typed null pointer resolves differently from a bare nullptr, so both forms are checked.
    const std::vector<int>* missing = nullptr;
    const std::vector<int> empty;
    const std::vector<int> filled{1};
    const std::array<int, 0> none{};
    EXPECT_TRUE(ArrayExtensions::IsNullOrEmpty(nullptr));
    EXPECT_TRUE(ArrayExtensions::IsNullOrEmpty(missing));
    EXPECT_TRUE(ArrayExtensions::IsNullOrEmpty(&empty));
    EXPECT_TRUE(ArrayExtensions::IsNullOrEmpty(empty));
    EXPECT_TRUE(ArrayExtensions::IsNullOrEmpty(none));
    EXPECT_TRUE(ArrayExtensions::IsNullOrEmpty(std::span<const int>()));
    EXPECT_FALSE(ArrayExtensions::IsNullOrEmpty(&filled));
    EXPECT_FALSE(ArrayExtensions::IsNullOrEmpty(filled));
    EXPECT_FALSE(ArrayExtensions::IsNullOrEmpty(std::span<const int>(filled)));
}

TEST(SequenceExtensions, ForEachVisitsInOrder) {
    const std::list<int> items{3, 1, 2};
    std::vector<int> seen;
    SequenceExtensions::ForEach(items, [&seen](int v) { seen.push_back(v); });
    EXPECT_THAT(seen, ElementsAre(3, 1, 2));

    std::vector<int> values{1, 2, 3};
    // The lambda takes int&, so ForEach has to hand over the elements themselves; working on
    // copies would leave 1, 2, 3.
    SequenceExtensions::ForEach(values, [](int& v) { v *= 10; });
    EXPECT_THAT(values, ElementsAre(10, 20, 30));
}

// Ties go opposite ways: among equal smallest keys the earlier element wins, 'b' before 'c', while
// among equal largest keys the later one does, 'c' after 'b'.
TEST(SequenceExtensions, MinByAndMaxByPickFirstSmallestAndLastLargest) {
    auto key = [](const Item& item) { return item.key; };
    const std::vector<Item> mins{{2, 'a'}, {1, 'b'}, {1, 'c'}};
    EXPECT_EQ(SequenceExtensions::MinBy(mins, key), (Item{1, 'b'}));
    const std::vector<Item> maxes{{3, 'a'}, {5, 'b'}, {5, 'c'}};
    EXPECT_EQ(SequenceExtensions::MaxBy(maxes, key), (Item{5, 'c'}));
    const std::vector<Item> single{{4, 'z'}};
    EXPECT_EQ(SequenceExtensions::MinBy(single, key), (Item{4, 'z'}));
    EXPECT_EQ(SequenceExtensions::MaxBy(single, key), (Item{4, 'z'}));

    const std::vector<Item> empty;
    // An empty range has no element to return, so the result is an empty optional rather than an
    // error.
    EXPECT_EQ(SequenceExtensions::MinBy(empty, key), std::nullopt);
    EXPECT_EQ(SequenceExtensions::MaxBy(empty, key), std::nullopt);

    // Keys of any ordered kind, over any range.
    const std::list<std::string> words{"pear", "fig", "apple", "kiwi"};
    // Lengths are 4, 3, 5 and 4, so "fig" and "apple" win without a tie.
    auto length = [](const std::string& s) { return s.size(); };
    EXPECT_EQ(SequenceExtensions::MinBy(words, length), "fig");
    EXPECT_EQ(SequenceExtensions::MaxBy(words, length), "apple");
}

TEST(SequenceExtensions, ExceptAndIntersectCompareWithTheTest) {
    const std::vector<Item> a{{1, 'a'}, {2, 'a'}, {2, 'b'}, {3, 'a'}, {1, 'b'}};
    const std::vector<Item> b{{2, 'x'}, {4, 'y'}};
    // Keys in a run 1, 2, 2, 3, 1. Except drops both 2s and then the second 1 as a repeat, leaving
    // 1 and 3 with id 'a'. Intersect keeps only the first 2, and takes it from a, so id 'x' does
    // not show up.
    EXPECT_THAT(SequenceExtensions::Except(a, b, SameKey), ElementsAre(Item{1, 'a'}, Item{3, 'a'}));
    EXPECT_THAT(SequenceExtensions::Intersect(a, b, SameKey), ElementsAre(Item{2, 'a'}));

    const std::vector<Item> none;
    // Excluding nothing still collapses repeats: five elements become three, the first of each
    // key.
    EXPECT_THAT(SequenceExtensions::Except(a, none, SameKey),
                ElementsAre(Item{1, 'a'}, Item{2, 'a'}, Item{3, 'a'}));
    EXPECT_TRUE(SequenceExtensions::Intersect(a, none, SameKey).empty());
    EXPECT_TRUE(SequenceExtensions::Except(none, b, SameKey).empty());

    // The test decides equality: here, keys within one of each other.
    const std::vector<int> numbers{1, 5, 9};
    const std::vector<int> near{4};
    // Closeness is not transitive, so the numbers sit 4 apart to keep them from matching one
    // another; only 5 is within one of 4.
    auto close = [](int x, int y) { return x - y <= 1 && y - x <= 1; };
    EXPECT_THAT(SequenceExtensions::Except(numbers, near, close), ElementsAre(1, 9));
    EXPECT_THAT(SequenceExtensions::Intersect(numbers, near, close), ElementsAre(5));
}

TEST(SequenceExtensions, FindIndex) {
    const std::vector<int> items{4, 7, 7, 2};
    auto isSeven = [](int v) { return v == 7; };
    // Index 2 matches too; the first match is the one reported.
    EXPECT_EQ(SequenceExtensions::FindIndex(items, isSeven), 1);
    EXPECT_EQ(SequenceExtensions::FindIndex(items, [](int v) { return v > 100; }), -1);
    EXPECT_EQ(SequenceExtensions::FindIndex(std::vector<int>{}, isSeven), -1);
    EXPECT_EQ(SequenceExtensions::FindIndex(&items, isSeven), 1);
    // A list has no random access, so the index has to be counted along the way: 7 is the third
    // element, index 2.
    EXPECT_EQ(SequenceExtensions::FindIndex(std::list<int>{1, 2, 7}, std::function<bool(int)>(isSeven)), 2);
}

TEST(SequenceExtensions, FindIndexRejectsMissingArguments) {
    const std::vector<int>* missing = nullptr;
    const std::vector<int> items{1};
    // Runs the call and returns the exception text, so a test can check which argument was named.
    // "no error" contains neither "items" nor "predicate", so a call that does not throw fails the
    // check.
    auto messageOf = [](auto call) -> std::string {
        try {
            call();
        } catch (const std::invalid_argument& e) {
            return e.what();
        }
        return "no error";
    };
    EXPECT_THAT(messageOf([&] { SequenceExtensions::FindIndex(missing, [](int) { return true; }); }),
                HasSubstr("items"));
    EXPECT_THAT(messageOf([&] { SequenceExtensions::FindIndex(items, std::function<bool(int)>()); }),
                HasSubstr("predicate"));
    // A null function pointer is a different callable type from an empty std::function, and has to
    // be refused likewise.
    bool (*noFunction)(int) = nullptr;
    EXPECT_THAT(messageOf([&] { SequenceExtensions::FindIndex(items, noFunction); }), HasSubstr("predicate"));
}

TEST(MultiKeyDictionary, IndexCreatesInnerMapsAndContainsKeyLooksTwoDeep) {
    MultiKeyDictionary<std::string, int, std::string> dic;
    EXPECT_FALSE(dic.ContainsKey("grade", 1));
    EXPECT_TRUE(dic.empty()); // asking does not create

    EXPECT_TRUE(dic["grade"].empty());
    EXPECT_EQ(dic.size(), 1u); // indexing stores the new inner map
    dic["grade"][3] = "three";
    EXPECT_TRUE(dic.ContainsKey("grade", 3));
    EXPECT_FALSE(dic.ContainsKey("grade", 4));
    // The outer key is absent here, so the lookup has to answer false before reaching for an inner
    // map.
    EXPECT_FALSE(dic.ContainsKey("stage", 3));
    EXPECT_EQ(dic["grade"].at(3), "three");
}

TEST(PredicateComparer, EqualityIsTheTestAndEveryHashIsZero) {
    const PredicateComparer<Item> byKey(SameKey);
    EXPECT_TRUE(byKey.Equals({1, 'a'}, {1, 'b'}));
    EXPECT_FALSE(byKey.Equals({1, 'a'}, {2, 'a'}));
    // Items equal under the test may differ in their fields, so a hash built from those could
    // separate them. A constant hash leaves the decision to the test.
    EXPECT_EQ(byKey.GetHashCode({1, 'a'}), 0);
    EXPECT_EQ(byKey.GetHashCode({9, 'q'}), 0);

    // In a hashing container every pair meets the test.
    std::unordered_set<Item, PredicateComparer<Item>, PredicateComparer<Item>> set(0, byKey, byKey);
    // Keys arrive as 1, 2, 1, 2; the last two equal earlier ones and are not inserted.
    for (Item item : {Item{1, 'a'}, Item{2, 'a'}, Item{1, 'b'}, Item{2, 'c'}})
        set.insert(item);
    EXPECT_EQ(set.size(), 2u);
    // Id 'z' was not inserted, yet the stored item with key 2 answers for it.
    EXPECT_TRUE(set.contains(Item{2, 'z'}));

    EXPECT_THROW(PredicateComparer<int>(std::function<bool(const int&, const int&)>()),
                 std::invalid_argument);
}

} // namespace
} // namespace Kavro
