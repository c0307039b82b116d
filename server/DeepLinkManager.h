// Takes the uuid of the link that launched the application, so the next user information
// request uses it, and reads single values out of a link's query.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

class DeepLinkManager : public Kavro::Component {
public:
    // Scene values; nothing reads them.
    std::string fileName;
    std::string uuid;

    // The entry point for the launch link's uuid; an empty one changes nothing.
    void DeepLinkHandle(const std::string& uuid);

    // The percent-decoded value of `key` in the query of the absolute address `url`; none when
    // the key is absent or the address cannot be read (logged).
    static std::optional<std::string> GetQueryParameter(std::string_view url, std::string_view key);
};
