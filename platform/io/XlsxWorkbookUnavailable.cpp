// XlsxWorkbook in builds without the spreadsheet reader (the browser): the game loads the data
// file the import tool made, so reading a spreadsheet is an error that says where it is done.
#include "platform/io/XlsxWorkbook.h"

namespace Kavro {

namespace {
[[noreturn]] void Unavailable(const std::string& what) {
    throw XlsxError("spreadsheets are not read in this build (" + what +
                    "); the data files are made by the native import tool.");
}
} // namespace

XlsxWorkbook XlsxWorkbook::FromBytes(std::span<const std::uint8_t> bytes) {
    Unavailable(std::to_string(bytes.size()) + " bytes");
}

XlsxWorkbook XlsxWorkbook::FromFile(const std::filesystem::path& path) {
    Unavailable(path.string());
}

bool XlsxWorkbook::HasSheet(std::string_view) const {
    return false;
}

const XlsxSheet& XlsxWorkbook::Sheet(std::string_view name) const {
    throw XlsxError("no sheet named '" + std::string(name) + "'");
}

} // namespace Kavro
