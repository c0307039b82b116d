// An HTML form body (application/x-www-form-urlencoded): name/value pairs kept in the order they
// were added, duplicates allowed. Texts are UTF-8; every byte other than the unreserved characters
// A-Z a-z 0-9 - . _ ~ is percent-encoded as %XX (upper-case hex), so a space is sent as %20 and
// '+' as %2B. Decoders of this content type accept both %20 and '+' for a space.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kavro {

class HttpForm {
public:
    static constexpr std::string_view ContentType = "application/x-www-form-urlencoded";

    using Field = std::pair<std::string, std::string>;

    // Appends a field; throws std::invalid_argument for an empty name.
    HttpForm& Add(std::string name, std::string value);
    // Whole numbers go out as decimal text.
    template <std::integral N>
    requires(!std::same_as<N, bool> && !std::same_as<N, char>) HttpForm& Add(std::string name, N value) {
        return Add(std::move(name), std::to_string(value));
    }

    const std::vector<Field>& Fields() const { return fields_; }
    bool Empty() const { return fields_.empty(); }

    // "name=value&name=value", in insertion order.
    std::string Encode() const;

    // Percent-encodes one text the way Encode does.
    static std::string Escape(std::string_view text);
    // Reads an encoded body or URL query ("a=1&b=%ED%95%9C"; '+' reads as a space). A '%' not
    // followed by two hex digits is kept as it is; a field without '=' has an empty value.
    static HttpForm Parse(std::string_view encoded);
    // Percent-decodes one text ('+' reads as a space).
    static std::string Unescape(std::string_view text);

private:
    std::vector<Field> fields_;
};

} // namespace Kavro
