// One row of a spreadsheet sheet: its 1-based row number and the text of its cells by 0-based
// column index. Cells the file leaves out (empty cells) read as "".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kavro {

class XlsxRow {
public:
    // A cell's text is shared: every cell that names the same shared string of the workbook
    // holds the one copy of it, so a string referenced by many cells is kept once.
    struct Cell {
        std::uint32_t column; // 0-based: A = 0
        std::shared_ptr<const std::string> text;

        const std::string& Text() const;
    };

    // `cells` may come in any column order; of two cells in the same column the later one stays.
    XlsxRow(std::uint32_t rowNumber, std::vector<Cell> cells);

    std::uint32_t RowNumber() const { return rowNumber_; }

    // The letters a spreadsheet names a 0-based column by: "A" for 0, "Z" for 25, "AA" for 26.
    static std::string ColumnLetters(std::size_t index);

    // The highest column index present + 1; 0 for a row without cells.
    std::size_t CellCount() const { return cells_.empty() ? 0 : cells_.back().column + std::size_t{1}; }

    // "" for a cell the row leaves out below CellCount(); std::out_of_range at or beyond it.
    const std::string& CellText(std::size_t index) const;

    // The cells present in the file, in column order.
    const std::vector<Cell>& Cells() const { return cells_; }

private:
    std::uint32_t rowNumber_;
    std::vector<Cell> cells_;
};

} // namespace Kavro
