// A request body for KWebClient: the bytes, their media type (sent as Content-Type) and, for a
// section of a multipart form, the field name and file name it goes under.
#pragma once

#include <string>

namespace Kavro::Network {

struct KHttpContent {
    std::string Body;
    std::string MediaType;
    // Only read when the content is a section of a multipart form (may stay empty).
    std::string Name;
    std::string FileName;
};

} // namespace Kavro::Network
