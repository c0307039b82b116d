// The toolbox's data table manager operations: loading a manager's data file when its
// spreadsheet is present, and storing and rebuilding a manager with a serialiser of its own.
#pragma once

#include <string>

#include "framework/data/IDataInfoManager.h"
#include "framework/data/KDataInfoManager.h"
#include "framework/data/KObjectRef.h"
#include "platform/core/Task.h"

namespace Kavro::KUtil {

// When `excelFilename` exists in the application's data folder (Application::DataPath()), empties
// the manager and loads `binaryFilename` into it, and completes with true; the spreadsheet itself
// is not read. Otherwise writes "[Error]File Not Found." and the name, and completes with false.
// A failing load fails the task.
Task<bool> LoadExcelDataInfos(const std::string& excelFilename, const std::string& binaryFilename,
                              IDataInfoManager& manager);

// Serialises the manager into memory with a new binary serialiser and writes the bytes to
// `filename` in one piece. A manager that cannot be stored leaves an existing file as it was.
void WriteAllBinaryDataInfos(const std::string& filename, const KDataInfoManager& dataInfoManager);

// The one object a new binary serialiser rebuilds from all bytes of `filename`. A missing file
// is a std::runtime_error, broken data a KSerializationError.
KObjectRef ReadAllBinaryDataInfos(const std::string& filename);

} // namespace Kavro::KUtil
