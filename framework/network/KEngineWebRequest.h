// Calls a method of the framework's REST service through the engine's own web requests (the
// platform HTTP client): GET and form POST with name/value pairs in the address, or GET, form,
// multipart and PUT requests built from data; the answer convention is read as in KWebRequest.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/network/KMultipartForm.h"
#include "framework/network/KTaskCompleter.h"
#include "framework/network/KWebBase.h"
#include "framework/network/KWebClient.h"
#include "framework/network/eWebRequestMethod.h"
#include "platform/core/Task.h"
#include "platform/net/HttpRequest.h"

namespace Kavro::Network {

// What a request can be built from: nothing, a text, bytes, form fields or multipart sections.
using KWebData = std::variant<std::monostate, std::string, std::vector<std::uint8_t>,
                              std::map<std::string, std::string>, std::vector<KMultipartFormSection>>;

class KEngineWebRequest {
public:
    KEngineWebRequest() = delete;

    // Limits of the requests this class builds (a prepared request keeps its own).
    static KWebClient::NRequestSetting RequestSetting();
    static void SetRequestSetting(const KWebClient::NRequestSetting& setting);

    // Sends a prepared request: the downloaded body (also of an HTTP error status), or none after
    // a connection error or a reply that could not be taken in (too large, undecodable), which is
    // written to the log at error level. A malformed request fails the task.
    static Task<std::optional<std::string>> SendWebRequest(HttpRequest req);

    // Get: GET of MakeUrl(BaseUrl, method_name, parameters); Post: a form POST to that address
    // whose body is the first parameter. The body text, or the empty text (also for any other
    // method, which is not sent).
    static Task<std::string> SendWebMessageText(eWebRequestMethod method_type, std::string method_name,
                                                std::vector<std::string> parameters);
    // To BaseUrl + "/" + method_name. Get: a GET. Post: form fields as a form POST, multipart
    // sections as a multipart POST (with `data2`'s bytes as the boundary when it holds bytes).
    // Put: a text or bytes as the body. Other methods give the empty text without sending; a POST
    // or PUT whose data fits none of these fails the task with a std::invalid_argument.
    static Task<std::string> SendWebMessageText(eWebRequestMethod method_type, std::string method_name,
                                                KWebData data1, KWebData data2);

    // The answer's status (KWebBase::ParseWebResponse); an empty or broken answer fails the task.
    static Task<std::optional<std::string>> SendWebMessage(eWebRequestMethod method_type,
                                                           std::string method_name,
                                                           std::vector<std::string> parameters);
    static Task<std::optional<std::string>>
    SendWebMessage(eWebRequestMethod method_type, std::string method_name, KWebData data1, KWebData data2);
    // The status and the payload as a T; never fails ((the error, none) instead).
    template <class T>
    static Task<KWebResult<T>> SendWebMessage(eWebRequestMethod method_type, std::string method_name,
                                              std::vector<std::string> parameters) {
        return ReadAs<T>(SendWebMessageText(method_type, std::move(method_name), std::move(parameters)));
    }
    template <class T>
    static Task<KWebResult<T>> SendWebMessage(eWebRequestMethod method_type, std::string method_name,
                                              KWebData data1, KWebData data2) {
        return ReadAs<T>(
            SendWebMessageText(method_type, std::move(method_name), std::move(data1), std::move(data2)));
    }

private:
    template <class T>
    static Task<KWebResult<T>> ReadAs(Task<std::string> text) {
        auto source = KTaskCompleter<KWebResult<T>>::Make(
            KWebResult<T>{std::string("The operation was cancelled."), nullptr});
        Task<KWebResult<T>> result = source->GetTask();
        text.ContinueWith([source](Task<std::string> done) mutable {
            try {
                source->SetResult(KWebBase::ParseWebResponse<T>(done.Result()));
            } catch (const std::exception& e) {
                source->SetResult(KWebResult<T>{std::string(e.what()), nullptr});
            }
        });
        return result;
    }
};

} // namespace Kavro::Network
