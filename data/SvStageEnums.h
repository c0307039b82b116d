// The stage selection's enumerations: grade, main stage and sub stage indices, 0-based
// (index 0 is grade 1, main stage 1, sub stage 1); None (-1) means nothing chosen.
#pragma once

#include <cstdint>

namespace Kavro::Sorvane {

enum class eGrade : std::int32_t { Es1 = 0, Es2 = 1, Es3 = 2, Es4 = 3, Es5 = 4, Es6 = 5, Max = 6 };

enum class eMainStage : std::int32_t {
    None = -1,
    Stage1 = 0,
    Stage2 = 1,
    Stage3 = 2,
    Stage4 = 3,
    Stage5 = 4,
    Stage6 = 5,
    Max = 6
};

enum class eSubStage : std::int32_t {
    None = -1,
    Stage1 = 0,
    Stage2 = 1,
    Stage3 = 2,
    Stage4 = 3,
    Stage5 = 4,
    Max = 5
};

} // namespace Kavro::Sorvane
