// What the object file forms share (KUtilSerializationJson.cpp, KUtilSerializationXml.cpp): the
// place of a value in messages, the numbers and map keys as text, the class an object is built
// as, cycle and depth checks. Private to the serialisation utilities: include
// KUtilSerialization.h elsewhere.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "framework/data/KStoredField.h"
#include "framework/data/KUtilSerialization.h"
#include "framework/util/TextParsing.h"
#include "platform/core/ValueKinds.h"

namespace Kavro::KUtil::SerializationInternal {

using TextParsing::Trim;

// Objects nest at most this deep in JSON and XML forms, as in the binary one.
constexpr int kMaxDepth = KBinaryFormatter::MaxDepth;

// Where a value sits and which operation meets it, for messages; Fail throws.
struct Where {
    const char* operation;
    const TypeInfo* owner = nullptr;
    const FieldInfo* field = nullptr;
    std::string Describe() const { return KDescribeStoredPlace(owner, field); }
    [[noreturn]] void Fail(const std::string& what) const {
        throw KSerializationError(std::string(operation) + ": " + Describe() + " " + what);
    }
};

// The member-wise forms of the engine's value kinds, shared with the binary serialiser.
const ISerializationSurrogate* SurrogateFor(const TypeDesc& d);

// Integers of any width from 64-bit carriers; false (and nothing changed) when the number
// does not fit the kind.
bool SetSigned(ValueKind k, void* dest, std::int64_t n);
bool SetUnsigned(ValueKind k, void* dest, std::uint64_t n);

// Shortest texts that read back to the same number; non-finite values by name.
template <class V>
std::string NumberText(V v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, end);
}
template <class V>
bool ParseNumber(std::string_view text, V& v) {
    text = Trim(text);
    if constexpr (std::is_floating_point_v<V>) {
        if (text == "NaN") return v = std::numeric_limits<V>::quiet_NaN(), true;
        if (text == "INF" || text == "Infinity") return v = std::numeric_limits<V>::infinity(), true;
        if (text == "-INF" || text == "-Infinity") return v = -std::numeric_limits<V>::infinity(), true;
    }
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size();
}

// A map key as text (for JSON object members and readable XML): texts, numbers, truth values
// and enumerations (by member name when it has one). False for other key kinds.
bool KeyText(const TypeDesc& d, const void* key, std::string& out);
// An enumeration from a member name or a number.
bool ParseEnumText(const TypeDesc& d, std::string_view text, void* dest);
// A scalar (or enumeration) from text; false when the text does not read as one.
bool ParseScalarText(const TypeDesc& d, std::string_view text, void* dest);

// The class an object of `declared` is built as: `named` (a registered subclass) when given.
const TypeInfo* ClassToBuild(const TypeInfo* declared, const std::string* named, const Where& where);
KObjectRef Create(const TypeInfo* type);
void CheckDepth(int depth, const Where& where);
// The dynamic class of a shared pointer's object.
const TypeInfo* DynamicClass(const TypeDesc& d, const void* ptr, const Where& where);

// Objects written so far on the way down, to find cycles.
class CyclePath {
public:
    void Enter(const void* object, const TypeInfo* type, const Where& where) {
        if (std::find(_path.begin(), _path.end(), object) != _path.end())
            where.Fail("closes a cycle through an object of class '" + type->FullName() +
                       "'; only the binary form stores cycles");
        _path.push_back(object);
    }
    void Leave() { _path.pop_back(); }

private:
    std::vector<const void*> _path;
};

} // namespace Kavro::KUtil::SerializationInternal
