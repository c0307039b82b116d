// The column marks of a data info record class: which of its registered fields is read from
// which sheet column. Attached to the class at registration:
//     .Attribute(KDataColumns{{{"Key", 0}, {"Name", 1}}})
// Fields without a mark keep what construction gave them. Marks of base classes apply to the
// fields they name; a class's own mark for the same field wins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kavro {

struct KDataColumn {
    // A field registered on the class or one of its bases.
    std::string Field;
    // 0-based column index: 0 is column A.
    std::int32_t Column = 0;
};

struct KDataColumns {
    std::vector<KDataColumn> Columns;
};

} // namespace Kavro
