// The kinds of quiz: four answers to choose from, or two (O and X).
#pragma once

#include <cstdint>

namespace Kavro::Sorvane {

enum class eQuizType : std::int32_t {
    PICK = 0, // one of CustomParam1 to CustomParam4
    OX = 1,   // one of CustomParam1 and CustomParam2
    Max = 2,  // the number of quiz types
};

} // namespace Kavro::Sorvane
