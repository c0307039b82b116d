// Fixture spreadsheets for the data info tests, written with libxlsxwriter as a spreadsheet
// program would write them (shared strings, numbers without a type, empty cells and rows left
// out) and read back with the platform's reader.
#pragma once

#include <xlsxwriter.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/io/XlsxWorkbook.h"

namespace Kavro::Tests {

// One cell: none (the file has no cell there), a text, a number, a truth value, or a blank cell
// that is in the file but holds nothing.
struct DataInfoCell {
    enum class Kind { None, Text, Number, Bool, Blank };
    Kind kind = Kind::None;
    std::string text;
    double number = 0;
    bool flag = false;

    DataInfoCell() = default;
    DataInfoCell(const char* t) : kind(Kind::Text), text(t) {}
    DataInfoCell(std::string t) : kind(Kind::Text), text(std::move(t)) {}
    DataInfoCell(int n) : kind(Kind::Number), number(n) {}
    DataInfoCell(double n) : kind(Kind::Number), number(n) {}
    DataInfoCell(bool b) : kind(Kind::Bool), flag(b) {}
    static DataInfoCell Blank() {
        DataInfoCell cell;
        cell.kind = Kind::Blank;
        return cell;
    }
};

struct DataInfoSheet {
    std::string name;
    // rows[i] is sheet row i + 1; a row without cells is left out of the file.
    std::vector<std::vector<DataInfoCell>> rows;
};

inline std::vector<std::uint8_t> WriteDataInfoWorkbook(const std::vector<DataInfoSheet>& sheets) {
    std::random_device rd;
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kavro-datainfo-" + std::to_string(rd()) + ".xlsx");
    lxw_workbook* workbook = workbook_new(path.string().c_str());
    if (!workbook) throw std::runtime_error("cannot create " + path.string());
    lxw_format* blank = workbook_add_format(workbook);
    format_set_bg_color(blank, 0xEEEEEE);
    for (const DataInfoSheet& sheet : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(workbook, sheet.name.c_str());
        for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
            for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
                const DataInfoCell& cell = sheet.rows[r][c];
                auto row = static_cast<lxw_row_t>(r);
                auto col = static_cast<lxw_col_t>(c);
                switch (cell.kind) {
                case DataInfoCell::Kind::None:
                    break;
                case DataInfoCell::Kind::Text:
                    worksheet_write_string(ws, row, col, cell.text.c_str(), nullptr);
                    break;
                case DataInfoCell::Kind::Number:
                    worksheet_write_number(ws, row, col, cell.number, nullptr);
                    break;
                case DataInfoCell::Kind::Bool:
                    worksheet_write_boolean(ws, row, col, cell.flag, nullptr);
                    break;
                case DataInfoCell::Kind::Blank:
                    worksheet_write_blank(ws, row, col, blank);
                    break;
                }
            }
        }
    }
    if (workbook_close(workbook) != LXW_NO_ERROR) throw std::runtime_error("cannot write " + path.string());
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return bytes;
}

inline XlsxWorkbook MakeDataInfoWorkbook(const std::vector<DataInfoSheet>& sheets) {
    return XlsxWorkbook::FromBytes(WriteDataInfoWorkbook(sheets));
}

} // namespace Kavro::Tests
