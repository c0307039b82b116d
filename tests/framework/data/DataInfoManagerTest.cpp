// The data table manager base: the current manager, clearing, storing and loading data files and
// JSON text, reading spreadsheet files, and KUtil's manager operations.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/data/KDataInfo.h"
#include "framework/data/KDataInfoManager.h"
#include "framework/data/KFile.h"
#include "framework/data/KSerialization.h"
#include "framework/data/KUtilDataInfo.h"
#include "framework/util/KLogger.h"
#include "framework/util/KUtilFiles.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "tests/framework/data/DataInfoTestWorkbook.h"
#include "tests/framework/data/DataTestFolder.h"

namespace Kavro::Tests {
namespace {

class DataInfoManagerRecord : public KDataInfo {
public:
    std::int32_t Value = 0;
    // Not among the registered fields, so it comes back as false from stored data. A true value
    // proves that OnDeserialized ran on this very object.
    bool Deserialized = false; // not stored
    void OnDeserialized() override { Deserialized = true; }
};

class DataInfoTestManager : public KDataInfoManager {
public:
    std::map<std::int32_t, std::shared_ptr<DataInfoManagerRecord>> _records;
    std::vector<std::string> Names;
    // A fixed array cannot be emptied, and CloneDataInfos leaves it out. Its values therefore show
    // whether a manager was rebuilt directly or filled by cloning.
    std::array<std::int32_t, 2> Counters{};

    // Static, because loading works on a rebuilt manager that the tests do not hold themselves.
    static inline int s_onLoads = 0;
    static inline const KDataInfoManager* s_cloneSource = nullptr;

    void CloneDataInfos(const KDataInfoManager& src) override {
        const auto* other = dynamic_cast<const DataInfoTestManager*>(&src);
        // Checked before anything is assigned, so a manager of another class leaves this one's
        // tables as they were.
        if (!other) throw std::invalid_argument("not a DataInfoTestManager");
        s_cloneSource = &src;
        // Copies the pointers and not the records: both managers share them, and a change made
        // through one is seen by the other.
        _records = other->_records;
        Names = other->Names;
    }
    void OnLoad() override {
        ++s_onLoads;
        for (auto& [key, record] : _records)
            record->OnDeserialized();
    }
};

// A valid manager that DataInfoTestManager cannot clone from, used as foreign data and as a second
// current manager.
class DataInfoOtherManager : public KDataInfoManager {
public:
    std::vector<std::int32_t> Values{1, 2};
};

KAVRO_REGISTER_TYPE(DataInfoManagerRecord, "Kavro.Tests.DataInfoManagerRecord")
    .Base<KDataInfo>()
    .Field("Value", &DataInfoManagerRecord::Value);
// What is registered here is what gets stored, rebuilt and cleared. A new member without an entry
// would be lost when loading.
KAVRO_REGISTER_TYPE(DataInfoTestManager, "Kavro.Tests.DataInfoTestManager")
    .Base<KDataInfoManager>()
    .Field("_records", &DataInfoTestManager::_records)
    .Field("Names", &DataInfoTestManager::Names)
    .Field("Counters", &DataInfoTestManager::Counters);
KAVRO_REGISTER_TYPE(DataInfoOtherManager, "Kavro.Tests.DataInfoOtherManager")
    .Base<KDataInfoManager>()
    .Field("Values", &DataInfoOtherManager::Values);

// Keys 1 to 3 get Guid 101 to 103 and Value 10 to 30, so a mix-up of key, id and value would show.
void Fill(DataInfoTestManager& m) {
    for (std::int32_t i = 1; i <= 3; ++i) {
        auto record = std::make_shared<DataInfoManagerRecord>();
        record->Guid = 100 + i;
        record->Value = 10 * i;
        m._records[i] = record;
    }
    // Text outside ASCII checks that strings pass through the binary and JSON forms unharmed.
    m.Names = {"하나", "둘"};
    m.Counters = {4, 5};
}

// Leaves Counters out, since their expected values differ between cloning and rebuilding.
void ExpectFilled(const DataInfoTestManager& m) {
    // Stops this function early, as at() would throw on a missing key. The calling test still goes
    // on.
    ASSERT_EQ(m._records.size(), 3u);
    for (std::int32_t i = 1; i <= 3; ++i) {
        ASSERT_NE(m._records.at(i), nullptr);
        EXPECT_EQ(m._records.at(i)->Value, 10 * i);
        EXPECT_EQ(m._records.at(i)->Guid, 100 + i);
    }
    EXPECT_EQ(m.Names, (std::vector<std::string>{"하나", "둘"}));
}

std::string Cyan(const std::string& text) {
    return KLogger::ColorFormat(eLogColor::CYAN, text);
}

class DataInfoManagerTest : public DataTestFolder {
protected:
    void SetUp() override {
        DataTestFolder::SetUp();
        // The current manager is shared by the whole process, so one left from another test would
        // change how loading behaves.
        KDataInfoManager::ResetInstance();
        DataInfoTestManager::s_onLoads = 0;
        DataInfoTestManager::s_cloneSource = nullptr;
    }
    void TearDown() override {
        KDataInfoManager::ResetInstance();
        DataTestFolder::TearDown();
    }

    // A data file of a filled manager that is not current.
    std::vector<std::uint8_t> FilledBytes() {
        // Built directly and not through Create, so it does not become current and a test can
        // still begin without a current manager.
        DataInfoTestManager source;
        Fill(source);
        return KSerialization::Serialize(source);
    }

    template <class T>
    static void Wait(Engine& engine, const Task<T>& task) {
        for (int i = 0; i < 5000 && !task.IsCompleted(); ++i) {
            engine.Step(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(task.IsCompleted());
    }
};

TEST_F(DataInfoManagerTest, CreatingAManagerMakesItCurrentAndRebuildingDoesNot) {
    EXPECT_EQ(KDataInfoManager::Instance(), nullptr);
    auto first = KDataInfoManager::Create<DataInfoTestManager>();
    EXPECT_EQ(KDataInfoManager::Instance(), first);
    DataInfoTestManager plain;
    // Asked for by base class, so the concrete class has to come from the stored data. Rebuilding
    // must not touch the current manager, or reading a file would swap it unnoticed.
    auto rebuilt = KSerialization::Deserialize<KDataInfoManager>(KSerialization::Serialize(plain));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(KDataInfoManager::Instance(), first);
    auto second = KDataInfoManager::Create<DataInfoOtherManager>();
    EXPECT_EQ(KDataInfoManager::Instance(), second) << "the last one made";
    KDataInfoManager::ResetInstance();
    EXPECT_EQ(KDataInfoManager::Instance(), nullptr);
}

TEST_F(DataInfoManagerTest, ClearEmptiesMapsAndListsButNotFixedArrays) {
    DataInfoTestManager m;
    Fill(m);
    m.Clear();
    EXPECT_TRUE(m._records.empty());
    EXPECT_TRUE(m.Names.empty());
    // Its length is part of the type, so Clear leaves the elements at 4 and 5 instead of setting
    // them to zero.
    EXPECT_EQ(m.Counters, (std::array<std::int32_t, 2>{4, 5}));
}

TEST_F(DataInfoManagerTest, ADataFileLoadsIntoTheCurrentManagerThroughCloneDataInfos) {
    LogCapture log;
    DataInfoTestManager source;
    Fill(source);
    std::string path = Path("tables.bytes");
    source.WriteAllBinaryDataInfos(path);
    EXPECT_TRUE(KFile::Exists(path));
    EXPECT_EQ(log.Count(LogLevel::Info, "[DataInfoManager] WriteAllBinaryDataInfos:" + path), 1);

    // Starts empty, so what ExpectFilled finds afterwards can only come from the file.
    auto current = KDataInfoManager::Create<DataInfoTestManager>();
    current->ReadAllBinaryDataInfos(path);
    EXPECT_EQ(KDataInfoManager::Instance(), current) << "the current manager stays; its tables are replaced";
    ExpectFilled(*current);
    EXPECT_EQ(current->Counters, (std::array<std::int32_t, 2>{0, 0}))
        << "only what CloneDataInfos takes over";
    // Data is first rebuilt as a separate manager and then cloned into the current one. Only the
    // address is compared, as that manager need not exist any more.
    EXPECT_NE(DataInfoTestManager::s_cloneSource, current.get());
    EXPECT_EQ(DataInfoTestManager::s_onLoads, 1) << "OnLoad of the rebuilt manager";
    EXPECT_TRUE(current->_records.at(2)->Deserialized)
        << "the rebuilt records are shared with the current manager";
    EXPECT_EQ(log.Count(LogLevel::Info, Cyan("[DataInfoManager] ReadAllBinaryDataInfos:" + path)), 1);
}

TEST_F(DataInfoManagerTest, WithoutACurrentManagerTheRebuiltOneBecomesCurrent) {
    LogCapture log;
    DataInfoTestManager loader;
    // The loader merely starts the reading: it is not current and does not become so. With nothing
    // to clone into, the rebuilt manager is used as a whole, including its Counters.
    loader.ReadAllBinaryDataInfos(FilledBytes());
    auto current = std::dynamic_pointer_cast<DataInfoTestManager>(KDataInfoManager::Instance());
    ASSERT_NE(current, nullptr);
    EXPECT_NE(current.get(), &loader);
    ExpectFilled(*current);
    EXPECT_EQ(current->Counters, (std::array<std::int32_t, 2>{4, 5}));
    EXPECT_EQ(DataInfoTestManager::s_cloneSource, nullptr);
    EXPECT_EQ(DataInfoTestManager::s_onLoads, 1);
    // The log line ends after the colon, because bytes from memory have no path to name.
    EXPECT_EQ(log.Count(LogLevel::Info, Cyan("[DataInfoManager] ReadAllBinaryDataInfos:")), 1);
}

TEST_F(DataInfoManagerTest, BrokenOrForeignDataFailsAndLeavesTheCurrentManagerAlone) {
    auto current = KDataInfoManager::Create<DataInfoTestManager>();
    Fill(*current);
    std::vector<std::uint8_t> good = FilledBytes();
    // The fixed seed makes the noise the same in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::uint8_t> noise(512);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(random());
    DataInfoManagerRecord record;
    DataInfoOtherManager other;

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // Each entry must fail before the current tables are changed. The last two are well-formed
    // data of the wrong kind: one is no manager at all, the other is a manager that CloneDataInfos
    // refuses.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"truncated",
         std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"random", noise},
        {"bytes after the manager",
         [&] {
             auto longer = good;
             // Everything before this byte is valid, so it only fails if the reader insists on
             // using up its input.
             longer.push_back(0);
             return longer;
         }()},
        {"a record, not a manager", KSerialization::Serialize(record)},
        {"a manager of another class", KSerialization::Serialize(other)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The kind of exception may differ with the place where reading breaks off; what counts is
        // that one is thrown and that the tables below are unchanged.
        EXPECT_ANY_THROW(current->ReadAllBinaryDataInfos(c.bytes));
        ExpectFilled(*current);
        EXPECT_EQ(KDataInfoManager::Instance(), current);
    }
    // Not one of the failed attempts got as far as OnLoad.
    EXPECT_EQ(DataInfoTestManager::s_onLoads, 0);
    EXPECT_THROW(current->ReadAllBinaryDataInfos(Path("missing.bytes")), std::runtime_error);
    ExpectFilled(*current);
}

TEST_F(DataInfoManagerTest, JsonTextLoadsLikeADataFile) {
    LogCapture log;
    DataInfoTestManager source;
    Fill(source);
    std::string path = Path("tables.json");
    source.WriteAllJsonFile(path);
    EXPECT_EQ(log.Count(LogLevel::Info, "[DataInfoManager] WriteAllJsonDataInfos:" + path), 1);

    auto current = KDataInfoManager::Create<DataInfoTestManager>();
    // Takes the text itself and not a path, which is why the log line below names no file.
    current->ReadAllJsonText(KUtil::ReadAllText(path));
    EXPECT_EQ(KDataInfoManager::Instance(), current);
    ExpectFilled(*current);
    EXPECT_EQ(DataInfoTestManager::s_onLoads, 1);
    EXPECT_EQ(log.Count(LogLevel::Info, Cyan("[DataInfoManager] ReadAllJsonDataInfos:")), 1);
    // Parsing fails before cloning, so the tables loaded just before must still be there.
    EXPECT_ANY_THROW(current->ReadAllJsonText("{broken"));
    ExpectFilled(*current);
}

TEST_F(DataInfoManagerTest, SpreadsheetFilesAreReadAtOnceOrLater) {
    std::string path = Path("Table.xlsx");
    std::vector<std::uint8_t> bytes = WriteDataInfoWorkbook({{"Sheet1", {{"x"}}}});
    KFile::WriteAllBytes(path, bytes);

    EXPECT_TRUE(KDataInfoManager::LoadExcel(path).HasSheet("Sheet1"));
    EXPECT_THROW(KDataInfoManager::LoadExcel(Path("missing.xlsx")), XlsxError);
    // Only the first 100 bytes are kept, so the file exists but cannot be opened as a workbook. It
    // must give the same error type as a missing one.
    KFile::WriteAllBytes(Path("broken.xlsx"), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 100));
    EXPECT_THROW(KDataInfoManager::LoadExcel(Path("broken.xlsx")), XlsxError);
    // DataInfoTestManager does not override this, so the answer is the base class's: nothing was
    // loaded, even though the file is there.
    EXPECT_FALSE(DataInfoTestManager().LoadExcelDataInfos(path, true));

    // Needed from here on, because the waiting loop steps it until the background reading is done.
    Engine engine;
    Task<std::shared_ptr<XlsxWorkbook>> later = KDataInfoManager::LoadExcelAsync(path);
    Wait(engine, later);
    ASSERT_NE(later.Result(), nullptr);
    EXPECT_TRUE(later.Result()->HasSheet("Sheet1"));
    Task<std::shared_ptr<XlsxWorkbook>> missing = KDataInfoManager::LoadExcelAsync(Path("missing.xlsx"));
    Wait(engine, missing);
    // The error is kept in the task and thrown when the result is asked for, so starting the read
    // does not throw by itself.
    EXPECT_THROW(missing.Result(), XlsxError);
}

TEST_F(DataInfoManagerTest, LoadExcelDataInfosLoadsTheDataFileWhenTheSpreadsheetIsThere) {
    std::string data = Path("tables.bytes");
    KFile::WriteAllBytes(data, FilledBytes());
    KFile::WriteAllBytes(Path("Table.xlsx"), WriteDataInfoWorkbook({{"Sheet1", {{"x"}}}}));
    auto current = KDataInfoManager::Create<DataInfoTestManager>();
    // Must be gone afterwards, which shows that loading replaces the list instead of adding to it.
    current->Names = {"stale"};

    Task<bool> loaded = KUtil::LoadExcelDataInfos("Table.xlsx", data, *current);
    // The task is finished when the call returns, so no engine has to be stepped here.
    ASSERT_TRUE(loaded.IsCompleted());
    EXPECT_TRUE(loaded.Result());
    ExpectFilled(*current);

    LogCapture log;
    Task<bool> absent = KUtil::LoadExcelDataInfos("Missing.xlsx", data, *current);
    ASSERT_TRUE(absent.IsCompleted());
    // A missing spreadsheet is an ordinary outcome, false plus a logged error, even though the
    // data file itself could be read.
    EXPECT_FALSE(absent.Result());
    EXPECT_EQ(log.Count(LogLevel::Error, "[Error]File Not Found.Missing.xlsx"), 1);

    // The spreadsheet is there but the data is unreadable. This ends in a faulted task and not in
    // false, so callers have to handle both.
    KFile::WriteAllBytes(data, std::vector<std::uint8_t>{1, 2, 3});
    Task<bool> broken = KUtil::LoadExcelDataInfos("Table.xlsx", data, *current);
    ASSERT_TRUE(broken.IsCompleted());
    EXPECT_TRUE(broken.IsFaulted());
    EXPECT_ANY_THROW(broken.Result());
}

TEST_F(DataInfoManagerTest, KUtilStoresAndRebuildsAManagerWithASerialiserOfItsOwn) {
    DataInfoTestManager source;
    Fill(source);
    std::string path = Path("tables.bytes");
    KUtil::WriteAllBinaryDataInfos(path, source);
    // Returns a reference with the type found in the data, so the caller does not name the class
    // in advance and converts afterwards.
    KObjectRef back = KUtil::ReadAllBinaryDataInfos(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.type, TypeRegistry::Find<DataInfoTestManager>());
    auto manager = back.As<DataInfoTestManager>();
    ASSERT_NE(manager, nullptr);
    ExpectFilled(*manager);
    // Nothing is cloned on this path, so the fixed array keeps its stored values.
    EXPECT_EQ(manager->Counters, (std::array<std::int32_t, 2>{4, 5}));
    EXPECT_EQ(KDataInfoManager::Instance(), nullptr) << "rebuilding makes nothing current";
    EXPECT_THROW(KUtil::ReadAllBinaryDataInfos(Path("missing.bytes")), std::runtime_error);
}

} // namespace
} // namespace Kavro::Tests
