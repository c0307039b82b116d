// A minimal embedded HTTP server: listens on one port, answers every request on a worker
// thread with a status a derived class decides (ReadDataGet for every method but "POST",
// ReadDataPost for "POST"; the base answers 200) and the status's name as the body.
//
// ReadDataGet and ReadDataPost run concurrently on worker threads: they must not touch
// main-thread state (KScheduler::AddMainThreadCommand hands work over). A derived class must
// call StopHttpListener() in its own destructor, so that no worker calls into a half-destroyed
// object.
#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/server/HttpConnectionServer.h"
#include "platform/net/server/HttpServerRequest.h"

namespace Kavro::Network {

// What a derived listener may add to an answer; the status and the body are the listener's.
struct KWebListenerResponse {
    // Sent after the listener's own headers; Content-Length and Connection are the listener's.
    std::vector<std::pair<std::string, std::string>> Headers;

    void SetHeader(std::string name, std::string value) {
        Headers.emplace_back(std::move(name), std::move(value));
    }
};

// The request being answered and the response to fill.
struct KWebListenerContext {
    const HttpServerRequest& Request;
    KWebListenerResponse& Response;
};

class KWebListener {
public:
    // "http://{host}:{port}/"; the host "*" is every network interface.
    static constexpr const char* AddressPattern = "http://{0}:{1}/";
    // A request body larger than this is refused (413) before it is read.
    static constexpr std::size_t MaxBodyBytes = 16u * 1024u * 1024u;

    // After a failed start on a console, wait for the operator to press a key (as a console host
    // expects). Off for programs and tests that run unattended at a terminal.
    static inline std::atomic<bool> PauseOnStartFailure{true};

    KWebListener() = default;
    virtual ~KWebListener();
    KWebListener(const KWebListener&) = delete;
    KWebListener& operator=(const KWebListener&) = delete;

    // Starts listening on `port` (0: a free port of the system's choosing) at `address` ("*" for
    // every interface, IPv6 and IPv4 alike, or a host address such as "127.0.0.1") and writes
    // the address it listens on to the log. A listener already running is stopped first. False,
    // after three log lines, when the port cannot be opened.
    bool StartHttpListener(int port, const std::string& address = "*");
    // Stops accepting, lets the requests in flight finish their answers and joins every thread.
    void StopHttpListener();

    bool IsListening() const;
    // The port listened on (also when started with 0), or 0.
    int ListeningPort() const;

protected:
    // The status for a request whose method is not exactly "POST". The base answers 200.
    virtual int ReadDataGet(KWebListenerContext& ctx);
    // The status for a "POST" request, completing later. The base completes with 200 from a
    // worker task.
    virtual std::future<int> ReadDataPost(KWebListenerContext& ctx);

    std::unique_ptr<HttpConnectionServer> _http_listener;

private:
    HttpExchangeReply Serve(const HttpExchange& exchange);
    int Answer(const HttpServerRequest& request, KWebListenerResponse& response);

    mutable std::mutex mutex_;
    int port_ = 0;
};

} // namespace Kavro::Network
