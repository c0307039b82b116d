// The address and answer convention of the framework's REST service: a method's address is the
// base address, "/", the method name and optional "?name=value,name=value" pairs; every answer
// is a JSON array whose first element is a status text (KApiReturnStatus) and whose second, when
// present, is the payload.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/data/KUtilSerialization.h"
#include "framework/network/KWebJson.h"
#include "framework/network/KWebResponseError.h"

namespace Kavro::Network {

// The status of an answer (none when the first element is not a text) and its payload.
template <class T>
using KWebResult = std::pair<std::optional<std::string>, std::shared_ptr<T>>;

class KWebBase {
public:
    KWebBase() = delete;

    // The address of a development server on this machine.
    static constexpr std::string_view DefaultBaseUrl = "http://127.0.0.1:5000/api";

    // The REST service's base address (a setting; DefaultBaseUrl until set).
    static std::string BaseUrl();
    static void SetBaseUrl(std::string url);

    // A record in the shape of the convention's answers; nothing here fills it.
    template <class T>
    struct WebJsonResponse {
        std::string Result;
        std::shared_ptr<T> Data;
    };

    // `base_url` + "/" + `method_name`, then "?" and the segments as name=value pairs joined by ","
    // when there are any. Names, values and the method name's path segments are percent-encoded
    // (letters, digits and - . _ ~ stay as they are), so a value cannot add pairs or change the
    // path. An odd number of segments is a std::invalid_argument.
    static std::string MakeUrl(std::string_view base_url, std::string_view method_name,
                               const std::vector<std::string>& segments);

    // The status text of an answer: its first element when that is a text, else none. An answer
    // that is not a JSON array is a KWebResponseError.
    static std::optional<std::string> ParseWebResponse(std::string_view request);

    // The status and the payload (the second element, when present) read as a T through the
    // framework's JSON object reader. Never throws: a broken answer gives (its error, none).
    template <class T>
    static KWebResult<T> ParseWebResponse(std::string_view response) {
        try {
            nlohmann::json answer = ReadArray(response);
            std::optional<std::string> status = StatusOf(answer);
            if (answer.size() < 2) return {status, nullptr};
            return {status, KUtil::FromJson<T>(answer[1].dump())};
        } catch (const std::exception& e) {
            return {std::string(e.what()), nullptr};
        }
    }

    // The answer as a JSON array (nesting limited, KWebJson); KWebResponseError otherwise.
    static nlohmann::json ReadArray(std::string_view answer);
    static std::optional<std::string> StatusOf(const nlohmann::json& answer);

    // Sets the process-wide HTTP settings of the class once (called by everything above).
    static void EnsureInitialized();
};

} // namespace Kavro::Network
