#include "framework/network/KWebClient.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "framework/core/KAwaitExtensions.h"
#include "framework/core/WaitForMainThread.h"
#include "framework/network/KMultipartForm.h"
#include "framework/network/KTaskCompleter.h"
#include "framework/network/KUploadProgressRelay.h"
#include "framework/util/KLogger.h"
#include "framework/util/TextParsing.h"
#include "platform/core/Engine.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"

namespace Kavro::Network {

namespace {

using Setting = KWebClient::NRequestSetting;
using HeaderList = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The mutex guards the headers and all three settings. It is not recursive, so code that holds it
// must not call a function that locks it again, such as DefaultHeaders or the setting accessors.
struct SharedState {
    std::mutex mutex;
    // The values are a list rather than one string so that AddDefaultHeader can append to them;
    // they are joined when read by DefaultHeaders.
    HeaderList headers{{std::string(KWebClient::CONTENT_TYPE), {"application/json"}}};
    // Takes the member defaults of NRequestSetting: 10 s to connect, 60 s without a byte, no total
    // limit and 16 MiB of answer.
    Setting request;
    // The stall limit is zero because a waiting poll moves no bytes; with the 60 s of ordinary
    // requests a quiet poll would be cut off.
    Setting longPoll{std::chrono::milliseconds{10'000}, std::chrono::milliseconds{0},
                     std::chrono::milliseconds{0}, 16u * 1024u * 1024u};
    // The answer is capped at 1 MiB, less than elsewhere, since UploadOnce looks at its outcome
    // and not at its body.
    Setting upload{std::chrono::milliseconds{10'000}, std::chrono::milliseconds{60'000},
                   std::chrono::milliseconds{0}, 1024u * 1024u};
};

// Never destroyed: requests may still read it while statics go away at exit.
SharedState& State() {
    // Initialisation of a function-local static is thread-safe, so several threads may make the
    // first call at once.
    static auto* state = new SharedState;
    return *state;
}

// `_http_client`: one client, one connection pool, for every request of the class.
HttpClient& SharedClient() {
    static HttpClient client;
    return client;
}

// `_web_client`: the uploader, made at the first upload and kept.
HttpClient& Uploader() {
    static HttpClient client;
    return client;
}

// Header names match regardless of the case of ASCII letters.
bool SameName(std::string_view a, std::string_view b) {
    return TextParsing::EqualsIgnoringAsciiCase(a, b);
}

// Accepts ASCII letters, digits and the listed punctuation. "Content_Type" passes; an empty name,
// "My Header" with its space, or a name with a colon, a line break or a non-ASCII byte fails.
bool IsToken(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
        if (!ok) return false;
    }
    return true;
}

// Both header setters call this before they lock or change anything, so a rejected call leaves the
// defaults as they were. A line break in a value would end the header line early and let the rest
// be read as another header. An empty list of values passes.
void CheckHeader(const std::string& name, const std::vector<std::string>& values) {
    if (!IsToken(name)) throw std::invalid_argument("A header name must be an HTTP token: \"" + name + "\"");
    for (const auto& value : values)
        if (value.find_first_of("\r\n", 0) != std::string::npos || value.find('\0') != std::string::npos)
            throw std::invalid_argument("The value of header \"" + name + "\" holds a line break or NUL.");
}

void Apply(HttpRequest& request, const Setting& setting) {
    request.connectTimeout = setting.ConnectTimeout;
    request.stallTimeout = setting.StallTimeout;
    request.totalTimeout = setting.TotalTimeout;
    request.maxResponseBytes = setting.MaxResponseBytes;
}

// Locks the shared mutex through DefaultHeaders, so the caller must have released it; that is why
// the setting comes in as a copy already taken.
HttpRequest MakeRequest(std::string method, std::string url, std::optional<KHttpContent> content,
                        const Setting& setting) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    // `values` is already one joined string here, so a default header with several values becomes
    // a single entry.
    for (const auto& [name, values] : KWebClient::DefaultHeaders())
        request.headers.emplace_back(name, values);
    // The content's media type goes into its own field; the default "Content_Type" entry stays in
    // the header list beside it. Without content, body and media type keep the values of a fresh
    // HttpRequest.
    if (content) {
        request.body = std::move(content->Body);
        request.contentType = std::move(content->MediaType);
    }
    Apply(request, setting);
    // The transport's defaults are the careful ones (no redirect, a connection per request). A
    // REST client shares its connections for the methods that are safe to send twice and follows
    // redirects for reads; a POST still has its own connection, so it reaches the server once.
    const bool idempotent = request.method == "GET" || request.method == "PUT" || request.method == "DELETE";
    // `method` was moved into the request above, so the tests read `request.method`; the parameter
    // no longer holds the verb.
    request.reuseConnection = idempotent;
    request.followRedirects = request.method == "GET";
    return request;
}

// A completed exchange is not enough, the status must also lie in 200 to 299: 204 passes, 304 and
// 404 do not.
bool IsSuccess(const HttpResponse& response) {
    return response.Succeeded() && response.status >= 200 && response.status <= 299;
}

// An error message from the transport wins; without one the status is the reason, for example
// "HTTP 404".
std::string FailureText(const HttpResponse& response) {
    if (!response.errorMessage.empty()) return response.errorMessage;
    return "HTTP " + std::to_string(response.status);
}

using BaseTask = Task<std::optional<HttpResponse>>;

// Starts one request and returns the completer's task, not the transport's, so that a failed send
// and a refused answer both reach the caller as none. `operation` is kept as a bare pointer until
// the answer arrives, so it must outlive the request; the callers pass string literals.
BaseTask Base(const char* operation, std::string method, std::string url,
              std::optional<KHttpContent> content) {
    auto source = KTaskCompleter<std::optional<HttpResponse>>::Make(std::nullopt);
    BaseTask result = source->GetTask();
    Task<HttpResponse> sent;
    try {
        // The inner scope ends the lock before MakeRequest runs. Building the request under it
        // would lock the same mutex a second time.
        Setting setting;
        {
            std::lock_guard lock(State().mutex);
            setting = State().request;
        }
        // Building the request is inside the try as well, so an exception from MakeRequest is
        // logged and turned into none like one from Send.
        sent =
            SharedClient().Send(MakeRequest(std::move(method), std::move(url), std::move(content), setting));
    } catch (const std::exception& e) {
        KLogger::Write("{0}", e.what());
        KLogger::Write("{0} : Retry..?", operation);
        source->SetResult(std::nullopt);
        return result;
    }
    // The captured `source` keeps the completer alive until the answer is in, after this function
    // has returned.
    sent.ContinueWith([source, operation](Task<HttpResponse> done) mutable {
        HttpResponse response = done.Result();
        if (IsSuccess(response)) {
            source->SetResult(std::move(response));
            return;
        }
        KLogger::Write("{0}", FailureText(response));
        KLogger::Write("{0} : Retry..?", operation);
        source->SetResult(std::nullopt);
    });
    return result;
}

// Runs the body form of a base operation: `none` when it gave none, else `make(body)`, completed
// on the main thread through the main-thread wait object.
template <class R, class Make>
Task<R> BodyForm(BaseTask base, R none, Make make) {
    auto source = KTaskCompleter<R>::Make(none);
    Task<R> result = source->GetTask();
    base.ContinueWith([source, none, make](BaseTask done) mutable {
        std::optional<HttpResponse> response = done.Result();
        if (!response) {
            source->SetResult(std::move(none));
            return;
        }
        R value = make(std::move(response->body));
        KAwaitExtensions::GetAwaiter(WaitForMainThread())
            .OnCompleted(
                [source, value = std::move(value)]() mutable { source->SetResult(std::move(value)); });
    });
    return result;
}

// A 2xx answer with an empty body and a failed request both give "". A caller that must tell them
// apart needs the base operation or the byte form.
Task<std::string> AsText(BaseTask base) {
    return BodyForm<std::string>(std::move(base), std::string(), [](std::string body) { return body; });
}

// The stream owns the text, so it stays readable after the response is gone. An empty 2xx body
// gives a stream already at its end, not null.
Task<KWebClient::Stream> AsStream(BaseTask base) {
    return BodyForm<KWebClient::Stream>(std::move(base), nullptr, [](std::string body) -> KWebClient::Stream {
        return std::make_shared<std::istringstream>(std::move(body));
    });
}

// An empty 2xx body gives an engaged optional holding an empty vector, which is distinct from
// none.
Task<KWebClient::Bytes> AsBytes(BaseTask base) {
    return BodyForm<KWebClient::Bytes>(std::move(base), std::nullopt,
                                       [](std::string body) -> KWebClient::Bytes {
                                           return std::vector<std::uint8_t>(body.begin(), body.end());
                                       });
}

// One upload: the data and where its next byte and the end of the current piece are.
struct UploadJob {
    std::string url;
    std::string contentType;
    // Shared and const, so that repeated attempts read the same bytes without copying them.
    std::shared_ptr<const std::vector<std::uint8_t>> data;
    // The pointer is set for every job, but the function inside may be empty, so both are tested
    // before a report.
    std::shared_ptr<KWebClient::ProgressCallback> progress;
};

// Belongs to one attempt. `offset` never passes `pieceEnd`, which never passes the data size; when
// the two are equal, the current piece is used up and the next read opens another.
struct UploadCursor {
    std::size_t offset = 0;
    std::size_t pieceEnd = 0;
};

// The percentage is rounded down, so 999 of 1000 bytes give 99 and 100 means that everything was
// handed over. A total of zero counts as 100, which avoids the division.
KUploadProgress MakeProgress(std::size_t sent, std::size_t total) {
    KUploadProgress p;
    p.BytesSent = static_cast<std::int64_t>(sent);
    p.TotalBytesToSend = static_cast<std::int64_t>(total);
    p.ProgressPercentage = total == 0 ? 100 : static_cast<int>(sent * 100 / total);
    return p;
}

Task<bool> UploadOnce(const std::shared_ptr<UploadJob>& job) {
    KLogger::Write("BinaryUpload Try");
    Setting setting;
    {
        std::lock_guard lock(State().mutex);
        setting = State().upload;
    }
    HttpRequest request;
    request.method = "POST";
    request.url = job->url;
    // The header under the convention's own name, and the standard one so that any server
    // can tell what it receives.
    request.headers.emplace_back(std::string(KWebClient::CONTENT_TYPE), job->contentType);
    request.contentType = job->contentType;
    Apply(request, setting);
    request.bodyLength = job->data->size();
    // Called on the uploader's worker thread; each finished piece is reported on the main thread,
    // in order, ahead of the result.
    auto progress = KUploadProgressRelay::Make(job->progress);
    request.bodyReader = [job, progress, cursor = std::make_shared<UploadCursor>()](char* into,
                                                                                    std::size_t room) {
        const std::vector<std::uint8_t>& data = *job->data;
        if (cursor->offset >= data.size()) return std::size_t{0};
        if (cursor->offset == cursor->pieceEnd)
            cursor->pieceEnd = std::min(data.size(), cursor->offset + KWebClient::UploadPieceBytes);
        std::size_t n = std::min(room, cursor->pieceEnd - cursor->offset);
        std::memcpy(into, data.data() + cursor->offset, n);
        cursor->offset += n;
        if (cursor->offset == cursor->pieceEnd) progress->Post(MakeProgress(cursor->offset, data.size()));
        return n;
    };

    auto source = KTaskCompleter<bool>::Make(false);
    Task<bool> result = source->GetTask();
    Task<HttpResponse> sent;
    try {
        sent = Uploader().Send(std::move(request));
    } catch (...) {
        source->SetException(std::current_exception());
        return result;
    }
    sent.ContinueWith([source, progress](Task<HttpResponse> done) mutable {
        // The reports of this attempt are all heard before its result, and none after it.
        progress->Close();
        HttpResponse response = done.Result();
        if (IsSuccess(response)) {
            KLogger::Write("BinaryUpload Complate");
            source->SetResult(true);
        } else {
            KLogger::Write("BinaryUpload Fail : {0}", FailureText(response));
            source->SetResult(false);
        }
    });
    return result;
}

// Chains attempts through continuations, with one `source` passed along so that the caller's task
// completes once, at the last attempt. `retriesLeft` counts the attempts after this one: 2 allows
// three in all.
void UploadWithRetries(std::shared_ptr<UploadJob> job, int retriesLeft,
                       std::shared_ptr<KTaskCompleter<bool>> source) {
    UploadOnce(job).ContinueWith([job, retriesLeft, source](Task<bool> done) mutable {
        bool ok;
        try {
            // Result() rethrows an exception stored by UploadOnce. That ends the upload at once,
            // whatever retries remain; a plain false is what leads to another attempt.
            ok = done.Result();
        } catch (...) {
            source->SetException(std::current_exception());
            return;
        }
        // With one retry left, a first false starts a second attempt with zero left, and that
        // attempt's result is passed on whether true or false.
        if (ok || retriesLeft <= 0)
            source->SetResult(ok);
        else
            UploadWithRetries(job, retriesLeft - 1, source);
    });
}

} // namespace

// Returns a copy made under the lock, so the caller can change it freely and must hand it to
// SetRequestSetting for it to take effect.
KWebClient::NRequestSetting KWebClient::RequestSetting() {
    std::lock_guard lock(State().mutex);
    return State().request;
}
// Replaces the whole setting, so to change one limit, start from RequestSetting(). The values are
// stored without a range check.
void KWebClient::SetRequestSetting(const NRequestSetting& setting) {
    std::lock_guard lock(State().mutex);
    State().request = setting;
}
KWebClient::NRequestSetting KWebClient::LongPollSetting() {
    std::lock_guard lock(State().mutex);
    return State().longPoll;
}
void KWebClient::SetLongPollSetting(const NRequestSetting& setting) {
    std::lock_guard lock(State().mutex);
    State().longPoll = setting;
}
KWebClient::NRequestSetting KWebClient::UploadSetting() {
    std::lock_guard lock(State().mutex);
    return State().upload;
}
// UploadOnce reads the setting at the start of an attempt, so a change made during an upload
// applies from its next retry.
void KWebClient::SetUploadSetting(const NRequestSetting& setting) {
    std::lock_guard lock(State().mutex);
    State().upload = setting;
}

// The first string is just for the log; the second is the verb, which MakeRequest compares in
// upper case to choose connection reuse and redirects.
BaseTask KWebClient::GetAsync(std::string url) {
    return Base("GetAsync", "GET", std::move(url), std::nullopt);
}
BaseTask KWebClient::DeleteAsync(std::string url) {
    return Base("DeleteAsync", "DELETE", std::move(url), std::nullopt);
}
BaseTask KWebClient::PostAsync(std::string url, std::optional<KHttpContent> content) {
    return Base("PostAsync", "POST", std::move(url), std::move(content));
}
BaseTask KWebClient::PutAsync(std::string url, std::optional<KHttpContent> content) {
    return Base("PutAsync", "PUT", std::move(url), std::move(content));
}
// The result is posted to the main thread so that a caller can attach its continuation first, as
// with a real request. Without an engine there is nowhere to post, and the task is already
// complete when returned.
BaseTask KWebClient::PatchAsync(std::string, std::optional<KHttpContent>) {
    auto source = KTaskCompleter<std::optional<HttpResponse>>::Make(std::nullopt);
    KLogger::Write("PatchAsync : PATCH is not sent by this client.");
    if (Engine* engine = Engine::Current())
        engine->MainThread().Post([source]() mutable { source->SetResult(std::nullopt); });
    else
        source->SetResult(std::nullopt);
    return source->GetTask();
}

Task<std::string> KWebClient::GetStringAsync(std::string url) {
    return AsText(GetAsync(std::move(url)));
}
Task<std::string> KWebClient::PostStringAsync(std::string url, std::optional<KHttpContent> content) {
    return AsText(PostAsync(std::move(url), std::move(content)));
}
Task<std::string> KWebClient::PutStringAsync(std::string url, std::optional<KHttpContent> content) {
    return AsText(PutAsync(std::move(url), std::move(content)));
}
Task<std::string> KWebClient::DeleteStringAsync(std::string url) {
    return AsText(DeleteAsync(std::move(url)));
}
// PatchAsync gives none, so the PATCH forms yield their empty results: "" here, a null stream and
// no bytes below.
Task<std::string> KWebClient::PatchStringAsync(std::string url, std::optional<KHttpContent> content) {
    return AsText(PatchAsync(std::move(url), std::move(content)));
}

// The stream reads from a body already received in full, so the request's MaxResponseBytes limit
// applies to it too.
Task<KWebClient::Stream> KWebClient::GetStreamAsync(std::string url) {
    return AsStream(GetAsync(std::move(url)));
}
Task<KWebClient::Stream> KWebClient::PostStreamAsync(std::string url, std::optional<KHttpContent> content) {
    return AsStream(PostAsync(std::move(url), std::move(content)));
}
Task<KWebClient::Stream> KWebClient::PutStreamAsync(std::string url, std::optional<KHttpContent> content) {
    return AsStream(PutAsync(std::move(url), std::move(content)));
}
Task<KWebClient::Stream> KWebClient::DeleteStreamAsync(std::string url) {
    return AsStream(DeleteAsync(std::move(url)));
}
Task<KWebClient::Stream> KWebClient::PatchStreamAsync(std::string url, std::optional<KHttpContent> content) {
    return AsStream(PatchAsync(std::move(url), std::move(content)));
}

Task<KWebClient::Bytes> KWebClient::GetByteArrayAsync(std::string url) {
    return AsBytes(GetAsync(std::move(url)));
}
Task<KWebClient::Bytes> KWebClient::PostBinaryAsync(std::string url, std::optional<KHttpContent> content) {
    return AsBytes(PostAsync(std::move(url), std::move(content)));
}
Task<KWebClient::Bytes> KWebClient::PutByteArrayAsync(std::string url, std::optional<KHttpContent> content) {
    return AsBytes(PutAsync(std::move(url), std::move(content)));
}
Task<KWebClient::Bytes> KWebClient::DeleteByteArrayAsync(std::string url) {
    return AsBytes(DeleteAsync(std::move(url)));
}
Task<KWebClient::Bytes> KWebClient::PatchByteArrayAsync(std::string url,
                                                        std::optional<KHttpContent> content) {
    return AsBytes(PatchAsync(std::move(url), std::move(content)));
}

// Unlike the base operations, this reports failure as an exception, so a caller can tell a failed
// poll from an empty answer. It goes through MakeRequest as a GET and so carries the default
// headers and follows redirects.
Task<std::string> KWebClient::LongPollingAsync(std::string url) {
    auto source = KTaskCompleter<std::string>::MakeFailing();
    Task<std::string> result = source->GetTask();
    try {
        // A client for this poll alone, so that its wait holds no connection of the shared pool;
        // the continuation owns it and lets it go when the poll is over.
        auto client = std::make_shared<HttpClient>();
        // LongPollSetting() returns its copy and releases the mutex before MakeRequest starts,
        // which locks it again for the headers.
        Task<HttpResponse> sent =
            client->Send(MakeRequest("GET", std::move(url), std::nullopt, LongPollSetting()));
        sent.ContinueWith([source, client](Task<HttpResponse> done) mutable {
            HttpResponse response = done.Result();
            if (IsSuccess(response))
                source->SetResult(std::move(response.body));
            else
                source->SetException(std::make_exception_ptr(
                    std::runtime_error("LongPollingAsync failed: " + FailureText(response))));
        });
    } catch (...) {
        // A failure to create the client, build the request or send it reaches the caller through
        // the task, as a bad answer does.
        source->SetException(std::current_exception());
    }
    return result;
}

Task<bool> KWebClient::BinaryUpload(std::string url, std::string content_type, std::vector<std::uint8_t> data,
                                    ProgressCallback fun_progress) {
    return BinaryUpload(std::move(url), std::move(content_type), std::move(data), 0, std::move(fun_progress));
}

// A negative `retry_count` counts as zero, meaning one attempt. The arguments are moved into a
// shared job that the continuations keep alive, so the caller need not hold on to anything.
Task<bool> KWebClient::BinaryUpload(std::string url, std::string content_type, std::vector<std::uint8_t> data,
                                    int retry_count, ProgressCallback fun_progress) {
    auto job = std::make_shared<UploadJob>();
    job->url = std::move(url);
    job->contentType = std::move(content_type);
    job->data = std::make_shared<const std::vector<std::uint8_t>>(std::move(data));
    job->progress = std::make_shared<ProgressCallback>(std::move(fun_progress));
    auto source = KTaskCompleter<bool>::Make(false);
    Task<bool> result = source->GetTask();
    UploadWithRetries(std::move(job), std::max(retry_count, 0), source);
    return result;
}

void KWebClient::SetDefaultHeader(const std::string& name, const std::string& value) {
    SetDefaultHeader(name, std::vector<std::string>{value});
}

// Replaces the values in place, so the header keeps its position and the spelling it was first
// stored with: setting "content_type" still sends "Content_Type". An unknown name is added at the
// end.
void KWebClient::SetDefaultHeader(const std::string& name, const std::vector<std::string>& values) {
    CheckHeader(name, values);
    std::lock_guard lock(State().mutex);
    for (auto& [key, existing] : State().headers)
        if (SameName(key, name)) {
            existing = values;
            return;
        }
    State().headers.emplace_back(name, values);
}

void KWebClient::AddDefaultHeader(const std::string& name, const std::string& value) {
    AddDefaultHeader(name, std::vector<std::string>{value});
}

// Appends to a header that exists, without removing duplicates. Adding "text/plain" to the initial
// "Content_Type" therefore sends "application/json, text/plain"; use SetDefaultHeader to replace
// the value.
void KWebClient::AddDefaultHeader(const std::string& name, const std::vector<std::string>& values) {
    CheckHeader(name, values);
    std::lock_guard lock(State().mutex);
    for (auto& [key, existing] : State().headers)
        if (SameName(key, name)) {
            existing.insert(existing.end(), values.begin(), values.end());
            return;
        }
    State().headers.emplace_back(name, values);
}

// An unknown name is ignored. The initial "Content_Type" entry can be removed like any other.
void KWebClient::RemoveDefaultHeader(const std::string& name, const std::string&) {
    std::lock_guard lock(State().mutex);
    std::erase_if(State().headers, [&](const auto& header) { return SameName(header.first, name); });
}

// Builds a copy under the lock, so the caller can iterate it while other threads change the
// defaults. The values "a" and "b" become "a, b"; an empty list becomes an empty string.
std::vector<std::pair<std::string, std::string>> KWebClient::DefaultHeaders() {
    std::vector<std::pair<std::string, std::string>> out;
    std::lock_guard lock(State().mutex);
    for (const auto& [name, values] : State().headers) {
        std::string joined;
        for (const auto& value : values) {
            if (!joined.empty()) joined += ", ";
            joined += value;
        }
        out.emplace_back(name, std::move(joined));
    }
    return out;
}

// Takes the text as it is; it does not check that it is valid JSON.
KHttpContent KWebClient::JsonContent(std::string json) {
    KHttpContent content;
    content.Body = std::move(json);
    content.MediaType = "application/json; charset=utf-8";
    return content;
}

// Values are written as JSON strings, so "5" stays "5" in quotes, and the keys come out in sorted
// order.
KHttpContent KWebClient::MakeJsonContent(const std::map<std::string, std::string>& data) {
    // Starts as an explicit object, because a default json value is null and an empty map would
    // then be written as "null" instead of "{}".
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : data)
        object[key] = value;
    // dump() throws nlohmann::json::type_error when a key or value is not valid UTF-8, and that
    // exception reaches the caller.
    return JsonContent(object.dump());
}

KHttpContent KWebClient::MakeMultiformContent(const std::vector<KHttpContent>& basic_contents) {
    std::vector<KMultipartFormSection> sections;
    sections.reserve(basic_contents.size());
    for (const auto& content : basic_contents)
        sections.push_back({content.Name, content.Body, content.FileName, content.MediaType});
    // The boundary is derived from the sections, so they must be complete first. Encode and
    // MediaType need the same one, or the receiver could not split the body.
    std::string boundary = KMultipartForm::BoundaryFor(sections);
    KHttpContent out;
    out.Body = KMultipartForm::Encode(sections, boundary);
    out.MediaType = KMultipartForm::MediaType(boundary);
    return out;
}

// Reads from the stream's current position to its end and holds it all in memory, so the stream is
// used up afterwards. Unformatted iterators keep white space and binary bytes intact.
KHttpContent KWebClient::MakeStreamContent(std::istream& data) {
    KHttpContent content;
    content.Body.assign(std::istreambuf_iterator<char>(data), std::istreambuf_iterator<char>());
    content.MediaType = "application/octet-stream";
    return content;
}

// Body is a string used as a byte buffer; zero bytes are kept, since its length is stored and not
// found by a terminator.
KHttpContent KWebClient::MakeByteArrayContent(const std::vector<std::uint8_t>& data) {
    KHttpContent content;
    content.Body.assign(data.begin(), data.end());
    content.MediaType = "application/octet-stream";
    return content;
}

} // namespace Kavro::Network
