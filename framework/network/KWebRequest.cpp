/*
 * Turns one REST call into a task of text, in stages chained by continuations. SendText picks the
 * KWebClient call for the method, Wrap or NotSent gives its outcome as an optional where none
 * means that nothing was sent, and Status reads the text into the answer's status. The typed
 * templates start from the same SendText, so both forms accept the same methods.
 */
#include "framework/network/KWebRequest.h"

#include <exception>

#include "framework/network/KTaskCompleter.h"

namespace Kavro::Network {

namespace {
// An answer text read as its status; the empty text (KWebClient's failure) fails the task.
Task<std::optional<std::string>> Status(Task<std::optional<std::string>> text) {
    auto source = KTaskCompleter<std::optional<std::string>>::MakeFailing();
    Task<std::optional<std::string>> result = source->GetTask();
    text.ContinueWith([source](Task<std::optional<std::string>> done) mutable {
        try {
            // Result() rethrows a failure of the earlier stage, and ParseWebResponse can throw as
            // well; the one catch below passes both on to the returned task.
            std::optional<std::string> answer = done.Result();
            if (!answer)
                source->SetResult(std::string(KWebRequest::WrongUse));
            else
                source->SetResult(KWebBase::ParseWebResponse(*answer));
        } catch (...) {
            source->SetException(std::current_exception());
        }
    });
    return result;
}

Task<std::optional<std::string>> Wrap(Task<std::string> text) {
    auto source = KTaskCompleter<std::optional<std::string>>::MakeFailing();
    Task<std::optional<std::string>> result = source->GetTask();
    text.ContinueWith([source](Task<std::string> done) mutable {
        try {
            // An empty answer becomes an optional holding an empty string, which Status still
            // parses; as none it would be reported as "WrongUse".
            source->SetResult(std::optional<std::string>(done.Result()));
        } catch (...) {
            source->SetException(std::current_exception());
        }
    });
    return result;
}

Task<std::optional<std::string>> NotSent() {
    auto source = KTaskCompleter<std::optional<std::string>>::Make(std::nullopt);
    source->SetResult(std::nullopt);
    return source->GetTask();
}
} // namespace

Task<std::optional<std::string>> KWebRequest::SendText(eWebRequestMethod method_type, std::string method_name,
                                                       std::vector<std::string> parameters) {
    // Checked before the address is built, so Post with a parameter list ends as "WrongUse" even
    // when MakeUrl would throw on the parameters.
    if (method_type != eWebRequestMethod::Get && method_type != eWebRequestMethod::Delete) return NotSent();
    std::string url;
    try {
        url = KWebBase::MakeUrl(KWebBase::BaseUrl(), method_name, parameters);
    } catch (...) {
        // An address that cannot be built fails the returned task and is not thrown at the call,
        // so Status and Read handle it like any other failure.
        return Task<std::optional<std::string>>::FromException(std::current_exception());
    }
    if (method_type == eWebRequestMethod::Get) return Wrap(KWebClient::GetStringAsync(std::move(url)));
    return Wrap(KWebClient::DeleteStringAsync(std::move(url)));
}

Task<std::optional<std::string>> KWebRequest::SendText(eWebRequestMethod method_type, std::string method_name,
                                                       KWebMessageData data) {
    std::string url = KWebBase::BaseUrl() + "/" + method_name;
    switch (method_type) {
    case eWebRequestMethod::Post:
        return Wrap(KWebClient::PostStringAsync(std::move(url), data.Content()));
    case eWebRequestMethod::Put:
        return Wrap(KWebClient::PutStringAsync(std::move(url), data.Content()));
    case eWebRequestMethod::Patch:
        return Wrap(KWebClient::PatchStringAsync(std::move(url), data.Content()));
    // Get and Delete land here too: they go out only through the overload that takes name/value
    // pairs.
    default:
        return NotSent();
    }
}

Task<std::optional<std::string>> KWebRequest::SendWebMessage(eWebRequestMethod method_type,
                                                             std::string method_name,
                                                             std::vector<std::string> parameters) {
    return Status(SendText(method_type, std::move(method_name), std::move(parameters)));
}

Task<std::optional<std::string>> KWebRequest::SendWebMessage(eWebRequestMethod method_type,
                                                             std::string method_name, KWebMessageData data) {
    return Status(SendText(method_type, std::move(method_name), std::move(data)));
}

} // namespace Kavro::Network
