/*
 * Sends HTTP requests through libcurl, with one worker thread for each client, and completes a
 * task with each reply. Send queues a transfer and wakes the worker; Run starts it, drives
 * libcurl, and passes it through Finish and Deliver, which completes the task. Failures and
 * cancellations also end in Deliver, so the pending count falls in one place. An engine state
 * shared by the clients decides whether Send is allowed, and engine teardown cancels what is still
 * under way. Where the engine lock and a client's lock are held together, the engine lock is taken
 * first.
 */
#include "platform/net/HttpClient.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/EngineSystem.h"
#include "platform/core/Log.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/HttpRequestChecks.h"

namespace Kavro {

namespace {

// Workers complete tasks, and completing a task posts its continuations to the engine's
// main-thread queue; that is only safe while the engine object exists. The link system below is
// installed in every engine and is destroyed inside the engine's teardown (after the last drain
// of its queue, before the engine itself goes): there it cancels every client's requests and
// waits for the workers to finish with them, so no worker touches the engine afterwards.
enum class EngineState { None, Running, TearingDown };

// Send holds this mutex while it queues and Deliver while it completes a task, so the state cannot
// change in the middle of either.
struct EngineLife {
    std::mutex mutex;
    EngineState state = EngineState::None;
};

// Never destroyed, so clients that are statics themselves can still reach them at exit.
EngineLife& Life() {
    static auto* life = new EngineLife;
    return *life;
}

// The pointers are not owned. A client adds itself when constructed and removes itself at the
// start of its destructor, before its Impl goes.
struct ClientRegistry {
    std::mutex mutex;
    std::vector<HttpClient::Impl*> clients;
};

ClientRegistry& Clients() {
    // Left allocated for the same reason as in Life(): a static client still unregisters here at
    // exit.
    static auto* registry = new ClientRegistry;
    return *registry;
}

// Declared early because the link's destructor calls it, while its body needs the complete Impl.
void CancelAllClients();

// Moves the state along with the engine. While it is TearingDown, Send refuses new requests but
// Deliver still completes tasks, so the cancelled ones reach their callers.
class HttpEngineLink final : public EngineSystem {
public:
    HttpEngineLink() {
        std::lock_guard lock(Life().mutex);
        Life().state = EngineState::Running;
    }
    ~HttpEngineLink() override {
        {
            std::lock_guard lock(Life().mutex);
            Life().state = EngineState::TearingDown;
        }
        // The engine lock must be free during this call: the workers take it in Deliver, and
        // holding it here while waiting for them would deadlock.
        CancelAllClients();
        std::lock_guard lock(Life().mutex);
        Life().state = EngineState::None;
    }
};

// The value exists only so that its initialiser registers the hook before any engine starts. The
// check inside keeps an engine to one link.
const bool g_linkInstalled = [] {
    Engine::AddStartupHook([](Engine& engine) {
        if (!engine.GetSystem<HttpEngineLink>()) engine.AddSystem(std::make_unique<HttpEngineLink>());
    });
    return true;
}();

// A negative value leaves libcurl's own cache time in place.
std::atomic<long> g_dnsCacheSeconds{-1};
// Zero means no limit, as it does in libcurl.
std::atomic<long> g_maxHostConnections{0};

std::string TooLargeMessage(std::size_t limit) {
    return "The reply is larger than " + std::to_string(limit) + " bytes.";
}

} // namespace

namespace detail {
// One request on its way: the request, the reply as it arrives, and the task to complete.
struct HttpTransfer {
    HttpRequest request;
    TaskSource<HttpResponse> source;
    HttpResponse response;
    // The text after the status code in the latest status line, such as "Not Found"; Finish adds
    // it to the error message.
    std::string reason;
    // Tells Finish that a write error came from the size limit and not from something else.
    bool tooLarge = false;
    std::string readFailure;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    // libcurl writes here while the transfer runs, so the buffer has to live as long as the
    // handle.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The handle goes first because it still refers to the header list. A transfer that failed
    // before libcurl was loaded has neither, and Curl() is then not called.
    ~HttpTransfer() {
        if (easy) Curl().easy_cleanup(easy);
        if (headerList) Curl().slist_free_all(headerList);
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<HttpTransfer*>(user);
        size_t length = size * count;
        // libcurl passes on decoded bytes, so the limit applies to the expanded size of a
        // compressed reply. With a limit of 1000 and 900 bytes held, a piece of 200 is refused
        // whole, while one of 100 still fits.
        if (self->response.body.size() + length > self->request.maxResponseBytes) {
            self->tooLarge = true;
            return 0; // ends the transfer with CURLE_WRITE_ERROR
        }
        self->response.body.append(data, length);
        return length;
    }

    // Exceptions must not pass through libcurl's C code, so they are turned into text here, and
    // the abort code ends the transfer. Finish then reports that text in place of libcurl's own. A
    // return of 0 ends the body normally.
    static size_t OnRead(char* into, size_t size, size_t count, void* user) {
        auto* self = static_cast<HttpTransfer*>(user);
        size_t room = size * count;
        try {
            size_t written = self->request.bodyReader(into, room);
            if (written <= room) return written;
            self->readFailure = "The request body reader wrote more than it was given room for.";
        } catch (const std::exception& e) {
            self->readFailure = std::string("The request body could not be read: ") + e.what();
        } catch (...) {
            self->readFailure = "The request body could not be read.";
        }
        return CURL_READFUNC_ABORT;
    }

    // libcurl calls this once for each header line, status lines and the closing blank line
    // included. The data has no terminating zero, hence the string_view with a length.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<HttpTransfer*>(user);
        size_t length = size * count;
        std::string_view line(data, length);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        auto trim = [](std::string_view s) {
            while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
                s.remove_prefix(1);
            while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
                s.remove_suffix(1);
            return s;
        };
        if (line.starts_with("HTTP/")) {
            // A new reply begins (after a redirect or an interim 1xx): only the last one counts.
            self->response.headers.clear();
            self->reason.clear();
            // In "HTTP/1.1 404 Not Found" the spaces are found at 8 and 12, which leaves "Not
            // Found". A status line without text leaves the reason empty.
            std::size_t code = line.find(' ');
            std::size_t text = code == std::string_view::npos ? code : line.find(' ', code + 1);
            if (text != std::string_view::npos) self->reason = std::string(trim(line.substr(text + 1)));
        } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            // A line that starts with a blank continues the header before it and is joined to it
            // with one space.
            if (!self->response.headers.empty()) {
                auto& value = self->response.headers.back().second;
                value += ' ';
                value += trim(line);
            }
        } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
            // The split is at the first colon, so a value may hold more of them. Repeated names
            // stay separate entries in the order they arrive.
            self->response.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                                std::string(trim(line.substr(colon + 1))));
        }
        return length;
    }
};
} // namespace detail

using detail::HttpTransfer;

// The mutex guards the queue, the pending count, the stop flag and the two cancel counters. The
// host limit, the active map and the unavailable text are used by the worker alone.
struct HttpClient::Impl {
    mutable std::mutex mutex;
    // Signalled when a transfer is delivered and when a cancel pass ends, for WaitForIdle and
    // CancelAllAndWait.
    std::condition_variable changed;
    std::deque<std::unique_ptr<HttpTransfer>> incoming;
    // Counts a request from Send until Deliver is done with it, whether it is queued or running.
    std::size_t pending = 0;
    bool stopping = false;
    // Each cancel takes the next number; cancelDone is the highest number the worker has dealt
    // with.
    std::uint64_t cancelRequested = 0;
    std::uint64_t cancelDone = 0;

    // Wakes the worker while it waits for its first request (before libcurl is loaded).
    std::condition_variable wakeUp;
    // Set by the worker once libcurl is loaded; from then on the worker waits in libcurl.
    std::atomic<CURLM*> multi{nullptr};
    // The limit last given to the transfer set. Its start value of 0 matches libcurl's default.
    long hostConnectionLimit = 0;
    std::thread worker;
    // Owned by the worker thread alone.
    std::unordered_map<CURL*, std::unique_ptr<HttpTransfer>> active;
    // Why libcurl cannot be used, once loading it failed: every request then fails with it.
    std::string unavailable;

    // The worker may be waiting in either place, so both are signalled. A libcurl wakeup sent
    // before the worker polls makes the next poll return at once, so it is not lost.
    void Wake() {
        wakeUp.notify_all();
        if (CURLM* m = multi.load()) Curl().multi_wakeup(m);
    }

    // One pass can answer several callers: if two hold tickets 1 and 2 and the worker sees 2, both
    // waits end. Calling this on the worker thread would wait forever, as that thread is the one
    // that advances cancelDone.
    void CancelAllAndWait() {
        std::unique_lock lock(mutex);
        std::uint64_t ticket = ++cancelRequested;
        lock.unlock();
        Wake();
        lock.lock();
        changed.wait(lock, [&] { return cancelDone >= ticket; });
    }

    void Run() {
        std::uint64_t cancelSeen = 0;
        for (;;) {
            std::deque<std::unique_ptr<HttpTransfer>> batch;
            bool stop;
            std::uint64_t cancel;
            {
                std::lock_guard lock(mutex);
                // Taking the whole queue at once keeps the lock short, so Send does not wait for
                // network work. The flags are read under the same lock, so they belong to exactly
                // this batch.
                batch.swap(incoming);
                stop = stopping;
                cancel = cancelRequested;
            }
            // Cancelling comes before starting, so requests taken in the same pass end without
            // being sent.
            if (stop || cancel != cancelSeen) {
                CancelEverything(batch);
                cancelSeen = cancel;
                {
                    std::lock_guard lock(mutex);
                    // Stores the number read at the start of the pass. A cancel that came in since
                    // then is higher and gets a pass of its own.
                    cancelDone = cancel;
                }
                changed.notify_all();
                if (stop) return;
                continue;
            }
            if (!batch.empty() && !multi.load() && unavailable.empty() && OpenCurl()) {
                for (auto& transfer : batch)
                    Start(std::move(transfer));
                // Requests sent while libcurl loaded found no transfer set to wake: look again.
                continue;
            }
            // If loading libcurl has just failed, its reason is now set and the batch fails here
            // with it.
            for (auto& transfer : batch)
                if (unavailable.empty())
                    Start(std::move(transfer));
                else
                    Fail(std::move(transfer), unavailable);

            if (CURLM* m = multi.load()) {
                int running = 0;
                Curl().multi_perform(m, &running);
                int left = 0;
                // The handle and result are passed by value because Finish removes the handle,
                // which makes the message invalid.
                while (CURLMsg* message = Curl().multi_info_read(m, &left))
                    if (message->msg == CURLMSG_DONE) Finish(message->easy_handle, message->data.result);
                // Returns early on socket activity, a libcurl timer or Wake(), and after one
                // second at the latest.
                Curl().multi_poll(m, nullptr, 0, 1000, nullptr);
            } else {
                std::unique_lock lock(mutex);
                // The condition is checked under the mutex before sleeping, so a request queued
                // since the swap above is noticed even if its signal came too early.
                wakeUp.wait(lock,
                            [&] { return stopping || cancelRequested != cancelSeen || !incoming.empty(); });
            }
        }
    }

    // Loads libcurl and makes the transfer set; false, with the reason kept in `unavailable`
    // (and logged once for the process), when that fails.
    bool OpenCurl() {
        std::string reason;
        if (CurlLibrary::Load(reason)) {
            if (CURLM* m = Curl().multi_init()) {
                multi.store(m);
                return true;
            }
            reason = "libcurl could not create a transfer set.";
        }
        // Once this is set, Run does not try to load again, and later requests of this client fail
        // with the same text.
        unavailable = "The HTTP client cannot work: " + reason;
        static std::once_flag logged;
        std::call_once(logged, [&] { Log::Error("HttpClient: " + reason + "; every request fails."); });
        return false;
    }

    // The options below hold pointers into the transfer, so it must stay at its address until the
    // handle is removed. Moving the unique_ptr into the map moves only the pointer.
    void Start(std::unique_ptr<HttpTransfer> transfer) {
        HttpTransfer& t = *transfer;
        const HttpRequest& r = t.request;
        t.easy = Curl().easy_init();
        if (!t.easy) {
            Fail(std::move(transfer), "The transfer could not be set up.");
            return;
        }
        CURL* e = t.easy;
        if (long limit = g_maxHostConnections.load(); limit != hostConnectionLimit) {
            Curl().multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, limit);
            hostConnectionLimit = limit;
        }
        if (long seconds = g_dnsCacheSeconds.load(); seconds >= 0)
            Curl().easy_setopt(e, CURLOPT_DNS_CACHE_TIMEOUT, seconds);
        Curl().easy_setopt(e, CURLOPT_URL, r.url.c_str());
        // Keeps libcurl from using signals for its timeouts, which does not suit a process with
        // several threads.
        Curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Neither the URL nor a redirect may lead to another scheme, such as a local file.
        Curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        Curl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        Curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
        Curl().easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
        // The first option takes no connection from the pool and the second leaves none behind.
        if (!r.reuseConnection) {
            Curl().easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
            Curl().easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
        }
        Curl().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        Curl().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!r.caBundlePath.empty()) {
            Curl().easy_setopt(e, CURLOPT_CAINFO, r.caBundlePath.c_str());
            // Without this, certificates from libcurl's default directory would be accepted
            // besides those in the given bundle.
            Curl().easy_setopt(e, CURLOPT_CAPATH, static_cast<char*>(nullptr));
        }
        Curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeout.count()));
        Curl().easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.totalTimeout.count()));
        if (r.stallTimeout.count() > 0) {
            // Ends a transfer that stays below one byte per second for the given time. The time is
            // rounded up to whole seconds: 1500 ms becomes 2, and 1 ms becomes 1 rather than 0,
            // which would switch the check off.
            Curl().easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
            Curl().easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                               static_cast<long>((r.stallTimeout.count() + 999) / 1000));
        }
        // Stops a reply early when it announces too large a size; OnBody catches those that
        // announce none or grow when decoded.
        Curl().easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxResponseBytes));
        Curl().easy_setopt(e, CURLOPT_ACCEPT_ENCODING, ""); // every encoding this libcurl decodes
        Curl().easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
        Curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
        Curl().easy_setopt(e, CURLOPT_WRITEDATA, &t);
        Curl().easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
        Curl().easy_setopt(e, CURLOPT_HEADERDATA, &t);

        if (r.method == "HEAD") {
            Curl().easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else if (r.method == "GET" && r.body.empty() && !r.bodyReader) {
            Curl().easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else if (r.bodyReader) {
            Curl().easy_setopt(e, CURLOPT_POST, 1L);
            // The POST setting makes libcurl send a body through the read callback; this changes
            // only the method name, for PUT for example.
            if (r.method != "POST") Curl().easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
            Curl().easy_setopt(e, CURLOPT_READFUNCTION, &HttpTransfer::OnRead);
            Curl().easy_setopt(e, CURLOPT_READDATA, &t);
            // Without a known length, -1 is given, and the body ends when the reader returns 0.
            Curl().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                               r.bodyLength ? static_cast<curl_off_t>(*r.bodyLength) : curl_off_t{-1});
        } else {
            if (r.method != "POST") Curl().easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
            // An explicit size lets the body be empty or contain zero bytes.
            Curl().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
            // libcurl does not copy this data; it stays valid because the request lives in the
            // transfer.
            Curl().easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
        }

        for (const auto& [name, value] : r.headers)
            AppendHeader(t, value.empty() ? name + ";" : name + ": " + value);
        if (!r.contentType.empty()) AppendHeader(t, "Content-Type: " + r.contentType);
        // No "Expect: 100-continue" round trip before larger bodies.
        AppendHeader(t, "Expect:");
        Curl().easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

        // On failure the transfer is not yet in the active map, so Fail can take it directly.
        if (Curl().multi_add_handle(multi, e) != CURLM_OK) {
            Fail(std::move(transfer), "The transfer could not be started.");
            return;
        }
        active.emplace(e, std::move(transfer));
    }

    static void AppendHeader(HttpTransfer& t, const std::string& line) {
        if (curl_slist* next = Curl().slist_append(t.headerList, line.c_str())) t.headerList = next;
    }

    void Finish(CURL* easy, CURLcode code) {
        auto it = active.find(easy);
        if (it == active.end()) return;
        std::unique_ptr<HttpTransfer> transfer = std::move(it->second);
        active.erase(it);
        // The handle has to leave the set before the transfer's destructor frees it.
        Curl().multi_remove_handle(multi, easy);

        HttpTransfer& t = *transfer;
        HttpResponse& response = t.response;
        // Stays 0 when no reply arrived.
        long status = 0;
        Curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
        if (code == CURLE_OK) {
            // For libcurl a 404 is a completed transfer, so the error is set here; the headers and
            // body remain in the response.
            if (status >= 400) {
                response.error = HttpErrorKind::Protocol;
                response.errorMessage = "HTTP " + std::to_string(status);
                if (!t.reason.empty()) response.errorMessage += " " + t.reason;
            }
        } else if (code == CURLE_WRITE_ERROR || code == CURLE_FILESIZE_EXCEEDED ||
                   code == CURLE_BAD_CONTENT_ENCODING) {
            // A reply came, but it could not be decoded or kept.
            response.error = HttpErrorKind::DataProcessing;
            response.errorMessage = (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
                                        ? TooLargeMessage(t.request.maxResponseBytes)
                                        : CurlMessage(t, code);
        } else {
            // Everything else lands here, including timeouts, failed name lookups and a body
            // reader that gave up.
            response.error = HttpErrorKind::Connection;
            response.errorMessage = t.readFailure.empty() ? CurlMessage(t, code) : t.readFailure;
        }
        Deliver(std::move(transfer));
    }

    static std::string CurlMessage(const HttpTransfer& t, CURLcode code) {
        // The buffer has the details of this transfer; the general text for the code is used when
        // it is empty.
        if (t.errorBuffer[0]) return t.errorBuffer;
        return Curl().easy_strerror(code);
    }

    void Fail(std::unique_ptr<HttpTransfer> transfer, std::string message) {
        transfer->response.error = HttpErrorKind::Connection;
        transfer->response.errorMessage = std::move(message);
        Deliver(std::move(transfer));
    }

    void CancelEverything(std::deque<std::unique_ptr<HttpTransfer>>& queued) {
        // The transfers are gathered first, so the set and the map are already clear of them when
        // the tasks complete. Any part of a reply that had arrived stays in its response.
        std::vector<std::unique_ptr<HttpTransfer>> all;
        for (auto& [easy, transfer] : active) {
            Curl().multi_remove_handle(multi, easy);
            all.push_back(std::move(transfer));
        }
        active.clear();
        for (auto& transfer : queued)
            all.push_back(std::move(transfer));
        queued.clear();
        for (auto& transfer : all) {
            HttpResponse& response = transfer->response;
            response.error = HttpErrorKind::Connection;
            response.errorMessage = "cancelled";
            response.cancelled = true;
            Deliver(std::move(transfer));
        }
    }

    // Completes the task (its continuations are posted to the main thread) and releases the
    // transfer's handles.
    void Deliver(std::unique_ptr<HttpTransfer> transfer) {
        {
            std::lock_guard lock(Life().mutex);
            // With no engine there is no queue to post to; such a transfer cannot exist (the
            // engine's teardown cancels them all), so this only guards the impossible.
            if (Life().state != EngineState::None) transfer->source.SetResult(std::move(transfer->response));
        }
        // The handles are freed before the count falls, so a caller of WaitForIdle that sees zero
        // knows that the tasks are completed and the handles gone. Posted continuations may still
        // be due.
        transfer.reset();
        {
            std::lock_guard lock(mutex);
            --pending;
        }
        changed.notify_all();
    }
};

namespace {
void CancelAllClients() {
    // Held through the waits, so a client being destroyed meanwhile blocks at its first step and
    // its Impl stays alive. The worker does not take this lock.
    std::lock_guard lock(Clients().mutex);
    for (HttpClient::Impl* client : Clients().clients)
        client->CancelAllAndWait();
}
} // namespace

// libcurl is loaded by the worker when the first request arrives, not here: a client made at
// start costs no library loading before the first frame.
HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
    impl_->worker = std::thread([impl = impl_.get()] { impl->Run(); });
    std::lock_guard lock(Clients().mutex);
    Clients().clients.push_back(impl_.get());
}

HttpClient::~HttpClient() {
    {
        // Unregistering comes first, so that an engine teardown can no longer reach this client,
        // or has finished with it.
        std::lock_guard lock(Clients().mutex);
        std::erase(Clients().clients, impl_.get());
    }
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->Wake();
    // Before it ends, the worker completes the remaining tasks as cancelled and removes their
    // handles, so the set can be freed after the join.
    impl_->worker.join();
    if (CURLM* m = impl_->multi.load()) Curl().multi_cleanup(m);
}

Task<HttpResponse> HttpClient::Send(HttpRequest request) {
    CheckHttpRequest(request);
    auto transfer = std::make_unique<HttpTransfer>();
    transfer->request = std::move(request);
    // Taken now because the transfer is moved into the queue below.
    Task<HttpResponse> task = transfer->source.GetTask();
    {
        // With the engine lock held until the request is queued, it is either in place before
        // teardown starts, and is cancelled there, or it is refused.
        std::lock_guard life(Life().mutex);
        if (Life().state != EngineState::Running)
            throw std::logic_error("HttpClient::Send needs a running engine to deliver the reply to.");
        std::lock_guard lock(impl_->mutex);
        impl_->incoming.push_back(std::move(transfer));
        ++impl_->pending;
    }
    impl_->Wake();
    return task;
}

Task<HttpResponse> HttpClient::PostForm(std::string url, const HttpForm& form) {
    return Send(HttpRequest::PostForm(std::move(url), form));
}

std::size_t HttpClient::PendingCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->pending;
}

void HttpClient::CancelAll() {
    impl_->CancelAllAndWait();
}

bool HttpClient::WaitForIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    // False means that the time ran out with requests still pending.
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->pending == 0; });
}

void HttpClient::SetDnsCacheTimeout(std::chrono::milliseconds timeout) {
    // Rounded up to whole seconds, so 1 ms becomes 1 and not 0, which would turn the cache off. It
    // applies to transfers started afterwards in any client.
    g_dnsCacheSeconds.store(timeout.count() < 0 ? -1L : static_cast<long>((timeout.count() + 999) / 1000));
}

void HttpClient::SetMaxConnectionsPerHost(int limit) {
    // A worker passes a new limit to its transfer set when it next starts a request.
    g_maxHostConnections.store(limit < 0 ? 0L : static_cast<long>(limit));
}

} // namespace Kavro
