// One sheet of a spreadsheet workbook: its name and its rows in file order. Rows the file
// leaves out (empty rows) are not in the list; each row carries its own row number.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/io/XlsxRow.h"

namespace Kavro {

class XlsxSheet {
public:
    XlsxSheet(std::string name, std::vector<XlsxRow> rows) : name_(std::move(name)), rows_(std::move(rows)) {}

    const std::string& Name() const { return name_; }
    const std::vector<XlsxRow>& Rows() const { return rows_; }
    std::size_t RowCount() const { return rows_.size(); }

    std::vector<XlsxRow>::const_iterator begin() const { return rows_.begin(); }
    std::vector<XlsxRow>::const_iterator end() const { return rows_.end(); }

private:
    std::string name_;
    std::vector<XlsxRow> rows_;
};

} // namespace Kavro
