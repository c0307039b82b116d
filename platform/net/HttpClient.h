// An asynchronous HTTP client over libcurl. Each client has one worker thread that runs all of
// its transfers at once; Send returns a task whose continuations run on the engine's main
// thread (at the next engine step). Certificates are checked against the system CA bundle.
//
// A task from Send always completes with an HttpResponse and never with an exception: failures
// are in the response's error kind. Nothing is logged (callers decide what to log; bodies may
// hold passwords).
//
// Lifetime: destroying the client, or the engine going away, cancels every request still under
// way with a Connection error "cancelled". When the engine goes away first, those completions
// are dropped with its main-thread queue, so no continuation runs after the engine is gone.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/core/Task.h"
#include "platform/net/HttpForm.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

namespace Kavro {

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a request. Throws std::invalid_argument for a malformed method or header, and
    // std::logic_error when no engine is running (there would be no main thread to deliver to).
    Task<HttpResponse> Send(HttpRequest request);
    // POSTs `form`, URL-encoded, with the request defaults.
    Task<HttpResponse> PostForm(std::string url, const HttpForm& form);

    // Requests started and not yet completed.
    std::size_t PendingCount() const;
    // Completes every pending request with a Connection error "cancelled" and returns once done.
    void CancelAll();
    // Blocks until no request is pending or `timeout` passes; true when idle. Lets a program
    // that is about to quit give a last request the chance to reach its server.
    bool WaitForIdle(std::chrono::milliseconds timeout);

    // Process-wide settings for every client, applied to requests that start afterwards.
    // How long a resolved host name is reused; a negative value keeps libcurl's default (60 s).
    static void SetDnsCacheTimeout(std::chrono::milliseconds timeout);
    // At most this many simultaneous connections to one host per client (more requests wait
    // for a free one); 0, the default, sets no limit.
    static void SetMaxConnectionsPerHost(int limit);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace Kavro
