// The teacher's page's pure parts: the pupil list reader's good and bad lines, and the made-up
// passwords for children.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tools/sorvane-game-server/teacher/ChildPassword.h"
#include "tools/sorvane-game-server/teacher/PupilListReader.h"

namespace SorvaneServer {
namespace {

struct BadListCase {
    const char* name;
    std::string text;
    int line;            // of the one error
    const char* message; // part of its text
};

class PupilListBadRowTest : public testing::TestWithParam<BadListCase> {};

TEST_P(PupilListBadRowTest, EachBadLineIsNamedWithItsNumber) {
    const BadListCase& c = GetParam();
    const PupilList list = PupilListReader::Read(c.text);
    ASSERT_EQ(list.errors.size(), 1u) << c.text;
    EXPECT_EQ(list.errors[0].line, c.line);
    EXPECT_NE(list.errors[0].message.find(c.message), std::string::npos) << list.errors[0].message;
}

// One letter more than the 64 that the LongId case looks for in the message.
const std::string kLong(65, 'a');

INSTANTIATE_TEST_SUITE_P(
    Lines, PupilListBadRowTest,
    testing::Values(BadListCase{"NoGrade", "kim01,4\nlee02\n", 2, "학년"},
                    BadListCase{"GradeZero", "kim01,0\n", 1, "1부터 6"},
                    BadListCase{"GradeSeven", "kim01,4\nlee02,7\n", 2, "1부터 6"},
                    BadListCase{"GradeWord", "kim01,넷\n", 1, "1부터 6"},
                    BadListCase{"GradeFraction", "kim01,4.5\n", 1, "1부터 6"},
                    BadListCase{"IdWithSpaceInQuotes", "\"kim 01\",4\n", 1, "빈칸"},
                    BadListCase{"EmptyId", ",4\n", 1, "비어"}, BadListCase{"LongId", kLong + ",4\n", 1, "64"},
                    BadListCase{"TooManyCells", "kim01,4,pw,extra\n", 1, "칸이 너무"},
                    BadListCase{"OpenQuote", "\"kim01,4\n", 1, "따옴표"},
                    BadListCase{"TextAfterQuote", "\"kim\"01,4\n", 1, "따옴표"},
                    BadListCase{"DuplicateId", "kim01,4\nlee02,4\nkim01,5\n", 3, "1번째 줄"},
                    BadListCase{"NotUtf8", "kim01,4\n\xff\xfe,3\n", 0, "UTF-8"},
                    BadListCase{"Nothing", "\n  \n,,\n", 0, "없습니다"}),
    [](const testing::TestParamInfo<BadListCase>& info) { return info.param.name; });

TEST(PupilListReaderTest, SpreadsheetCsvPastedAndTypedListsReadAlike) {
    const std::string csv =
        "\xEF\xBB\xBF아이디,학년,비밀번호\r\nkim01,4,\r\n\"lee,02\",5,\"pa\"\"ss\"\r\n\r\n";
    // Between tabs a comma and a lone quote are plain text, and the grade may carry its unit.
    const std::string pasted = "kim01\t4\t\nlee,02\t5학년\tpa\"ss\n";
    const std::string typed = "  kim01   4\n\"lee,02\" 5 \"pa\"\"ss\"\n";
    for (const std::string& text : {csv, pasted, typed}) {
        const PupilList list = PupilListReader::Read(text);
        // The message is built only when the check fails, so errors[0] is not touched on an empty
        // list.
        ASSERT_TRUE(list.errors.empty()) << text << ": " << list.errors[0].message;
        ASSERT_EQ(list.rows.size(), 2u) << text;
        EXPECT_EQ(list.rows[0].loginId, "kim01");
        EXPECT_EQ(list.rows[0].grade, 4);
        EXPECT_EQ(list.rows[0].password, "");
        EXPECT_EQ(list.rows[1].loginId, "lee,02");
        EXPECT_EQ(list.rows[1].grade, 5);
        EXPECT_EQ(list.rows[1].password, "pa\"ss");
    }
}

TEST(PupilListReaderTest, AllBadLinesAreReportedTogetherAndTheGoodOnesKept) {
    const PupilList list = PupilListReader::Read("id,grade\nkim01,4\nbad id,4\nlee02,9\npark03,3\n");
    ASSERT_EQ(list.errors.size(), 2u);
    EXPECT_EQ(list.errors[0].line, 3);
    EXPECT_EQ(list.errors[1].line, 4);
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[1].line, 5);
}

TEST(PupilListReaderTest, MoreThanAClassAtOnceIsRefused) {
    std::string text;
    // Running up to and including MaxPupils makes one row too many; the ids all differ, so no
    // duplicate error joins in.
    for (std::size_t i = 0; i <= PupilListReader::MaxPupils; ++i)
        text += "p" + std::to_string(i) + ",3\n";
    const PupilList list = PupilListReader::Read(text);
    ASSERT_EQ(list.errors.size(), 1u);
    EXPECT_EQ(list.errors[0].line, 0);
}

TEST(ChildPasswordTest, SyllablesThenTwoDigitsFromTheEasyLetters) {
    // 13 consonants times 5 vowels give 65 syllables, and 65 * 65 * 65 * 64 number pairs make
    // 17,576,000 passwords.
    const std::regex shape("([bdfghkmnprstz][aeiou]){3}[2-9]{2}");
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string password = ChildPassword::Make();
        ASSERT_TRUE(std::regex_match(password, shape)) << password;
        seen.insert(password);
    }
    // About 17 million passwords: 2000 draws repeat hardly ever.
    EXPECT_GT(seen.size(), 1990u);
}

TEST(ChildPasswordTest, EveryLetterOfEachSetCanBeDrawn) {
    // The function passed in gets the size of a set and returns an index below it: 0 picks the
    // first of each set, bound - 1 the last.
    EXPECT_EQ(ChildPassword::Make([](std::uint32_t) { return 0u; }), "bababa22");
    EXPECT_EQ(ChildPassword::Make([](std::uint32_t bound) { return bound - 1; }), "zuzuzu99");
}

} // namespace
} // namespace SorvaneServer
