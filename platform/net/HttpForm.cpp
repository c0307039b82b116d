/*
 * Builds and reads URL-encoded form text. Encode escapes each name and value before joining them,
 * so a literal '&' or '=' inside a text cannot be taken for a separator. Parse works the other way
 * round: it splits on the separators first and unescapes the pieces afterwards.
 */
#include "platform/net/HttpForm.h"

#include <stdexcept>

namespace Kavro {

namespace {
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// -1 marks a character that is no hex digit; Unescape tests for it before combining two digits.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
} // namespace

HttpForm& HttpForm::Add(std::string name, std::string value) {
    if (name.empty()) throw std::invalid_argument("A form field needs a name.");
    fields_.emplace_back(std::move(name), std::move(value));
    return *this;
}

std::string HttpForm::Encode() const {
    std::string out;
    for (const auto& [name, value] : fields_) {
        if (!out.empty()) out += '&';
        out += Escape(name);
        out += '=';
        out += Escape(value);
    }
    return out;
}

std::string HttpForm::Escape(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // As unsigned char, a byte above 0x7F stays positive, so the shift below gives an index of
        // 0 to 15: 0xED becomes %ED.
        auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string HttpForm::Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            // For %2B this is 2 * 16 + 11 = 43, a '+', which is not read again as a space.
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

HttpForm HttpForm::Parse(std::string_view encoded) {
    HttpForm form;
    while (!encoded.empty()) {
        std::size_t amp = encoded.find('&');
        std::string_view pair = encoded.substr(0, amp);
        encoded = amp == std::string_view::npos ? std::string_view{} : encoded.substr(amp + 1);
        if (pair.empty()) continue;
        // Only the first '=' splits, so "a=b=c" gives the value "b=c"; without one, the whole pair
        // becomes the name.
        std::size_t eq = pair.find('=');
        std::string name = Unescape(pair.substr(0, eq));
        std::string value = eq == std::string_view::npos ? std::string{} : Unescape(pair.substr(eq + 1));
        // A nameless pair ("=x") carries nothing a reader could ask for.
        if (!name.empty()) form.fields_.emplace_back(std::move(name), std::move(value));
    }
    return form;
}

} // namespace Kavro
