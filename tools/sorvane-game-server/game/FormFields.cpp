/*
 * Splits a URL-encoded body at '&' and '=' and decodes each name and value into the map that Find
 * searches. Splitting comes before decoding, so an escaped %26 or %3D stays part of its field. One
 * bad pair rejects the whole form: a caller gets all the fields or none.
 */
#include "tools/sorvane-game-server/game/FormFields.h"

#include "tools/sorvane-game-server/game/TextRules.h"

namespace SorvaneServer {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must still be there: in "%4" i is 0 and 0 + 2 reaches the size 2, so the
            // escape is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    if (!TextRules::IsValidUtf8(out)) return std::nullopt;
    return out;
}

} // namespace

std::optional<FormFields> FormFields::Parse(std::string_view body, std::string* problem) {
    auto fail = [problem](std::string what) -> std::optional<FormFields> {
        if (problem) *problem = std::move(what);
        return std::nullopt;
    };
    FormFields form;
    std::size_t start = 0;
    // `start` ends one past the body's size, which stops the loop; an empty body gives one empty
    // pair and so a form without fields.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) continue; // "a=1&&b=2" and a trailing '&' are harmless
        const std::size_t equals = pair.find('=');
        // Only the first '=' splits; without one the whole pair is the name and the value is
        // empty.
        const std::string_view rawName = pair.substr(0, equals);
        const std::string_view rawValue =
            equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
        std::optional<std::string> name = Decode(rawName);
        std::optional<std::string> value = Decode(rawValue);
        if (!name || !value) return fail("a field is not percent-encoded UTF-8");
        // Names are compared decoded, so "a=1&%61=2" is a duplicate.
        if (form.fields_.contains(*name)) return fail("the field " + *name + " appears twice");
        form.fields_.emplace(std::move(*name), std::move(*value));
    }
    return form;
}

const std::string* FormFields::Find(std::string_view name) const {
    auto found = fields_.find(name);
    return found == fields_.end() ? nullptr : &found->second;
}

} // namespace SorvaneServer
