// The fields of one URL-encoded form body (application/x-www-form-urlencoded, UTF-8).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace SorvaneServer {

class FormFields {
public:
    // Decodes `body` ("a=1&b=%ED%95%9C+x"; '+' is a space). Empty when a percent escape is
    // broken, a name or value is not UTF-8, or a name appears twice (which value was meant is
    // unknowable); `problem` then says which.
    static std::optional<FormFields> Parse(std::string_view body, std::string* problem = nullptr);

    // The value of `name`, or null when the form has no such field.
    const std::string* Find(std::string_view name) const;

private:
    std::map<std::string, std::string, std::less<>> fields_;
};

} // namespace SorvaneServer
