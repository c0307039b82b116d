/*
 * Fills a data manager from its binary file, and converts managers to and from files through a
 * buffer held wholly in memory. The load does its work before returning, so its task is already
 * finished when the caller gets it.
 */
#include "framework/data/KUtilDataInfo.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

#include "framework/data/KFile.h"
#include "framework/data/KSerialization.h"
#include "framework/util/KLogger.h"
#include "framework/util/KUtilFiles.h"
#include "platform/core/Application.h"

namespace Kavro::KUtil {

Task<bool> LoadExcelDataInfos(const std::string& excelFilename, const std::string& binaryFilename,
                              IDataInfoManager& manager) {
    TaskSource<bool> source;
    try {
        std::error_code ec;
        // With the error code overload, a path that cannot be examined counts as not found instead
        // of throwing.
        if (std::filesystem::is_regular_file(CombinePath(Application::DataPath(), excelFilename), ec)) {
            // Emptied before the read, so a read that throws does not bring the earlier entries
            // back.
            manager.Clear();
            manager.ReadAllBinaryDataInfos(binaryFilename);
            source.SetResult(true);
        } else {
            KLogger::WriteError("[Error]File Not Found.{0}", excelFilename);
            source.SetResult(false);
        }
    } catch (...) {
        source.SetException(std::current_exception());
    }
    return source.GetTask();
}

void WriteAllBinaryDataInfos(const std::string& filename, const KDataInfoManager& dataInfoManager) {
    std::unique_ptr<KBinaryFormatter> formatter = KSerialization::MakeBinaryFormatter();
    // Must finish before the file is touched, since a throw here then skips the write.
    std::vector<std::uint8_t> bytes = formatter->Serialize(dataInfoManager);
    KFile::WriteAllBytes(filename, bytes);
}

KObjectRef ReadAllBinaryDataInfos(const std::string& filename) {
    std::vector<std::uint8_t> bytes = KFile::ReadAllBytes(filename);
    std::unique_ptr<KBinaryFormatter> formatter = KSerialization::MakeBinaryFormatter();
    return formatter->Deserialize(std::span<const std::uint8_t>(bytes));
}

} // namespace Kavro::KUtil
