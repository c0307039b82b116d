// Calls a method of the framework's REST service through KWebClient and reads the answer
// convention (KWebBase): GET and DELETE with name/value pairs in the address, POST, PUT and
// PATCH with a JSON body.
#pragma once

#include <concepts>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/network/KTaskCompleter.h"
#include "framework/network/KWebBase.h"
#include "framework/network/KWebClient.h"
#include "framework/network/eWebRequestMethod.h"
#include "platform/core/Task.h"

namespace Kavro::Network {

// The data of a POST, PUT or PATCH: an object's stored fields or a text-to-text dictionary,
// held as the JSON body they become.
class KWebMessageData {
public:
    KWebMessageData(const std::map<std::string, std::string>& data)
        : content_(KWebClient::MakeJsonContent(data)) {}
    template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, std::vector<std::string>> &&
             !std::same_as<std::remove_cvref_t<T>, KWebMessageData> &&
             !std::same_as<std::remove_cvref_t<T>, std::map<std::string, std::string>>)
        KWebMessageData(const T& data)
        : content_(KWebClient::MakeJsonContent(data)) {}

    const KHttpContent& Content() const { return content_; }

private:
    KHttpContent content_;
};

class KWebRequest {
public:
    KWebRequest() = delete;

    // The text the status forms give for a method they do not send.
    static constexpr std::string_view WrongUse = "WrongUse";

    // Get or Delete of MakeUrl(BaseUrl, method_name, parameters): the answer's status. Another
    // method gives "WrongUse" without sending. An empty or broken answer (KWebClient gives the
    // empty text for errors) fails the task with a KWebResponseError.
    static Task<std::optional<std::string>> SendWebMessage(eWebRequestMethod method_type,
                                                           std::string method_name,
                                                           std::vector<std::string> parameters);
    // Post, Put or Patch of `data` as JSON to BaseUrl + "/" + method_name: the answer's status.
    static Task<std::optional<std::string>> SendWebMessage(eWebRequestMethod method_type,
                                                           std::string method_name, KWebMessageData data);

    // The same with the payload read as a T; never fails: ("WrongUse", none) for other methods,
    // (the error, none) for a broken answer.
    template <class T>
    static Task<KWebResult<T>> SendWebMessage(eWebRequestMethod method_type, std::string method_name,
                                              std::vector<std::string> parameters) {
        auto text = SendText(method_type, std::move(method_name), std::move(parameters));
        return Read<T>(std::move(text));
    }
    template <class T>
    static Task<KWebResult<T>> SendWebMessage(eWebRequestMethod method_type, std::string method_name,
                                              KWebMessageData data) {
        auto text = SendText(method_type, std::move(method_name), std::move(data));
        return Read<T>(std::move(text));
    }

private:
    // The answer text, or none when the method is not one this form sends.
    static Task<std::optional<std::string>> SendText(eWebRequestMethod method_type, std::string method_name,
                                                     std::vector<std::string> parameters);
    static Task<std::optional<std::string>> SendText(eWebRequestMethod method_type, std::string method_name,
                                                     KWebMessageData data);

    template <class T>
    static Task<KWebResult<T>> Read(Task<std::optional<std::string>> text) {
        auto source = KTaskCompleter<KWebResult<T>>::Make(
            KWebResult<T>{std::string("The operation was cancelled."), nullptr});
        Task<KWebResult<T>> result = source->GetTask();
        text.ContinueWith([source](Task<std::optional<std::string>> done) mutable {
            std::optional<std::string> answer;
            try {
                answer = done.Result();
            } catch (const std::exception& e) {
                source->SetResult(KWebResult<T>{std::string(e.what()), nullptr});
                return;
            }
            if (!answer)
                source->SetResult(KWebResult<T>{std::string(WrongUse), nullptr});
            else
                source->SetResult(KWebBase::ParseWebResponse<T>(*answer));
        });
        return result;
    }
};

} // namespace Kavro::Network
