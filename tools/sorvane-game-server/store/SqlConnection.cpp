/*
 * Reads single cells of a result as a number or text; NULL becomes 0 or "", and a row or column
 * out of range throws.
 */
#include "tools/sorvane-game-server/store/SqlConnection.h"

#include <charconv>

namespace SorvaneServer {

std::int64_t SqlResult::Int(std::size_t row, std::size_t column) const {
    const std::optional<std::string>& cell = rows.at(row).at(column);
    if (!cell) return 0;
    std::int64_t value = 0;
    // The whole cell must be a number: "-12" gives -12, while "12a" and empty text throw.
    const auto [stop, error] = std::from_chars(cell->data(), cell->data() + cell->size(), value);
    if (error != std::errc() || stop != cell->data() + cell->size())
        throw std::runtime_error("the database gave \"" + cell->substr(0, 40) +
                                 "\" where a whole number belongs");
    return value;
}

std::string SqlResult::Text(std::size_t row, std::size_t column) const {
    return rows.at(row).at(column).value_or("");
}

} // namespace SorvaneServer
