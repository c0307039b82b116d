// multipart/form-data bodies: sections in order, each with its disposition and media type,
// between boundary lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Kavro::Network {

// One section of a multipart form.
struct KMultipartFormSection {
    std::string Name;
    std::string Data;
    std::string FileName;
    std::string ContentType;
};

struct KMultipartForm {
    KMultipartForm() = delete;

    // A random boundary of 40 letters and digits.
    static std::string MakeBoundary();
    // std::invalid_argument unless `boundary` is 1 to 70 letters, digits or '-', '_', '.', and
    // appears in no section's data (a section could otherwise end the form early).
    static void CheckBoundary(std::string_view boundary, const std::vector<KMultipartFormSection>& sections);
    // The body for these sections; names and file names with a quote, CR or LF are a
    // std::invalid_argument (they would break the section's header).
    static std::string Encode(const std::vector<KMultipartFormSection>& sections, std::string_view boundary);
    // A boundary that fits these sections, made at random.
    static std::string BoundaryFor(const std::vector<KMultipartFormSection>& sections);
    // "multipart/form-data; boundary=..."
    static std::string MediaType(std::string_view boundary);
};

} // namespace Kavro::Network
