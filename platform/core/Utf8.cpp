/*
 * Converts between UTF-8 bytes and code points and counts in code points. Decode, Length and
 * ByteOffset all step through Next, so they agree on what one character is even in malformed text.
 * Append is the single encoder, and Encode calls it for each code point of a range.
 */
#include "platform/core/Utf8.h"

namespace Kavro::Utf8 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `i` and moves `i` past it.
char32_t Next(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = -1;
    // C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF, so they are
    // refused as lead bytes, like a stray continuation byte.
    if (b0 >= 0xC2 && b0 < 0xE0)
        extra = 1;
    else if (b0 >= 0xE0 && b0 < 0xF0)
        extra = 2;
    else if (b0 >= 0xF0 && b0 < 0xF5)
        extra = 3;
    if (extra < 0) {
        ++i;
        return kReplacement;
    }
    // Keeps the payload of the lead byte: five bits with one extra byte, four with two, three with
    // three.
    char32_t cp = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) {
            // For E2 82 41 the break is at k = 2: one U+FFFD stands for the first two bytes and 41
            // is read next as 'A'.
            i += k; // resynchronise on the byte that broke the sequence
            return kReplacement;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // The sequence is already consumed here, so the overlong E0 80 80, which decodes to 0, gives
    // one U+FFFD and not three.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

} // namespace

std::vector<char32_t> Decode(std::string_view text) {
    std::vector<char32_t> out;
    // Next moves at least one byte each time, so there are never more code points than bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        out.push_back(Next(text, i));
    return out;
}

void Append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC takes this branch and becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Encode(const std::vector<char32_t>& cps, std::size_t begin, std::size_t end) {
    std::string out;
    // The default `end` is the largest size_t and is cut to the size here; a `begin` at or past
    // `end` gives an empty string.
    if (end > cps.size()) end = cps.size();
    for (std::size_t i = begin; i < end; ++i)
        Append(out, cps[i]);
    return out;
}

std::size_t Length(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n)
        Next(text, i);
    return n;
}

std::size_t ByteOffset(std::string_view text, std::size_t index) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < index && i < text.size(); ++n)
        Next(text, i);
    return i;
}

} // namespace Kavro::Utf8
