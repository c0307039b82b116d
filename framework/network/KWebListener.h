// A minimal embedded HTTP server: listens on one port, answers every request on a worker
// thread with a status a derived class decides (ReadDataGet for every method but "POST",
// ReadDataPost for "POST"; the base answers 200) and the status's name as the body.
//
// ReadDataGet and ReadDataPost run concurrently on worker threads: they must not touch
// main-thread state (KScheduler::AddMainThreadCommand hands work over). A derived class must
// call StopHttpListener() in its own destructor, so that no worker calls into a half-destroyed
// object.
#pragma once

#include <httplib.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Kavro::Network {

// The request being answered and the response to fill.
struct KWebListenerContext {
    const httplib::Request& Request;
    httplib::Response& Response;
};

class KWebListener {
public:
    // "http://{host}:{port}/"; the host "*" is every network interface.
    static constexpr const char* AddressPattern = "http://{0}:{1}/";

    // After a failed start on a console, wait for the operator to press a key (as a console host
    // expects). Off for programs and tests that run unattended at a terminal.
    static inline std::atomic<bool> PauseOnStartFailure{true};

    KWebListener() = default;
    virtual ~KWebListener();
    KWebListener(const KWebListener&) = delete;
    KWebListener& operator=(const KWebListener&) = delete;

    // Starts listening on `port` (0: a free port of the system's choosing) at `address` ("*" for
    // every interface, or a host address such as "127.0.0.1") and writes the address it listens
    // on to the log. A listener already running is stopped first. False, after three log lines,
    // when the port cannot be opened.
    bool StartHttpListener(int port, const std::string& address = "*");
    // Stops accepting, lets the requests in flight finish their answers and joins every thread.
    void StopHttpListener();

    bool IsListening() const;
    // The port listened on (also when started with 0), or 0.
    int ListeningPort() const;

protected:
    // The status for a request whose method is not "POST". The base answers 200.
    virtual int ReadDataGet(KWebListenerContext& ctx);
    // The status for a "POST" request, completing later. The base completes with 200 from a
    // worker task.
    virtual std::future<int> ReadDataPost(KWebListenerContext& ctx);

    std::unique_ptr<httplib::Server> _http_listener;

private:
    void Answer(const httplib::Request& request, httplib::Response& response);

    mutable std::mutex _mutex;
    std::thread _accept_thread;
    int _port = 0;
};

} // namespace Kavro::Network
