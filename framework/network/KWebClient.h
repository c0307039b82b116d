// The framework's static HTTP client for REST servers: GET, POST, PUT and DELETE over one
// shared connection pool, their answers as a response, text, stream or bytes; a long-polling
// GET; and a chunked binary upload with progress reports and retries.
//
// Requests run on the platform HTTP client's worker thread (TLS certificates verified) and every
// operation completes on the engine's main thread. The base operations never fail: an error or a
// non-success status gives none and two information lines, "<op> : Retry..?" last. When the
// engine goes away, requests still under way are cancelled and their continuations dropped.
//
// Every request carries the default headers, which start with "Content_Type" = "application/json".
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/data/KUtilSerialization.h"
#include "framework/network/KHttpContent.h"
#include "framework/network/KUploadProgress.h"
#include "platform/core/Task.h"
#include "platform/net/HttpResponse.h"

namespace Kavro::Network {

class KWebClient {
public:
    KWebClient() = delete;

    // The header name of the default content type (with an underscore, as servers of this
    // convention expect it).
    static constexpr std::string_view CONTENT_TYPE = "Content_Type";
    // The size of the pieces BinaryUpload writes.
    static constexpr std::size_t UploadPieceBytes = 1048576;

    // Limits of one kind of request. A zero time-out is none; the stall limit ends an exchange
    // in which no byte moves for that long (whole seconds).
    struct NRequestSetting {
        std::chrono::milliseconds ConnectTimeout{10'000};
        std::chrono::milliseconds StallTimeout{60'000};
        std::chrono::milliseconds TotalTimeout{0};
        // A longer answer fails as too large.
        std::size_t MaxResponseBytes = 16u * 1024u * 1024u;
    };
    // The shared client's requests (GET, POST, PUT, DELETE and their body forms).
    static NRequestSetting RequestSetting();
    static void SetRequestSetting(const NRequestSetting& setting);
    // Long polls: by default no limit but on connecting (a poll may wait as long as it likes).
    static NRequestSetting LongPollSetting();
    static void SetLongPollSetting(const NRequestSetting& setting);
    // Uploads: by default the stall limit of requests and no total limit.
    static NRequestSetting UploadSetting();
    static void SetUploadSetting(const NRequestSetting& setting);

    // The base operations: the response of a 2xx answer, or none.
    static Task<std::optional<HttpResponse>> GetAsync(std::string url);
    static Task<std::optional<HttpResponse>> DeleteAsync(std::string url);
    static Task<std::optional<HttpResponse>> PostAsync(std::string url, std::optional<KHttpContent> content);
    static Task<std::optional<HttpResponse>> PutAsync(std::string url, std::optional<KHttpContent> content);
    // PATCH is not sent: completes with none at the main thread's next turn.
    static Task<std::optional<HttpResponse>> PatchAsync(std::string url, std::optional<KHttpContent> content);

    // The body as text; the empty text when the base operation gave none.
    static Task<std::string> GetStringAsync(std::string url);
    static Task<std::string> PostStringAsync(std::string url, std::optional<KHttpContent> content);
    static Task<std::string> PutStringAsync(std::string url, std::optional<KHttpContent> content);
    static Task<std::string> DeleteStringAsync(std::string url);
    static Task<std::string> PatchStringAsync(std::string url, std::optional<KHttpContent> content);

    // The body as a readable stream; null when the base operation gave none.
    using Stream = std::shared_ptr<std::istream>;
    static Task<Stream> GetStreamAsync(std::string url);
    static Task<Stream> PostStreamAsync(std::string url, std::optional<KHttpContent> content);
    static Task<Stream> PutStreamAsync(std::string url, std::optional<KHttpContent> content);
    static Task<Stream> DeleteStreamAsync(std::string url);
    static Task<Stream> PatchStreamAsync(std::string url, std::optional<KHttpContent> content);

    // The body as bytes; none when the base operation gave none.
    using Bytes = std::optional<std::vector<std::uint8_t>>;
    static Task<Bytes> GetByteArrayAsync(std::string url);
    static Task<Bytes> PostBinaryAsync(std::string url, std::optional<KHttpContent> content);
    static Task<Bytes> PutByteArrayAsync(std::string url, std::optional<KHttpContent> content);
    static Task<Bytes> DeleteByteArrayAsync(std::string url);
    static Task<Bytes> PatchByteArrayAsync(std::string url, std::optional<KHttpContent> content);

    // One long-poll GET on a client of its own: the body of a 2xx answer. A failed exchange or
    // another status fails the task (std::runtime_error with the reason).
    static Task<std::string> LongPollingAsync(std::string url);

    // POSTs `data` to `url` as `content_type`, handing it over in pieces of UploadPieceBytes;
    // `fun_progress` gets one report per piece, on the main thread, all before the result and none
    // after it. True when the server took it (a 2xx answer); false after a transfer error or
    // another status.
    using ProgressCallback = std::function<void(const KUploadProgress&)>;
    static Task<bool> BinaryUpload(std::string url, std::string content_type, std::vector<std::uint8_t> data,
                                   ProgressCallback fun_progress);
    // The same with up to `retry_count` further attempts, at once, after a failed one.
    static Task<bool> BinaryUpload(std::string url, std::string content_type, std::vector<std::uint8_t> data,
                                   int retry_count, ProgressCallback fun_progress);

    // Default headers of every later request (names compared without regard to case; several
    // values go out joined by ", "). A name that is not an HTTP token, or a value with a line
    // break, is a std::invalid_argument.
    static void SetDefaultHeader(const std::string& name, const std::string& value);
    static void SetDefaultHeader(const std::string& name, const std::vector<std::string>& values);
    static void AddDefaultHeader(const std::string& name, const std::string& value);
    static void AddDefaultHeader(const std::string& name, const std::vector<std::string>& values);
    // Removes the header with all its values (`value` is not read).
    static void RemoveDefaultHeader(const std::string& name, const std::string& value = {});
    // The default headers as they go out, in order.
    static std::vector<std::pair<std::string, std::string>> DefaultHeaders();

    // A JSON object body ("application/json; charset=utf-8").
    static KHttpContent MakeJsonContent(const std::map<std::string, std::string>& data);
    // The object's stored fields as a JSON body (KUtil::ToJson).
    template <class T>
    static KHttpContent MakeJsonContent(const T& data) {
        return JsonContent(KUtil::ToJson(data));
    }
    // A multipart form-data body holding the given bodies in order (each under its Name).
    static KHttpContent MakeMultiformContent(const std::vector<KHttpContent>& basic_contents);
    // Raw bodies ("application/octet-stream").
    static KHttpContent MakeStreamContent(std::istream& data);
    static KHttpContent MakeByteArrayContent(const std::vector<std::uint8_t>& data);

    static KHttpContent JsonContent(std::string json);
};

} // namespace Kavro::Network
