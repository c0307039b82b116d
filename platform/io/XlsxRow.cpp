/*
 * Keeps a row's cells sorted by column with one cell per column. The constructor establishes that
 * order, and the binary search in CellText and the cell count depend on it.
 */
#include "platform/io/XlsxRow.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Kavro {

std::string XlsxRow::ColumnLetters(std::size_t index) {
    std::string letters;
    // Base 26 without a zero digit: index 27 starts at n = 28, which gives 'B', then n = 1 gives
    // 'A', so "AB".
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

XlsxRow::XlsxRow(std::uint32_t rowNumber, std::vector<Cell> cells)
    : rowNumber_(rowNumber), cells_(std::move(cells)) {
    auto byColumn = [](const Cell& a, const Cell& b) { return a.column < b.column; };
    // The sort must be stable: it keeps duplicates in their given order, so the later one can win
    // below.
    if (!std::is_sorted(cells_.begin(), cells_.end(), byColumn))
        std::stable_sort(cells_.begin(), cells_.end(), byColumn);
    // Keep the last cell of each column: walk backwards so the survivor is the later one.
    auto sameColumn = [](const Cell& a, const Cell& b) { return a.column == b.column; };
    auto last = std::unique(cells_.rbegin(), cells_.rend(), sameColumn);
    // The reverse pass gathers the survivors at the back; last.base() is the first of them.
    cells_.erase(cells_.begin(), last.base());
}

const std::string& XlsxRow::CellText(std::size_t index) const {
    static const std::string empty;
    if (index >= CellCount())
        throw std::out_of_range("row " + std::to_string(rowNumber_) + " has " + std::to_string(CellCount()) +
                                " cells; there is no cell at index " + std::to_string(index) + " (column " +
                                ColumnLetters(index) + ")");
    auto it = std::lower_bound(cells_.begin(), cells_.end(), index,
                               [](const Cell& cell, std::size_t column) { return cell.column < column; });
    return it != cells_.end() && it->column == index ? it->Text() : empty;
}

const std::string& XlsxRow::Cell::Text() const {
    static const std::string empty;
    return text ? *text : empty;
}

} // namespace Kavro
