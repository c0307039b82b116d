/*
 * Reads parameters out of deep link addresses and passes a received uuid on to NetworkManager.
 * GetQueryParameter lets QueryOf check the address and cut out its query, then HttpForm splits
 * that into fields. QueryOf reports a malformed address by throwing; GetQueryParameter catches
 * this and logs it, so its caller gets the same empty result for a bad address as for an absent
 * key.
 */
#include "server/DeepLinkManager.h"

#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/net/HttpForm.h"
#include "server/NetworkManager.h"

KAVRO_REGISTER_TYPE(DeepLinkManager, "DeepLinkManager")
    .Base<Kavro::Component>()
    .Field("fileName", &DeepLinkManager::fileName)
    .Field("uuid", &DeepLinkManager::uuid)
    .Method("DeepLinkHandle", &DeepLinkManager::DeepLinkHandle);

namespace {

bool IsAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Characters a host may hold: unreserved, sub-delimiters and percent escapes (RFC 3986).
bool IsHostChar(char c) {
    // Bytes from 0x80 up are accepted so that a host written in raw UTF-8 passes.
    return IsAlpha(c) || IsDigit(c) ||
           std::string_view("-._~%!$&'()*+,;=").find(c) != std::string_view::npos ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The query of an absolute address ("scheme:[//authority]path[?query][#fragment]"), empty when
// it has none. Throws std::invalid_argument naming what is wrong with the address.
std::string_view QueryOf(std::string_view url) {
    if (url.empty()) throw std::invalid_argument("the address is empty");
    // Without the cast, UTF-8 bytes would be negative where char is signed and would be taken for
    // control characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            throw std::invalid_argument("the address contains a space or a control character");

    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !IsAlpha(url[0]))
        throw std::invalid_argument("the address is not absolute (it has no scheme)");
    for (std::size_t i = 1; i < colon; ++i) {
        char c = url[i];
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.')
            throw std::invalid_argument("the address's scheme is not valid");
    }

    std::string_view rest = url.substr(colon + 1);
    if (rest.starts_with("//")) {
        // The search starts after the slashes, and its result less 2 is the length: in "//host/a"
        // it finds 6, giving "host". When nothing is found the length is huge and substr cuts it
        // to what is there.
        std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
        // The last '@' ends the user part, so "a@b@host" leaves "host".
        if (std::size_t at = authority.rfind('@'); at != std::string_view::npos)
            authority = authority.substr(at + 1);
        std::string_view host = authority;
        std::string_view port;
        // A bracketed host holds colons of its own, so the port is looked for only after the
        // bracket: "[::1]:80" gives "[::1]" and "80".
        if (authority.starts_with('[')) {
            std::size_t close = authority.find(']');
            if (close == std::string_view::npos)
                throw std::invalid_argument("the address's host is not valid");
            host = authority.substr(0, close + 1);
            std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') throw std::invalid_argument("the address's host is not valid");
                port = after.substr(1);
            }
        } else if (std::size_t portColon = authority.find(':'); portColon != std::string_view::npos) {
            host = authority.substr(0, portColon);
            port = authority.substr(portColon + 1);
            for (char c : host)
                if (!IsHostChar(c)) throw std::invalid_argument("the address's host is not valid");
        } else {
            for (char c : host)
                if (!IsHostChar(c)) throw std::invalid_argument("the address's host is not valid");
        }
        if (host.empty()) throw std::invalid_argument("the address has no host");
        // An empty port, as in "host:", is accepted.
        if (!port.empty()) {
            // Five digits at most keep the number below 100000, so the sum cannot overflow before
            // the range check.
            if (port.size() > 5) throw std::invalid_argument("the address's port is not valid");
            long number = 0;
            for (char c : port) {
                if (!IsDigit(c)) throw std::invalid_argument("the address's port is not valid");
                number = number * 10 + (c - '0');
            }
            if (number > 65535) throw std::invalid_argument("the address's port is not valid");
        }
    }

    std::size_t question = rest.find('?');
    std::size_t hash = rest.find('#');
    // A '?' after the '#' belongs to the fragment: "app:x#a?b=1" has no query.
    if (question == std::string_view::npos || (hash != std::string_view::npos && hash < question)) return {};
    std::string_view query = rest.substr(question + 1);
    return query.substr(0, query.find('#'));
}

} // namespace

void DeepLinkManager::DeepLinkHandle(const std::string& uuid) {
    // An empty id leaves the one stored earlier in place.
    if (uuid.empty()) return;
    NetworkManager::uuid = uuid;
}

std::optional<std::string> DeepLinkManager::GetQueryParameter(std::string_view url, std::string_view key) {
    std::string_view query;
    try {
        // The query is a view into url, not a copy, so it is valid only as long as the caller's
        // text.
        query = QueryOf(url);
    } catch (const std::exception& e) {
        Kavro::Log::Error(std::string("URL 파싱 중 오류 발생: ") + e.what());
        return std::nullopt;
    }
    const Kavro::HttpForm fields = Kavro::HttpForm::Parse(query);
    // When a name is repeated, the first value wins.
    for (const auto& [name, value] : fields.Fields())
        if (name == key) return value;
    return std::nullopt;
}
