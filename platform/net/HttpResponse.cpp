/*
 * Looks a header up by walking the list from the front, comparing names without regard to case.
 */
#include "platform/net/HttpResponse.h"

#include <algorithm>
#include <cctype>

namespace Kavro {

std::optional<std::string> HttpResponse::Header(std::string_view name) const {
    auto same = [name](const std::string& candidate) {
        // The size test comes first, as std::equal would otherwise read past the end of a shorter
        // name.
        return candidate.size() == name.size() &&
               std::equal(candidate.begin(), candidate.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (const auto& [key, value] : headers)
        if (same(key)) return value;
    return std::nullopt;
}

} // namespace Kavro
