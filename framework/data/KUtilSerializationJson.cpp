// The JSON form of the serialisation utilities: an object's stored fields as one JSON object
// text (ToJson) and back (FromJson). Non-finite floats are the texts "NaN", "INF" and "-INF";
// maps with text-like keys are JSON objects, others arrays of [key, value] pairs.
//
// Read first: JsonWriter::Object and Value, then JsonReader::Make, Fill and Value.
#include <cmath>
#include <limits>
#include <type_traits>

#include "framework/data/KStoredField.h"
#include "framework/data/KUtf8.h"
#include "framework/data/KUtilSerializationInternal.h"
#include "platform/core/ValueKinds.h"
#include <nlohmann/json.hpp>

namespace Kavro::KUtil {
namespace {

using namespace SerializationInternal;
using nlohmann::json;

// Writes an object graph as a JSON tree and builds one back from such a tree, driven by type
// descriptions. Both directions recurse through a Value method that tries a surrogate first, then
// scalars, then the remaining kinds, so a change to one side's layout needs its counterpart on the
// other. ToJson runs a new JsonWriter and dumps its tree; FromJson parses the whole text before
// JsonReader creates the first object. The writer's only state is the path of objects being
// written, and the reader has none. Failures leave through Where::Fail, and the JSON library's
// exceptions are turned into KSerializationError at the two entry points.
class JsonWriter {
public:
    json Object(const TypeInfo* type, const void* object, const TypeInfo* declared, int depth,
                const Where& where) {
        if (IsEngineComponent(type)) where.Fail("holds an engine component, which is not stored");
        // The path holds only the objects still being written, so one reached through two sibling
        // fields is written twice. A throw skips Leave, which does no harm because each ToJson
        // call has its own writer.
        _path.Enter(object, type, where);
        json j = json::object();
        // Without "$type" the reader builds the declared class, so the name is needed only when
        // the two differ.
        if (declared && declared != type) j["$type"] = type->FullName();
        // The library's default object type sorts its members by name, so the text does not show
        // registration order.
        for (const KStoredField& f : KStoredFields(type))
            j[f.field->name] =
                Value(*f.field->type, f.In(type, object), depth + 1, Where{"ToJson", type, f.field});
        _path.Leave();
        return j;
    }

private:
    json Value(const TypeDesc& d, const void* value, int depth, const Where& where) {
        // Depth grows by one for each field, element or map entry, which bounds the recursion.
        CheckDepth(depth, where);
        // Must come before the scalar test: the engine's vector kinds are visited as scalars too,
        // and Scalar refuses them.
        if (const ISerializationSurrogate* s = SurrogateFor(d)) {
            KSerializationInfo info;
            s->GetObjectData(value, info);
            json j = json::object();
            for (const auto& m : info.Members())
                j[m.name] = Member(m);
            return j;
        }
        if (IsScalarKind(d.kind))
            return VisitScalarKind(
                d.kind,
                [&](auto tag) {
                    return Scalar(*static_cast<const typename decltype(tag)::Type*>(value), where);
                },
                []() -> json { return nullptr; });
        switch (d.kind) {
        case ValueKind::Enum:
            return d.enumGet(value);
        case ValueKind::Class: {
            const TypeInfo* t = d.Target();
            if (!t || t->IsEnum()) where.Fail("has a class that is not registered");
            // Passing t as the declared class as well leaves out "$type", since a member held by
            // value cannot be of another class.
            return Object(t, value, t, depth, where);
        }
        case ValueKind::SharedPointer: {
            // The local shared pointer keeps the object alive while it is written. A null one
            // becomes JSON null, which the reader turns back into an empty pointer.
            std::shared_ptr<const void> object = d.sharedObject(value);
            if (!object) return nullptr;
            return Object(DynamicClass(d, value, where), object.get(), d.Target(), depth, where);
        }
        case ValueKind::List:
        case ValueKind::Array: {
            json j = json::array();
            std::size_t n = d.size(value);
            for (std::size_t i = 0; i < n; ++i) {
                // Without `at`, elements have no address of their own (packed truth values), so
                // each is copied into a local that Value can point to.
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
            // Floating-point keys are left out although KeyText could write them: a map from 1.5
            // to 2 becomes [[1.5,2]]. An empty map is {} for any key kind, which the reader
            // accepts because it then has no key to parse.
            bool textKeys = d.mapSize(value) == 0 || d.key->kind == ValueKind::String ||
                            IsIntegerKind(d.key->kind) || d.key->kind == ValueKind::Enum ||
                            d.key->kind == ValueKind::Bool;
            json j = textKeys ? json::object() : json::array();
            d.mapForEach(value, [&](const void* k, const void* v) {
                if (textKeys) {
                    std::string key;
                    KeyText(*d.key, k, key);
                    // Keys do not pass through Text, so the check is made here; the other key
                    // kinds hold no free text.
                    if (d.key->kind == ValueKind::String && !IsValidUtf8(key))
                        where.Fail("holds a map key that is not valid UTF-8");
                    j[key] = Value(*d.element, v, depth + 1, where);
                } else {
                    // json::array forces an array; a plain brace list of two elements may be taken
                    // for an object.
                    j.push_back(json::array(
                        {Value(*d.key, k, depth + 1, where), Value(*d.element, v, depth + 1, where)}));
                }
            });
            return j;
        }
        default:
            where.Fail("cannot be stored (raw pointers, handles and unregistered types have no stored form)");
        }
    }

    // A scalar as JSON: truth values, whole numbers, floats (see Floating) and texts. The engine's
    // vector kinds have no JSON form but through their surrogates.
    template <class T>
    static json Scalar(const T& v, const Where& where) {
        // bool comes first because it is also integral. Signed and unsigned numbers keep separate
        // 64-bit carriers, so the largest unsigned values are not turned negative.
        if constexpr (std::is_same_v<T, bool>)
            return v;
        else if constexpr (std::is_floating_point_v<T>)
            return Floating(v);
        else if constexpr (std::is_same_v<T, std::string>)
            return Text(v, where);
        else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
            return static_cast<std::int64_t>(v);
        else if constexpr (std::is_integral_v<T>)
            return static_cast<std::uint64_t>(v);
        else
            where.Fail("cannot be stored (raw pointers, handles and unregistered types have no stored form)");
    }

    static json Text(const std::string& s, const Where& where) {
        if (!IsValidUtf8(s)) where.Fail("holds a text that is not valid UTF-8");
        return s;
    }
    // Floats go through their shortest text so that 0.1f is written 0.1; non-finite values,
    // which JSON numbers cannot hold, as the texts "NaN", "INF" and "-INF".
    template <class V>
    static json Floating(V v) {
        if (!std::isfinite(v)) return NumberText(v);
        if constexpr (std::is_same_v<V, float>) {
            // Casting 0.1f straight to double would be written 0.10000000149011612. Its shortest
            // text, "0.1", parsed as a double is written 0.1, and the reader's cast to float gives
            // 0.1f again.
            double d = 0;
            std::string text = NumberText(v);
            std::from_chars(text.data(), text.data() + text.size(), d);
            return d;
        } else {
            return v;
        }
    }
    static json Member(const KSerializationInfo::Member& m) {
        // The kind must match the alternative the variant holds, or std::get throws. Whole numbers
        // of any width sit in the 64-bit carrier of their signedness.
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
            if (IsSignedIntegerKind(m.kind)) return std::get<std::int64_t>(m.value);
            return std::get<std::uint64_t>(m.value);
        }
    }

    CyclePath _path;
};

class JsonReader {
public:
    // Fills an existing object in place. The loop runs over the class's fields and not the text's
    // members, so "$type" and unknown members are simply not looked up.
    void Fill(const TypeInfo* type, void* object, const json& j, int depth, const Where& where) {
        if (!j.is_object()) where.Fail(std::string("expects a JSON object, the text holds ") + j.type_name());
        for (const KStoredField& f : KStoredFields(type)) {
            auto it = j.find(f.field->name);
            if (it != j.end())
                Value(*f.field->type, f.In(type, object), *it, depth + 1, Where{"FromJson", type, f.field});
        }
    }

    KObjectRef Make(const TypeInfo* declared, const json& j, int depth, const Where& where) {
        // Fill makes the same check, but here it fails before an object is created.
        if (!j.is_object()) where.Fail(std::string("expects a JSON object, the text holds ") + j.type_name());
        std::string named;
        auto it = j.find("$type");
        if (it != j.end()) {
            if (!it->is_string()) where.Fail("has a \"$type\" that is not a text");
            named = it->get<std::string>();
        }
        // ClassToBuild has vetted the class, so the result can be upcast to `declared`. If Fill
        // throws, the reference destroys the half-filled object.
        KObjectRef object = Create(ClassToBuild(declared, it != j.end() ? &named : nullptr, where));
        Fill(object.type, object.object.get(), j, depth, where);
        return object;
    }

private:
    // The value is cut to 40 bytes so that a large array does not flood the message, and the
    // replace handler keeps bad bytes from throwing while the message is built.
    [[noreturn]] static void Mismatch(const TypeDesc& d, const json& j, const Where& where) {
        where.Fail("expects " + KReflectionName(d) + ", the text holds " + j.type_name() + " " +
                   j.dump(-1, ' ', false, json::error_handler_t::replace).substr(0, 40));
    }
    static std::string KReflectionName(const TypeDesc& d) {
        // The target class goes before the kind, so enumerations and shared pointers are described
        // by their class name.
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

    // A text counts only when it names a non-finite value: "INF" is taken, while "1.5" parses but
    // is finite and gives false. `out` may already be changed then; the callers throw in that
    // case.
    template <class V>
    static bool Floating(const json& j, V& out) {
        // Whole numbers are accepted too, so 3 reads as 3.0.
        if (j.is_number()) return out = static_cast<V>(j.get<double>()), true;
        if (j.is_string()) return ParseNumber(j.get_ref<const std::string&>(), out) && !std::isfinite(out);
        return false;
    }

    // `dest` must be a constructed value, since it is assigned, resized or filled in place. A
    // throw can leave it half filled, but FromJson then returns no object.
    void Value(const TypeDesc& d, void* dest, const json& j, int depth, const Where& where) {
        CheckDepth(depth, where);
        if (const ISerializationSurrogate* s = SurrogateFor(d)) {
            if (!j.is_object()) Mismatch(d, j, where);
            // Members the text lacks keep the value's own.
            KSerializationInfo current, updated;
            s->GetObjectData(dest, current);
            // Each member keeps the name and kind the surrogate gave it, and only its value is
            // replaced. A value with x 5 and y 7 read from {"x":1} becomes 1 and 7.
            for (KSerializationInfo::Member m : current.Members()) {
                auto it = j.find(m.name);
                if (it != j.end()) m.value = Member(m, *it, where);
                updated.AddMember(std::move(m));
            }
            s->SetObjectData(dest, updated);
            return;
        }
        if (IsScalarKind(d.kind)) {
            VisitScalarKind(
                d.kind, [&](auto tag) { Scalar<typename decltype(tag)::Type>(d, dest, j, where); }, [] {});
            return;
        }
        switch (d.kind) {
        case ValueKind::Enum:
            // The library also calls unsigned numbers integers, so this case must come first.
            // 9223372036854775808 is one above the signed maximum and is refused before get could
            // wrap it to a negative number.
            if (j.is_number_unsigned()) {
                if (j.get<std::uint64_t>() >
                        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
                    !d.enumSet(dest, j.get<std::int64_t>()))
                    where.Fail("holds " + j.dump() + ", which does not fit its enumeration");
            } else if (j.is_number_integer()) {
                if (!d.enumSet(dest, j.get<std::int64_t>()))
                    where.Fail("holds " + j.dump() + ", which does not fit its enumeration");
            } else if (j.is_string()) {
                // ParseEnumText also takes a number written as text, such as "3".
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
            // The class is fixed by the field, so no "$type" is looked up, and the depth stays the
            // same because Fill adds the level.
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
            // A new object is built even when the pointer already holds one, so others sharing the
            // old object see no change. The pointer is replaced only after Make succeeds.
            KObjectRef object = Make(want, j, depth, where);
            // The first pointer keeps the complete object alive; the second is its `want` part,
            // whose address can differ from that of the whole.
            d.sharedAssign(dest, object.object, object.type->Upcast(object.object.get(), want));
            return;
        }
        case ValueKind::List:
        case ValueKind::Array: {
            if (!j.is_array()) Mismatch(d, j, where);
            // A fixed array cannot change its size, so the count must match exactly; otherwise the
            // loop would pass its end or leave elements unread.
            if (d.kind == ValueKind::Array && j.size() != d.fixedLength)
                where.Fail("holds " + std::to_string(d.fixedLength) + " elements, the text " +
                           std::to_string(j.size()));
            // Sized before the loop, so that each index has an element to fill in place.
            if (d.kind == ValueKind::List) d.resize(dest, j.size());
            for (std::size_t i = 0; i < j.size(); ++i) {
                if (d.at) {
                    Value(*d.element, d.at(dest, i), j[i], depth + 1, where);
                } else {
                    // The element is read into a local and then set, since there is no address to
                    // read into.
                    bool bit = false;
                    Value(*d.element, &bit, j[i], depth + 1, where);
                    d.setBit(dest, i, bit);
                }
            }
            return;
        }
        case ValueKind::Map: {
            // Filling needs both: makeDefault for a key to read into, and mapEmplace to insert it.
            if (!d.mapEmplace || !d.key->makeDefault) where.Fail("is a map that cannot be filled");
            // Unlike absent fields, entries the text lacks do not survive: the map ends up with
            // just the text's entries.
            d.mapClear(dest);
            auto insert = [&](const std::shared_ptr<void>& key, const json& value) {
                // mapEmplace returns the place of the new value, or null when the key is there
                // already. Different texts can give the same key: "1" and "+1" both read as 1.
                void* slot = d.mapEmplace(dest, key.get());
                if (!slot) where.Fail("holds a map key twice");
                Value(*d.element, slot, value, depth + 1, where);
            };
            // The form of the text decides here, not the key kind, so a map with text keys may
            // also be given as pairs.
            if (j.is_object()) {
                for (auto it = j.begin(); it != j.end(); ++it) {
                    std::shared_ptr<void> key = d.key->makeDefault();
                    if (!ParseScalarText(*d.key, it.key(), key.get()))
                        where.Fail("holds the map key \"" + it.key() + "\", which does not fit its key type");
                    insert(key, it.value());
                }
            } else if (j.is_array()) {
                for (const json& pair : j) {
                    if (!pair.is_array() || pair.size() != 2)
                        where.Fail("holds a map entry that is not a pair");
                    std::shared_ptr<void> key = d.key->makeDefault();
                    // The key is read completely before it is inserted, because its place in the
                    // map depends on its value.
                    Value(*d.key, key.get(), pair[0], depth + 1, where);
                    insert(key, pair[1]);
                }
            } else {
                Mismatch(d, j, where);
            }
            return;
        }
        default:
            where.Fail("cannot be read (raw pointers, handles and unregistered types have no stored form)");
        }
    }

    // A scalar from JSON, by the rules of Scalar in the writer (floats also from "NaN", "INF"
    // and "-INF"; whole numbers only when they fit).
    template <class T>
    static void Scalar(const TypeDesc& d, void* dest, const json& j, const Where& where) {
        // Kinds are not converted into each other: 1 is no truth value, and true is no number.
        if constexpr (std::is_same_v<T, bool>) {
            if (!j.is_boolean()) Mismatch(d, j, where);
            *static_cast<bool*>(dest) = j.get<bool>();
        } else if constexpr (std::is_floating_point_v<T>) {
            if (!Floating(j, *static_cast<T*>(dest))) Mismatch(d, j, where);
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!j.is_string()) Mismatch(d, j, where);
            *static_cast<std::string*>(dest) = j.get<std::string>();
        } else if constexpr (std::is_integral_v<T>) {
            // A whole number must be written as one: 3.0 is a mismatch. 300 for an 8-bit field, or
            // -1 for an unsigned one, is of the right kind but fails the range check below.
            bool ok = false;
            if (j.is_number_unsigned())
                ok = SetUnsigned(d.kind, dest, j.get<std::uint64_t>());
            else if (j.is_number_integer())
                ok = SetSigned(d.kind, dest, j.get<std::int64_t>());
            else
                Mismatch(d, j, where);
            if (!ok) where.Fail("holds " + j.dump() + ", which does not fit its number type");
        } else {
            where.Fail("cannot be read (raw pointers, handles and unregistered types have no stored form)");
        }
    }

    // Returns the variant alternative that belongs to the member's kind, as the writer's Member
    // expects to find it.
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
            // The 64-bit scratch has room for any integer kind; only the verdict is used. It also
            // ensures that the signed get below cannot wrap.
            bool ok = j.is_number_unsigned() ? SetUnsigned(m.kind, &scratch, j.get<std::uint64_t>())
                                             : SetSigned(m.kind, &scratch, j.get<std::int64_t>());
            if (!ok) fail();
            if (IsSignedIntegerKind(m.kind)) return j.get<std::int64_t>();
            return j.get<std::uint64_t>();
        }
        }
    }
};

} // namespace

namespace detail {

std::string ToJson(const TypeInfo* type, const void* object, const TypeInfo* declared) {
    // With no owner and no field, messages speak of the root object.
    Where root{"ToJson"};
    try {
        // dump belongs inside the try: it throws on texts that are not UTF-8 and did not pass
        // through Text, such as a surrogate's text members.
        return JsonWriter().Object(type, object, declared, 0, root).dump();
    } catch (const json::exception& e) {
        throw KSerializationError(std::string("ToJson: ") + e.what());
    }
}

} // namespace detail

// With a null `type` the text's "$type" decides the class alone, and a text without one fails in
// ClassToBuild.
KObjectRef FromJson(std::string_view text, const TypeInfo* type) {
    Where root{"FromJson"};
    json j;
    try {
        // parse wants exactly one JSON value, so anything but white space after it is an error.
        // When an object repeats a member name, the last value stays.
        j = json::parse(text);
    } catch (const json::exception& e) {
        throw KSerializationError(std::string("FromJson: the text is not JSON: ") + e.what());
    }
    // Kept apart from parsing so that the message tells broken JSON from JSON that does not suit
    // the class.
    try {
        return JsonReader().Make(type, j, 0, root);
    } catch (const json::exception& e) {
        throw KSerializationError(std::string("FromJson: ") + e.what());
    }
}

} // namespace Kavro::KUtil
