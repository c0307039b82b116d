// Writes one JSON value of a scene or template file into a field: scalars through the value
// kinds' visitor, enumerations, classes, references, assets, bindings and containers each by
// their own rules, every refusal reported with where it happened.
//
// Read first: SetField (a named field or property), Read (one value by kind), then the readers
// of each kind that is not scalar (ReadEnum, ReadClass, ReadReference, ReadAsset, ReadList,
// ReadArray, ReadMap).
#include "platform/scene/FieldValueReader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Node.h"
#include "platform/resources/Resources.h"
#include "platform/scene/MethodBinding.h"

namespace Kavro {

namespace {

const TypeInfo* ComponentType() {
    return TypeRegistry::Find<Component>();
}

} // namespace

// The reader keeps no values of its own: what it can decide at once goes straight into the field,
// and what needs other nodes is appended to the two lists. `nodePath` is copied into each entry
// added there, so an entry still knows which node it came from after the reader is gone.
FieldValueReader::FieldValueReader(ProblemSink problem, std::vector<PendingReference>& references,
                                   std::vector<PendingBinding>& bindings, std::string nodePath)
    : problem_(std::move(problem)), references_(references), bindings_(bindings),
      nodePath_(std::move(nodePath)) {}

// Returns false in every case, so a reader can refuse a value with `return Fail(...)`. The message
// joins place, expectation and a description of the value, in the form "where: expected a number,
// not ...".
bool FieldValueReader::Fail(const std::string& where, const std::string& what, const Json& value) {
    problem_(where + ": " + what + ", not " + SceneJson::Describe(value));
    return false;
}

// Reading recurses through here: Read hands a class value to ReadClass, which calls SetField again
// for each key of the object. Each level lengthens `where`, so a problem deep inside a value names
// its full place.
bool FieldValueReader::SetField(void* object, const TypeInfo& type, const std::string& name,
                                const Json& value, const std::string& where) {
    // The search starts at the object's own type and moves towards the bases, and the first match
    // ends it. A field of a derived class therefore hides a base field of the same name.
    for (const TypeInfo* owner = &type; owner; owner = owner->Base())
        for (const FieldInfo& f : owner->OwnFields()) {
            if (f.name != name) continue;
            // The accessors of a field expect a pointer to the class that declares it, which can
            // differ from `object` when that class is a base. The pointer has to be converted
            // before `address` or `set` sees it.
            void* self = type.Upcast(object, owner);
            if (!self || !f.type) {
                problem_(where + ": the field cannot be reached through the registered bases of " +
                         type.FullName());
                return false;
            }
            // An exception from reading or from a property's setter becomes one reported problem
            // and a false result. The caller can then carry on with the next field instead of
            // abandoning the whole file. For nested classes the innermost SetField catches it, so
            // the most precise place is named.
            try {
                // A field with an address is written in place. One without is a property and has
                // to go through its setter with a finished value.
                if (f.address) return Read(value, *f.type, f.address(self), where);
                return SetProperty(self, f, value, where);
            } catch (const std::exception& e) {
                problem_(where + ": " + e.what());
                return false;
            }
        }
    problem_(where + ": " + type.FullName() + " has no field \"" + name + "\"");
    return false;
}

// A property has no slot to write into, so the value is read into a local and then passed to the
// setter. That is why references and method bindings are not offered here: their pending entries
// keep the slot's address, and the local is gone once this call returns.
bool FieldValueReader::SetProperty(void* self, const FieldInfo& f, const Json& value,
                                   const std::string& where) {
    if (!f.set) {
        problem_(where + ": the property is read-only");
        return false;
    }
    const TypeDesc& t = *f.type;
    // `sample` only carries the type. The `std::any` given to the setter holds exactly that type
    // V, and the setter is not called when reading fails.
    auto via = [&](auto sample) -> bool {
        using V = decltype(sample);
        V v{};
        if (!Read(value, t, &v, where)) return false;
        f.set(self, std::any(v));
        return true;
    };
    // Three outcomes are kept apart: true means set, false means refused with the problem already
    // reported, and an empty optional means the kind has no way through a setter. Only the last
    // one leads to the message at the end.
    std::optional<bool> set = VisitScalarKind(
        t.kind, [&](auto tag) -> std::optional<bool> { return via(typename decltype(tag)::Type{}); },
        [&]() -> std::optional<bool> {
            if (t.kind == ValueKind::Class) {
                if (t.cpp == typeid(Color)) return via(Color{});
                if (t.cpp == typeid(Color32)) return via(Color32{});
            }
            return std::nullopt;
        });
    if (set) return *set;
    problem_(where + ": a property of this kind cannot be set from a file (make it a field)");
    return false;
}

// Accepts a JSON number of any form as long as its value is whole and fits T. For an 8-bit
// unsigned field, 255 and 3.0 are taken, while 256, -1 and 3.5 are refused. `n` stays empty until
// a check passes, so a refused value leaves the slot as it was.
template <class T>
bool FieldValueReader::ReadWhole(const Json& v, void* slot, const std::string& where) {
    constexpr auto lo = std::numeric_limits<T>::min();
    constexpr auto hi = std::numeric_limits<T>::max();
    std::optional<T> n;
    // This test must come before `is_number_integer`, which is also true for unsigned numbers.
    // Read as signed, a value above 9223372036854775807 would turn negative.
    if (v.is_number_unsigned()) {
        std::uint64_t u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(hi)) n = static_cast<T>(u);
    } else if (v.is_number_integer()) {
        std::int64_t i = v.get<std::int64_t>();
        // A non-negative number is compared as unsigned, so the upper limit of a 64-bit unsigned T
        // is not distorted by a cast to signed. A negative number is refused outright for an
        // unsigned T.
        if (i >= 0 ? static_cast<std::uint64_t>(i) <= static_cast<std::uint64_t>(hi)
                   : std::is_signed_v<T> && i >= static_cast<std::int64_t>(lo))
            n = static_cast<T>(i);
    } else if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::isfinite(d) && d == std::floor(d) &&
            static_cast<long double>(d) >= static_cast<long double>(lo) &&
            static_cast<long double>(d) <= static_cast<long double>(hi))
            n = static_cast<T>(d);
    }
    if (!n)
        return Fail(where, "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi),
                    v);
    *static_cast<T*>(slot) = *n;
    return true;
}

template <class T>
bool FieldValueReader::ReadScalar(const Json& v, void* slot, const std::string& where) {
    // bool has to be tested before the integral branch, because C++ counts it as an integral type
    // and 0 or 1 would then be accepted in place of true or false.
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) return Fail(where, "expected true or false", v);
        *static_cast<bool*>(slot) = v.get<bool>();
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        return ReadWhole<T>(v, slot, where);
    } else if constexpr (std::is_floating_point_v<T>) {
        // Whole numbers are welcome in floating-point fields: 2 in the file becomes 2.0.
        auto f = v.is_number() ? std::optional<double>(v.get<double>()) : std::nullopt;
        if (!f || !std::isfinite(*f)) return Fail(where, "expected a number", v);
        *static_cast<T*>(slot) = static_cast<T>(*f);
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) return Fail(where, "expected a text", v);
        *static_cast<std::string*>(slot) = v.get<std::string>();
        return true;
    } else if constexpr (std::is_same_v<T, Vector2>) {
        auto x = SceneJson::AsVector2(v);
        if (!x) return Fail(where, "expected [x, y]", v);
        *static_cast<Vector2*>(slot) = *x;
        return true;
    } else if constexpr (std::is_same_v<T, Vector3>) {
        auto x = SceneJson::AsVector3(v);
        if (!x) return Fail(where, "expected [x, y, z]", v);
        *static_cast<Vector3*>(slot) = *x;
        return true;
    } else {
        // Adding a scalar type to the visitor without giving it a branch above stops the build
        // here, instead of letting it be read as a rotation.
        static_assert(std::is_same_v<T, Quaternion>);
        auto x = SceneJson::AsVector3(v, false);
        if (!x) return Fail(where, "expected Euler degrees [x, y, z]", v);
        *static_cast<Quaternion*>(slot) = Quaternion::Euler(*x);
        return true;
    }
}

// The slot must point at a live object of the C++ type that `t` describes, since every branch
// casts it without a check. A false result means at least one problem was reported, but containers
// and classes may still have been filled in part.
bool FieldValueReader::Read(const Json& v, const TypeDesc& t, void* slot, const std::string& where) {
    if (IsScalarKind(t.kind))
        return VisitScalarKind(
            t.kind, [&](auto tag) { return ReadScalar<typename decltype(tag)::Type>(v, slot, where); },
            [] { return false; });
    switch (t.kind) {
    case ValueKind::Enum:
        return ReadEnum(v, t, slot, where);
    case ValueKind::Vector2: {
        auto x = SceneJson::AsVector2(v);
        if (!x) return Fail(where, "expected [x, y]", v);
        *static_cast<Vector2*>(slot) = *x;
        return true;
    }
    case ValueKind::Vector3: {
        auto x = SceneJson::AsVector3(v);
        if (!x) return Fail(where, "expected [x, y, z]", v);
        *static_cast<Vector3*>(slot) = *x;
        return true;
    }
    case ValueKind::Quaternion: {
        auto x = SceneJson::AsVector3(v, false);
        if (!x) return Fail(where, "expected Euler degrees [x, y, z]", v);
        *static_cast<Quaternion*>(slot) = Quaternion::Euler(*x);
        return true;
    }
    case ValueKind::Class:
        return ReadClass(v, t, slot, where);
    case ValueKind::Pointer:
    case ValueKind::Handle:
        return ReadReference(v, t, slot, where);
    case ValueKind::SharedPointer:
        return ReadAsset(v, t, slot, where);
    case ValueKind::List:
        return ReadList(v, t, slot, where);
    case ValueKind::Array:
        return ReadArray(v, t, slot, where);
    case ValueKind::Map:
        return ReadMap(v, t, slot, where);
    default: // Unknown (the scalar kinds are read above)
        break;
    }
    problem_(where + ": values of this type cannot be set from a file");
    return false;
}

// A name needs the enumeration to be registered, while a number works without registration.
// Numbers are not looked up among the members; only `enumSet` decides whether one can be stored.
bool FieldValueReader::ReadEnum(const Json& v, const TypeDesc& t, void* slot, const std::string& where) {
    const TypeInfo* e = t.Target();
    std::int64_t number = 0;
    if (v.is_string()) {
        const std::string& name = v.get_ref<const std::string&>();
        if (!e) return Fail(where, "the enumeration is not registered, so only its numbers can be given", v);
        const EnumMember* m = e->FindEnumMember(name);
        if (!m) {
            // The message lists all member names, so a misspelt one can be corrected from the log
            // alone.
            std::string members;
            for (const EnumMember& em : e->EnumMembers())
                members += (members.empty() ? "" : ", ") + em.name;
            return Fail(where, "expected a member of " + e->FullName() + " (" + members + ")", v);
        }
        number = m->value;
    } else if (v.is_number_unsigned()) {
        // 64-bit unsigned enumerations keep their bit pattern in the signed number.
        number = static_cast<std::int64_t>(v.get<std::uint64_t>());
    } else if (v.is_number_integer()) {
        number = v.get<std::int64_t>();
    } else {
        return Fail(where, "expected a member name or a number", v);
    }
    if (!t.enumSet) {
        problem_(where + ": the enumeration cannot be set");
        return false;
    }
    if (!t.enumSet(slot, number)) return Fail(where, "the number does not fit the enumeration", v);
    return true;
}

bool FieldValueReader::ReadClass(const Json& v, const TypeDesc& t, void* slot, const std::string& where) {
    // These three types have a JSON form of their own and must be caught before the general path,
    // which would demand an object whose keys are registered fields.
    if (t.cpp == typeid(Color)) {
        auto c = SceneJson::AsColor(v);
        if (!c) return Fail(where, "expected [r, g, b, a] (0..1) or \"#RRGGBB\" / \"#RRGGBBAA\"", v);
        *static_cast<Color*>(slot) = *c;
        return true;
    }
    if (t.cpp == typeid(Color32)) {
        auto c = SceneJson::AsColor32(v);
        if (!c) return Fail(where, "expected [r, g, b, a] (0..255) or \"#RRGGBB\" / \"#RRGGBBAA\"", v);
        *static_cast<Color32*>(slot) = *c;
        return true;
    }
    if (t.cpp == typeid(MethodBinding)) return ReadBinding(v, slot, where);
    const TypeInfo* info = t.Target();
    if (!info) {
        problem_(where + ": the field's class is not registered, so it cannot be set from a file");
        return false;
    }
    if (!v.is_object()) return Fail(where, "expected an object with the fields of " + info->FullName(), v);
    bool ok = true;
    // SetField stands before `&& ok` on purpose: the other way round, the first failure would skip
    // the remaining keys and their problems would go unreported. Fields the object does not
    // mention keep their present values.
    for (const auto& [key, value] : v.items())
        ok = SetField(slot, *info, key, value, where + "." + key) && ok;
    return ok;
}

// Splits a binding in two: the method name and arguments are stored at once, while target path and
// component name go into a pending entry, because the target is not looked up here. The component
// may be left out and then stays empty in the entry.
bool FieldValueReader::ReadBinding(const Json& v, void* slot, const std::string& where) {
    if (!v.is_object()) return Fail(where, "expected {\"target\", \"component\", \"method\", \"args\"}", v);
    auto& binding = *static_cast<MethodBinding*>(slot);
    PendingBinding pending;
    // The entry points at the binding inside its owner, so that object must not move or be
    // destroyed before the entry is dealt with.
    pending.binding = &binding;
    pending.nodePath = nodePath_;
    pending.where = where;
    bool ok = true;
    std::optional<std::string> method;
    bool hasTarget = false; // "" is a template's root
    for (const auto& [key, value] : v.items()) {
        if (key == "target" && value.is_string()) {
            pending.path = value.get<std::string>();
            hasTarget = true;
        } else if (key == "component" && value.is_string()) {
            pending.component = value.get<std::string>();
        } else if (key == "method" && value.is_string()) {
            method = value.get<std::string>();
        } else if (key == "args" && value.is_array()) {
            // Arguments in the file replace those already in the binding rather than adding to
            // them. Without an "args" key the existing ones stay.
            binding.args.clear();
            for (const Json& a : value)
                binding.args.push_back(nlohmann::json(a));
        } else if (key == "target" || key == "component" || key == "method" || key == "args") {
            ok = Fail(where + "." + key, key == "args" ? "expected an array" : "expected a text", value);
        } else {
            problem_(where + ": unknown key \"" + key +
                     "\" in a method binding (target, component, method, args)");
            ok = false;
        }
    }
    // An empty target is valid but an absent one is not, which is why `hasTarget` is tested
    // instead of the path. Nothing is queued in this case.
    if (!method || method->empty() || !hasTarget) {
        problem_(where + ": a method binding needs a \"target\" node path and a \"method\"");
        return false;
    }
    binding.method = *method;
    // The entry is queued even if another key was refused; the false result still tells the caller
    // about that problem.
    bindings_.push_back(std::move(pending));
    return ok;
}

// Checks the form and notes the wish, but does not look for the node. Only null is written right
// away; otherwise the slot is untouched and a PendingReference records where to write later. Both
// the slot and the TypeDesc `t` are kept by address and must outlive that entry.
bool FieldValueReader::ReadReference(const Json& v, const TypeDesc& t, void* slot, const std::string& where) {
    const bool toNode = t.target == typeid(Node);
    // The target type is checked before the value, so a field of an unsupported type is refused
    // even when the file says null.
    if (!toNode) {
        const TypeInfo* target = t.Target();
        if (!target || !target->IsSubclassOf(ComponentType())) {
            problem_(where + ": only references to nodes and registered components can be set from a file");
            return false;
        }
    }
    if (v.is_null()) {
        AssignReference(slot, t, nullptr, nullptr);
        return true;
    }
    const char* form = toNode ? "expected {\"node\": \"path\"} or null"
                              : "expected {\"node\": \"path\", \"component\": \"type\"} or null";
    if (!v.is_object()) return Fail(where, form, v);
    PendingReference r;
    r.slot = slot;
    r.type = &t;
    r.nodePath = nodePath_;
    r.where = where;
    bool hasNode = false;
    for (const auto& [key, value] : v.items()) {
        if (key == "node" && value.is_string()) {
            r.path = value.get<std::string>();
            hasNode = true;
        } else if (key == "component" && value.is_string() && !toNode) {
            // A "component" key on a plain node reference is not ignored: it falls to the refusal
            // below. On a component reference it is optional and stays empty if absent.
            r.component = value.get<std::string>();
        } else {
            return Fail(where, form, v);
        }
    }
    if (!hasNode) return Fail(where, form, v);
    references_.push_back(std::move(r));
    return true;
}

// Loads the asset during the call, unlike references, which wait. Because Resources caches by type
// and path, two fields naming the same path share one object.
bool FieldValueReader::ReadAsset(const Json& v, const TypeDesc& t, void* slot, const std::string& where) {
    if (!t.sharedAssign) {
        problem_(where + ": the shared pointer cannot be set");
        return false;
    }
    if (v.is_null()) {
        t.sharedAssign(slot, nullptr, nullptr);
        return true;
    }
    // Exactly one key is allowed, so {"asset": "Prefabs/Block", "x": 1} is refused as a whole
    // instead of having its extra key dropped.
    auto it = v.is_object() && v.size() == 1 ? v.find("asset") : v.end();
    if (!v.is_object() || it == v.end() || !it->is_string())
        return Fail(where, "expected {\"asset\": \"path\"} or null", v);
    const std::string& path = it->get_ref<const std::string&>();
    const std::string typeName = TypeRegistry::ReadableName(t.target);
    // Asking first keeps two mistakes apart: a field type that no loader serves, and a path that
    // gives nothing.
    if (!Resources::HasLoader(t.target)) {
        problem_(where + ": " + typeName + " is not an asset type with a loader");
        return false;
    }
    Resources::LoadedAsset loaded = Resources::LoadAs(t.target, path);
    // A file that exists but cannot be decoded also ends here. Its cause is in the line Resources
    // logs, while this one adds which field wanted it.
    if (!loaded.asset || !loaded.typed) {
        problem_(where + ": missing asset \"" + path + "\" (" + typeName + ")");
        return false;
    }
    // Ownership and address are passed separately because `typed` may differ from `asset.get()`
    // when the field's type is a base of the loaded one.
    t.sharedAssign(slot, std::shared_ptr<void>(loaded.asset), loaded.typed);
    return true;
}

bool FieldValueReader::ReadList(const Json& v, const TypeDesc& t, void* slot, const std::string& where) {
    if (!v.is_array()) return Fail(where, "expected an array", v);
    if (!t.resize || !t.element || (!t.at && !t.setBit)) {
        problem_(where + ": the list cannot be filled");
        return false;
    }
    // The full size is set before any element is read. Elements can queue pending entries that
    // hold their addresses, and growing the list step by step could move them and leave those
    // addresses dangling.
    t.resize(slot, v.size());
    bool ok = true;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        // Lists whose elements have no address of their own, as in `std::vector<bool>`, offer
        // `setBit` instead of `at`. Each value is read into a local bool and stored only if that
        // succeeded.
        if (t.at) {
            ok = Read(v[i], *t.element, t.at(slot, i), at) && ok;
        } else {
            bool bit = false;
            if (Read(v[i], *t.element, &bit, at))
                t.setBit(slot, i, bit);
            else
                ok = false;
        }
    }
    return ok;
}

bool FieldValueReader::ReadArray(const Json& v, const TypeDesc& t, void* slot, const std::string& where) {
    if (!v.is_array())
        return Fail(where, "expected an array of " + std::to_string(t.fixedLength) + " values", v);
    // The length is compared before anything is written, so two values for an array of three leave
    // all its elements as they were.
    if (v.size() != t.fixedLength)
        return Fail(where,
                    "expected exactly " + std::to_string(t.fixedLength) + " values, got " +
                        std::to_string(v.size()),
                    v);
    if (!t.at || !t.element) {
        problem_(where + ": the array cannot be filled");
        return false;
    }
    bool ok = true;
    // Every element is tried even after one fails, and the elements that could be read stay
    // written.
    for (std::size_t i = 0; i < v.size(); ++i)
        ok = Read(v[i], *t.element, t.at(slot, i), where + "[" + std::to_string(i) + "]") && ok;
    return ok;
}

bool FieldValueReader::ReadMap(const Json& v, const TypeDesc& t, void* slot, const std::string& where) {
    if (!v.is_object()) return Fail(where, "expected an object (key: value)", v);
    // All the needed operations are checked before the map is cleared, so a map that cannot be
    // filled keeps its entries.
    if (!t.mapClear || !t.mapEmplace || !t.key || !t.key->makeDefault || !t.element) {
        problem_(where + ": the map cannot be filled from a file");
        return false;
    }
    // The file's entries replace the existing ones, and an empty object gives an empty map.
    t.mapClear(slot);
    bool ok = true;
    for (const auto& [text, value] : v.items()) {
        const std::string at = where + "[\"" + text + "\"]";
        // Object keys are texts: numbers and booleans are read back out of them.
        Json key = text;
        switch (t.key->kind) {
        case ValueKind::String:
            break;
        case ValueKind::Bool:
            if (text == "true" || text == "false") key = text == "true";
            break;
        // Covers number and enumeration keys. Text that is not entirely a whole number stays text:
        // an enumeration key is then looked up by member name, while "12a" for an integer key is
        // refused by Read.
        default: {
            std::int64_t n = 0;
            std::uint64_t u = 0;
            const char* end = text.data() + text.size();
            // Unsigned is tried first so that keys up to 18446744073709551615 keep their value. It
            // does not accept a minus sign, so "-5" fails here and is parsed as signed. Comparing
            // the end pointer rejects text with anything after the digits.
            if (auto r = std::from_chars(text.data(), end, u); r.ec == std::errc() && r.ptr == end)
                key = u;
            else if (auto r2 = std::from_chars(text.data(), end, n); r2.ec == std::errc() && r2.ptr == end)
                key = n;
            break;
        }
        }
        // The key's C++ type is known only through its TypeDesc, so a default key is made on the
        // heap, filled by the ordinary Read and released at the end of this round.
        std::shared_ptr<void> keyValue = t.key->makeDefault();
        if (!Read(key, *t.key, keyValue.get(), at)) {
            ok = false;
            continue;
        }
        void* valueSlot = t.mapEmplace(slot, keyValue.get());
        // Different texts can mean the same key: "1" and "01" both parse to 1. The first entry
        // stays, and the value of the second is not read.
        if (!valueSlot) {
            problem_(at + ": the key is given twice");
            ok = false;
            continue;
        }
        // The value is read directly into the entry just made, so a refused value still leaves its
        // key in the map.
        ok = Read(value, *t.element, valueSlot, at) && ok;
    }
    return ok;
}

// Stores null for an object that is no longer alive, so a field never receives a dead one from
// here. The last parameter is ignored, and a type without `referenceAssign` is left unchanged.
void FieldValueReader::AssignReference(void* slot, const TypeDesc& t, Object* object, void*) {
    if (t.referenceAssign) t.referenceAssign(slot, object && object->IsAlive() ? object : nullptr);
}

} // namespace Kavro
