// A spreadsheet (XLSX) workbook read into memory: its sheets by name, each with its rows and the
// text of their cells. Every sheet is read when the workbook is built, so a workbook that was
// built is complete and does not change; any problem with the file is an XlsxError then.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/XlsxError.h"
#include "platform/io/XlsxSheet.h"

namespace Kavro {

class XlsxWorkbook {
public:
    // What the cells of one workbook may hold in all: their text (a shared string counted once
    // for every cell that names it) and a few bytes per cell. A workbook beyond it is an
    // XlsxError naming the limit; each part is also held to a size limit of its own.
    static constexpr std::uint64_t kMaxExpandedBytes = std::uint64_t{256} * 1024 * 1024;

    // The bytes of an .xlsx file; they are not needed after the call.
    static XlsxWorkbook FromBytes(std::span<const std::uint8_t> bytes);
    static XlsxWorkbook FromFile(const std::filesystem::path& path);

    // In the order of the workbook's sheet tabs.
    const std::vector<std::string>& SheetNames() const { return sheetNames_; }
    bool HasSheet(std::string_view name) const;
    // XlsxError "no sheet named 'X'" when the workbook has none of that name.
    const XlsxSheet& Sheet(std::string_view name) const;

private:
    XlsxWorkbook() = default;

    std::vector<std::string> sheetNames_;
    std::vector<XlsxSheet> sheets_;
};

} // namespace Kavro
