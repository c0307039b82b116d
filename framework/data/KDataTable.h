// The table mark of a data info record class: which sheet rows are not records (a header row,
// notes). Attached to the class at registration:
//     KAVRO_REGISTER_TYPE(MyInfo, "Game.MyInfo").Base<KDataInfo>()....Attribute(KDataTable{{0}});
// A record class without one skips no row.
#pragma once

#include <cstdint>
#include <vector>

namespace Kavro {

struct KDataTable {
    // 0-based sheet row indexes (row 1 of the sheet is index 0).
    std::vector<std::int32_t> SkipRows;
};

} // namespace Kavro
