/*
 * Turns registered objects into JSON and XML and back, loads object graphs from binary files, and
 * lends byte buffers to callbacks as streams, readers or writers. The JSON and XML halves each
 * pair a writer with a reader that walks the fields from KStoredFields and recurses through a
 * Value method switching on the kind in a TypeDesc. Value kinds with a surrogate are handled
 * before that switch, as a set of named members. A Where travels down with each call, so a failure
 * names the enclosing field, and KSerializationError reports data that cannot be stored or read.
 */
#include "framework/data/KUtilSerialization.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <streambuf>
#include <system_error>
#include <unordered_map>

#include "framework/data/KStoredField.h"
#include "framework/data/KUtf8.h"
#include "framework/util/TextParsing.h"
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

namespace Kavro::KUtil {
namespace {

using TextParsing::Trim;

using nlohmann::json;

// Objects nest at most this deep in JSON and XML forms, as in the binary one.
constexpr int kMaxDepth = KBinaryFormatter::MaxDepth;

// The place an error message speaks of. It is passed by reference through list elements and map
// entries, so a failure deep inside a list is reported against the field that holds the list.
struct Where {
    // Kept as a bare pointer, so it has to outlive the Where; the callers here pass string
    // literals.
    const char* operation;
    const TypeInfo* owner = nullptr;
    // Null stands for the root object, which is reached through no field; owner is read only when
    // this is set.
    const FieldInfo* field = nullptr;
    std::string Describe() const {
        if (!field) return "the root object";
        return "field '" + field->name + "' of class '" + (owner ? owner->FullName() : std::string("?")) +
               "'";
    }
    // The text in what continues a sentence and so starts with a verb. For a field Speed of class
    // Car, "holds a map key twice" gives "ToJson: field 'Speed' of class 'Car' holds a map key
    // twice".
    [[noreturn]] void Fail(const std::string& what) const {
        throw KSerializationError(std::string(operation) + ": " + Describe() + " " + what);
    }
};

// The member-wise forms of the engine's value kinds, shared with the binary serialiser.
const ISerializationSurrogate* SurrogateFor(const TypeDesc& d) {
    // Null means the type has no member-wise form, and the callers then go by its ValueKind
    // instead.
    return KSerialization::GetBinaryFormatter().FindSurrogate(d.cpp);
}

bool IsInteger(ValueKind k) {
    switch (k) {
    case ValueKind::Int8:
    case ValueKind::UInt8:
    case ValueKind::Int16:
    case ValueKind::UInt16:
    case ValueKind::Int32:
    case ValueKind::UInt32:
    case ValueKind::Int64:
    case ValueKind::UInt64:
        return true;
    default:
        return false;
    }
}
// Answers false for unsigned integers and for kinds that are not integers at all, so callers that
// need to tell those apart ask IsInteger first.
bool IsSigned(ValueKind k) {
    return k == ValueKind::Int8 || k == ValueKind::Int16 || k == ValueKind::Int32 || k == ValueKind::Int64;
}

// Integers of any width through 64-bit carriers; false when the number does not fit.
std::int64_t GetSigned(ValueKind k, const void* v) {
    switch (k) {
    case ValueKind::Int8:
        return *static_cast<const std::int8_t*>(v);
    case ValueKind::Int16:
        return *static_cast<const std::int16_t*>(v);
    case ValueKind::Int32:
        return *static_cast<const std::int32_t*>(v);
    // Any kind not named above is read as eight bytes, so this may only be called for a kind that
    // IsSigned accepts; a Bool or Float here would read past the value.
    default:
        return *static_cast<const std::int64_t*>(v);
    }
}
// The unsigned twin of GetSigned, with the same condition: the default branch reads eight bytes
// whatever the kind is.
std::uint64_t GetUnsigned(ValueKind k, const void* v) {
    switch (k) {
    case ValueKind::UInt8:
        return *static_cast<const std::uint8_t*>(v);
    case ValueKind::UInt16:
        return *static_cast<const std::uint16_t*>(v);
    case ValueKind::UInt32:
        return *static_cast<const std::uint32_t*>(v);
    default:
        return *static_cast<const std::uint64_t*>(v);
    }
}
// The upper bound is compared as unsigned after n is known to be positive, which avoids mixing
// signed and unsigned operands. For std::int8_t, 200 exceeds 127 and -129 is under -128, so both
// return false and dest stays untouched.
template <class V> bool Store(void* dest, std::int64_t n) {
    if (n < static_cast<std::int64_t>(std::numeric_limits<V>::min()) ||
        (n > 0 && static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<V>::max())))
        return false;
    *static_cast<V*>(dest) = static_cast<V>(n);
    return true;
}
// Needs no lower bound, since n cannot be negative. For std::uint8_t, 255 is stored and 256 is
// refused with dest unchanged.
template <class V> bool StoreUnsigned(void* dest, std::uint64_t n) {
    if (n > static_cast<std::uint64_t>(std::numeric_limits<V>::max())) return false;
    *static_cast<V*>(dest) = static_cast<V>(n);
    return true;
}
// Covers unsigned targets too, because a number arriving in a signed carrier may still fit one.
// The sign is tested before the cast: -1 cast to 64 unsigned bits would otherwise become
// 18446744073709551615.
bool SetSigned(ValueKind k, void* dest, std::int64_t n) {
    switch (k) {
    case ValueKind::Int8:
        return Store<std::int8_t>(dest, n);
    case ValueKind::Int16:
        return Store<std::int16_t>(dest, n);
    case ValueKind::Int32:
        return Store<std::int32_t>(dest, n);
    case ValueKind::Int64:
        return Store<std::int64_t>(dest, n);
    case ValueKind::UInt8:
        return n >= 0 && StoreUnsigned<std::uint8_t>(dest, static_cast<std::uint64_t>(n));
    case ValueKind::UInt16:
        return n >= 0 && StoreUnsigned<std::uint16_t>(dest, static_cast<std::uint64_t>(n));
    case ValueKind::UInt32:
        return n >= 0 && StoreUnsigned<std::uint32_t>(dest, static_cast<std::uint64_t>(n));
    case ValueKind::UInt64:
        return n >= 0 && StoreUnsigned<std::uint64_t>(dest, static_cast<std::uint64_t>(n));
    // Kinds that are not integers end here, so the caller gets a refusal instead of a write of the
    // wrong size.
    default:
        return false;
    }
}
// Counterpart of SetSigned for numbers carried unsigned. Signed targets are passed on to SetSigned
// through the default branch, so their range checks exist in one place.
bool SetUnsigned(ValueKind k, void* dest, std::uint64_t n) {
    switch (k) {
    case ValueKind::UInt8:
        return StoreUnsigned<std::uint8_t>(dest, n);
    case ValueKind::UInt16:
        return StoreUnsigned<std::uint16_t>(dest, n);
    case ValueKind::UInt32:
        return StoreUnsigned<std::uint32_t>(dest, n);
    case ValueKind::UInt64:
        return StoreUnsigned<std::uint64_t>(dest, n);
    default:
        // The limit has to be tested before the cast, as a number above 9223372036854775807 would
        // turn negative and could then pass the range check of a signed kind.
        return n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
               SetSigned(k, dest, static_cast<std::int64_t>(n));
    }
}

// Shortest texts that read back to the same number; non-finite values by name.
template <class V> std::string NumberText(V v) {
    // These names are the ones ParseNumber accepts, so a non-finite value survives the trip
    // through text.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    char buffer[64];
    // Without a precision argument std::to_chars gives the shortest text that reads back exactly,
    // independent of the locale. The error code is not looked at because 64 characters are more
    // than a float or double needs in this form.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, end);
}
// Reads a number only if it takes up the whole trimmed text: " 42 " gives 42, while "42px" and an
// empty text return false. After a false result v may already have been written, as with the 42 of
// "42px", so callers must not use it.
template <class V> bool ParseNumber(std::string_view text, V& v) {
    text = Trim(text);
    if constexpr (std::is_floating_point_v<V>) {
        // The comma expression assigns first and then returns true; the assigned number itself is
        // not the result.
        if (text == "NaN") return v = std::numeric_limits<V>::quiet_NaN(), true;
        if (text == "INF" || text == "Infinity") return v = std::numeric_limits<V>::infinity(), true;
        if (text == "-INF" || text == "-Infinity") return v = -std::numeric_limits<V>::infinity(), true;
    }
    // std::from_chars does not accept a leading plus sign, so it is taken off here and "+5" reads
    // as 5.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Both tests are needed: the error code catches texts that are no number or are out of range
    // for V, the end position catches trailing characters.
    return ec == std::errc() && end == text.data() + text.size();
}

// A map key as text (for JSON object members and readable XML): texts, numbers, truth values
// and enumerations (by member name when it has one). False for other key kinds.
bool KeyText(const TypeDesc& d, const void* key, std::string& out) {
    // ParseScalarText is the inverse for the kinds handled here. The XML writer also uses this
    // function for plain field values, not just for keys.
    if (d.kind == ValueKind::String)
        out = *static_cast<const std::string*>(key);
    else if (IsInteger(d.kind))
        out = IsSigned(d.kind) ? std::to_string(GetSigned(d.kind, key))
                               : std::to_string(GetUnsigned(d.kind, key));
    else if (d.kind == ValueKind::Bool)
        out = *static_cast<const bool*>(key) ? "true" : "false";
    else if (d.kind == ValueKind::Float)
        out = NumberText(*static_cast<const float*>(key));
    else if (d.kind == ValueKind::Double)
        out = NumberText(*static_cast<const double*>(key));
    else if (d.kind == ValueKind::Enum) {
        // A value without a member of its own, such as a combination of flags, falls back to its
        // number, which ParseEnumText reads as well.
        std::int64_t n = d.enumGet(key);
        const TypeInfo* t = d.Target();
        const EnumMember* m = t ? t->FindEnumMember(n) : nullptr;
        out = m ? m->name : std::to_string(n);
    } else {
        return false;
    }
    return true;
}

// Tries the member name first and then a plain number, matching the two spellings KeyText
// produces. A text that is neither returns false, as does a number that enumSet refuses.
bool ParseEnumText(const TypeDesc& d, std::string_view text, void* dest) {
    if (const TypeInfo* t = d.Target())
        if (const EnumMember* m = t->FindEnumMember(Trim(text))) return d.enumSet(dest, m->value);
    std::int64_t n = 0;
    return ParseNumber(text, n) && d.enumSet(dest, n);
}

// A scalar (or enumeration) from text; false when the text does not read as one.
bool ParseScalarText(const TypeDesc& d, std::string_view text, void* dest) {
    switch (d.kind) {
    // Texts are taken as they are, without trimming, because blanks at the ends belong to the
    // value. The other kinds trim before they parse.
    case ValueKind::String:
        *static_cast<std::string*>(dest) = std::string(text);
        return true;
    case ValueKind::Bool: {
        std::string_view t = Trim(text);
        if (t == "true" || t == "True" || t == "1") return *static_cast<bool*>(dest) = true, true;
        // The trailing true reports success; returning the assignment alone would make a correctly
        // read false look like a failure. Spellings other than those listed, such as "TRUE", are
        // refused.
        if (t == "false" || t == "False" || t == "0") return *static_cast<bool*>(dest) = false, true;
        return false;
    }
    case ValueKind::Float:
        return ParseNumber(text, *static_cast<float*>(dest));
    case ValueKind::Double:
        return ParseNumber(text, *static_cast<double*>(dest));
    case ValueKind::Enum:
        return ParseEnumText(d, text, dest);
    default:
        if (!IsInteger(d.kind)) return false;
        // Parsed at 64 bits first and narrowed afterwards, so the width check sits in the setters.
        // For an Int8, "300" parses and is then refused by SetSigned; for a UInt8, "-1" already
        // fails in ParseNumber.
        if (IsSigned(d.kind)) {
            std::int64_t n = 0;
            return ParseNumber(text, n) && SetSigned(d.kind, dest, n);
        } else {
            std::uint64_t n = 0;
            return ParseNumber(text, n) && SetUnsigned(d.kind, dest, n);
        }
    }
}

// The class an object of `declared` is built as: `named` (a registered subclass) when given.
const TypeInfo* ClassToBuild(const TypeInfo* declared, const std::string* named, const Where& where) {
    // The checks on the chosen class come after the named class has replaced the declared one. An
    // abstract declared class is therefore fine as long as the data names a concrete subclass.
    // With declared null, the data has to name the class itself.
    const TypeInfo* type = declared;
    if (named) {
        type = TypeRegistry::FindByFullName(*named);
        // Enumerations live in the same registry, so a name that is found may still not be a
        // class.
        if (!type || type->IsEnum()) where.Fail("names the unknown class '" + *named + "'");
        if (declared && !type->IsSubclassOf(declared))
            where.Fail("holds a '" + *named + "', which is not a '" + declared->FullName() + "'");
    }
    if (!type) where.Fail("has a class that is not registered");
    if (IsEngineComponent(type)) where.Fail("holds an engine component, which is not stored");
    if (type->IsAbstract()) where.Fail("holds a '" + type->FullName() + "', which cannot be created");
    return type;
}

// The deleter keeps the dynamic class, so the object is destroyed through its own TypeInfo even
// though the pointer is void, also when a later step throws while filling it. The TypeInfo must
// outlive every object made here.
KObjectRef Create(const TypeInfo* type) {
    void* raw = type->Create();
    return {std::shared_ptr<void>(raw, [type](void* p) { type->Destroy(p); }), type};
}

// Objects written so far on the way down, to find cycles.
class CyclePath {
public:
    void Enter(const void* object, const TypeInfo* type, const Where& where) {
        if (std::find(_path.begin(), _path.end(), object) != _path.end())
            where.Fail("closes a cycle through an object of class '" + type->FullName() +
                       "'; only the binary form stores cycles");
        _path.push_back(object);
    }
    // Has to match each Enter. Because the object is taken off again, one that is shared by two
    // sibling fields is written out twice instead of being refused.
    void Leave() { _path.pop_back(); }

private:
    std::vector<const void*> _path;
};

// The root object has depth 0 and its fields 1. A list or map adds a level for its elements, so an
// object in a list field of the root sits at 2 and its own fields at 3. Exactly kMaxDepth is still
// accepted.
void CheckDepth(int depth, const Where& where) {
    if (depth > kMaxDepth) where.Fail("nests deeper than " + std::to_string(kMaxDepth) + " levels");
}

// The dynamic class of a shared pointer's object.
const TypeInfo* DynamicClass(const TypeDesc& d, const void* ptr, const Where& where) {
    // The pointer must not be null, which callers check beforehand. The class comes from the
    // object and not from the field, so a subclass held through a base pointer is stored with its
    // own fields.
    std::type_index dynamic = d.sharedDynamicType(ptr);
    const TypeInfo* type = TypeRegistry::Find(dynamic);
    if (!type)
        where.Fail(std::string("holds an object of a class that is not registered (") + dynamic.name() + ")");
    return type;
}

// ---------------------------------------------------------------------------------------------
// JSON

class JsonWriter {
public:
    // Builds the JSON object for one instance. The address in object must match type, since f.In
    // works out the field addresses from both.
    json Object(const TypeInfo* type, const void* object, const TypeInfo* declared, int depth,
                const Where& where) {
        if (IsEngineComponent(type)) where.Fail("holds an engine component, which is not stored");
        _path.Enter(object, type, where);
        json j = json::object();
        // The class is named only where the reader could not tell it from the declared one. With
        // declared null no name is written, and FromJson then has to be given the class.
        if (declared && declared != type) j["$type"] = type->FullName();
        for (const KStoredField& f : KStoredFields(type))
            j[f.field->name] =
                Value(*f.field->type, f.In(type, object), depth + 1, Where{"ToJson", type, f.field});
        // Skipped when a field throws, which does no harm because ToJson makes a new writer for
        // each call.
        _path.Leave();
        return j;
    }

private:
    json Value(const TypeDesc& d, const void* value, int depth, const Where& where) {
        CheckDepth(depth, where);
        // Must come before the switch: a type with a surrogate is stored by the members the
        // surrogate reports, whatever its kind is.
        if (const ISerializationSurrogate* s = SurrogateFor(d)) {
            KSerializationInfo info;
            s->GetObjectData(value, info);
            json j = json::object();
            for (const auto& m : info.Members())
                j[m.name] = Member(m);
            return j;
        }
        switch (d.kind) {
        case ValueKind::Bool:
            return *static_cast<const bool*>(value);
        case ValueKind::Float:
            return Floating(*static_cast<const float*>(value));
        case ValueKind::Double:
            return Floating(*static_cast<const double*>(value));
        case ValueKind::String:
            return Text(*static_cast<const std::string*>(value), where);
        case ValueKind::Enum:
            // Field values are written as numbers here, whereas map keys and the XML form use
            // member names. The reader takes either.
            return d.enumGet(value);
        case ValueKind::Class: {
            const TypeInfo* t = d.Target();
            if (!t || t->IsEnum()) where.Fail("has a class that is not registered");
            // Passing the same class as declared keeps "$type" out, because a field held by value
            // cannot contain a subclass.
            return Object(t, value, t, depth, where);
        }
        case ValueKind::SharedPointer: {
            // Holding a shared pointer here keeps the object alive until its fields have been
            // written.
            std::shared_ptr<const void> object = d.sharedObject(value);
            if (!object) return nullptr;
            return Object(DynamicClass(d, value, where), object.get(), d.Target(), depth, where);
        }
        case ValueKind::List:
        case ValueKind::Array: {
            json j = json::array();
            std::size_t n = d.size(value);
            for (std::size_t i = 0; i < n; ++i) {
                // Containers without addressable elements, such as a list of packed bits, have no
                // at function. Their elements are copied through a local bool, whose address then
                // serves as the value.
                if (d.at) {
                    j.push_back(Value(*d.element, d.at(const_cast<void*>(value), i), depth + 1, where));
                } else {
                    bool bit = d.getBit(value, i);
                    j.push_back(Value(*d.element, &bit, depth + 1, where));
                }
            }
            return j;
        }
        case ValueKind::Map: {
            // Keys of these kinds become member names of a JSON object; others, floating-point
            // ones included, make an array of [key, value] pairs. An empty map is written as {}
            // whatever its key kind, and the reader accepts both shapes for any map.
            bool textKeys = d.mapSize(value) == 0 || d.key->kind == ValueKind::String ||
                            IsInteger(d.key->kind) || d.key->kind == ValueKind::Enum ||
                            d.key->kind == ValueKind::Bool;
            json j = textKeys ? json::object() : json::array();
            d.mapForEach(value, [&](const void* k, const void* v) {
                if (textKeys) {
                    std::string key;
                    // The result can be ignored because textKeys admits only kinds that KeyText
                    // handles. For an empty map with another key kind this function is never
                    // called.
                    KeyText(*d.key, k, key);
                    if (d.key->kind == ValueKind::String && !IsValidUtf8(key))
                        where.Fail("holds a map key that is not valid UTF-8");
                    j[key] = Value(*d.element, v, depth + 1, where);
                } else {
                    j.push_back(json::array(
                        {Value(*d.key, k, depth + 1, where), Value(*d.element, v, depth + 1, where)}));
                }
            });
            return j;
        }
        default:
            // Signed and unsigned values go out through different carriers, so a UInt64 above
            // 9223372036854775807 is not written as a negative number.
            if (IsInteger(d.kind)) {
                if (IsSigned(d.kind)) return GetSigned(d.kind, value);
                return GetUnsigned(d.kind, value);
            }
            where.Fail("cannot be stored (raw pointers, handles and unregistered types have no stored form)");
        }
    }

    static json Text(const std::string& s, const Where& where) {
        // Checked here so that the error can name the field; the JSON library would complain only
        // in dump, when that is no longer known.
        if (!IsValidUtf8(s)) where.Fail("holds a text that is not valid UTF-8");
        return s;
    }
    // Floats go through their shortest text so that 0.1f is written 0.1; non-finite values,
    // which JSON numbers cannot hold, as the texts "NaN", "INF" and "-INF".
    template <class V> static json Floating(V v) {
        if (!std::isfinite(v)) return NumberText(v);
        if constexpr (std::is_same_v<V, float>) {
            // Widening 0.1f directly gives 0.10000000149011612. Its shortest text is "0.1", and
            // reading that as a double gives a number that dump prints as 0.1 again.
            double d = 0;
            std::string text = NumberText(v);
            std::from_chars(text.data(), text.data() + text.size(), d);
            return d;
        } else {
            return v;
        }
    }
    // Surrogate members carry integers as 64-bit values whatever their own width, so the default
    // branch needs only the sign to pick the right alternative.
    static json Member(const KSerializationInfo::Member& m) {
        switch (m.kind) {
        case ValueKind::Bool:
            return std::get<bool>(m.value);
        case ValueKind::Float:
            return Floating(std::get<float>(m.value));
        case ValueKind::Double:
            return Floating(std::get<double>(m.value));
        case ValueKind::String:
            return std::get<std::string>(m.value);
        default:
            if (IsSigned(m.kind)) return std::get<std::int64_t>(m.value);
            return std::get<std::uint64_t>(m.value);
        }
    }

    CyclePath _path;
};

class JsonReader {
public:
    // Fills an existing object in place. Members missing from the text leave the field as the
    // object already has it, and members that match no field, "$type" among them, are ignored.
    void Fill(const TypeInfo* type, void* object, const json& j, int depth, const Where& where) {
        if (!j.is_object()) where.Fail(std::string("expects a JSON object, the text holds ") + j.type_name());
        for (const KStoredField& f : KStoredFields(type)) {
            auto it = j.find(f.field->name);
            if (it != j.end())
                Value(*f.field->type, f.In(type, object), *it, depth + 1, Where{"FromJson", type, f.field});
        }
    }

    // Picks the class, creates the object and then fills it. If Fill throws, the shared pointer
    // destroys the half-filled object.
    KObjectRef Make(const TypeInfo* declared, const json& j, int depth, const Where& where) {
        if (!j.is_object()) where.Fail(std::string("expects a JSON object, the text holds ") + j.type_name());
        std::string named;
        auto it = j.find("$type");
        if (it != j.end()) {
            if (!it->is_string()) where.Fail("has a \"$type\" that is not a text");
            named = it->get<std::string>();
        }
        // The pointer tells a missing "$type" from one that is present but empty: the first means
        // the declared class, the second is looked up as a name.
        KObjectRef object = Create(ClassToBuild(declared, it != j.end() ? &named : nullptr, where));
        Fill(object.type, object.object.get(), j, depth, where);
        return object;
    }

private:
    // The replace handler keeps dump from throwing on broken UTF-8, which would hide the real
    // message. The excerpt is cut to 40 bytes so that a large array does not flood the error text.
    [[noreturn]] static void Mismatch(const TypeDesc& d, const json& j, const Where& where) {
        where.Fail("expects " + KReflectionName(d) + ", the text holds " + j.type_name() + " " +
                   j.dump(-1, ' ', false, json::error_handler_t::replace).substr(0, 40));
    }
    // A registered target is named before the kind is considered, so an enumeration or class
    // appears under its full name.
    static std::string KReflectionName(const TypeDesc& d) {
        if (const TypeInfo* t = d.Target()) return "'" + t->FullName() + "'";
        switch (d.kind) {
        case ValueKind::Bool:
            return "a truth value";
        case ValueKind::String:
            return "a text";
        case ValueKind::List:
        case ValueKind::Array:
            return "an array";
        case ValueKind::Map:
            return "a map";
        default:
            return "a number";
        }
    }

    // Numbers are read as double and narrowed to V. A text is accepted only for a non-finite
    // value: "INF" passes, while "1.5" in quotes parses but is refused as a mismatch.
    template <class V> static bool Floating(const json& j, V& out) {
        if (j.is_number()) return out = static_cast<V>(j.get<double>()), true;
        if (j.is_string()) return ParseNumber(j.get_ref<const std::string&>(), out) && !std::isfinite(out);
        return false;
    }

    void Value(const TypeDesc& d, void* dest, const json& j, int depth, const Where& where) {
        CheckDepth(depth, where);
        if (const ISerializationSurrogate* s = SurrogateFor(d)) {
            if (!j.is_object()) Mismatch(d, j, where);
            // Members the text lacks keep the value's own.
            KSerializationInfo current, updated;
            // The surrogate's present members serve as the template: they supply the names and
            // kinds to look for, and the values for those the text leaves out. With x=1 and y=5,
            // the text {"x": 2} ends up as x=2 and y=5.
            s->GetObjectData(dest, current);
            for (KSerializationInfo::Member m : current.Members()) {
                auto it = j.find(m.name);
                if (it != j.end()) m.value = Member(m, *it, where);
                updated.AddMember(std::move(m));
            }
            // Called once with the complete set, after the members have been converted, so a
            // member of the wrong kind throws before the value is changed.
            s->SetObjectData(dest, updated);
            return;
        }
        switch (d.kind) {
        case ValueKind::Bool:
            if (!j.is_boolean()) Mismatch(d, j, where);
            *static_cast<bool*>(dest) = j.get<bool>();
            return;
        case ValueKind::Float:
            if (!Floating(j, *static_cast<float*>(dest))) Mismatch(d, j, where);
            return;
        case ValueKind::Double:
            if (!Floating(j, *static_cast<double*>(dest))) Mismatch(d, j, where);
            return;
        case ValueKind::String:
            if (!j.is_string()) Mismatch(d, j, where);
            *static_cast<std::string*>(dest) = j.get<std::string>();
            return;
        case ValueKind::Enum:
            // Has to come before the general integer test, which is also true for unsigned
            // numbers. The bound is checked first because reading a larger number as a signed one
            // would change its value.
            if (j.is_number_unsigned()) {
                if (j.get<std::uint64_t>() >
                        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
                    !d.enumSet(dest, j.get<std::int64_t>()))
                    where.Fail("holds " + j.dump() + ", which does not fit its enumeration");
            } else if (j.is_number_integer()) {
                if (!d.enumSet(dest, j.get<std::int64_t>()))
                    where.Fail("holds " + j.dump() + ", which does not fit its enumeration");
            } else if (j.is_string()) {
                // A text may be a member name or a number in quotes, as ParseEnumText accepts
                // both.
                if (!ParseEnumText(d, j.get_ref<const std::string&>(), dest))
                    where.Fail("holds \"" + j.get<std::string>() +
                               "\", which names no member of its enumeration");
            } else {
                Mismatch(d, j, where);
            }
            return;
        case ValueKind::Class: {
            const TypeInfo* t = d.Target();
            if (!t || t->IsEnum()) where.Fail("has a class that is not registered");
            // A field held by value is filled where it lies, so parts the text does not mention
            // keep what the owner's construction gave them.
            Fill(t, dest, j, depth, where);
            return;
        }
        case ValueKind::SharedPointer: {
            if (j.is_null()) {
                d.sharedAssign(dest, nullptr, nullptr);
                return;
            }
            const TypeInfo* want = d.Target();
            if (!want) where.Fail("has a class that is not registered");
            KObjectRef object = Make(want, j, depth, where);
            // Upcast turns the address of the created object into that of its declared base, which
            // can differ under multiple inheritance. The first pointer stays the owner, so
            // destruction still goes through the dynamic class.
            d.sharedAssign(dest, object.object, object.type->Upcast(object.object.get(), want));
            return;
        }
        case ValueKind::List:
        case ValueKind::Array: {
            if (!j.is_array()) Mismatch(d, j, where);
            // A fixed array cannot change its length, so any other count is an error. With a
            // length of 4 and three values the message reads "holds 4 elements, the text 3".
            if (d.kind == ValueKind::Array && j.size() != d.fixedLength)
                where.Fail("holds " + std::to_string(d.fixedLength) + " elements, the text " +
                           std::to_string(j.size()));
            // The list needs its final size before the loop, which fetches the address of each
            // element by index.
            if (d.kind == ValueKind::List) d.resize(dest, j.size());
            for (std::size_t i = 0; i < j.size(); ++i) {
                if (d.at) {
                    Value(*d.element, d.at(dest, i), j[i], depth + 1, where);
                } else {
                    // Packed bits have no address to read into, so the value goes into a local
                    // bool and is then stored by index.
                    bool bit = false;
                    Value(*d.element, &bit, j[i], depth + 1, where);
                    d.setBit(dest, i, bit);
                }
            }
            return;
        }
        case ValueKind::Map: {
            if (!d.mapEmplace || !d.key->makeDefault) where.Fail("is a map that cannot be filled");
            // The map is replaced and not merged, so entries the object was created with do not
            // survive.
            d.mapClear(dest);
            // The entry is made first and its value then read straight into the slot. A null slot
            // means the key is already there. In a JSON object that happens when two names read as
            // the same key, such as "1" and "+1" for an integer key.
            auto insert = [&](const std::shared_ptr<void>& key, const json& value) {
                void* slot = d.mapEmplace(dest, key.get());
                if (!slot) where.Fail("holds a map key twice");
                Value(*d.element, slot, value, depth + 1, where);
            };
            if (j.is_object()) {
                for (auto it = j.begin(); it != j.end(); ++it) {
                    // A new key is made for each entry, so nothing carries over from the one
                    // before.
                    std::shared_ptr<void> key = d.key->makeDefault();
                    // Fails for key kinds without a text form, so a map with class keys can be
                    // read from an object only when that object is empty.
                    if (!ParseScalarText(*d.key, it.key(), key.get()))
                        where.Fail("holds the map key \"" + it.key() + "\", which does not fit its key type");
                    insert(key, it.value());
                }
            } else if (j.is_array()) {
                for (const json& pair : j) {
                    if (!pair.is_array() || pair.size() != 2)
                        where.Fail("holds a map entry that is not a pair");
                    std::shared_ptr<void> key = d.key->makeDefault();
                    Value(*d.key, key.get(), pair[0], depth + 1, where);
                    insert(key, pair[1]);
                }
            } else {
                Mismatch(d, j, where);
            }
            return;
        }
        default:
            if (IsInteger(d.kind)) {
                bool ok = false;
                // Tested first because is_number_integer is true for unsigned numbers as well. A
                // number with a fraction part, even 3.0, counts as floating and ends in Mismatch.
                if (j.is_number_unsigned())
                    ok = SetUnsigned(d.kind, dest, j.get<std::uint64_t>());
                else if (j.is_number_integer())
                    ok = SetSigned(d.kind, dest, j.get<std::int64_t>());
                else
                    Mismatch(d, j, where);
                if (!ok) where.Fail("holds " + j.dump() + ", which does not fit its number type");
                return;
            }
            where.Fail("cannot be read (raw pointers, handles and unregistered types have no stored form)");
        }
    }

    // Converts one JSON value to the alternative that m.kind calls for. The type has to be exact,
    // because JsonWriter::Member and the surrogates' data use one alternative for each kind.
    static KSerializationInfo::Value Member(const KSerializationInfo::Member& m, const json& j,
                                            const Where& where) {
        auto fail = [&] { where.Fail("holds a member '" + m.name + "' of another kind"); };
        switch (m.kind) {
        case ValueKind::Bool:
            if (!j.is_boolean()) fail();
            return j.get<bool>();
        case ValueKind::Float: {
            float f = 0;
            if (!Floating(j, f)) fail();
            return f;
        }
        case ValueKind::Double: {
            double v = 0;
            if (!Floating(j, v)) fail();
            return v;
        }
        case ValueKind::String:
            if (!j.is_string()) fail();
            return j.get<std::string>();
        default: {
            if (!j.is_number_integer()) fail();
            // Checked against the member's own width.
            std::uint64_t scratch = 0;
            // The setter is run on a throwaway eight-byte buffer purely for its range check: 300
            // for an Int8 member fails here, although it would fit the 64-bit carrier that is
            // returned.
            bool ok = j.is_number_unsigned() ? SetUnsigned(m.kind, &scratch, j.get<std::uint64_t>())
                                             : SetSigned(m.kind, &scratch, j.get<std::int64_t>());
            if (!ok) fail();
            if (IsSigned(m.kind)) return j.get<std::int64_t>();
            return j.get<std::uint64_t>();
        }
        }
    }
};

// ---------------------------------------------------------------------------------------------
// XML

constexpr unsigned kXmlParseFlags = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;

// Writes fields as child elements named after them, list elements as Item, and map entries as
// Entry with a Key and a Value inside. XmlReader looks for the same names, so the two have to
// change together.
class XmlWriter {
public:
    void Object(pugi::xml_node node, const TypeInfo* type, const void* object, const TypeInfo* declared,
                int depth, const Where& where) {
        if (IsEngineComponent(type)) where.Fail("holds an engine component, which is not stored");
        _path.Enter(object, type, where);
        // Also true when declared is null, so here, unlike in JSON, the document then names the
        // class of the root.
        if (declared != type) node.append_attribute("type") = type->FullName().c_str();
        for (const KStoredField& f : KStoredFields(type))
            Value(node.append_child(f.field->name.c_str()), *f.field->type, f.In(type, object), depth + 1,
                  Where{"SerializeXML", type, f.field});
        _path.Leave();
    }

private:
    void Text(pugi::xml_node node, const std::string& text, const Where& where) {
        // Map keys and scalar values pass through here too, so this one check covers the text
        // content of the elements.
        if (!IsValidUtf8(text)) where.Fail("holds a text that is not valid UTF-8");
        // An empty text leaves the element without content, which the reader gets back as an empty
        // text.
        if (!text.empty()) node.append_child(pugi::node_pcdata).set_value(text.c_str());
    }

    void Value(pugi::xml_node node, const TypeDesc& d, const void* value, int depth, const Where& where) {
        CheckDepth(depth, where);
        // As in the JSON form, a surrogate takes precedence over the kind; each of its members
        // becomes a child element.
        if (const ISerializationSurrogate* s = SurrogateFor(d)) {
            KSerializationInfo info;
            s->GetObjectData(value, info);
            for (const auto& m : info.Members()) {
                pugi::xml_node child = node.append_child(m.name.c_str());
                switch (m.kind) {
                case ValueKind::Bool:
                    Text(child, std::get<bool>(m.value) ? "true" : "false", where);
                    break;
                case ValueKind::Float:
                    Text(child, NumberText(std::get<float>(m.value)), where);
                    break;
                case ValueKind::Double:
                    Text(child, NumberText(std::get<double>(m.value)), where);
                    break;
                case ValueKind::String:
                    Text(child, std::get<std::string>(m.value), where);
                    break;
                default:
                    // The member's kind decides which alternative is read; std::get with the wrong
                    // one would throw.
                    Text(child,
                         IsSigned(m.kind) ? std::to_string(std::get<std::int64_t>(m.value))
                                          : std::to_string(std::get<std::uint64_t>(m.value)),
                         where);
                }
            }
            return;
        }
        std::string text;
        switch (d.kind) {
        case ValueKind::Float:
            Text(node, NumberText(*static_cast<const float*>(value)), where);
            return;
        case ValueKind::Double:
            Text(node, NumberText(*static_cast<const double*>(value)), where);
            return;
        case ValueKind::Class: {
            const TypeInfo* t = d.Target();
            if (!t || t->IsEnum()) where.Fail("has a class that is not registered");
            Object(node, t, value, t, depth, where);
            return;
        }
        case ValueKind::SharedPointer: {
            std::shared_ptr<const void> object = d.sharedObject(value);
            if (!object) {
                // Marks a null pointer explicitly, since an empty element stands for an object
                // whose fields all keep their defaults.
                node.append_attribute("nil") = "true";
                return;
            }
            Object(node, DynamicClass(d, value, where), object.get(), d.Target(), depth, where);
            return;
        }
        case ValueKind::List:
        case ValueKind::Array: {
            std::size_t n = d.size(value);
            for (std::size_t i = 0; i < n; ++i) {
                pugi::xml_node item = node.append_child("Item");
                // The same detour for packed bits as in the JSON writer: without at, the element
                // is copied to a local bool.
                if (d.at) {
                    Value(item, *d.element, d.at(const_cast<void*>(value), i), depth + 1, where);
                } else {
                    bool bit = d.getBit(value, i);
                    Value(item, *d.element, &bit, depth + 1, where);
                }
            }
            return;
        }
        // Any key kind works here without a second layout, because the key is an element written
        // by Value and not a name.
        case ValueKind::Map:
            d.mapForEach(value, [&](const void* k, const void* v) {
                pugi::xml_node entry = node.append_child("Entry");
                Value(entry.append_child("Key"), *d.key, k, depth + 1, where);
                Value(entry.append_child("Value"), *d.element, v, depth + 1, where);
            });
            return;
        default:
            // Covers the remaining scalars, with enumerations by member name. KeyText returns
            // false for kinds that have no text form, and those end in the error below.
            if (KeyText(d, value, text)) {
                Text(node, text, where);
                return;
            }
            where.Fail("cannot be stored (raw pointers, handles and unregistered types have no stored form)");
        }
    }

    CyclePath _path;
};

class XmlReader {
public:
    // Relies on KStoredFields giving the fields in the same order to the writer and to this loop,
    // as repeated names are told apart by position alone. An absent child leaves its field
    // unchanged.
    void Fill(pugi::xml_node node, const TypeInfo* type, void* object, int depth) {
        // The n-th child of a name fills the n-th field of that name (names may repeat along bases).
        std::unordered_map<std::string, pugi::xml_node> next;
        for (const KStoredField& f : KStoredFields(type)) {
            auto it = next.find(f.field->name);
            pugi::xml_node child = it == next.end() ? node.child(f.field->name.c_str())
                                                    : it->second.next_sibling(f.field->name.c_str());
            // Stored even when null: the next sibling of a null node is null too, so later fields
            // of that name are skipped instead of starting again at the first child.
            next[f.field->name] = child;
            if (child)
                Value(child, *f.field->type, f.In(type, object), depth + 1,
                      Where{"DeserializeXML", type, f.field});
        }
    }

    // The element's own name is not compared with the class; only the type attribute can choose a
    // class other than the declared one.
    KObjectRef Make(pugi::xml_node node, const TypeInfo* declared, int depth, const Where& where) {
        pugi::xml_attribute named = node.attribute("type");
        std::string name = named.value();
        KObjectRef object = Create(ClassToBuild(declared, named ? &name : nullptr, where));
        Fill(node, object.type, object.object.get(), depth);
        return object;
    }

private:
    void Value(pugi::xml_node node, const TypeDesc& d, void* dest, int depth, const Where& where) {
        CheckDepth(depth, where);
        if (const ISerializationSurrogate* s = SurrogateFor(d)) {
            KSerializationInfo current, updated;
            // Members without a child element keep these values, as in JsonReader.
            s->GetObjectData(dest, current);
            for (KSerializationInfo::Member m : current.Members()) {
                if (pugi::xml_node child = node.child(m.name.c_str())) {
                    std::string text = child.child_value();
                    bool ok = true;
                    switch (m.kind) {
                    case ValueKind::Bool: {
                        bool b = false;
                        // Goes through the description of bool so that members accept the same
                        // spellings as ordinary truth values.
                        ok = ParseScalarText(DescribeType<bool>(), text, &b);
                        m.value = b;
                        break;
                    }
                    case ValueKind::Float: {
                        float f = 0;
                        ok = ParseNumber(text, f);
                        m.value = f;
                        break;
                    }
                    case ValueKind::Double: {
                        double v = 0;
                        ok = ParseNumber(text, v);
                        m.value = v;
                        break;
                    }
                    case ValueKind::String:
                        m.value = text;
                        break;
                    default: {
                        // Used only for the range check at the member's own width; the value
                        // itself is kept in the 64-bit carrier.
                        std::uint64_t scratch = 0;
                        if (IsSigned(m.kind)) {
                            std::int64_t n = 0;
                            ok = ParseNumber(text, n) && SetSigned(m.kind, &scratch, n);
                            m.value = n;
                        } else {
                            std::uint64_t n = 0;
                            ok = ParseNumber(text, n) && SetUnsigned(m.kind, &scratch, n);
                            m.value = n;
                        }
                    }
                    }
                    if (!ok)
                        where.Fail("holds a member '" + m.name + "' that does not read: \"" + text + "\"");
                }
                updated.AddMember(std::move(m));
            }
            s->SetObjectData(dest, updated);
            return;
        }
        switch (d.kind) {
        case ValueKind::Class: {
            const TypeInfo* t = d.Target();
            if (!t || t->IsEnum()) where.Fail("has a class that is not registered");
            Fill(node, t, dest, depth);
            return;
        }
        case ValueKind::SharedPointer: {
            // Only the exact text "true" marks null. Without it an object is built even from an
            // empty element.
            if (std::string_view(node.attribute("nil").value()) == "true") {
                d.sharedAssign(dest, nullptr, nullptr);
                return;
            }
            const TypeInfo* want = d.Target();
            if (!want) where.Fail("has a class that is not registered");
            KObjectRef object = Make(node, want, depth, where);
            // The address is adjusted to the declared base, while the first argument keeps the
            // ownership.
            d.sharedAssign(dest, object.object, object.type->Upcast(object.object.get(), want));
            return;
        }
        case ValueKind::List:
        case ValueKind::Array: {
            // Collected first because the count is needed to check an array or size a list before
            // any element is read. Children with other names are passed over.
            std::vector<pugi::xml_node> items;
            for (pugi::xml_node item : node.children("Item"))
                items.push_back(item);
            if (d.kind == ValueKind::Array && items.size() != d.fixedLength)
                where.Fail("holds " + std::to_string(d.fixedLength) + " elements, the document " +
                           std::to_string(items.size()));
            if (d.kind == ValueKind::List) d.resize(dest, items.size());
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (d.at) {
                    Value(items[i], *d.element, d.at(dest, i), depth + 1, where);
                } else {
                    bool bit = false;
                    Value(items[i], *d.element, &bit, depth + 1, where);
                    d.setBit(dest, i, bit);
                }
            }
            return;
        }
        case ValueKind::Map: {
            if (!d.mapEmplace || !d.key->makeDefault) where.Fail("is a map that cannot be filled");
            d.mapClear(dest);
            for (pugi::xml_node entry : node.children("Entry")) {
                std::shared_ptr<void> key = d.key->makeDefault();
                // A missing Key gives a null node, which pugixml treats like an empty one. A text
                // key then reads as "", whereas an integer key fails because "" is no number.
                Value(entry.child("Key"), *d.key, key.get(), depth + 1, where);
                // The key has to be complete before this call, since it decides the place in the
                // map and whether the entry is a duplicate.
                void* slot = d.mapEmplace(dest, key.get());
                if (!slot) where.Fail("holds a map key twice");
                Value(entry.child("Value"), *d.element, slot, depth + 1, where);
            }
            return;
        }
        default: {
            std::string text = node.child_value();
            // The kinds are listed so that one without a text form gets the "cannot be read"
            // message instead of a complaint about its content.
            if (d.kind == ValueKind::String || d.kind == ValueKind::Bool || d.kind == ValueKind::Float ||
                d.kind == ValueKind::Double || d.kind == ValueKind::Enum || IsInteger(d.kind)) {
                if (!ParseScalarText(d, text, dest))
                    where.Fail("holds \"" + text + "\", which does not fit its type");
                return;
            }
            where.Fail("cannot be read (raw pointers, handles and unregistered types have no stored form)");
        }
        }
    }
};

// A read-only stream over bytes that stay where they are.
class SpanStreamBuffer : public std::streambuf {
public:
    explicit SpanStreamBuffer(std::span<const std::uint8_t> bytes) {
        // setg wants a pointer to non-const characters. The bytes are not written through it, as
        // no put area is set up. They are not copied either, so they must outlive the buffer.
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        setg(begin, begin, begin + bytes.size());
    }

protected:
    // The default seekoff fails every time, which would make tellg and seekg on the stream fail.
    // With 10 bytes and the position at 4, cur with 3 gives 7 and end with -2 gives 8.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
        if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
        off_type base = dir == std::ios_base::beg   ? 0
                        : dir == std::ios_base::cur ? gptr() - eback()
                                                    : egptr() - eback();
        off_type target = base + off;
        // The position just past the last byte is allowed. Anything beyond is refused and the
        // current position stays as it was.
        if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }
};

} // namespace

namespace detail {

std::string ToJson(const TypeInfo* type, const void* object, const TypeInfo* declared) {
    Where root{"ToJson"};
    try {
        // The dump is inside the try as well, because the library reports broken UTF-8, for
        // instance in a surrogate's text member, only while producing the text.
        return JsonWriter().Object(type, object, declared, 0, root).dump();
    } catch (const json::exception& e) {
        throw KSerializationError(std::string("ToJson: ") + e.what());
    }
}

// The whole document is built in memory before the file is touched, so an object that cannot be
// stored leaves an existing file as it was.
void SerializeXML(const std::string& filename, const TypeInfo* type, const void* object,
                  const TypeInfo* declared) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    XmlWriter().Object(doc.append_child(type->Name().c_str()), type, object, declared, 0,
                       Where{"SerializeXML"});
    // A file that cannot be written throws std::runtime_error and not KSerializationError, so
    // callers can tell a disk problem from a data problem.
    if (!doc.save_file(filename.c_str(), "  ", pugi::format_indent, pugi::encoding_utf8))
        throw std::runtime_error("SerializeXML: cannot write '" + filename + "'");
}

} // namespace detail

// With type null the text has to name its class in "$type"; otherwise ClassToBuild fails.
KObjectRef FromJson(std::string_view text, const TypeInfo* type) {
    Where root{"FromJson"};
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {
        throw KSerializationError(std::string("FromJson: the text is not JSON: ") + e.what());
    }
    // Kept apart from the parsing so that the message distinguishes text that is not JSON from
    // JSON that does not suit the class.
    try {
        return JsonReader().Make(type, j, 0, root);
    } catch (const json::exception& e) {
        throw KSerializationError(std::string("FromJson: ") + e.what());
    }
}

KObjectRef DeserializeXML(const std::string& filename, const TypeInfo* type) {
    pugi::xml_document doc;
    // The flags differ from pugixml's defaults in two ways that matter for texts: line ends are
    // not normalised, so "\r\n" stays as it is, and an element holding nothing but blanks keeps
    // them. The encoding is fixed to the one SerializeXML writes instead of being detected.
    pugi::xml_parse_result result = doc.load_file(filename.c_str(), kXmlParseFlags, pugi::encoding_utf8);
    // These outcomes concern reading the file rather than its content, hence the different
    // exception type; the remaining failures are treated as malformed documents.
    if (result.status == pugi::status_file_not_found || result.status == pugi::status_io_error ||
        result.status == pugi::status_out_of_memory)
        throw std::runtime_error("DeserializeXML: cannot read '" + filename + "': " + result.description());
    if (!result)
        throw KSerializationError("DeserializeXML: '" + filename + "' is not an XML document: " +
                                  result.description() + " at byte " + std::to_string(result.offset));
    pugi::xml_node rootNode = doc.document_element();
    if (!rootNode) throw KSerializationError("DeserializeXML: '" + filename + "' has no root element");
    return XmlReader().Make(rootNode, type, 0, Where{"DeserializeXML"});
}

// Gives an empty reference when OpenBinary yields no file, unlike DeserializeXML, which throws. A
// caller has to check the result before using it.
KObjectRef DeserializeBinary(const std::string& filename) {
    std::unique_ptr<KFile> file = KFile::OpenBinary(filename, true);
    if (!file) return {};
    KObjectRef graph = KSerialization::Deserialize(*file->BinaryReader());
    // Must follow Deserialize, as it takes the finished graph and works on the file's reader after
    // the graph has been read.
    KBinaryFormatter::RequireEnd(*file->BinaryReader(), graph);
    return graph;
}

// Runs fun on a stream that exists only during the call and returns the bytes written to it. The
// stream must not be kept by the callback.
std::vector<std::uint8_t> MakeSerializableStream(const std::function<void(std::ostream& stream)>& fun) {
    std::string buffer;
    buffer.reserve(SerializableStreamCapacity);
    // Handing over the reserved string is meant to spare early reallocations. It is empty, so
    // writing starts at byte 0, and the binary flag marks the content as raw bytes.
    std::ostringstream stream(std::move(buffer), std::ios::out | std::ios::binary);
    fun(stream);
    // Calling str on an rvalue stream moves the text out instead of copying it; the stream is not
    // used after this.
    std::string written = std::move(stream).str();
    return std::vector<std::uint8_t>(written.begin(), written.end());
}

// The same service for a BinaryWriter. TakeBuffer has to come after fun, once the data has been
// written.
std::vector<std::uint8_t> MakeSerializableWriter(const std::function<void(BinaryWriter& writer)>& fun) {
    std::vector<std::uint8_t> buffer;
    buffer.reserve(SerializableStreamCapacity);
    BinaryWriter writer(std::move(buffer));
    fun(writer);
    return writer.TakeBuffer();
}

void MakeDeserializableStream(std::span<const std::uint8_t> buffer,
                              const std::function<void(std::istream& stream)>& fun) {
    // Declared before the stream because the stream points to it and must be destroyed first. Both
    // end with the call, so fun must not keep the stream.
    SpanStreamBuffer bytes(buffer);
    std::istream stream(&bytes);
    fun(stream);
}

void MakeDeserializableReader(std::span<const std::uint8_t> buffer,
                              const std::function<void(BinaryReader& reader)>& fun) {
    // The reader is local, so fun must not hold on to it after returning. Bytes left unread are
    // not reported here.
    BinaryReader reader(buffer);
    fun(reader);
}

} // namespace Kavro::KUtil
