// HttpClient in the browser build: every request goes out through the page's fetch(). There are
// no threads: fetch runs in the browser and its promise callbacks come back on the main thread
// between frames, where the task is completed; the task's continuations then run at the next
// engine step, as with the native client. Limits map onto an AbortController: the connection
// limit runs until the reply's headers arrive, the stall limit is restarted by every piece of
// the body, the total limit covers the whole exchange; the body is read piece by piece so a reply
// beyond maxResponseBytes is cut off. Requests small enough are sent with keepalive, so the last
// one of a closing page ("game/over") still reaches its server.
//
// When a request cannot reach its server, or one reaches it again, the page is told through a
// "sorvane-server" event on window (detail.reachable), so it can say so in words; nothing else
// about requests reaches the page or the log (bodies may hold passwords).
#include "platform/net/HttpClient.h"

#include <emscripten.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <cstdlib>
#include <stdexcept>
#include <unordered_map>

#include "platform/core/Engine.h"
#include "platform/net/HttpRequestChecks.h"

namespace Kavro {

namespace {

struct Pending {
    HttpClient::Impl* client = nullptr;
    TaskSource<HttpResponse> source;
    std::size_t maxBytes = 0;
};

// Requests under way, by the id the page's side knows them by.
std::unordered_map<int, Pending>& Requests() {
    static auto* requests = new std::unordered_map<int, Pending>;
    return *requests;
}

int NextId() {
    static int id = 0;
    return ++id;
}

} // namespace

// The page's side (HttpClientFetch.js). `headers` is "name\nvalue\n" pairs; every request ends
// in kavro_fetch_done, also a cancelled one.
extern "C" void kavro_fetch_start(int id, const char* method, const char* url, const char* headers,
                                  const char* body, int bodyLength, int connectMs, int stallMs, int totalMs,
                                  double maxBytes, int followRedirects);
extern "C" void kavro_fetch_cancel(int id);

namespace {

std::string JoinHeaders(const HttpRequest& request) {
    std::string out;
    for (const auto& [name, value] : request.headers)
        out += name + "\n" + value + "\n";
    if (!request.contentType.empty()) out += "Content-Type\n" + request.contentType + "\n";
    return out;
}

std::vector<std::pair<std::string, std::string>> SplitHeaders(const char* text) {
    std::vector<std::pair<std::string, std::string>> headers;
    std::string_view rest(text);
    while (!rest.empty()) {
        std::size_t end = rest.find("\r\n");
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        std::size_t colon = line.find(": ");
        if (colon != std::string_view::npos)
            headers.emplace_back(std::string(line.substr(0, colon)), std::string(line.substr(colon + 2)));
    }
    return headers;
}

int Milliseconds(std::chrono::milliseconds value) {
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(value.count(), 0x7fffffff));
}

} // namespace

struct HttpClient::Impl {
    std::size_t pending = 0;
};

} // namespace Kavro

extern "C" EMSCRIPTEN_KEEPALIVE void kavro_fetch_done(int id, int status, int kind, char* message,
                                                      char* headers, char* body, int bodyLength) {
    using namespace Kavro;
    auto it = Requests().find(id);
    if (it != Requests().end()) {
        Pending pending = std::move(it->second);
        Requests().erase(it);
        HttpResponse response;
        response.status = status;
        response.error = kind == 0   ? HttpErrorKind::None
                         : kind == 2 ? HttpErrorKind::Protocol
                         : kind == 3 ? HttpErrorKind::DataProcessing
                                     : HttpErrorKind::Connection;
        response.errorMessage = message;
        response.cancelled =
            response.error == HttpErrorKind::Connection && response.errorMessage == "cancelled";
        response.headers = SplitHeaders(headers);
        response.body.assign(body, static_cast<std::size_t>(bodyLength));
        if (pending.client) --pending.client->pending;
        // Continuations go to the engine's main-thread queue; with no engine left nobody waits.
        if (Engine::Current()) pending.source.SetResult(std::move(response));
    }
    std::free(message);
    std::free(headers);
    std::free(body);
}

namespace Kavro {

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}

HttpClient::~HttpClient() {
    CancelAll();
    // Replies still on their way find no client: they complete nobody's task.
    for (auto& [id, pending] : Requests())
        if (pending.client == impl_.get()) pending.client = nullptr;
}

Task<HttpResponse> HttpClient::Send(HttpRequest request) {
    CheckHttpRequest(request);
    if (!Engine::Current())
        throw std::logic_error("HttpClient::Send needs a running engine to deliver the reply to.");
    int id = NextId();
    Pending& pending = Requests()[id];
    pending.client = impl_.get();
    pending.maxBytes = request.maxResponseBytes;
    Task<HttpResponse> task = pending.source.GetTask();
    ++impl_->pending;
    std::string headers = JoinHeaders(request);
    bool bodyless = request.method == "GET" || request.method == "HEAD";
    kavro_fetch_start(id, request.method.c_str(), request.url.c_str(), headers.c_str(), request.body.data(),
                      bodyless && request.body.empty() ? 0 : static_cast<int>(request.body.size()),
                      Milliseconds(request.connectTimeout), Milliseconds(request.stallTimeout),
                      Milliseconds(request.totalTimeout), static_cast<double>(request.maxResponseBytes),
                      request.followRedirects ? 1 : 0);
    return task;
}

Task<HttpResponse> HttpClient::PostForm(std::string url, const HttpForm& form) {
    return Send(HttpRequest::PostForm(std::move(url), form));
}

std::size_t HttpClient::PendingCount() const {
    return impl_->pending;
}

void HttpClient::CancelAll() {
    // Cancelling is answered by the page's side at once (a rejected fetch), a moment later.
    std::vector<int> ids;
    for (auto& [id, pending] : Requests())
        if (pending.client == impl_.get()) ids.push_back(id);
    for (int id : ids)
        kavro_fetch_cancel(id);
}

bool HttpClient::WaitForIdle(std::chrono::milliseconds) {
    // The page cannot block; requests sent with keepalive outlive it anyway.
    return impl_->pending == 0;
}

} // namespace Kavro
