// The sheet reader against spreadsheets written by libxlsxwriter: skipped rows, column marks and
// their conversions, short rows, the end of a sheet, and the closing line.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/data/KDataColumns.h"
#include "framework/data/KDataInfo.h"
#include "framework/data/KDataInfoManager.h"
#include "framework/data/KDataTable.h"
#include "framework/util/KLogger.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "tests/framework/data/DataInfoTestWorkbook.h"

namespace Kavro::Tests {
namespace {

// Reads sheets made from rows of cells into record objects and checks both the records and the log
// lines that reading leaves. Registration ties each record class to its sheet: KDataColumns maps
// field names to column indexes, and KDataTable lists the row indexes to skip. The tests build a
// workbook, pass it to KDataInfoManager::LoadExcelSheet and walk the result, mostly through
// ReadSheet. A LogCapture has to exist before the walk, because field failures and the closing
// line are logged while rows are read.
enum class eDataInfoSheetKind : std::int32_t { Plain = 0, Rare = 1, Epic = 2 };

class DataInfoSheetItem : public KDataInfo {
public:
    std::int32_t Id = -1;
    std::string Name = "unset";
    eDataInfoSheetKind Kind = eDataInfoSheetKind::Plain;
    float Scale = -1;
    std::vector<std::string> Tags;
    // The {0, 0} entry tells a failed conversion, which keeps it, from an empty cell, which clears
    // the map.
    std::map<std::int32_t, std::int32_t> Weights{{0, 0}};
    std::string Note = "untouched"; // no column
};

// Reads a name from column A; an empty name ends the sheet. Skips no row.
class DataInfoSheetStopItem : public KDataInfo {
public:
    std::string Name;
    // This can only be judged once the row has been read into the record, since it depends on
    // Name.
    bool IsValid() const override { return !Name.empty(); }
};

// Leaves IsValid as it is in the base, so a row without cells still gives a record, with Id at -1.
class DataInfoSheetSkipItem : public KDataInfo {
public:
    std::int32_t Id = -1;
};

// The base's marks and table mark apply; its own mark moves Name to column H.
class DataInfoSheetDerivedItem : public DataInfoSheetItem {
public:
    std::int32_t Extra = 0;
};

// Its column marks name a field that is not registered, which makes loading fail.
class DataInfoSheetBadItem : public KDataInfo {
public:
    std::int32_t Id = 0;
};

KAVRO_REGISTER_TYPE(eDataInfoSheetKind, "Kavro.Tests.eDataInfoSheetKind")
    .EnumMember("Plain", eDataInfoSheetKind::Plain)
    .EnumMember("Rare", eDataInfoSheetKind::Rare)
    .EnumMember("Epic", eDataInfoSheetKind::Epic);
// Indexes count from zero, so 0 is column A and 5 is column F. Row index 0, the header, is
// skipped. Note is registered but has no mark, so reading leaves it alone.
KAVRO_REGISTER_TYPE(DataInfoSheetItem, "Kavro.Tests.DataInfoSheetItem")
    .Base<KDataInfo>()
    .Field("Id", &DataInfoSheetItem::Id)
    .Field("Name", &DataInfoSheetItem::Name)
    .Field("Kind", &DataInfoSheetItem::Kind)
    .Field("Scale", &DataInfoSheetItem::Scale)
    .Field("Tags", &DataInfoSheetItem::Tags)
    .Field("Weights", &DataInfoSheetItem::Weights)
    .Field("Note", &DataInfoSheetItem::Note)
    .Attribute(KDataTable{{0}})
    .Attribute(KDataColumns{
        {{"Id", 0}, {"Name", 1}, {"Kind", 2}, {"Scale", 3}, {"Tags", 4}, {"Weights", 5}}});
// Without a table mark the first row is already data.
KAVRO_REGISTER_TYPE(DataInfoSheetStopItem, "Kavro.Tests.DataInfoSheetStopItem")
    .Base<KDataInfo>()
    .Field("Name", &DataInfoSheetStopItem::Name)
    .Attribute(KDataColumns{{{"Name", 0}}});
KAVRO_REGISTER_TYPE(DataInfoSheetSkipItem, "Kavro.Tests.DataInfoSheetSkipItem")
    .Base<KDataInfo>()
    .Field("Id", &DataInfoSheetSkipItem::Id)
    .Attribute(KDataTable{{0, 2}})
    .Attribute(KDataColumns{{{"Id", 0}}});
// Name is marked here without a Field entry of its own; it is found through the base class.
KAVRO_REGISTER_TYPE(DataInfoSheetDerivedItem, "Kavro.Tests.DataInfoSheetDerivedItem")
    .Base<DataInfoSheetItem>()
    .Field("Extra", &DataInfoSheetDerivedItem::Extra)
    .Attribute(KDataColumns{{{"Extra", 6}, {"Name", 7}}});
KAVRO_REGISTER_TYPE(DataInfoSheetBadItem, "Kavro.Tests.DataInfoSheetBadItem")
    .Base<KDataInfo>()
    .Field("Id", &DataInfoSheetBadItem::Id)
    .Attribute(KDataColumns{{{"Id", 0}, {"Missing", 1}}});

using Row = std::vector<DataInfoCell>;
// Fields are tied to columns by index, so the titles only fill the skipped row.
const Row kHeader = {"Id", "Name", "Kind", "Scale", "Tags", "Weights"};

// Closing lines are logged in colour, so an expected whole line needs the same formatting.
std::string Blue(const std::string& text) {
    return KLogger::ColorFormat(eLogColor::BLUE, text);
}

// Counts by the common beginning, since the sheet, the field and the reason differ from line to
// line.
int ExceptionLines(const LogCapture& log) {
    int n = 0;
    for (const LogEntry& e : log.Entries())
        if (e.text.find("[Exception]Load [") != std::string::npos) ++n;
    return n;
}

// ToVector walks the sheet to its end before the local workbook is destroyed; the records are
// shared pointers and outlive it.
template <class T>
std::vector<std::shared_ptr<T>> ReadSheet(const std::vector<Row>& rows, const std::string& name = "Items") {
    XlsxWorkbook book = MakeDataInfoWorkbook({{name, rows}});
    return KDataInfoManager::LoadExcelSheet<T>(book, name).ToVector();
}

TEST(DataInfoSheetReaderTest, SkipsTheHeaderRowAndCountsOnlyProducedRecords) {
    LogCapture log;
    auto items =
        ReadSheet<DataInfoSheetItem>({kHeader,
                                      {1, "사과", "Rare", 1.5, "red,sweet", "1,10#2,20"},
                                      {2, "배", "Epic", 2, DataInfoCell::Blank(), DataInfoCell::Blank()},
                                      {3, "감", "Plain", 0.25, "a b", "7,70"}});
    // Stops the test here on a wrong size, before the indexing below could run past the end.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->Id, 1);
    EXPECT_EQ(items[0]->Name, "사과");
    EXPECT_EQ(items[0]->Kind, eDataInfoSheetKind::Rare);
    EXPECT_FLOAT_EQ(items[0]->Scale, 1.5f);
    EXPECT_EQ(items[0]->Tags, (std::vector<std::string>{"red", "sweet"}));
    EXPECT_EQ(items[0]->Weights, (std::map<std::int32_t, std::int32_t>{{1, 10}, {2, 20}}));
    EXPECT_EQ(items[0]->Note, "untouched");
    EXPECT_EQ(items[1]->Kind, eDataInfoSheetKind::Epic);
    EXPECT_TRUE(items[1]->Tags.empty()) << "an empty list cell gives no list: the field stays as made";
    EXPECT_TRUE(items[1]->Weights.empty()) << "an empty map cell gives an empty map";
    EXPECT_EQ(items[2]->Id, 3);
    // The sheet has four rows, but the skipped header is not counted.
    EXPECT_EQ(log.Count(LogLevel::Info, Blue("[Excel]Load [Items]-3Rows")), 1);
    EXPECT_EQ(ExceptionLines(log), 0);
}

TEST(DataInfoSheetReaderTest, CellsThatDoNotConvertKeepOrZeroTheirFields) {
    LogCapture log;
    // Each cell is awkward for its column: text for Id, numbers for Name and Kind, text for Scale,
    // an empty part in Tags and a repeated key in Weights.
    auto items = ReadSheet<DataInfoSheetItem>({kHeader, {"abc", 7, 2, "x", "a,,b", "1,10#1,20"}});
    ASSERT_EQ(items.size(), 1u);
    const DataInfoSheetItem& item = *items[0];
    EXPECT_EQ(item.Id, 0) << "an integer cell holding text";
    EXPECT_EQ(item.Name, "7") << "a number cell read as text";
    // The cell holds 2, the value of Epic, yet only a name would set the field.
    EXPECT_EQ(item.Kind, eDataInfoSheetKind::Plain)
        << "an enumeration cell holding a number leaves the field";
    EXPECT_EQ(item.Scale, 0.0f);
    EXPECT_EQ(item.Tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(item.Weights, (std::map<std::int32_t, std::int32_t>{{0, 0}}))
        << "a repeated key fails the field";
    // Id, Kind and Scale failed without a line; only the repeated key, which throws in the
    // conversion, is logged.
    ASSERT_EQ(ExceptionLines(log), 1);
    EXPECT_TRUE(log.Contains("[Exception]Load [Items]-Weights")) << "the line names the sheet and the field";
}

TEST(DataInfoSheetReaderTest, ARowShorterThanItsMarksLogsEachMissingFieldAndIsStillProduced) {
    LogCapture log;
    // The first data row has no cells at all in columns C to F. That differs from a blank cell,
    // which the first test reads without any exception line.
    auto items = ReadSheet<DataInfoSheetItem>({kHeader, {5, "짧은 줄"}, {6, "긴 줄", "Rare", 1, "t", "1,1"}});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->Id, 5);
    EXPECT_EQ(items[0]->Name, "짧은 줄");
    EXPECT_FLOAT_EQ(items[0]->Scale, -1.0f);
    EXPECT_EQ(ExceptionLines(log), 4) << "Kind, Scale, Tags and Weights";
    // The logged row number counts from one and includes the header, so the first data row is row
    // 2. Scale has index 3, which is column D.
    EXPECT_TRUE(log.Contains("[Exception]Load [Items]-Scale: row 2 has no cell in column D"));
    EXPECT_EQ(items[1]->Kind, eDataInfoSheetKind::Rare);
}

TEST(DataInfoSheetReaderTest, AnInvalidRecordEndsTheSheet) {
    struct Case {
        const char* what;
        std::vector<Row> rows;
        std::vector<std::string> names;
    };
    // A row left out of the file still gives a record, whose empty Name makes it invalid. In the
    // first case reading therefore stops after "b" and never reaches "c". An empty first row ends
    // the sheet with no records.
    const std::vector<Case> cases = {
        {"a row the file leaves out", {{"a"}, {"b"}, {}, {"c"}}, {"a", "b"}},
        {"a blank row that is in the file", {{"a"}, {DataInfoCell::Blank()}, {"c"}}, {"a"}},
        {"no empty row", {{"a"}, {"b"}}, {"a", "b"}},
        {"an empty first row", {{}, {"b"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case keeps the closing lines of earlier cases out of the count.
        LogCapture log;
        auto items = ReadSheet<DataInfoSheetStopItem>(c.rows, "Stop");
        std::vector<std::string> names;
        for (const auto& item : items)
            names.push_back(item->Name);
        EXPECT_EQ(names, c.names);
        // The invalid record that ends the sheet is not part of the logged number, and the line
        // appears even when that number is 0.
        EXPECT_EQ(
            log.Count(LogLevel::Info, Blue("[Excel]Load [Stop]-" + std::to_string(c.names.size()) + "Rows")),
            1);
    }
}

TEST(DataInfoSheetReaderTest, SkippedRowsAreCountedByTheirPlaceInTheSheet) {
    // Row 2 is not in the file; row 3 (index 2) is still the skipped one.
    LogCapture log;
    // By place, the indexes are 0 header, 1 empty, 2 "a note", 3 and 4 the numbers, and 0 and 2
    // are skipped. Counting only the rows present in the file would make index 2 the row holding
    // 4, so the note would be read and 4 lost.
    auto items = ReadSheet<DataInfoSheetSkipItem>({{"header"}, {}, {"a note"}, {4}, {5}});
    std::vector<std::int32_t> ids;
    for (const auto& item : items)
        ids.push_back(item->Id);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{-1, 4, 5})) << "the empty row 2 is a record without cells";
    // The line comes from the empty row, which has no cell for Id.
    EXPECT_EQ(ExceptionLines(log), 1);
    EXPECT_EQ(log.Count(LogLevel::Info, Blue("[Excel]Load [Items]-3Rows")), 1);
}

TEST(DataInfoSheetReaderTest, RecordsAreReadWhileTheCallerWalksThem) {
    // Declared before the records, so the workbook outlives the walk that still reads from it.
    XlsxWorkbook book = MakeDataInfoWorkbook({{"Items", {kHeader, {1, "a"}, {2, "b"}, {3, "c"}}}});
    LogCapture log;
    auto records = KDataInfoManager::LoadExcelSheet<DataInfoSheetItem>(book, "Items");
    auto it = records.begin();
    ASSERT_NE(it, records.end());
    EXPECT_EQ((*it)->Id, 1);
    // The count grows with the walk: one record has been produced so far, not three.
    EXPECT_EQ(records.Reader().RowCount(), 1);
    EXPECT_FALSE(log.Contains("[Excel]Load")) << "the sheet has not ended yet";
    ++it;
    EXPECT_EQ((*it)->Id, 2);
    ++it;
    // This step moves past the third record and finds the end of the sheet, which is when the
    // closing line is written.
    ++it;
    EXPECT_EQ(it, records.end());
    EXPECT_EQ(log.Count(LogLevel::Info, Blue("[Excel]Load [Items]-3Rows")), 1);
}

TEST(DataInfoSheetReaderTest, ADerivedRecordClassUsesItsBasesMarksAndItsOwn) {
    // Column B would fill Name by the base's mark, but the class's own mark takes it from column
    // H, index 7, and Extra from column G. A single record comes back because the base's table
    // mark also skips this header.
    auto items = ReadSheet<DataInfoSheetDerivedItem>(
        {{"Id", "Base name", "Kind", "Scale", "Tags", "Weights", "Extra", "Name"},
         {9, "ignored", "Epic", 1, "", "", 42, "derived"}});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->Id, 9);
    EXPECT_EQ(items[0]->Kind, eDataInfoSheetKind::Epic);
    EXPECT_EQ(items[0]->Extra, 42);
    EXPECT_EQ(items[0]->Name, "derived");
}

TEST(DataInfoSheetReaderTest, AMissingSheetOrABrokenRecordClassIsAFailure) {
    XlsxWorkbook book = MakeDataInfoWorkbook({{"Items", {kHeader}}});
    // The call itself throws, before any record is asked for.
    EXPECT_THROW(KDataInfoManager::LoadExcelSheet<DataInfoSheetItem>(book, "Other"), XlsxError);
    // The broken marks are found although the sheet has no data rows.
    EXPECT_THROW(KDataInfoManager::LoadExcelSheet<DataInfoSheetBadItem>(book, "Items"), std::logic_error);
    LogCapture log;
    // A sheet holding only its header is no failure: it gives no records and still logs its
    // closing line.
    EXPECT_TRUE(KDataInfoManager::LoadExcelSheet<DataInfoSheetItem>(book, "Items").ToVector().empty());
    EXPECT_EQ(log.Count(LogLevel::Info, Blue("[Excel]Load [Items]-0Rows")), 1);
}

} // namespace
} // namespace Kavro::Tests
