/*
 * Holds the service's base address, builds method addresses and reads the status out of JSON
 * answers. Parsing runs in two steps: ReadArray makes sure the answer is an array, then StatusOf
 * looks at its first element. The public entry points first run EnsureInitialized, and the address
 * is shared between threads under a mutex.
 */
#include "framework/network/KWebBase.h"

#include <chrono>
#include <mutex>
#include <stdexcept>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpForm.h"

namespace Kavro::Network {

namespace {
struct BaseState {
    std::mutex mutex;
    std::string baseUrl{KWebBase::DefaultBaseUrl};
};

BaseState& State() {
    static auto* state = new BaseState;
    return *state;
}

// Each path segment escaped on its own, the slashes between them kept.
std::string EscapePath(std::string_view path) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = path.find('/', start);
        // For the last segment slash is npos, and substr cuts the oversized length down to the
        // rest. "a b/c" becomes "a%20b/c".
        out += HttpForm::Escape(path.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}
} // namespace

void KWebBase::EnsureInitialized() {
    // Threads arriving during the first call wait until the setting is in place.
    static std::once_flag once;
    // Host names are resolved again every ten minutes, not at every request.
    std::call_once(once, [] { HttpClient::SetDnsCacheTimeout(std::chrono::milliseconds{600'000}); });
}

std::string KWebBase::BaseUrl() {
    EnsureInitialized();
    std::lock_guard lock(State().mutex);
    return State().baseUrl;
}

void KWebBase::SetBaseUrl(std::string url) {
    EnsureInitialized();
    std::lock_guard lock(State().mutex);
    State().baseUrl = std::move(url);
}

std::string KWebBase::MakeUrl(std::string_view base_url, std::string_view method_name,
                              const std::vector<std::string>& segments) {
    EnsureInitialized();
    // Checked before the loop, which reads segments[i + 1] without a test of its own.
    if (segments.size() % 2 != 0)
        throw std::invalid_argument("KWebBase.MakeUrl: segments come in name/value pairs, but " +
                                    std::to_string(segments.size()) + " were given.");
    std::string url(base_url);
    url += '/';
    url += EscapePath(method_name);
    for (std::size_t i = 0; i < segments.size(); i += 2) {
        // {"a", "1", "b", "2"} gives "?a=1,b=2". A comma or equals sign inside a name or value is
        // escaped, so it cannot pass for a separator.
        url += i == 0 ? '?' : ',';
        url += HttpForm::Escape(segments[i]);
        url += '=';
        url += HttpForm::Escape(segments[i + 1]);
    }
    return url;
}

nlohmann::json KWebBase::ReadArray(std::string_view answer) {
    EnsureInitialized();
    nlohmann::json document = KWebJson::Parse(answer);
    if (!document.is_array()) throw KWebResponseError("The answer is not a JSON array.");
    return document;
}

std::optional<std::string> KWebBase::StatusOf(const nlohmann::json& answer) {
    // The size test must come first, as indexing an empty constant array is undefined. None
    // differs from an empty text, which means success.
    if (answer.empty() || !answer[0].is_string()) return std::nullopt;
    return answer[0].get<std::string>();
}

std::optional<std::string> KWebBase::ParseWebResponse(std::string_view request) {
    EnsureInitialized();
    // Errors from ReadArray reach the caller here, unlike in the typed overload, which returns
    // them as the status.
    return StatusOf(ReadArray(request));
}

} // namespace Kavro::Network
