/*
 * Writes multipart/form-data bodies and picks the boundary that separates their sections. A caller
 * gets a boundary from BoundaryFor or brings one, then passes the same one to Encode and
 * MediaType. Encode checks it again either way, so an unfit boundary throws before a body is
 * returned.
 */
#include "framework/network/KMultipartForm.h"

#include <random>
#include <stdexcept>

namespace Kavro::Network {

namespace {
// None of these characters needs quoting in a header parameter, which lets MediaType write the
// boundary bare.
bool IsBoundaryChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

void CheckHeaderText(const std::string& text, const char* what) {
    // A quote would end the quoted name and a line break would start a new header line. NUL needs
    // its own search because the character list, a C string, ends at the first NUL.
    if (text.find_first_of("\"\r\n", 0) != std::string::npos || text.find('\0') != std::string::npos)
        throw std::invalid_argument(std::string("A multipart section's ") + what +
                                    " may not hold a quote, a line break or NUL.");
}
} // namespace

std::string KMultipartForm::MakeBoundary() {
    static constexpr char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // One generator per thread, seeded once, so no lock is needed.
    thread_local std::mt19937 random{std::random_device{}()};
    // The bounds are inclusive and sizeof counts the closing NUL: 62 characters give 63, so the
    // last index is 61.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(alphabet)) - 2);
    std::string boundary(40, '0');
    for (char& c : boundary)
        c = alphabet[pick(random)];
    return boundary;
}

void KMultipartForm::CheckBoundary(std::string_view boundary,
                                   const std::vector<KMultipartFormSection>& sections) {
    // Emptiness must be ruled out first: an empty text is found in every section's data.
    if (boundary.empty() || boundary.size() > 70)
        throw std::invalid_argument("A multipart boundary has 1 to 70 characters.");
    for (char c : boundary)
        if (!IsBoundaryChar(c))
            throw std::invalid_argument(
                "A multipart boundary may only hold letters, digits, '-', '_' and '.'.");
    for (const auto& section : sections)
        if (section.Data.find(boundary) != std::string::npos)
            throw std::invalid_argument("The multipart boundary occurs in the data of section \"" +
                                        section.Name + "\".");
}

std::string KMultipartForm::BoundaryFor(const std::vector<KMultipartFormSection>& sections) {
    // Draws again until no section's data holds the boundary; without sections the first draw is
    // taken.
    for (;;) {
        std::string boundary = MakeBoundary();
        bool clash = false;
        for (const auto& section : sections)
            clash = clash || section.Data.find(boundary) != std::string::npos;
        if (!clash) return boundary;
    }
}

std::string KMultipartForm::Encode(const std::vector<KMultipartFormSection>& sections,
                                   std::string_view boundary) {
    CheckBoundary(boundary, sections);
    std::string out;
    for (const auto& section : sections) {
        CheckHeaderText(section.Name, "name");
        CheckHeaderText(section.FileName, "file name");
        CheckHeaderText(section.ContentType, "content type");
        // With boundary "X", name "a" and data "1" the section reads: --X, Content-Disposition:
        // form-data; name="a", an empty line, 1. Each line ends in CR LF.
        out += "--";
        out += boundary;
        out += "\r\nContent-Disposition: form-data";
        if (!section.Name.empty()) out += "; name=\"" + section.Name + "\"";
        if (!section.FileName.empty()) out += "; filename=\"" + section.FileName + "\"";
        out += "\r\n";
        if (!section.ContentType.empty()) out += "Content-Type: " + section.ContentType + "\r\n";
        // The empty line ends the headers and is needed even when there is no Content-Type.
        out += "\r\n";
        out += section.Data;
        // This line break belongs to the boundary that follows, not to the data.
        out += "\r\n";
    }
    // The trailing "--" marks the end of the form; with no sections this line is the whole body.
    out += "--";
    out += boundary;
    out += "--\r\n";
    return out;
}

std::string KMultipartForm::MediaType(std::string_view boundary) {
    return "multipart/form-data; boundary=" + std::string(boundary);
}

} // namespace Kavro::Network
