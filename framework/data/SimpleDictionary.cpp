/*
 * Keeps text pairs in two parallel vectors and finds a key by a linear search from the front. The
 * typed getters all fetch the text through Get and convert it anew on each call, so nothing but
 * text is stored. Set and Remove change both vectors at the same position, which keeps the pairs
 * aligned. Load rebuilds the store through Set, so of several lines with one key the last value
 * wins, at the place of the first.
 */
#include "framework/data/SimpleDictionary.h"

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "framework/util/TextParsing.h"
#include "platform/core/Application.h"

namespace Kavro {
namespace {

using TextParsing::EqualsIgnoringAsciiCase;
using TextParsing::ParseNumber;
using TextParsing::Split;
using TextParsing::Trim;

} // namespace

int SimpleDictionary::IndexOf(std::string_view key) const {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return static_cast<int>(i);
    return -1;
}

std::string SimpleDictionary::Get(std::string_view key) const {
    int i = IndexOf(key);
    // Both vectors are public and may differ in length, hence the second test. A missing key and
    // an empty value look the same to the caller.
    return i < 0 || static_cast<std::size_t>(i) >= values.size() ? std::string() : values[i];
}

std::int32_t SimpleDictionary::GetInt(std::string_view key) const {
    std::int32_t value = 0;
    return ParseNumber(Get(key), value) ? value : 0;
}

float SimpleDictionary::GetFloat(std::string_view key) const {
    float value = 0;
    return ParseNumber(Get(key), value) ? value : 0.0f;
}

bool SimpleDictionary::GetBool(std::string_view key) const {
    std::string value = Get(key);
    return EqualsIgnoringAsciiCase(Trim(value), "true");
}

std::vector<std::int32_t> SimpleDictionary::GetIntArray(std::string_view key) const {
    std::string text = Get(key);
    // "3,7,1" has length 5 and gives 3, 7, 1. "12,5" has length 4 and gives 1, 0, 0: position 2 is
    // the comma and position 4 lies past the end. An empty text gives a single 0.
    std::vector<std::int32_t> out(text.size() / 2 + 1, 0);
    for (std::size_t k = 0; k < out.size() && 2 * k < text.size(); ++k) {
        char c = text[2 * k];
        out[k] = c >= '0' && c <= '9' ? c - '0' : 0;
    }
    return out;
}

std::vector<float> SimpleDictionary::GetFloatArray(std::string_view name, char separator) const {
    std::string text = Get(name);
    std::vector<float> out;
    for (std::string_view piece : Split(text, separator)) {
        float value = 0;
        if (!ParseNumber(piece, value))
            throw std::invalid_argument("SimpleDictionary.GetFloatArray: '" + std::string(piece) +
                                        "' is not a number");
        out.push_back(value);
    }
    return out;
}

std::vector<std::int32_t> SimpleDictionary::GetIntArray(std::string_view name,
                                                        std::string_view compare) const {
    if (compare.size() != 1)
        throw std::invalid_argument("SimpleDictionary.GetIntArray: the separator must be one character");
    std::string text = Get(name);
    std::vector<std::int32_t> out;
    for (std::string_view piece : Split(text, compare[0])) {
        std::int32_t value = 0;
        // std::from_chars would accept a minus sign and would read "12a" as 12, so each character
        // is checked first. The error left for it to report is a number out of range, such as
        // 2147483648.
        for (char c : piece)
            if (c < '0' || c > '9')
                throw std::invalid_argument("SimpleDictionary.GetIntArray: '" + std::string(piece) +
                                            "' is not a number");
        if (!piece.empty()) {
            auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
            if (ec != std::errc())
                throw std::invalid_argument("SimpleDictionary.GetIntArray: '" + std::string(piece) +
                                            "' is too large");
        }
        out.push_back(value);
    }
    return out;
}

void SimpleDictionary::Set(std::string_view key, std::string_view val) {
    int i = IndexOf(key);
    if (i >= 0 && static_cast<std::size_t>(i) < values.size()) {
        values[i] = std::string(val);
        return;
    }
    keys.emplace_back(key);
    values.emplace_back(val);
}

void SimpleDictionary::Remove(std::string_view key) {
    int i = IndexOf(key);
    if (i < 0) return;
    keys.erase(keys.begin() + i);
    if (static_cast<std::size_t>(i) < values.size()) values.erase(values.begin() + i);
}

void SimpleDictionary::Save(const std::string& fileName) const {
    std::string path = Application::DataPath() + "/" + fileName;
    // Binary mode writes '\n' unchanged on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("SimpleDictionary.Save: cannot open '" + path + "' for writing");
    for (std::size_t i = 0; i < keys.size(); ++i)
        out << keys[i] << '=' << (i < values.size() ? values[i] : std::string()) << '\n';
    // Closing flushes the buffer, so a late write error shows in the test below, before
    // FileWritten is told.
    out.close();
    if (!out) throw std::runtime_error("SimpleDictionary.Save: cannot write '" + path + "'");
    Application::FileWritten(path);
}

void SimpleDictionary::Load(const std::string& fileName) {
    // Cleared before the file is opened, so a missing file leaves an empty store.
    keys.clear();
    values.clear();
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return;
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode leaves the '\r' of Windows line ends in place; it would otherwise become
        // part of the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        // Only the first "=" separates: "a=b=c" sets "a" to "b=c".
        Set(std::string_view(line).substr(0, eq), std::string_view(line).substr(eq + 1));
    }
}

} // namespace Kavro
