/*
 * Fills "{index,width:pattern}" placeholders in a text from a list of arguments. KFormatText scans
 * the format once, splits each placeholder and pads the result; FormatArg turns one argument into
 * text, passing numbers on as a Number record. FormatNumber then chooses between the standard
 * one-letter formats and Custom, which interprets "0" and "#" patterns. Fixed, Group and Shortest
 * do the digit work beneath both. A placeholder that cannot be filled is copied as written instead
 * of raising an error.
 */
#include "framework/util/KFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Kavro {
namespace {

// Rounding can leave a sign on nothing: -0.001 with 2 decimals prints as "-0.00", which holds only
// '-', '0' and '.', so the sign is dropped and "0.00" returned.
std::string Fixed(double v, int decimals) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    if (s == "-0" || (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos))
        s.erase(0, 1); // no negative zero
    return s;
}

// Inserts "," between groups of three digits of the integer part.
std::string Group(const std::string& s) {
    // The sign is kept out of the digit count, otherwise "-123" would become "-,123".
    std::size_t start = (!s.empty() && s[0] == '-') ? 1 : 0;
    std::size_t end = s.find('.');
    if (end == std::string::npos) end = s.size();
    std::string out = s.substr(0, start);
    std::size_t digits = end - start;
    for (std::size_t i = 0; i < digits; ++i) {
        // A comma goes in where the number of digits still to write is a multiple of three. For
        // "1234567" that is at i = 1 (6 left) and i = 4 (3 left), giving "1,234,567".
        if (i > 0 && (digits - i) % 3 == 0) out += ',';
        out += s[start + i];
    }
    out.append(s, end, std::string::npos);
    return out;
}

// Gives the fewest digits that read back as the same value. A float must be narrowed again first:
// 0.1f held as a double would otherwise print as 0.10000000149011612. NaN and the infinities are
// handled earlier because to_chars spells them differently.
std::string Shortest(double v, bool single) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto res = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v))
                      : std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    if (auto e = s.find('e'); e != std::string::npos) s[e] = 'E';
    return s;
}

// Reads the number after a format letter: "F12" gives 12, while "F" alone or "F1x" gives the
// fallback. The cap of 100 stops n from overflowing on long digit runs and keeps the output within
// the callers' fixed buffers.
int DigitsAfter(std::string_view pattern, std::size_t from, int fallback) {
    if (from >= pattern.size()) return fallback;
    int n = 0;
    for (std::size_t i = from; i < pattern.size(); ++i) {
        if (pattern[i] < '0' || pattern[i] > '9') return fallback;
        n = n * 10 + (pattern[i] - '0');
        if (n > 100) return 100;
    }
    return n;
}

// Custom numeric patterns such as "0.0", "#,##0", "000", "0.##", "0%".
std::string Custom(double v, std::string_view pattern) {
    // The text before the first and after the last digit mark is copied around the number; a
    // pattern with no digit mark is returned as it stands.
    std::size_t first = pattern.find_first_of("0#");
    if (first == std::string_view::npos) return std::string(pattern);
    std::size_t last = pattern.find_last_of("0#");
    std::string prefix(pattern.substr(0, first)), suffix(pattern.substr(last + 1));
    std::string_view body = pattern.substr(first, last - first + 1);
    // Only the value is scaled here; the sign itself is copied with the surrounding text, so 0.25
    // with "0%" gives "25%".
    if (pattern.find('%') != std::string_view::npos) v *= 100;

    std::size_t dot = body.find('.');
    std::string_view intPart = body.substr(0, dot);
    std::string_view fracPart = dot == std::string_view::npos ? std::string_view{} : body.substr(dot + 1);
    int minInt = 0, required = 0, optional = 0;
    for (char c : intPart)
        if (c == '0') ++minInt;
    for (char c : fracPart) {
        // A '0' makes the '#' marks before it required too, since a later digit cannot be written
        // without them: "0.#0" needs two decimals.
        if (c == '0')
            required += 1 + optional, optional = 0;
        else if (c == '#')
            ++optional;
    }
    bool group = intPart.find(',') != std::string_view::npos;

    std::string s = Fixed(v, required + optional);
    if (optional > 0) {
        // Trailing zeros go only as far back as the required decimals. With "0.##", 1.5 goes from
        // "1.50" to "1.5", and 2 goes from "2.00" to "2.", whose bare point is removed next.
        std::size_t keep = s.find('.') + 1 + static_cast<std::size_t>(required);
        while (s.size() > keep && s.back() == '0')
            s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // The sign is taken off while the integer part is measured and padded, then put back, so -5
    // with "000" gives "-005".
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.erase(0, 1);
    std::size_t intLen = s.find('.');
    if (intLen == std::string::npos) intLen = s.size();
    // With "#" alone, zero becomes an empty text.
    if (intLen == 1 && s[0] == '0' && minInt == 0) {
        s.erase(0, 1); // "#.0" writes .5, not 0.5
        intLen = 0;
    }
    // Padding comes before grouping so that added zeros are grouped too: 7 with "0,000" becomes
    // "0007", then "0,007".
    if (static_cast<int>(intLen) < minInt) s.insert(0, static_cast<std::size_t>(minInt) - intLen, '0');
    if (group) s = Group(s);
    if (negative) s.insert(0, "-");
    return prefix + s + suffix;
}

// A numeric argument: integers keep their exact value and the width of their C++ type.
struct Number {
    // v is filled for each kind of number, i for integers of either sign, and u only when
    // isUnsigned is set. bits matters to the hexadecimal format, single to Shortest.
    double v = 0;
    bool isInteger = false;
    bool isUnsigned = false;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    int bits = 64;
    bool single = false;

    std::string IntegerText() const { return isUnsigned ? std::to_string(u) : std::to_string(i); }
};

std::string FormatNumber(const Number& n, std::string_view pattern) {
    double v = n.v;
    bool isInteger = n.isInteger;
    std::int64_t iv = n.i;
    bool single = n.single;
    if (pattern.empty()) return isInteger ? n.IntegerText() : Shortest(v, single);
    // Not-a-number and the infinities read the same under every format.
    if (!isInteger && !std::isfinite(v)) return Shortest(v, single);
    char kind = pattern[0];
    // A standard format is a letter alone or a letter followed by a digit, such as "N" or "F2".
    // Other patterns, such as "0.0", go to Custom.
    bool standard = (pattern.size() == 1 || (pattern[1] >= '0' && pattern[1] <= '9')) &&
                    std::isalpha(static_cast<unsigned char>(kind));
    if (standard) {
        switch (kind) {
        case 'F':
        case 'f':
            return Fixed(v, DigitsAfter(pattern, 1, 2));
        case 'N':
        case 'n':
            return Group(Fixed(v, DigitsAfter(pattern, 1, 2)));
        case 'P':
        case 'p':
            // 0.256 gives "25.60 %", with a space before the sign, unlike a custom "0%" pattern.
            return Fixed(v * 100, DigitsAfter(pattern, 1, 2)) + " %";
        case 'E':
        case 'e': {
            char buf[128];
            std::snprintf(buf, sizeof buf, kind == 'E' ? "%.*E" : "%.*e", DigitsAfter(pattern, 1, 6), v);
            return buf;
        }
        case 'D':
        case 'd':
            if (isInteger) {
                int width = DigitsAfter(pattern, 1, 0);
                bool negative = !n.isUnsigned && iv < 0;
                // Negating the smallest 64-bit value directly would overflow. Adding 1 first keeps
                // the negation in range, and the unsigned 1 restores the magnitude: -5 becomes -4,
                // then 4, then 5.
                std::uint64_t magnitude = negative ? -(iv + 1) + 1ull : static_cast<std::uint64_t>(iv);
                std::string digits = std::to_string(n.isUnsigned ? n.u : magnitude);
                // The width counts digits without the sign, so "D3" writes -5 as "-005".
                if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
                return (negative ? "-" : "") + digits;
            }
            break;
        case 'X':
        case 'x':
            if (isInteger) {
                // A negative number shows the two's complement bits of its own type's width.
                std::uint64_t u = n.isUnsigned ? n.u : static_cast<std::uint64_t>(iv);
                // For a 32-bit -1 this keeps the low 32 bits, and "X" writes FFFFFFFF. Width 64 is
                // left out because shifting a 64-bit value by 64 is undefined.
                if (!n.isUnsigned && n.bits < 64) u &= (1ull << n.bits) - 1;
                char buf[128];
                std::snprintf(buf, sizeof buf, kind == 'X' ? "%0*llX" : "%0*llx", DigitsAfter(pattern, 1, 0),
                              static_cast<unsigned long long>(u));
                return buf;
            }
            break;
        case 'G':
        case 'g':
            return isInteger ? n.IntegerText() : Shortest(v, single);
        default:
            break;
        }
    }
    // Letters the switch does not handle, and D or X with a non-integer, also arrive here.
    return Custom(v, pattern);
}

std::string FormatArg(const KFormatArg& arg, std::string_view pattern) {
    const auto& value = arg.Get();
    // Strings and booleans ignore the pattern; only the placeholder's width affects them.
    if (auto* s = std::get_if<std::string>(&value)) return *s;
    if (auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
    Number n;
    n.bits = arg.IntBits();
    if (auto* i = std::get_if<std::int64_t>(&value)) {
        n.v = static_cast<double>(*i);
        n.isInteger = true;
        n.i = *i;
    } else if (auto* u = std::get_if<std::uint64_t>(&value)) {
        n.v = static_cast<double>(*u);
        n.isInteger = n.isUnsigned = true;
        n.u = *u;
        n.i = static_cast<std::int64_t>(*u);
    } else if (auto* d = std::get_if<double>(&value)) {
        n.v = *d;
        n.single = arg.IsSingle();
    } else {
        return "";
    }
    return FormatNumber(n, pattern);
}

// Length in UTF-16 code units, the unit that alignment widths count: a Hangul syllable is
// one, not the three bytes of its UTF-8 form. Stray bytes count one each.
std::size_t TextLength(std::string_view text) {
    std::size_t units = 0;
    for (unsigned char b : text) {
        if ((b & 0xC0) != 0x80) ++units; // not a continuation byte
        if (b >= 0xF0) ++units;          // four-byte sequences are surrogate pairs
    }
    return units;
}

} // namespace

// Vectors become text at construction, with two decimals for each component: (1, 2.5) is stored as
// "(1.00, 2.50)". A pattern in the placeholder therefore has no effect on them.
KFormatArg::KFormatArg(Vector2 v) : value_("(" + Fixed(v.x, 2) + ", " + Fixed(v.y, 2) + ")") {}
KFormatArg::KFormatArg(Vector3 v)
    : value_("(" + Fixed(v.x, 2) + ", " + Fixed(v.y, 2) + ", " + Fixed(v.z, 2) + ")") {}

std::string KFormatText(std::string_view format, const std::vector<KFormatArg>& args) {
    constexpr int kMaxWidth = 1000000;
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    std::size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c == '}') {
            out += '}';
            // A doubled brace is one literal brace; a single '}' outside a placeholder is copied
            // too.
            i += (i + 1 < format.size() && format[i + 1] == '}') ? 2 : 1;
            continue;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        // The placeholder ends at the first '}', so a pattern cannot contain one. Without a
        // closing brace the rest of the text is copied unchanged.
        std::size_t close = format.find('}', i);
        if (close == std::string_view::npos) {
            out.append(format.substr(i));
            break;
        }
        std::string_view inner = format.substr(i + 1, close - i - 1);
        std::string_view pattern;
        // The colon is split off before the comma is looked for, because patterns may hold commas
        // of their own: in "{0,10:#,##0}" the width is 10 and the pattern "#,##0".
        if (auto colon = inner.find(':'); colon != std::string_view::npos) {
            pattern = inner.substr(colon + 1);
            inner = inner.substr(0, colon);
        }
        int alignment = 0;
        if (auto comma = inner.find(','); comma != std::string_view::npos) {
            std::string_view a = inner.substr(comma + 1);
            while (!a.empty() && a.front() == ' ')
                a.remove_prefix(1);
            // A width that cannot be read leaves alignment at 0, meaning no padding.
            std::from_chars(a.data(), a.data() + a.size(), alignment);
            inner = inner.substr(0, comma);
        }
        while (!inner.empty() && inner.back() == ' ')
            inner.remove_suffix(1);
        std::size_t index = 0;
        auto [ptr, ec] = std::from_chars(inner.data(), inner.data() + inner.size(), index);
        // Widths of a million or more are refused, as a bad width would otherwise ask for gigabytes.
        bool badWidth = alignment <= -kMaxWidth || alignment >= kMaxWidth;
        // The whole index must be digits: "{0x}" stops before its end and "{-1}" does not parse as
        // unsigned, so both stay as written, like an index past the last argument.
        if (inner.empty() || ec != std::errc() || ptr != inner.data() + inner.size() ||
            index >= args.size() || badWidth) {
            out.append(format.substr(i, close - i + 1)); // leave what cannot be filled as written
            i = close + 1;
            continue;
        }
        std::string text = FormatArg(args[index], pattern);
        std::size_t width = static_cast<std::size_t>(alignment < 0 ? -alignment : alignment);
        // A positive width aligns right and a negative one left: 42 gives "   42" with "{0,5}" and
        // "42   " with "{0,-5}". Longer text is never cut.
        if (std::size_t length = TextLength(text); length < width) {
            if (alignment > 0)
                text.insert(0, width - length, ' ');
            else
                text.append(width - length, ' ');
        }
        out += text;
        i = close + 1;
    }
    return out;
}

} // namespace Kavro
