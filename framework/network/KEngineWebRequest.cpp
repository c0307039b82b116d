/*
 * Builds requests to the REST service from name/value pairs or typed data, sends them through one
 * shared HTTP client and turns the replies into texts or statuses. A SendWebMessage call goes
 * through the matching SendWebMessageText, which makes an HttpRequest with Prepared or Build and
 * hands it to SendWebRequest. The reply travels back through a chain of tasks: BodyText turns a
 * missing body into an empty text, and Status reads the status out of that text. Each link
 * completes through a KTaskCompleter, so an abandoned operation still releases its waiters. The
 * only changeable state kept here is the request setting, read and written under a mutex.
 */
#include "framework/network/KEngineWebRequest.h"

#include <exception>
#include <mutex>
#include <stdexcept>

#include "framework/network/KTaskCompleter.h"
#include "framework/util/KLogger.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpForm.h"

namespace Kavro::Network {

namespace {
struct EngineState {
    std::mutex mutex;
    KWebClient::NRequestSetting setting;
};

EngineState& State() {
    // Made on first use and never deleted, so code that still runs while the process shuts down
    // can lock the mutex.
    static auto* state = new EngineState;
    return *state;
}

// The engine's web request facility: one platform client for every engine request.
HttpClient& EngineClient() {
    static HttpClient client;
    return client;
}

// Copies the current setting into the new request, so a later SetRequestSetting does not alter a
// request already built. Body and content type are left for the caller to fill in.
HttpRequest Prepared(std::string method, std::string url) {
    KWebClient::NRequestSetting setting = KEngineWebRequest::RequestSetting();
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.connectTimeout = setting.ConnectTimeout;
    request.stallTimeout = setting.StallTimeout;
    request.totalTimeout = setting.TotalTimeout;
    request.maxResponseBytes = setting.MaxResponseBytes;
    return request;
}

// After this step a connection failure (no body) and a reply with an empty body look the same:
// both are the empty text. A failed task stays failed.
Task<std::string> BodyText(Task<std::optional<std::string>> body) {
    auto source = KTaskCompleter<std::string>::Make(std::string());
    Task<std::string> result = source->GetTask();
    // The continuation keeps its own reference to the completer. If it is dropped without running,
    // the last reference goes and the task completes with the fallback, here the empty text.
    body.ContinueWith([source](Task<std::optional<std::string>> done) mutable {
        try {
            source->SetResult(done.Result().value_or(std::string()));
        } catch (...) {
            source->SetException(std::current_exception());
        }
    });
    return result;
}

// An already completed task, for methods that are not sent, so callers handle it like any other
// answer.
Task<std::string> Empty() {
    auto source = KTaskCompleter<std::string>::Make(std::string());
    source->SetResult(std::string());
    return source->GetTask();
}

Task<std::optional<std::string>> Status(Task<std::string> text) {
    // MakeFailing rather than a fallback of none, because none is a real result here: it means the
    // answer's first element was not a text.
    auto source = KTaskCompleter<std::optional<std::string>>::MakeFailing();
    Task<std::optional<std::string>> result = source->GetTask();
    text.ContinueWith([source](Task<std::string> done) mutable {
        try {
            // Parsing stays inside the try, so an answer that is not a JSON array fails this task
            // instead of throwing out of the continuation.
            source->SetResult(KWebBase::ParseWebResponse(done.Result()));
        } catch (...) {
            source->SetException(std::current_exception());
        }
    });
    return result;
}

// The request `data1` and `data2` describe for `method_type`, or none for a method not sent.
std::optional<HttpRequest> Build(eWebRequestMethod method_type, std::string url, KWebData& data1,
                                 KWebData& data2) {
    switch (method_type) {
    case eWebRequestMethod::Get:
        return Prepared("GET", std::move(url));
    case eWebRequestMethod::Post: {
        HttpRequest request = Prepared("POST", std::move(url));
        // The type held by data1 picks the encoding; data2 matters only for multipart sections.
        if (auto* fields = std::get_if<std::map<std::string, std::string>>(&data1)) {
            HttpForm form;
            for (const auto& [name, value] : *fields)
                form.Add(name, value);
            request.body = form.Encode();
            request.contentType = std::string(HttpForm::ContentType);
            return request;
        }
        if (auto* sections = std::get_if<std::vector<KMultipartFormSection>>(&data1)) {
            std::string boundary;
            // A boundary given as bytes is used as it stands and checked by Encode, which throws
            // if it is unfit or occurs in a section's data.
            if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&data2))
                boundary.assign(bytes->begin(), bytes->end());
            else
                boundary = KMultipartForm::BoundaryFor(*sections);
            request.body = KMultipartForm::Encode(*sections, boundary);
            // The header must name the same boundary that Encode wrote, since the receiver splits
            // the body by it.
            request.contentType = KMultipartForm::MediaType(boundary);
            return request;
        }
        throw std::invalid_argument("KEngineWebRequest: a POST needs form fields or multipart sections.");
    }
    case eWebRequestMethod::Put: {
        HttpRequest request = Prepared("PUT", std::move(url));
        if (auto* text = std::get_if<std::string>(&data1)) {
            request.body = *text;
            request.contentType = "text/plain; charset=utf-8";
            return request;
        }
        if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&data1)) {
            // Bytes go over one for one, zeros included; nothing is encoded.
            request.body.assign(bytes->begin(), bytes->end());
            request.contentType = "application/octet-stream";
            return request;
        }
        throw std::invalid_argument("KEngineWebRequest: a PUT needs a text or bytes.");
    }
    default:
        // None means "do not send" and becomes an empty text, unlike the exceptions above, which
        // become a failed task.
        return std::nullopt;
    }
}
} // namespace

KWebClient::NRequestSetting KEngineWebRequest::RequestSetting() {
    std::lock_guard lock(State().mutex);
    // The copy is made before the lock is released, so a reader never sees a half-written setting.
    return State().setting;
}

void KEngineWebRequest::SetRequestSetting(const KWebClient::NRequestSetting& setting) {
    std::lock_guard lock(State().mutex);
    State().setting = setting;
}

Task<std::optional<std::string>> KEngineWebRequest::SendWebRequest(HttpRequest req) {
    // An abandoned request gives none, the same result as a connection error.
    auto source = KTaskCompleter<std::optional<std::string>>::Make(std::nullopt);
    Task<std::optional<std::string>> result = source->GetTask();
    Task<HttpResponse> sent;
    try {
        // An exception thrown directly by Send is moved into the task, so callers need to handle
        // failure in one place only.
        sent = EngineClient().Send(std::move(req));
    } catch (...) {
        source->SetException(std::current_exception());
        return result;
    }
    sent.ContinueWith([source](Task<HttpResponse> done) mutable {
        HttpResponse response = done.Result();
        if (response.error == HttpErrorKind::Connection || response.error == HttpErrorKind::DataProcessing) {
            KLogger::WriteError("{0}", response.errorMessage);
            source->SetResult(std::nullopt);
            return;
        }
        // The HTTP status is not looked at here, so the body of an error page is passed on like
        // that of a success.
        source->SetResult(std::move(response.body));
    });
    return result;
}

Task<std::string> KEngineWebRequest::SendWebMessageText(eWebRequestMethod method_type,
                                                        std::string method_name,
                                                        std::vector<std::string> parameters) {
    // Comes before the address is made, so an odd number of parameters does no harm with a method
    // that is not sent.
    if (method_type != eWebRequestMethod::Get && method_type != eWebRequestMethod::Post) return Empty();
    HttpRequest request;
    try {
        std::string url = KWebBase::MakeUrl(KWebBase::BaseUrl(), method_name, parameters);
        if (method_type == eWebRequestMethod::Get) {
            request = Prepared("GET", std::move(url));
        } else {
            request = Prepared("POST", std::move(url));
            // The parameters serve twice in a POST: {"id", "7"} puts "?id=7" in the address and
            // "id" in the body, which is not encoded further.
            request.body = parameters.empty() ? std::string() : parameters.front();
            request.contentType = std::string(HttpForm::ContentType);
        }
    } catch (...) {
        return Task<std::string>::FromException(std::current_exception());
    }
    return BodyText(SendWebRequest(std::move(request)));
}

Task<std::string> KEngineWebRequest::SendWebMessageText(eWebRequestMethod method_type,
                                                        std::string method_name, KWebData data1,
                                                        KWebData data2) {
    std::optional<HttpRequest> request;
    try {
        // The method name is appended unescaped, unlike in the overload above, so it must already
        // be fit for an address.
        request = Build(method_type, KWebBase::BaseUrl() + "/" + method_name, data1, data2);
    } catch (...) {
        return Task<std::string>::FromException(std::current_exception());
    }
    if (!request) return Empty();
    return BodyText(SendWebRequest(std::move(*request)));
}

Task<std::optional<std::string>> KEngineWebRequest::SendWebMessage(eWebRequestMethod method_type,
                                                                   std::string method_name,
                                                                   std::vector<std::string> parameters) {
    // A method that is not sent yields an empty text, which is no JSON array, so the status task
    // fails rather than giving none.
    return Status(SendWebMessageText(method_type, std::move(method_name), std::move(parameters)));
}

Task<std::optional<std::string>> KEngineWebRequest::SendWebMessage(eWebRequestMethod method_type,
                                                                   std::string method_name, KWebData data1,
                                                                   KWebData data2) {
    return Status(
        SendWebMessageText(method_type, std::move(method_name), std::move(data1), std::move(data2)));
}

} // namespace Kavro::Network
