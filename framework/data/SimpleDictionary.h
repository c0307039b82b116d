// A tiny ordered text-to-text store that saves itself as lines of key, "=" and value (no
// header, no escaping). Keys are unique after Set; lookups compare texts exactly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kavro {

class SimpleDictionary {
public:
    // Entry i is keys[i] = values[i].
    std::vector<std::string> keys;
    std::vector<std::string> values;

    // The value of the first entry with that key; the empty text when there is none.
    std::string Get(std::string_view key) const;
    // Get(key) as a 32-bit integer, a float or a truth value (True or False in any letter
    // case); 0, 0 or false when it is not one.
    std::int32_t GetInt(std::string_view key) const;
    float GetFloat(std::string_view key) const;
    bool GetBool(std::string_view key) const;
    // One-digit numbers with one separator character between them: (length / 2) + 1 elements,
    // element k the digit at position 2k (0 when it is no digit or beyond the text).
    std::vector<std::int32_t> GetIntArray(std::string_view key) const;
    // Get(name) split at `separator`, each piece a float; a piece that is not a number is a
    // std::invalid_argument.
    std::vector<float> GetFloatArray(std::string_view name, char separator) const;
    // Get(name) split at the one-character text `compare`; an empty piece gives 0, a piece of
    // anything but digits (a sign, a space) or too large for 32 bits is a std::invalid_argument.
    std::vector<std::int32_t> GetIntArray(std::string_view name, std::string_view compare) const;

    // Replaces the value of the first entry with that key, or appends the entry.
    void Set(std::string_view key, std::string_view val);
    // Removes the first entry with that key, if any.
    void Remove(std::string_view key);
    int Count() const { return static_cast<int>(keys.size()); }

    // Writes the stored form to Application::DataPath() + "/" + fileName, replacing the file;
    // a file that cannot be written is a std::runtime_error. Application::FileWritten is told.
    void Save(const std::string& fileName) const;
    // Empties the store, then reads `fileName` as it is given (no folder put in front): every
    // line whose first "=" is not at its start sets the text before it to the text after it.
    // Other lines are skipped; a missing or unreadable file ends the load silently.
    void Load(const std::string& fileName);

private:
    int IndexOf(std::string_view key) const;
};

} // namespace Kavro
