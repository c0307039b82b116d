/*
 * Checks the level and the text of what KLogger writes, as seen by a LogCapture that exists before
 * the call. The table tests use a new capture for each case, so that entries from an earlier case
 * do not disturb the counts. The remaining tests cover the forms that take a flag first, the
 * choice between those and the plain forms, and the colour tags.
 */
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "framework/util/KLogger.h"
#include "platform/core/Log.h"

namespace Kavro {
namespace {

// The call is stored as a function and not run while the table is built, because it must happen
// after the capture has been created.
struct LevelCase {
    const char* name;
    std::function<void()> write;
    LogLevel level;
    std::string text;
};

TEST(KLogger, EachOperationWritesItsLevel) {
    // Without arguments the text is not treated as a format, so "plain {0}" keeps its braces. The
    // error row also formats: 2.26 to one decimal is 2.3.
    const std::vector<LevelCase> cases = {
        {"Write", [] { KLogger::Write("score {0}", 10); }, LogLevel::Info, "score 10"},
        {"WriteFormat", [] { KLogger::WriteFormat("{0}/{1}", 1, 2); }, LogLevel::Info, "1/2"},
        {"WriteWarning", [] { KLogger::WriteWarning("[Warning] {0}", "slow"); }, LogLevel::Warning,
         "[Warning] slow"},
        {"WriteError", [] { KLogger::WriteError("bad {0:0.0}", 2.26f); }, LogLevel::Error, "bad 2.3"},
        {"Write without arguments", [] { KLogger::Write("plain {0}"); }, LogLevel::Info, "plain {0}"},
    };
    for (const LevelCase& c : cases) {
        LogCapture capture;
        c.write();
        auto entries = capture.Entries();
        // This must stop the test on a mismatch, as entries[0] is read next and would be out of
        // range on an empty list.
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries[0].level, c.level) << c.name;
        EXPECT_EQ(entries[0].text, c.text) << c.name;
    }
}

TEST(KLogger, FlagFormsWriteOnlyWhenTheFlagIsTrue) {
    const std::vector<LevelCase> cases = {
        {"Write", [] { KLogger::Write(true, "a {0}", 1); }, LogLevel::Info, "a 1"},
        {"WriteWarning", [] { KLogger::WriteWarning(true, "b {0}", 2); }, LogLevel::Warning, "b 2"},
        {"WriteError", [] { KLogger::WriteError(true, "c {0}", 3); }, LogLevel::Error, "c 3"},
    };
    for (const LevelCase& c : cases) {
        LogCapture capture;
        c.write();
        ASSERT_EQ(capture.Entries().size(), 1u) << c.name;
        EXPECT_EQ(capture.Count(c.level, c.text), 1) << c.name;
    }
    // One capture serves all three calls here, since the expected result is that none of them
    // writes.
    LogCapture capture;
    KLogger::Write(false, "a {0}", 1);
    KLogger::WriteWarning(false, "b {0}", 2);
    KLogger::WriteError(false, "c {0}", 3);
    EXPECT_TRUE(capture.Entries().empty());
}

// A format text converts to bool, so text arguments must not be taken for the flag form.
TEST(KLogger, TextArgumentsAreNotMistakenForTheFlagForm) {
    // Read as the flag form, the first call would take "Name {0}" as true and log just "Mina".
    // Each argument type is tried because each converts differently during overload resolution.
    LogCapture capture;
    std::string_view view = "Mina";
    std::string text = "Jun";
    const char* pointer = "Hana";
    KLogger::Write("Name {0}", view);
    KLogger::WriteWarning("Name {0}", text);
    KLogger::WriteError("Name {0}", pointer);
    KLogger::Write("Name {0}", "literal");
    EXPECT_EQ(capture.Count(LogLevel::Info, "Name Mina"), 1);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "Name Jun"), 1);
    EXPECT_EQ(capture.Count(LogLevel::Error, "Name Hana"), 1);
    EXPECT_EQ(capture.Count(LogLevel::Info, "Name literal"), 1);
}

TEST(KLogger, ColorWriteWrapsTheTextInTheColourTag) {
    LogCapture capture;
    KLogger::ColorWrite(eLogColor::CYAN, "[DataInfoManager] ReadAllBinaryDataInfos:");
    // The arguments are filled in before the tag is wrapped around the text; 0.26 to one decimal
    // gives 0.3.
    KLogger::ColorWrite(eLogColor::CYAN, "[DataInfoManager] {0} rows in {1:0.0} s", 12, 0.26f);
    auto entries = capture.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, LogLevel::Info);
    EXPECT_EQ(entries[0].text, "<color=cyan>[DataInfoManager] ReadAllBinaryDataInfos:</color>");
    EXPECT_EQ(entries[1].text, "<color=cyan>[DataInfoManager] 12 rows in 0.3 s</color>");
}

TEST(KLogger, EveryColourHasItsOpeningTag) {
    // The tag is the member name in lower case, CLEAR included, and the closing tag is the same
    // for each colour.
    const std::vector<std::pair<eLogColor, std::string>> tags = {
        {eLogColor::BLACK, "<color=black>"},   {eLogColor::RED, "<color=red>"},
        {eLogColor::YELLOW, "<color=yellow>"}, {eLogColor::BLUE, "<color=blue>"},
        {eLogColor::GRAY, "<color=gray>"},     {eLogColor::GREEN, "<color=green>"},
        {eLogColor::CYAN, "<color=cyan>"},     {eLogColor::CLEAR, "<color=clear>"},
        {eLogColor::WHITE, "<color=white>"},
    };
    for (const auto& [color, tag] : tags) {
        LogCapture capture;
        KLogger::ColorWrite(color, "x");
        EXPECT_EQ(capture.Count(LogLevel::Info, tag + "x</color>"), 1) << tag;
    }
}

} // namespace
} // namespace Kavro
