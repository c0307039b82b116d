// The failure of reading a spreadsheet: the bytes are not a workbook, a part is missing or
// broken, or a cell refers to something the workbook does not have. The message names the problem.
#pragma once

#include <stdexcept>

namespace Kavro {

class XlsxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Kavro
