// The base of a game's data table manager: the game's tables (maps and lists of data info
// records) are the registered instance fields of its subclass. The manager imports them from
// spreadsheet sheets (ImportExcelDatas), is stored whole as one binary data file, and at
// start-up the data file is read back into the current manager.
//
// One manager is current at a time: the last one made with Create, or the first one rebuilt
// from a data file while none was current. Loads hand the rebuilt tables to the current
// manager (CloneDataInfos) instead of replacing it, so references to it stay valid. Not
// locked: loads and sheet readers run on one thread at a time.
//
// Failures pass to the caller as exceptions: a missing sheet (XlsxError), a missing or broken
// data file and a rebuilt object of the wrong class (std::runtime_error, KSerializationError),
// a manager of another class than the current one's (whatever its CloneDataInfos throws).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "framework/data/IDataInfoManager.h"
#include "framework/data/KDataSheetRecords.h"
#include "platform/core/Task.h"
#include "platform/io/XlsxWorkbook.h"

namespace Kavro {

class KDataInfoManager : public IDataInfoManager {
public:
    // A manager made this way is not current: the serialiser makes them too. Use Create.
    KDataInfoManager() = default;
    KDataInfoManager(const KDataInfoManager&) = default;
    KDataInfoManager& operator=(const KDataInfoManager&) = default;
    ~KDataInfoManager() override = default;

    // The current manager; null when there is none.
    static const std::shared_ptr<KDataInfoManager>& Instance() { return _instance; }
    // A new manager of class T, which becomes the current one.
    template <class T>
    static std::shared_ptr<T> Create() {
        static_assert(std::is_base_of_v<KDataInfoManager, T>);
        auto manager = std::make_shared<T>();
        _instance = manager;
        return manager;
    }
    // Leaves no manager current (tests, shutdown).
    static void ResetInstance() { _instance.reset(); }

    // Empties every map and list field registered on the manager's class and its bases (fixed-
    // length arrays keep their values). A game's override empties its own tables as well.
    void Clear() override;
    // Reads the game's tables from the workbook's sheets. The base does nothing.
    virtual void ImportExcelDatas(const XlsxWorkbook& workBook) {}
    // Runs after a load on the manager rebuilt from the data file. The base does nothing.
    virtual void OnLoad() {}
    // Takes the tables of `src`, a manager just rebuilt from a data file, over. The base does
    // nothing; a game's override may throw when `src` is not of its class.
    virtual void CloneDataInfos(const KDataInfoManager& src) {}

    // Stores this manager in the data file `filename` (KUtil::SerializeBinary).
    void WriteAllBinaryDataInfos(const std::string& filename) override;
    // Loads the data file `filename` into the current manager: a manager is rebuilt from it,
    // handed to the current manager's CloneDataInfos (or made current when none is), and its
    // OnLoad runs. A missing file is a std::runtime_error, broken data a KSerializationError.
    void ReadAllBinaryDataInfos(const std::string& filename) override;
    // The same from the data file's bytes.
    void ReadAllBinaryDataInfos(std::span<const std::uint8_t> data);
    // This manager as JSON text (KUtil::ToJson), written as the whole file.
    void WriteAllJsonFile(const std::string& filename);
    // Loads JSON text into the current manager as ReadAllBinaryDataInfos does.
    void ReadAllJsonText(std::string_view json);
    // Does nothing and returns false.
    bool LoadExcelDataInfos(const std::string& excelFilename, bool forceImportExcel);

    // Reads a spreadsheet file (a path in the file system); failures are XlsxErrors.
    static XlsxWorkbook LoadExcel(const std::string& fullExcelPath);
    // The same with the file read on a worker thread; completes on the main thread (so it needs
    // a running engine) with the workbook, never null. A missing file fails the task with an
    // XlsxError.
    static Task<std::shared_ptr<XlsxWorkbook>> LoadExcelAsync(std::string fullExcelPath);
    // The sheet reader: the records of the sheet as T, produced while the caller walks them.
    template <class T>
    static KDataSheetRecords<T> LoadExcelSheet(const XlsxWorkbook& workBook, std::string_view sheetName) {
        return KDataSheetRecords<T>(workBook, sheetName);
    }

private:
    // Steps after a manager was rebuilt from a data file.
    static void TakeOver(const std::shared_ptr<KDataInfoManager>& rebuilt);

    static std::shared_ptr<KDataInfoManager> _instance;
};

} // namespace Kavro
