/*
 * Moves a whole set of data tables between managers and files or text. Each loader first rebuilds
 * a separate manager from its input and refuses a null one, then passes it to TakeOver, where
 * loaded tables reach the shared _instance. Input that cannot be rebuilt therefore leaves the
 * current manager as it was. The writers store the object they are called on, while the loaders
 * work on _instance, whichever object they are called on.
 */
#include "framework/data/KDataInfoManager.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "framework/data/KFile.h"
#include "framework/data/KStoredField.h"
#include "framework/data/KUtilSerialization.h"
#include "framework/util/KLogger.h"
#include "framework/util/KUtilFiles.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(KDataInfoManager, "Kavro.KDataInfoManager");

std::shared_ptr<KDataInfoManager> KDataInfoManager::_instance;

// Looks the class up by the object's run-time type, so this base method also reaches fields
// registered on a subclass. An object of an unregistered class is left as it is.
void KDataInfoManager::Clear() {
    const TypeInfo* type = TypeRegistry::Find(typeid(*this));
    if (!type) return;
    // The address of the complete object, to match the run-time type; it can differ from this when
    // a subclass has several bases.
    void* self = dynamic_cast<void*>(this);
    for (const KStoredField& stored : KStoredFields(type)) {
        const TypeDesc& desc = *stored.field->type;
        if (desc.kind == ValueKind::Map && desc.mapClear)
            desc.mapClear(stored.In(type, self));
        else if (desc.kind == ValueKind::List && desc.resize)
            desc.resize(stored.In(type, self), 0);
    }
}

void KDataInfoManager::WriteAllBinaryDataInfos(const std::string& filename) {
    KUtil::SerializeBinary(filename, *this);
    KLogger::Write("[DataInfoManager] WriteAllBinaryDataInfos:{0}", filename);
}

void KDataInfoManager::ReadAllBinaryDataInfos(const std::string& filename) {
    if (!KFile::Exists(filename))
        throw std::runtime_error("[DataInfoManager] ReadAllBinaryDataInfos: there is no data file '" +
                                 filename + "'");
    std::shared_ptr<KDataInfoManager> rebuilt = KUtil::DeserializeBinary<KDataInfoManager>(filename);
    if (!rebuilt)
        throw std::runtime_error("[DataInfoManager] ReadAllBinaryDataInfos: the data file '" + filename +
                                 "' holds no manager");
    TakeOver(rebuilt);
    KLogger::ColorWrite(eLogColor::CYAN, "[DataInfoManager] ReadAllBinaryDataInfos:{0}", filename);
}

void KDataInfoManager::ReadAllBinaryDataInfos(std::span<const std::uint8_t> data) {
    std::shared_ptr<KDataInfoManager> rebuilt = KUtil::DeserializeBinary<KDataInfoManager>(data);
    if (!rebuilt)
        throw std::runtime_error("[DataInfoManager] ReadAllBinaryDataInfos: the data holds no manager");
    TakeOver(rebuilt);
    KLogger::ColorWrite(eLogColor::CYAN, "[DataInfoManager] ReadAllBinaryDataInfos:");
}

void KDataInfoManager::WriteAllJsonFile(const std::string& filename) {
    // The JSON text is complete before the file is touched, so a failed conversion leaves an
    // existing file alone.
    KUtil::WriteAllText(filename, KUtil::ToJson(static_cast<const KDataInfoManager&>(*this)));
    KLogger::Write("[DataInfoManager] WriteAllJsonDataInfos:{0}", filename);
}

void KDataInfoManager::ReadAllJsonText(std::string_view json) {
    std::shared_ptr<KDataInfoManager> rebuilt = KUtil::FromJson<KDataInfoManager>(json);
    if (!rebuilt) throw std::runtime_error("[DataInfoManager] ReadAllJsonText: the text holds no manager");
    TakeOver(rebuilt);
    KLogger::ColorWrite(eLogColor::CYAN, "[DataInfoManager] ReadAllJsonDataInfos:");
}

bool KDataInfoManager::LoadExcelDataInfos(const std::string& excelFilename, bool forceImportExcel) {
    return false;
}

XlsxWorkbook KDataInfoManager::LoadExcel(const std::string& fullExcelPath) {
    return XlsxWorkbook::FromFile(fullExcelPath);
}

Task<std::shared_ptr<XlsxWorkbook>> KDataInfoManager::LoadExcelAsync(std::string fullExcelPath) {
    // The path is a by-value parameter so that it lives on across this wait. The worker only reads
    // the bytes; the workbook is parsed after the coroutine resumes.
    std::optional<std::vector<std::uint8_t>> bytes = co_await KFile::ReadAllBytesAsync(fullExcelPath, true);
    if (!bytes) throw XlsxError("cannot open spreadsheet file '" + fullExcelPath + "'");
    co_return std::make_shared<XlsxWorkbook>(XlsxWorkbook::FromBytes(*bytes));
}

// When CloneDataInfos throws, OnLoad does not run. OnLoad is called on the rebuilt manager, which
// is the current one only if none was current before.
void KDataInfoManager::TakeOver(const std::shared_ptr<KDataInfoManager>& rebuilt) {
    if (_instance)
        _instance->CloneDataInfos(*rebuilt);
    else
        _instance = rebuilt;
    rebuilt->OnLoad();
}

} // namespace Kavro
