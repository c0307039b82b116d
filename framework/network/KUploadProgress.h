// One progress report of a binary upload: how much of the data has gone out so far.
#pragma once

#include <cstdint>

namespace Kavro::Network {

struct KUploadProgress {
    std::int64_t BytesSent = 0;
    std::int64_t TotalBytesToSend = 0;
    // BytesSent as a whole percentage of TotalBytesToSend (100 for an empty upload).
    int ProgressPercentage = 0;
};

} // namespace Kavro::Network
