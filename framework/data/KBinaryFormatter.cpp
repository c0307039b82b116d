/*
 * Writes a graph of registered objects as tagged binary data and builds it back. A GraphWriter or
 * GraphReader serves one graph and walks it recursively, following shared pointers. Types and
 * objects are numbered in the order they first appear and later uses store only that number, so
 * both sides must count alike. A type's definition stands inline at its first use; class members
 * are matched by name, so stored members a class lacks are skipped. When a graph is given up,
 * CollectGraph and ClearObjectReferences empty its objects, since shared pointers in a cycle would
 * keep each other alive.
 */
#include "framework/data/KBinaryFormatter.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <string>
#include <unordered_set>

#include "framework/data/KStoredField.h"
#include "framework/data/KUtf8.h"

namespace Kavro {
namespace {

// What a type entry of the stored form describes.
enum class EntryKind : std::uint8_t { Class = 1, Enum = 2, Value = 3 };

// The highest tag in use. It bounds both the name table below and the check in ReadTag, so a tag
// added after Surrogate must move this constant and get a name.
constexpr std::uint8_t kLastTag = static_cast<std::uint8_t>(KValueTag::Surrogate);

// Indexed by the tag's number, so the names must stand in the order of KValueTag. It takes a raw
// byte because error messages also name bytes that came from the data.
const char* TagName(std::uint8_t tag) {
    static const char* const names[] = {"Null",      "Bool",   "Int8",     "UInt8",  "Int16", "UInt16",
                                        "Int32",     "UInt32", "Int64",    "UInt64", "Float", "Double",
                                        "String",    "Enum",   "List",     "Array",  "Map",   "Object",
                                        "ObjectRef", "Struct", "Surrogate"};
    return tag <= kLastTag ? names[tag] : "an unknown tag";
}

// The article belongs to the returned text because ReadTypeRef builds sentences from it, such as
// "is a class entry where a value was expected".
const char* EntryKindName(EntryKind kind) {
    switch (kind) {
    case EntryKind::Class:
        return "a class";
    case EntryKind::Enum:
        return "an enumeration";
    case EntryKind::Value:
        return "a value";
    }
    return "an unknown";
}

// The tag a primitive kind is stored with; Null for kinds that are not primitive.
KValueTag PrimitiveTag(ValueKind kind) {
    // Besides tagging surrogate members, this mapping gives TypeLabel its names for primitive
    // kinds. The Null result is what sends a non-primitive member to the error in WriteSurrogate.
    switch (kind) {
    case ValueKind::Bool:
        return KValueTag::Bool;
    case ValueKind::Int8:
        return KValueTag::Int8;
    case ValueKind::UInt8:
        return KValueTag::UInt8;
    case ValueKind::Int16:
        return KValueTag::Int16;
    case ValueKind::UInt16:
        return KValueTag::UInt16;
    case ValueKind::Int32:
        return KValueTag::Int32;
    case ValueKind::UInt32:
        return KValueTag::UInt32;
    case ValueKind::Int64:
        return KValueTag::Int64;
    case ValueKind::UInt64:
        return KValueTag::UInt64;
    case ValueKind::Float:
        return KValueTag::Float;
    case ValueKind::Double:
        return KValueTag::Double;
    case ValueKind::String:
        return KValueTag::String;
    default:
        return KValueTag::Null;
    }
}

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// A readable name of a described type, for messages.
std::string TypeLabel(const TypeDesc& d) {
    // Null when the class or enumeration is not registered; the messages then fall back on the
    // implementation's own name for the C++ type, which may not be readable.
    const TypeInfo* t = d.Target();
    switch (d.kind) {
    case ValueKind::Enum:
        return "enumeration " + (t ? Quote(t->FullName()) : std::string(d.cpp.name()));
    case ValueKind::Class:
        return "class " + (t ? Quote(t->FullName()) : std::string(d.cpp.name()));
    case ValueKind::SharedPointer:
        return "shared pointer to " + (t ? Quote(t->FullName()) : std::string(d.cpp.name()));
    case ValueKind::Pointer:
        return "raw pointer";
    case ValueKind::Handle:
        return "handle";
    case ValueKind::List:
        return "list";
    case ValueKind::Array:
        return "array";
    case ValueKind::Map:
        return "map";
    case ValueKind::Vector2:
        return "Vector2";
    case ValueKind::Vector3:
        return "Vector3";
    case ValueKind::Quaternion:
        return "Quaternion";
    case ValueKind::Unknown:
        return std::string("unsupported type ") + d.cpp.name();
    default:
        return TagName(static_cast<std::uint8_t>(PrimitiveTag(d.kind)));
    }
}

// Where a value sits, for messages: a field of a class, or the root.
struct Where {
    // The class of the object being stored or read, not the base class that declares the field.
    // Without a field the description is that of the root.
    const TypeInfo* owner = nullptr;
    const FieldInfo* field = nullptr;
    std::string Describe() const {
        if (!field) return "the root object";
        return "field '" + field->name + "' of class '" + (owner ? owner->FullName() : std::string("?")) +
               "'";
    }
};

using StoredField = KStoredField;

std::vector<StoredField> StoredFields(const TypeInfo* type) {
    return KStoredFields(type);
}

bool IsEngineObject(const TypeInfo* type) {
    return IsEngineComponent(type);
}

// Surrogates stand for value types (classes held by value and the engine's vector kinds);
// other kinds are not looked up, which keeps the per-value cost down.
bool MayHaveSurrogate(ValueKind kind) {
    // Unknown is included so that a type with no kind of its own can still be stored once a
    // surrogate for it is added; without one it ends in an error.
    return kind == ValueKind::Class || kind == ValueKind::Vector2 || kind == ValueKind::Vector3 ||
           kind == ValueKind::Quaternion || kind == ValueKind::Unknown;
}

// Calls `visit` for every shared pointer inside a value (containers and by-value classes
// included; map keys too).
template <class F> void VisitSharedPointers(const TypeDesc& d, const void* value, const F& visit) {
    switch (d.kind) {
    case ValueKind::SharedPointer:
        visit(d, value);
        break;
    case ValueKind::List:
    case ValueKind::Array:
        // Containers without `at` hand out their elements as single bits through getBit and
        // setBit. Those are plain booleans and can hold no pointers, so they are passed over.
        if (d.at) {
            std::size_t n = d.size(value);
            for (std::size_t i = 0; i < n; ++i)
                VisitSharedPointers(*d.element, d.at(const_cast<void*>(value), i), visit);
        }
        break;
    case ValueKind::Map:
        d.mapForEach(value, [&](const void* k, const void* v) {
            VisitSharedPointers(*d.key, k, visit);
            VisitSharedPointers(*d.element, v, visit);
        });
        break;
    case ValueKind::Class:
        // A field's address is relative to the class that declares it, so the object pointer is
        // first moved to that base with Upcast. The const_cast only suits the signatures; nothing
        // is modified here.
        if (const TypeInfo* t = d.Target(); t && !t->IsEnum())
            for (const StoredField& f : StoredFields(t))
                VisitSharedPointers(*f.field->type,
                                    f.field->address(t->Upcast(const_cast<void*>(value), f.owner)), visit);
        break;
    default:
        break;
    }
}

// Drops every reference a value holds: shared pointers emptied, lists and maps emptied.
void ClearReferences(const TypeDesc& d, void* value) {
    switch (d.kind) {
    case ValueKind::SharedPointer:
        d.sharedAssign(value, nullptr, nullptr);
        break;
    case ValueKind::List:
        // Dropping the elements drops whatever references they hold, at any depth, so there is no
        // need to visit them one by one.
        if (d.resize) d.resize(value, 0);
        break;
    case ValueKind::Array:
        // A fixed array cannot shrink, so its elements stay and each one is cleared in place. A
        // bit array has no `at` and no references.
        if (d.at)
            for (std::size_t i = 0; i < d.fixedLength; ++i)
                ClearReferences(*d.element, d.at(value, i));
        break;
    case ValueKind::Map:
        d.mapClear(value);
        break;
    case ValueKind::Class:
        if (const TypeInfo* t = d.Target(); t && !t->IsEnum())
            for (const StoredField& f : StoredFields(t))
                ClearReferences(*f.field->type, f.field->address(t->Upcast(value, f.owner)));
        break;
    default:
        break;
    }
}

// Empties one object without destroying it. The caller must hold the object, because clearing a
// field can release the last reference that another object had to it.
void ClearObjectReferences(const TypeInfo* type, void* object) {
    for (const StoredField& f : StoredFields(type))
        ClearReferences(*f.field->type, f.field->address(type->Upcast(object, f.owner)));
}

// Every object reachable from `root` (the root included), each once, kept alive by the list.
std::vector<KObjectRef> CollectGraph(const KObjectRef& root, std::unordered_set<const void*>& seen) {
    // The list is both the result and the work queue: objects are appended while `next` moves
    // along it, so a long chain of objects uses no recursion from object to object. With A
    // pointing to B and B back to A, it ends as A, B.
    std::vector<KObjectRef> all;
    if (!root) return all;
    seen.insert(root.object.get());
    all.push_back(root);
    for (std::size_t next = 0; next < all.size(); ++next) {
        // A copy, not a reference: the push_back below may move the vector's storage while this
        // object's fields are still being visited.
        KObjectRef current = all[next];
        for (const StoredField& f : StoredFields(current.type)) {
            const void* value = f.field->address(current.type->Upcast(current.object.get(), f.owner));
            VisitSharedPointers(*f.field->type, value, [&](const TypeDesc& d, const void* ptr) {
                std::shared_ptr<const void> target = d.sharedObject(ptr);
                if (!target) return;
                // The object's actual class is looked up, not the class the pointer is declared
                // with, so that fields added by a derived class are followed too.
                const TypeInfo* type = TypeRegistry::Find(d.sharedDynamicType(ptr));
                // An object of an unregistered class is left out, and its address is not marked as
                // seen. The insert comes second in the test so that it runs only for registered
                // classes.
                if (!type || !seen.insert(target.get()).second) return;
                all.push_back({std::const_pointer_cast<void>(target), type});
            });
        }
    }
    return all;
}

// The registered class or enumeration behind described types, looked up once per type per
// graph (registry lookups take a lock and hash a type name).
class TargetCache {
public:
    // A failed lookup is remembered as null as well, so the registry is asked once per description
    // even for types it does not know.
    const TypeInfo* Of(const TypeDesc& d) {
        auto it = _targets.find(&d);
        if (it == _targets.end()) it = _targets.emplace(&d, d.Target()).first;
        return it->second;
    }

private:
    // Keyed by the description's address, not its content, so descriptions must stay where they
    // are for as long as the cache is used.
    std::unordered_map<const TypeDesc*, const TypeInfo*> _targets;
};

// ---------------------------------------------------------------------------------------------
// Writing

struct ObjectKey {
    // The address alone does not identify an object: an object and its first member can start at
    // the same address. The class beside it keeps the two apart.
    const void* object;
    const TypeInfo* type;
    bool operator==(const ObjectKey&) const = default;
};
struct ObjectKeyHash {
    std::size_t operator()(const ObjectKey& k) const noexcept {
        // The shift makes the two pointers count differently, so that equal halves do not cancel
        // out and swapping them gives another hash.
        return std::hash<const void*>()(k.object) ^ (std::hash<const void*>()(k.type) << 1);
    }
};

// Holds the numbering of one graph, so an instance must write one graph only. Output goes straight
// to the BinaryWriter, and an exception part of the way through leaves there what was already
// written.
class GraphWriter {
public:
    GraphWriter(const KBinaryFormatter& formatter, BinaryWriter& writer)
        : _formatter(formatter), _w(writer) {}

    // A graph is the mark, the version and then either a Null tag or one Object record. For
    // pointers back to the root to be recognised, `type` and `object` must be the class and
    // address that those shared pointers report.
    void Write(const TypeInfo* type, const void* object) {
        _w.WriteBytes(KBinaryFormatter::Magic);
        _w.WriteUInt16(KBinaryFormatter::FormatVersion);
        // Tested before the class, so a null object can be stored even when its type is null or
        // not registered.
        if (!object) {
            Tag(KValueTag::Null);
            return;
        }
        if (!type) throw KSerializationError("cannot store an object whose class is not registered");
        WriteNewObject(type, object, 0, Where{});
    }

private:
    void Tag(KValueTag tag) { _w.WriteUInt8(static_cast<std::uint8_t>(tag)); }

    // The limit is 2147483647, the largest value ReadCount accepts. Checking before the cast keeps
    // a larger size from turning into a negative or shortened number.
    void Count(std::size_t n, const Where& where) {
        if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw KSerializationError("cannot store " + where.Describe() + ": it holds too many elements");
        _w.Write7BitEncodedInt(static_cast<std::int32_t>(n));
    }

    void Name(const std::string& name) {
        // The reader applies the same limit to names, so a longer one is refused now instead of
        // producing data that cannot be read. The message quotes only the first 64 bytes.
        if (name.size() > KBinaryFormatter::MaxNameLength)
            throw KSerializationError("cannot store the name '" + name.substr(0, 64) +
                                      "...': it is longer than " +
                                      std::to_string(KBinaryFormatter::MaxNameLength) + " bytes");
        Text(name, Where{});
    }

    void Text(const std::string& text, const Where& where) {
        // ReadText refuses invalid UTF-8 as well, so such a text would make the whole graph
        // unreadable.
        if (!IsValidUtf8(text))
            throw KSerializationError("cannot store a text of " + where.Describe() +
                                      ": it is not valid UTF-8");
        // The length counts bytes, not characters: a text of one character that takes two bytes in
        // UTF-8 is stored with length 2. No terminator follows.
        Count(text.size(), where);
        _w.WriteBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }

    // True when the entry is new and its definition must follow.
    bool TypeRef(const void* key) {
        // A new key gets the number of keys seen so far: 0, then 1, and so on. Classes,
        // enumerations and surrogates share this one sequence, just as the reader keeps them all
        // in one list.
        auto [it, inserted] = _typeIndex.try_emplace(key, static_cast<std::uint32_t>(_typeIndex.size()));
        if (inserted && _typeIndex.size() > KBinaryFormatter::MaxTypes)
            throw KSerializationError("cannot store the graph: it uses more than " +
                                      std::to_string(KBinaryFormatter::MaxTypes) + " types");
        // The number itself tells the reader whether a definition follows: one equal to its
        // current count of types is new. The first use of the first class writes 0 and its
        // definition, the second use just 0.
        _w.Write7BitEncodedInt(static_cast<std::int32_t>(it->second));
        return inserted;
    }

    // Writes the class's number and, the first time, its name and its field names in plan order.
    // WriteMembers then writes bare values in that same order, so both must use the same plan.
    void ClassRef(const TypeInfo* type) {
        if (!TypeRef(type)) return;
        const std::vector<StoredField>& fields = Plan(type);
        if (fields.size() > KBinaryFormatter::MaxMembersPerType)
            throw KSerializationError("cannot store class '" + type->FullName() +
                                      "': it has too many fields");
        _w.WriteUInt8(static_cast<std::uint8_t>(EntryKind::Class));
        Name(type->FullName());
        Count(fields.size(), Where{});
        for (const StoredField& f : fields)
            Name(f.field->name);
    }

    void EnumRef(const TypeInfo* type) {
        if (!TypeRef(type)) return;
        _w.WriteUInt8(static_cast<std::uint8_t>(EntryKind::Enum));
        Name(type->FullName());
        // Class, enumeration and value entries share one layout, and the reader expects a member
        // count in each. An enumeration has no members, so it writes zero.
        Count(0, Where{});
    }

    // The members come from an actual value, since a surrogate does not declare them beforehand.
    // The first value of a kind therefore fixes the names and their order for the rest of the
    // graph.
    void SurrogateRef(const ISerializationSurrogate* surrogate, const KSerializationInfo& info) {
        std::vector<std::string> names;
        for (const auto& m : info.Members())
            names.push_back(m.name);
        // The names are stored once, so a later value must repeat them exactly. If the first gave
        // "x", "y", a value giving "y", "x" is refused, because its numbers would be read under
        // the wrong names.
        if (!TypeRef(surrogate)) {
            // Every value of one kind must give the members its entry lists.
            if (_surrogateMembers[surrogate] != names)
                throw KSerializationError("cannot store a '" + std::string(surrogate->TypeName()) +
                                          "': its surrogate gave other members than before");
            return;
        }
        if (names.size() > KBinaryFormatter::MaxMembersPerType)
            throw KSerializationError("cannot store a '" + std::string(surrogate->TypeName()) +
                                      "': it has too many members");
        _w.WriteUInt8(static_cast<std::uint8_t>(EntryKind::Value));
        Name(std::string(surrogate->TypeName()));
        Count(names.size(), Where{});
        for (const std::string& n : names)
            Name(n);
        _surrogateMembers[surrogate] = std::move(names);
    }

    struct ClassPlan {
        std::vector<StoredField> fields;
        // Set once CheckStorableClass has accepted the class, so that its tests run once per class
        // and not for every object.
        bool checked = false;
    };

    // The returned reference outlives later additions, because an unordered_map does not move its
    // elements when it grows. WriteMembers relies on this: it loops over a plan while nested
    // values add more plans.
    ClassPlan& PlanOf(const TypeInfo* type) {
        auto it = _plans.find(type);
        if (it == _plans.end()) it = _plans.emplace(type, ClassPlan{StoredFields(type)}).first;
        return it->second;
    }
    const std::vector<StoredField>& Plan(const TypeInfo* type) { return PlanOf(type).fields; }

    void CheckStorableClass(const TypeInfo* type, const Where& where) {
        ClassPlan& plan = PlanOf(type);
        if (plan.checked) return;
        if (type->IsEnum())
            throw KSerializationError("cannot store " + where.Describe() + ": '" + type->FullName() +
                                      "' is an enumeration, not a class");
        // Refused while writing, with the field named in the message, because the reader also
        // refuses to make such objects.
        if (IsEngineObject(type))
            throw KSerializationError("cannot store " + where.Describe() + ": '" + type->FullName() +
                                      "' is an engine component, which data files do not hold");
        plan.checked = true;
    }

    // Used for the root and for each shared object met for the first time. Everything that can
    // refuse the class runs before the tag is written.
    void WriteNewObject(const TypeInfo* type, const void* object, int depth, const Where& where) {
        CheckStorableClass(type, where);
        Tag(KValueTag::Object);
        ClassRef(type);
        // The number is given before the members are written, so that a pointer back to this
        // object finds it and does not recurse forever. If A (0) points to B (1) and B back to A,
        // B's field is stored as a reference to 0. The reader numbers objects at the same point.
        _objectIds.emplace(ObjectKey{object, type}, static_cast<std::uint32_t>(_objectIds.size()));
        WriteMembers(type, object, depth);
    }

    void WriteMembers(const TypeInfo* type, const void* object, int depth) {
        const std::vector<StoredField>& fields = Plan(type);
        const TypeInfo* lastOwner = nullptr;
        void* base = nullptr;
        for (const StoredField& f : fields) {
            // Neighbouring fields are often declared by the same class, so the base address is
            // worked out again only when the owner changes.
            if (f.owner != lastOwner) {
                base = type->Upcast(const_cast<void*>(object), f.owner);
                lastOwner = f.owner;
            }
            // Fields sit one level below their object: the root is at depth 0 and its fields at 1.
            // An object behind a shared pointer takes its field's depth, so in a linked chain
            // every further node adds a level.
            WriteValue(*f.field->type, f.field->address(base), depth + 1, Where{type, f.field});
        }
    }

    void CheckDepth(int depth, const Where& where) {
        // Limits the recursion and so the use of the call stack. The reader applies the same
        // constant and counts levels the same way, so a graph that passes here is not refused for
        // its depth there.
        if (depth > KBinaryFormatter::MaxDepth)
            throw KSerializationError("cannot store " + where.Describe() + ": the graph nests deeper than " +
                                      std::to_string(KBinaryFormatter::MaxDepth) + " levels");
    }

    void WriteValue(const TypeDesc& d, const void* value, int depth, const Where& where) {
        CheckDepth(depth, where);
        // A surrogate takes precedence over the member-wise form, even for a registered class. The
        // reader makes the same choice from its own formatter, so both need surrogates for the
        // same types.
        if (MayHaveSurrogate(d.kind))
            if (const ISerializationSurrogate* s = _formatter.FindSurrogate(d.cpp)) {
                WriteSurrogate(s, value, depth, where);
                return;
            }
        switch (d.kind) {
        case ValueKind::Bool:
            Tag(KValueTag::Bool);
            _w.WriteBool(*static_cast<const bool*>(value));
            break;
        case ValueKind::Int8:
            Tag(KValueTag::Int8);
            _w.WriteInt8(*static_cast<const std::int8_t*>(value));
            break;
        case ValueKind::UInt8:
            Tag(KValueTag::UInt8);
            _w.WriteUInt8(*static_cast<const std::uint8_t*>(value));
            break;
        case ValueKind::Int16:
            Tag(KValueTag::Int16);
            _w.WriteInt16(*static_cast<const std::int16_t*>(value));
            break;
        case ValueKind::UInt16:
            Tag(KValueTag::UInt16);
            _w.WriteUInt16(*static_cast<const std::uint16_t*>(value));
            break;
        case ValueKind::Int32:
            Tag(KValueTag::Int32);
            _w.WriteInt32(*static_cast<const std::int32_t*>(value));
            break;
        case ValueKind::UInt32:
            Tag(KValueTag::UInt32);
            _w.WriteUInt32(*static_cast<const std::uint32_t*>(value));
            break;
        case ValueKind::Int64:
            Tag(KValueTag::Int64);
            _w.WriteInt64(*static_cast<const std::int64_t*>(value));
            break;
        case ValueKind::UInt64:
            Tag(KValueTag::UInt64);
            _w.WriteUInt64(*static_cast<const std::uint64_t*>(value));
            break;
        case ValueKind::Float:
            Tag(KValueTag::Float);
            _w.WriteFloat(*static_cast<const float*>(value));
            break;
        case ValueKind::Double:
            Tag(KValueTag::Double);
            _w.WriteDouble(*static_cast<const double*>(value));
            break;
        case ValueKind::String:
            Tag(KValueTag::String);
            Text(*static_cast<const std::string*>(value), where);
            break;
        case ValueKind::Enum: {
            const TypeInfo* type = _targets.Of(d);
            if (!type || !type->IsEnum())
                throw KSerializationError("cannot store " + where.Describe() + ": its " + TypeLabel(d) +
                                          " is not registered");
            Tag(KValueTag::Enum);
            EnumRef(type);
            // Stored as 64 bits whatever the size of the enumeration, which lets a reader pass
            // over the number without knowing the type.
            _w.WriteInt64(d.enumGet(value));
            break;
        }
        // An object held by value is part of its owner: it gets no object number and cannot be the
        // target of an ObjectRef. Only its class number and members are written.
        case ValueKind::Class: {
            const TypeInfo* type = _targets.Of(d);
            if (!type)
                throw KSerializationError("cannot store " + where.Describe() + ": its " + TypeLabel(d) +
                                          " is not registered");
            CheckStorableClass(type, where);
            Tag(KValueTag::Struct);
            ClassRef(type);
            WriteMembers(type, value, depth);
            break;
        }
        case ValueKind::SharedPointer:
            WriteShared(d, value, depth, where);
            break;
        case ValueKind::List:
        case ValueKind::Array: {
            std::size_t n = d.size(value);
            Tag(d.kind == ValueKind::List ? KValueTag::List : KValueTag::Array);
            Count(n, where);
            for (std::size_t i = 0; i < n; ++i) {
                // Elements that have an address are written from where they lie. Packed bits have
                // none, so each is copied into a local bool first.
                if (d.at) {
                    WriteValue(*d.element, d.at(const_cast<void*>(value), i), depth + 1, where);
                } else {
                    bool bit = d.getBit(value, i);
                    WriteValue(*d.element, &bit, depth + 1, where);
                }
            }
            break;
        }
        case ValueKind::Map:
            Tag(KValueTag::Map);
            Count(d.mapSize(value), where);
            // Each entry is its key followed at once by its value, in the map's own iteration
            // order. The count above is of entries, so 3 entries mean 6 values.
            d.mapForEach(value, [&](const void* k, const void* v) {
                WriteValue(*d.key, k, depth + 1, where);
                WriteValue(*d.element, v, depth + 1, where);
            });
            break;
        // These kinds have no built-in layout; they can be stored only through a surrogate, which
        // would have been picked before the switch.
        case ValueKind::Vector2:
        case ValueKind::Vector3:
        case ValueKind::Quaternion:
            throw KSerializationError("cannot store " + where.Describe() +
                                      ": this formatter has no surrogate for " + TypeLabel(d));
        // A raw pointer does not say who owns its target, so the reader would have no way to give
        // the rebuilt object an owner.
        case ValueKind::Pointer:
            throw KSerializationError("cannot store " + where.Describe() +
                                      ": it is a raw pointer; only shared pointers are stored");
        case ValueKind::Handle:
            throw KSerializationError("cannot store " + where.Describe() +
                                      ": it is a handle to an engine object, which data files do not hold");
        case ValueKind::Unknown:
            throw KSerializationError("cannot store " + where.Describe() + ": its " + TypeLabel(d) +
                                      " has no stored form");
        }
    }

    // Writes one of three forms: Null, a reference to an object already written, or the whole
    // object at its first appearance. Two fields that share an object thus share it again after
    // reading.
    void WriteShared(const TypeDesc& d, const void* value, int depth, const Where& where) {
        std::shared_ptr<const void> object = d.sharedObject(value);
        if (!object) {
            Tag(KValueTag::Null);
            return;
        }
        // The object's actual class is stored, so a derived object behind a base-class pointer
        // keeps its own fields and is rebuilt as the derived class.
        std::type_index dynamic = d.sharedDynamicType(value);
        auto known = _dynamicTypes.find(dynamic);
        if (known == _dynamicTypes.end())
            known = _dynamicTypes.emplace(dynamic, TypeRegistry::Find(dynamic)).first;
        const TypeInfo* type = known->second;
        if (!type)
            throw KSerializationError("cannot store " + where.Describe() + ": the class of its object (" +
                                      dynamic.name() + ") is not registered");
        auto it = _objectIds.find(ObjectKey{object.get(), type});
        if (it != _objectIds.end()) {
            Tag(KValueTag::ObjectRef);
            _w.Write7BitEncodedInt(static_cast<std::int32_t>(it->second));
            return;
        }
        WriteNewObject(type, object.get(), depth, where);
    }

    // The surrogate first turns the value into named members, and each member is then written as a
    // tagged primitive. The names go into the type entry, so a value itself costs only the tags
    // and data.
    void WriteSurrogate(const ISerializationSurrogate* s, const void* value, int depth, const Where& where) {
        KSerializationInfo info;
        s->GetObjectData(value, info);
        Tag(KValueTag::Surrogate);
        SurrogateRef(s, info);
        // Members count as one level deeper, although the loop does not recurse. The reader also
        // checks them at that depth, and a skipping reader goes through SkipValue for each;
        // without this test it could refuse what was written here.
        if (!info.Members().empty()) CheckDepth(depth + 1, where);
        for (const KSerializationInfo::Member& m : info.Members()) {
            // A member that is not primitive gets the Null tag here and then ends in the default
            // case, which throws.
            KValueTag tag = PrimitiveTag(m.kind);
            Tag(tag);
            switch (m.kind) {
            case ValueKind::Bool:
                _w.WriteBool(std::get<bool>(m.value));
                break;
            case ValueKind::Int8:
                // The info keeps all signed integers as int64 and all unsigned ones as uint64; the
                // member's kind tells the real width. An Int16 of -5 is held as 64-bit -5 and
                // narrowed back to two bytes here.
                _w.WriteInt8(static_cast<std::int8_t>(std::get<std::int64_t>(m.value)));
                break;
            case ValueKind::UInt8:
                _w.WriteUInt8(static_cast<std::uint8_t>(std::get<std::uint64_t>(m.value)));
                break;
            case ValueKind::Int16:
                _w.WriteInt16(static_cast<std::int16_t>(std::get<std::int64_t>(m.value)));
                break;
            case ValueKind::UInt16:
                _w.WriteUInt16(static_cast<std::uint16_t>(std::get<std::uint64_t>(m.value)));
                break;
            case ValueKind::Int32:
                _w.WriteInt32(static_cast<std::int32_t>(std::get<std::int64_t>(m.value)));
                break;
            case ValueKind::UInt32:
                _w.WriteUInt32(static_cast<std::uint32_t>(std::get<std::uint64_t>(m.value)));
                break;
            case ValueKind::Int64:
                _w.WriteInt64(std::get<std::int64_t>(m.value));
                break;
            case ValueKind::UInt64:
                _w.WriteUInt64(std::get<std::uint64_t>(m.value));
                break;
            case ValueKind::Float:
                _w.WriteFloat(std::get<float>(m.value));
                break;
            case ValueKind::Double:
                _w.WriteDouble(std::get<double>(m.value));
                break;
            case ValueKind::String:
                Text(std::get<std::string>(m.value), where);
                break;
            default:
                throw KSerializationError("cannot store a '" + std::string(s->TypeName()) + "': member '" +
                                          m.name + "' is not a primitive value");
            }
        }
    }

    const KBinaryFormatter& _formatter;
    BinaryWriter& _w;
    // Numbers of the types already defined, keyed by the address of either a TypeInfo or a
    // surrogate. Surrogates must therefore not be replaced during a write.
    std::unordered_map<const void*, std::uint32_t> _typeIndex;
    std::unordered_map<const TypeInfo*, ClassPlan> _plans;
    // Looks up the actual class of pointed-to objects once per C++ type. It is separate from
    // `_targets`, which starts from a field's declared type.
    std::unordered_map<std::type_index, const TypeInfo*> _dynamicTypes;
    TargetCache _targets;
    // The member names written in each surrogate's entry, kept to compare later values against.
    std::unordered_map<const ISerializationSurrogate*, std::vector<std::string>> _surrogateMembers;
    // The next number is the map's size, so entries must not be removed while writing.
    std::unordered_map<ObjectKey, std::uint32_t, ObjectKeyHash> _objectIds;
};

// ---------------------------------------------------------------------------------------------
// Reading

struct TypeEntry {
    EntryKind kind = EntryKind::Class;
    std::string name;
    std::vector<std::string> members;
    // Filled on first use: the registered class or enumeration (null when unknown), and for
    // classes the field each stored member fills (a null field: the member is skipped).
    bool resolved = false;
    const TypeInfo* type = nullptr;
    // Remembered apart from `type`, because such a class does resolve; MakeObject is where it is
    // refused.
    bool engineObject = false;
    // Runs parallel to `members`: slot i belongs to stored member i. It stays empty when the name
    // is unknown or is an enumeration, so it may be indexed only after ResolveClass has returned a
    // class.
    std::vector<StoredField> slots;
};

// One numbered object. Slots are added in stored order and not removed during a successful read,
// since an ObjectRef is simply an index into the list.
struct ObjectSlot {
    std::shared_ptr<void> owner; // null for an object of an unknown class inside a skipped value
    const TypeInfo* type = nullptr;
    // Points into the reader's deque of type entries. It gives the class name for the message when
    // a reference leads to an object of an unknown class.
    const TypeEntry* entry = nullptr;
};

// The counterpart of GraphWriter, likewise good for one graph. It checks sizes, indexes and kinds
// before using them and reports a problem as a KSerializationError, in most cases with the byte
// position.
class GraphReader {
public:
    GraphReader(const KBinaryFormatter& formatter, BinaryReader& reader)
        : _formatter(formatter), _r(reader) {}

    KObjectRef Read() {
        try {
            KObjectRef root = ReadGraph();
            // The extra walk over the graph is made only when a skipped value contained an object.
            if (_skippedObjects) ReleaseUnreachable(root);
            return root;
        } catch (...) {
            // Objects made so far may refer to each other; empty them so none is leaked.
            for (ObjectSlot& slot : _objects)
                if (slot.owner) ClearObjectReferences(slot.type, slot.owner.get());
            _objects.clear();
            throw;
        }
    }

private:
    // Reads the header and the root record. A Null root gives an empty reference, which is a valid
    // result and not an error.
    KObjectRef ReadGraph() {
        std::size_t start = _r.Position();
        Need(sizeof(KBinaryFormatter::Magic));
        auto magic = _r.ReadBytes(sizeof(KBinaryFormatter::Magic));
        if (!std::equal(magic.begin(), magic.end(), std::begin(KBinaryFormatter::Magic)))
            throw KSerializationError("not a data file: no data file mark at byte " + std::to_string(start));
        std::size_t versionAt = _r.Position();
        Need(2);
        std::uint16_t version = _r.ReadUInt16();
        // The version must match exactly; neither older nor newer layouts are converted.
        if (version != KBinaryFormatter::FormatVersion)
            throw KSerializationError("unsupported data file version " + std::to_string(version) +
                                      " at byte " + std::to_string(versionAt) +
                                      " (this reader knows version " +
                                      std::to_string(KBinaryFormatter::FormatVersion) + ")");
        std::size_t at = _r.Position();
        std::uint8_t tag = ReadTag();
        if (tag == static_cast<std::uint8_t>(KValueTag::Null)) return {};
        if (tag != static_cast<std::uint8_t>(KValueTag::Object))
            throw KSerializationError("the data file's root at byte " + std::to_string(at) + " holds " +
                                      TagName(tag) + ", not an object");
        std::size_t id = ReadNewObject(0, Where{});
        // The slot is looked up after the whole graph has been read, since reading adds slots and
        // may move the vector.
        return {_objects[id].owner, _objects[id].type};
    }

    // Objects made inside skipped values are not part of the result; they are emptied so that
    // cycles among them do not outlive the read.
    void ReleaseUnreachable(const KObjectRef& root) {
        // Being made in a skipped value does not decide it: a field that is kept may refer to the
        // same object later on. Only what the root cannot reach is emptied.
        std::unordered_set<const void*> reachable;
        std::vector<KObjectRef> graph = CollectGraph(root, reachable);
        for (ObjectSlot& slot : _objects)
            if (slot.owner && !reachable.count(slot.owner.get()))
                ClearObjectReferences(slot.type, slot.owner.get());
    }

    // -- primitive reads, every one checked against the bytes left --

    std::size_t End() const { return _r.Position() + _r.Remaining(); }
    // The position reported is the end of the available data, not where the failed read began.
    // With 10 bytes in all, a read of 4 at byte 8 reports byte 10.
    [[noreturn]] void Truncated(const std::string& detail = {}) const {
        throw KSerializationError("data file is truncated at byte " + std::to_string(End()) + detail);
    }
    // Called before each read from the BinaryReader, so a short input ends in this class's own
    // error and not in whatever the reader would do.
    void Need(std::size_t n) const {
        if (_r.Remaining() < n) Truncated();
    }
    std::uint8_t U8() {
        Need(1);
        return _r.ReadUInt8();
    }
    std::uint8_t ReadTag() {
        std::size_t at = _r.Position();
        std::uint8_t tag = U8();
        if (tag > kLastTag)
            throw KSerializationError("unknown value tag " + std::to_string(tag) + " at byte " +
                                      std::to_string(at));
        return tag;
    }
    bool ReadBoolByte() {
        std::size_t at = _r.Position();
        std::uint8_t b = U8();
        // Only 0 and 1 are what the writer produces, so another byte points to damaged or
        // misaligned data and is not taken as true.
        if (b > 1)
            throw KSerializationError("bad boolean value " + std::to_string(b) + " at byte " +
                                      std::to_string(at));
        return b == 1;
    }
    void Skip(std::size_t n) {
        Need(n);
        _r.ReadBytes(n);
    }

    // A count, length or index: 7 bits per byte, at most 31 bits in all (never negative).
    std::size_t ReadCount() {
        // Low groups come first, and a set top bit means another byte follows. The bytes AC 02
        // give 0x2C = 44 plus 2 << 7 = 256, so 300.
        std::size_t at = _r.Position();
        std::uint32_t value = 0;
        for (int shift = 0;; shift += 7) {
            std::uint8_t b = U8();
            // The fifth byte may add only bits 28 to 30, which is 0x07 at most. The same test
            // refuses a set continuation bit, so the loop ends after five bytes at the latest and
            // the shift stays below 32.
            if (shift == 28 && b > 0x07)
                throw KSerializationError("malformed count at byte " + std::to_string(at));
            value |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) break;
        }
        return value;
    }
    // A number of stored values, each of which takes at least `bytesEach` bytes.
    std::size_t ReadElementCount(std::size_t bytesEach, const char* what) {
        std::size_t n = ReadCount();
        // Dividing the bytes left, instead of multiplying the count, avoids overflow. With 7 bytes
        // left and 2 per entry, 7 / 2 = 3, so a map of 4 entries is refused before anything is
        // allocated for it.
        if (n > _r.Remaining() / bytesEach)
            Truncated(": " + std::string(what) + " of " + std::to_string(n) + " elements cannot fit in the " +
                      std::to_string(_r.Remaining()) + " bytes left");
        return n;
    }

    // Names pass a real limit. String values pass the largest size_t, so the bytes left are their
    // only bound.
    std::string ReadText(std::size_t maxLength) {
        std::size_t at = _r.Position();
        std::size_t n = ReadCount();
        if (n > maxLength)
            throw KSerializationError("a name of " + std::to_string(n) + " bytes at byte " +
                                      std::to_string(at) + " is longer than the limit of " +
                                      std::to_string(maxLength));
        // Must come before the string is built, so that a length beyond the input cannot cause a
        // large allocation.
        Need(n);
        auto bytes = _r.ReadBytes(n);
        std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!IsValidUtf8(text))
            throw KSerializationError("the text at byte " + std::to_string(at) + " is not valid UTF-8");
        return text;
    }

    // -- type entries --

    TypeEntry& ReadTypeRef(EntryKind expected) {
        // Reads a type number and, if it is the next unused one, the definition that follows it.
        // Every stored type reference must pass through here, even in skipped values, or later
        // numbers would point to the wrong entries.
        std::size_t at = _r.Position();
        std::size_t index = ReadCount();
        if (index > _types.size())
            throw KSerializationError("bad type index " + std::to_string(index) + " at byte " +
                                      std::to_string(at) + ": only " + std::to_string(_types.size()) +
                                      " types are defined");
        // With 2 types known, 0 and 1 refer back, 2 introduces a new one and 3 is an error, since
        // numbers are given without gaps.
        if (index == _types.size()) {
            if (_types.size() >= KBinaryFormatter::MaxTypes)
                throw KSerializationError("too many types at byte " + std::to_string(at));
            std::size_t kindAt = _r.Position();
            std::uint8_t kind = U8();
            // Checked before the cast, so an EntryKind never holds a number outside its three
            // values.
            if (kind < 1 || kind > 3)
                throw KSerializationError("bad type entry kind " + std::to_string(kind) + " at byte " +
                                          std::to_string(kindAt));
            TypeEntry entry;
            entry.kind = static_cast<EntryKind>(kind);
            entry.name = ReadText(KBinaryFormatter::MaxNameLength);
            std::size_t countAt = _r.Position();
            // Every name takes at least the one byte of its length, hence the minimum of 1.
            std::size_t count = ReadElementCount(1, "a type entry");
            if (count > KBinaryFormatter::MaxMembersPerType)
                throw KSerializationError("type '" + entry.name + "' at byte " + std::to_string(countAt) +
                                          " lists " + std::to_string(count) +
                                          " members, more than the limit of " +
                                          std::to_string(KBinaryFormatter::MaxMembersPerType));
            entry.members.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                entry.members.push_back(ReadText(KBinaryFormatter::MaxNameLength));
            _types.push_back(std::move(entry));
        }
        TypeEntry& entry = _types[index];
        // An entry defined for one purpose cannot serve another: an Enum value must not name a
        // class entry, for example.
        if (entry.kind != expected)
            throw KSerializationError("type '" + entry.name + "' used at byte " + std::to_string(at) +
                                      " is " + EntryKindName(entry.kind) + " entry where " +
                                      EntryKindName(expected) + " was expected");
        return entry;
    }

    // The registered class of a class entry, or null when it cannot be read (unknown,
    // an enumeration, abstract, an engine component). `why` says which.
    const TypeInfo* ResolveClass(TypeEntry& e, std::string* why) {
        if (!e.resolved) {
            // Set before the lookup, so an unknown name is remembered too and the registry is not
            // asked again for each object of that class.
            e.resolved = true;
            e.type = TypeRegistry::FindByFullName(e.name);
            if (e.type && !e.type->IsEnum()) {
                e.engineObject = IsEngineObject(e.type);
                std::vector<StoredField> fields = StoredFields(e.type);
                // Marks fields already paired, which makes repeated names pair up in order. If a
                // base and a derived class both have "id", the first stored "id" fills the first
                // such field and the second the other.
                std::vector<bool> used(fields.size(), false);
                for (const std::string& member : e.members) {
                    StoredField slot;
                    // A name may repeat along the base chain: the n-th stored member of a name
                    // fills the n-th field of that name.
                    for (std::size_t i = 0; i < fields.size(); ++i)
                        if (!used[i] && fields[i].field->name == member) {
                            used[i] = true;
                            slot = fields[i];
                            break;
                        }
                    // Added even when no field was found, so that slots and members keep the same
                    // indexes. The empty slot tells ReadMembersInto to skip the value.
                    e.slots.push_back(slot);
                }
            }
        }
        if (!e.type) {
            if (why) *why = "unknown class '" + e.name + "'";
            return nullptr;
        }
        if (e.type->IsEnum()) {
            if (why) *why = "'" + e.name + "' is an enumeration, not a class";
            return nullptr;
        }
        // Abstract classes and engine components are returned here as well; MakeObject refuses
        // them when an object is to be created.
        return e.type;
    }

    const TypeInfo* RequireClass(TypeEntry& e) {
        std::string why;
        const TypeInfo* type = ResolveClass(e, &why);
        if (!type) throw KSerializationError(why);
        return type;
    }

    // -- values --

    [[noreturn]] void Mismatch(std::size_t at, const Where& where, const TypeDesc& d,
                               const std::string& found) {
        // `at` is where the value's tag stands, so the position in the message leads to the start
        // of the value that did not fit.
        throw KSerializationError("kind mismatch at byte " + std::to_string(at) + ": " + where.Describe() +
                                  " expects " + TypeLabel(d) + ", the data holds " + found);
    }
    // Kinds must be equal; numbers are not widened. A field changed from Int16 to Int32 no longer
    // reads data stored with the Int16 tag.
    void Expect(std::uint8_t tag, KValueTag expected, std::size_t at, const Where& where, const TypeDesc& d) {
        if (tag != static_cast<std::uint8_t>(expected)) Mismatch(at, where, d, TagName(tag));
    }
    void CheckDepth(int depth) {
        if (depth > KBinaryFormatter::MaxDepth)
            throw KSerializationError("the data nests deeper than " +
                                      std::to_string(KBinaryFormatter::MaxDepth) + " levels at byte " +
                                      std::to_string(_r.Position()));
    }

    template <class V> V Fixed() {
        // The size of V in memory is also its stored size. A type without a branch of its own
        // below would be read as a double, so a new one needs its own branch.
        Need(sizeof(V));
        if constexpr (std::is_same_v<V, std::int8_t>)
            return _r.ReadInt8();
        else if constexpr (std::is_same_v<V, std::uint8_t>)
            return _r.ReadUInt8();
        else if constexpr (std::is_same_v<V, std::int16_t>)
            return _r.ReadInt16();
        else if constexpr (std::is_same_v<V, std::uint16_t>)
            return _r.ReadUInt16();
        else if constexpr (std::is_same_v<V, std::int32_t>)
            return _r.ReadInt32();
        else if constexpr (std::is_same_v<V, std::uint32_t>)
            return _r.ReadUInt32();
        else if constexpr (std::is_same_v<V, std::int64_t>)
            return _r.ReadInt64();
        else if constexpr (std::is_same_v<V, std::uint64_t>)
            return _r.ReadUInt64();
        else if constexpr (std::is_same_v<V, float>)
            return _r.ReadFloat();
        else
            return _r.ReadDouble();
    }
    template <class V>
    void ReadFixedInto(std::uint8_t tag, KValueTag expected, std::size_t at, const Where& where,
                       const TypeDesc& d, void* dest) {
        Expect(tag, expected, at, where, d);
        *static_cast<V*>(dest) = Fixed<V>();
    }

    // Fills an existing object at `dest`, which must be of the type `d` describes. On an error it
    // may be left partly filled; Read then gives up the whole graph.
    void ReadValueInto(const TypeDesc& d, void* dest, int depth, const Where& where) {
        CheckDepth(depth);
        std::size_t at = _r.Position();
        std::uint8_t tag = ReadTag();
        if (MayHaveSurrogate(d.kind))
            if (const ISerializationSurrogate* s = _formatter.FindSurrogate(d.cpp)) {
                // A type that has a surrogate here accepts only the surrogate form. Data stored
                // member by member as a Struct, before the surrogate was added, is a mismatch.
                Expect(tag, KValueTag::Surrogate, at, where, d);
                ReadSurrogateInto(s, dest, depth, at, where, d);
                return;
            }
        switch (d.kind) {
        case ValueKind::Bool:
            Expect(tag, KValueTag::Bool, at, where, d);
            *static_cast<bool*>(dest) = ReadBoolByte();
            break;
        case ValueKind::Int8:
            ReadFixedInto<std::int8_t>(tag, KValueTag::Int8, at, where, d, dest);
            break;
        case ValueKind::UInt8:
            ReadFixedInto<std::uint8_t>(tag, KValueTag::UInt8, at, where, d, dest);
            break;
        case ValueKind::Int16:
            ReadFixedInto<std::int16_t>(tag, KValueTag::Int16, at, where, d, dest);
            break;
        case ValueKind::UInt16:
            ReadFixedInto<std::uint16_t>(tag, KValueTag::UInt16, at, where, d, dest);
            break;
        case ValueKind::Int32:
            ReadFixedInto<std::int32_t>(tag, KValueTag::Int32, at, where, d, dest);
            break;
        case ValueKind::UInt32:
            ReadFixedInto<std::uint32_t>(tag, KValueTag::UInt32, at, where, d, dest);
            break;
        case ValueKind::Int64:
            ReadFixedInto<std::int64_t>(tag, KValueTag::Int64, at, where, d, dest);
            break;
        case ValueKind::UInt64:
            ReadFixedInto<std::uint64_t>(tag, KValueTag::UInt64, at, where, d, dest);
            break;
        case ValueKind::Float:
            ReadFixedInto<float>(tag, KValueTag::Float, at, where, d, dest);
            break;
        case ValueKind::Double:
            ReadFixedInto<double>(tag, KValueTag::Double, at, where, d, dest);
            break;
        case ValueKind::String:
            Expect(tag, KValueTag::String, at, where, d);
            *static_cast<std::string*>(dest) = ReadText(std::numeric_limits<std::size_t>::max());
            break;
        case ValueKind::Enum: {
            Expect(tag, KValueTag::Enum, at, where, d);
            // The type number must be taken from the data before any comparison, as it may carry
            // the definition of a new entry.
            TypeEntry& e = ReadTypeRef(EntryKind::Enum);
            const TypeInfo* want = _targets.Of(d);
            if (!want)
                Mismatch(at, where, d, "an enumeration '" + e.name + "' (the field's is not registered)");
            // Enumerations are compared by full name, so renaming one makes fields stored under
            // the old name unreadable.
            if (e.name != want->FullName()) Mismatch(at, where, d, "an enumeration '" + e.name + "'");
            std::size_t valueAt = _r.Position();
            std::int64_t number = Fixed<std::int64_t>();
            // enumSet reports false for a number the enumeration cannot take, which can happen
            // because the stored form is wider than the field.
            if (!d.enumSet(dest, number))
                throw KSerializationError("the value " + std::to_string(number) + " at byte " +
                                          std::to_string(valueAt) + " does not fit enumeration '" + e.name +
                                          "'");
            break;
        }
        case ValueKind::Class: {
            Expect(tag, KValueTag::Struct, at, where, d);
            TypeEntry& e = ReadTypeRef(EntryKind::Class);
            const TypeInfo* want = _targets.Of(d);
            if (!want || want->IsEnum())
                Mismatch(at, where, d, "a '" + e.name + "' (the field's is not registered)");
            // A value held in place has no room for another class, not even a derived one, so the
            // name must match exactly. Shared pointers are more lenient and accept subclasses.
            if (e.name != want->FullName()) Mismatch(at, where, d, "a '" + e.name + "'");
            ReadMembersInto(e, RequireClass(e), dest, depth);
            break;
        }
        case ValueKind::SharedPointer:
            ReadSharedInto(d, dest, tag, depth, at, where);
            break;
        case ValueKind::List: {
            Expect(tag, KValueTag::List, at, where, d);
            std::size_t n = ReadElementCount(1, "a list");
            // Elements put there by the constructor are dropped first, so the result holds only
            // what was stored.
            d.resize(dest, 0);
            for (std::size_t i = 0; i < n; ++i) {
                // Grown one element at a time, so a forged count never allocates ahead of the data.
                d.resize(dest, i + 1);
                // The element's address is looked up after the growth, which may have moved the
                // earlier elements.
                ReadElementInto(d, dest, i, depth + 1, where);
            }
            break;
        }
        case ValueKind::Array: {
            Expect(tag, KValueTag::Array, at, where, d);
            std::size_t n = ReadElementCount(1, "an array");
            // A fixed array can neither grow nor be left partly filled, so a changed length in the
            // class makes old data unreadable.
            if (n != d.fixedLength)
                throw KSerializationError("array length mismatch at byte " + std::to_string(at) + ": " +
                                          where.Describe() + " holds " + std::to_string(d.fixedLength) +
                                          " elements, the data " + std::to_string(n));
            for (std::size_t i = 0; i < n; ++i)
                ReadElementInto(d, dest, i, depth + 1, where);
            break;
        }
        case ValueKind::Map: {
            Expect(tag, KValueTag::Map, at, where, d);
            // An entry takes at least 2 bytes: one tag for the key and one for the value.
            std::size_t n = ReadElementCount(2, "a map");
            if (!d.mapEmplace || !d.key->makeDefault)
                throw KSerializationError("cannot read " + where.Describe() + ": its map cannot be filled");
            d.mapClear(dest);
            for (std::size_t i = 0; i < n; ++i) {
                // Each entry gets a fresh key, since the key must be complete before it can be
                // placed in the map. The value is then read directly into the place mapEmplace
                // returns.
                std::shared_ptr<void> key = d.key->makeDefault();
                std::size_t keyAt = _r.Position();
                ReadValueInto(*d.key, key.get(), depth + 1, where);
                void* slot = d.mapEmplace(dest, key.get());
                // A null slot means the key is already present. It is an error and not an
                // overwrite, since a stored map holds each key once.
                if (!slot)
                    throw KSerializationError("duplicate map key at byte " + std::to_string(keyAt) + " in " +
                                              where.Describe());
                ReadValueInto(*d.element, slot, depth + 1, where);
            }
            break;
        }
        default:
            throw KSerializationError("cannot read " + where.Describe() + ": its " + TypeLabel(d) +
                                      " has no stored form");
        }
    }

    void ReadElementInto(const TypeDesc& d, void* container, std::size_t i, int depth, const Where& where) {
        if (d.at) {
            ReadValueInto(*d.element, d.at(container, i), depth, where);
        } else {
            // A packed bit has no address to read into, so the value goes through a local bool and
            // is then set by index.
            bool bit = false;
            ReadValueInto(*d.element, &bit, depth, where);
            d.setBit(container, i, bit);
        }
    }

    // Follows the stored order, not the order of the fields. If the data lists "a", "x", "b" and
    // the class has only "b" and "a", both are filled and "x" is read past. Fields the data does
    // not list keep the value they already have.
    void ReadMembersInto(TypeEntry& e, const TypeInfo* type, void* object, int depth) {
        const TypeInfo* lastOwner = nullptr;
        void* base = nullptr;
        for (std::size_t i = 0; i < e.members.size(); ++i) {
            const StoredField& slot = e.slots[i];
            if (!slot.field) {
                // The bytes must still be consumed, because values carry no overall length and the
                // next member starts right after this one.
                SkipValue(depth + 1);
                continue;
            }
            if (slot.owner != lastOwner) {
                base = type->Upcast(object, slot.owner);
                lastOwner = slot.owner;
            }
            ReadValueInto(*slot.field->type, slot.field->address(base), depth + 1, Where{type, slot.field});
        }
    }

    // Makes the object of an Object record (its tag already read), registers its id before its
    // fields are read (so that they may refer back to it) and fills it. Returns the id.
    std::size_t ReadNewObject(int depth, const Where& where) {
        std::size_t at = _r.Position();
        TypeEntry& e = ReadTypeRef(EntryKind::Class);
        // Filled only when the class cannot be resolved; the position is added here because
        // ResolveClass does not know it.
        std::string why;
        const TypeInfo* type = ResolveClass(e, &why);
        if (!type) throw KSerializationError(why + " at byte " + std::to_string(at));
        return MakeObject(e, type, depth, at);
    }

    std::size_t MakeObject(TypeEntry& e, const TypeInfo* type, int depth, std::size_t at) {
        if (e.engineObject)
            throw KSerializationError("class '" + e.name + "' at byte " + std::to_string(at) +
                                      " is an engine component, which data files do not hold");
        if (type->IsAbstract())
            throw KSerializationError("class '" + e.name + "' at byte " + std::to_string(at) +
                                      " cannot be created");
        // The owner is made straight after creation, so that the object is destroyed through its
        // registered class if anything later throws. The deleter needs `type` because the pointer
        // itself is untyped.
        void* raw = type->Create();
        std::shared_ptr<void> owner(raw, [type](void* p) { type->Destroy(p); });
        std::size_t id = _objects.size();
        // Comes before the members are read, so that they can refer to this object by number. At
        // that moment the object may still be only partly filled.
        _objects.push_back({owner, type, &e});
        ReadMembersInto(e, type, raw, depth);
        // A number and not a reference to the slot: reading the members may have added more
        // objects and moved the vector.
        return id;
    }

    std::size_t ReadObjectRef() {
        std::size_t at = _r.Position();
        std::size_t id = ReadCount();
        // References only point backwards, so an object must have been started before it is named.
        // One that is still being filled counts as started, which is how cycles are closed.
        if (id >= _objects.size())
            throw KSerializationError("bad object reference " + std::to_string(id) + " at byte " +
                                      std::to_string(at) + ": only " + std::to_string(_objects.size()) +
                                      " objects come before it");
        return id;
    }

    void ReadSharedInto(const TypeDesc& d, void* dest, std::uint8_t tag, int depth, std::size_t at,
                        const Where& where) {
        std::size_t id = 0;
        if (tag == static_cast<std::uint8_t>(KValueTag::Null)) {
            d.sharedAssign(dest, nullptr, nullptr);
            return;
        } else if (tag == static_cast<std::uint8_t>(KValueTag::Object)) {
            id = ReadNewObject(depth, where);
        } else if (tag == static_cast<std::uint8_t>(KValueTag::ObjectRef)) {
            id = ReadObjectRef();
        } else {
            Mismatch(at, where, d, TagName(tag));
        }
        // Taken only after ReadNewObject has returned, because nested objects can move the
        // vector's storage.
        const ObjectSlot& slot = _objects[id];
        // The object exists in the data, but its class is unknown here and only a placeholder was
        // kept. Skipped values may refer to it; a real field cannot.
        if (!slot.owner)
            throw KSerializationError("object " + std::to_string(id) + " referred to at byte " +
                                      std::to_string(at) + " is of unknown class '" + slot.entry->name + "'");
        const TypeInfo* want = _targets.Of(d);
        // The class is checked after the object has been read. On a mismatch the object is already
        // in `_objects`, and the handler in Read empties it.
        if (!want || !slot.type->IsSubclassOf(want))
            Mismatch(at, where, d,
                     "object " + std::to_string(id) + " of class '" + slot.type->FullName() + "'");
        // The owner keeps the whole object alive, while the second pointer is adjusted to the
        // field's class, since a base class may start at another address inside the object.
        d.sharedAssign(dest, slot.owner, slot.type->Upcast(slot.owner.get(), want));
    }

    void ReadSurrogateInto(const ISerializationSurrogate* s, void* dest, int depth, std::size_t at,
                           const Where& where, const TypeDesc& d) {
        TypeEntry& e = ReadTypeRef(EntryKind::Value);
        if (e.name != s->TypeName()) Mismatch(at, where, d, "a '" + e.name + "'");
        // Matches the depth the writer charges for surrogate members; a value without members
        // needs no further level.
        if (!e.members.empty()) CheckDepth(depth + 1);
        KSerializationInfo info;
        for (const std::string& name : e.members) {
            std::size_t memberAt = _r.Position();
            std::uint8_t tag = ReadTag();
            // A placeholder that each accepted case replaces; the default case throws, so Unknown
            // never reaches the info.
            KSerializationInfo::Member m{name, ValueKind::Unknown, false};
            switch (static_cast<KValueTag>(tag)) {
            case KValueTag::Bool:
                m = {name, ValueKind::Bool, ReadBoolByte()};
                break;
            case KValueTag::Int8:
                // Widened to the 64-bit form the info uses for signed numbers, while the kind
                // keeps the stored width. WriteSurrogate undoes this when it writes.
                m = {name, ValueKind::Int8, std::int64_t(Fixed<std::int8_t>())};
                break;
            case KValueTag::UInt8:
                m = {name, ValueKind::UInt8, std::uint64_t(Fixed<std::uint8_t>())};
                break;
            case KValueTag::Int16:
                m = {name, ValueKind::Int16, std::int64_t(Fixed<std::int16_t>())};
                break;
            case KValueTag::UInt16:
                m = {name, ValueKind::UInt16, std::uint64_t(Fixed<std::uint16_t>())};
                break;
            case KValueTag::Int32:
                m = {name, ValueKind::Int32, std::int64_t(Fixed<std::int32_t>())};
                break;
            case KValueTag::UInt32:
                m = {name, ValueKind::UInt32, std::uint64_t(Fixed<std::uint32_t>())};
                break;
            case KValueTag::Int64:
                m = {name, ValueKind::Int64, Fixed<std::int64_t>()};
                break;
            case KValueTag::UInt64:
                m = {name, ValueKind::UInt64, Fixed<std::uint64_t>()};
                break;
            case KValueTag::Float:
                m = {name, ValueKind::Float, Fixed<float>()};
                break;
            case KValueTag::Double:
                m = {name, ValueKind::Double, Fixed<double>()};
                break;
            case KValueTag::String:
                m = {name, ValueKind::String, ReadText(std::numeric_limits<std::size_t>::max())};
                break;
            default:
                throw KSerializationError("member '" + name + "' of a '" + e.name + "' at byte " +
                                          std::to_string(memberAt) + " holds " + TagName(tag) +
                                          "; members are primitive values");
            }
            // Members are collected under their stored names without checking that the surrogate
            // wants them; it picks out and checks what it needs in SetObjectData.
            info.AddMember(std::move(m));
        }
        try {
            s->SetObjectData(dest, info);
        } catch (const KSerializationError& error) {
            // The surrogate knows only its members, so its message is wrapped with the type, the
            // position and the field. Other exceptions pass through unchanged.
            throw KSerializationError("the '" + e.name + "' at byte " + std::to_string(at) + " in " +
                                      where.Describe() + " cannot be built: " + error.what());
        }
    }

    // Reads past one value the reader has no field for. Objects of known classes inside it are
    // still made, so later references to them work.
    void SkipValue(int depth) {
        // Skipping recurses just like reading, so it needs the same limit.
        CheckDepth(depth);
        std::uint8_t tag = ReadTag();
        switch (static_cast<KValueTag>(tag)) {
        case KValueTag::Null:
            break;
        case KValueTag::Bool:
            ReadBoolByte();
            break;
        case KValueTag::Int8:
        case KValueTag::UInt8:
            Skip(1);
            break;
        case KValueTag::Int16:
        case KValueTag::UInt16:
            Skip(2);
            break;
        case KValueTag::Int32:
        case KValueTag::UInt32:
        case KValueTag::Float:
            Skip(4);
            break;
        case KValueTag::Int64:
        case KValueTag::UInt64:
        case KValueTag::Double:
            Skip(8);
            break;
        case KValueTag::String:
            ReadText(std::numeric_limits<std::size_t>::max());
            break;
        case KValueTag::Enum:
            // Skipped values may hold the first use of a type, and its definition with it. The
            // entry has to be recorded, and then 8 bytes of the number remain.
            ReadTypeRef(EntryKind::Enum);
            Skip(8);
            break;
        case KValueTag::List:
        case KValueTag::Array: {
            std::size_t n = ReadElementCount(1, "a list");
            for (std::size_t i = 0; i < n; ++i)
                SkipValue(depth + 1);
            break;
        }
        case KValueTag::Map: {
            std::size_t n = ReadElementCount(2, "a map");
            // A key and a value for each of the n entries, all skipped alike. The count was
            // checked against the bytes left, so doubling it stays in range.
            for (std::size_t i = 0; i < 2 * n; ++i)
                SkipValue(depth + 1);
            break;
        }
        case KValueTag::Object: {
            std::size_t at = _r.Position();
            TypeEntry& e = ReadTypeRef(EntryKind::Class);
            _skippedObjects = true;
            if (const TypeInfo* type = ResolveClass(e, nullptr)) {
                MakeObject(e, type, depth, at);
            } else {
                // Keeps the numbering in step with the writer. If the skipped object is number 3
                // and got no slot, the next object would become 3 here but be called 4 in the
                // data.
                _objects.push_back({nullptr, nullptr, &e});
                for (std::size_t i = 0; i < e.members.size(); ++i)
                    SkipValue(depth + 1);
            }
            break;
        }
        case KValueTag::ObjectRef:
            ReadObjectRef();
            break;
        case KValueTag::Struct: {
            // The class need not be registered: the entry's member count is enough to step over
            // the value, and values held in place take no object number.
            TypeEntry& e = ReadTypeRef(EntryKind::Class);
            for (std::size_t i = 0; i < e.members.size(); ++i)
                SkipValue(depth + 1);
            break;
        }
        case KValueTag::Surrogate: {
            TypeEntry& e = ReadTypeRef(EntryKind::Value);
            for (std::size_t i = 0; i < e.members.size(); ++i)
                SkipValue(depth + 1);
            break;
        }
        }
    }

    const KBinaryFormatter& _formatter;
    BinaryReader& _r;
    std::deque<TypeEntry> _types; // a deque: entries stay put while later ones are added
    std::vector<ObjectSlot> _objects;
    // Set when a skipped value contained an object; tells Read to look for objects outside the
    // result.
    bool _skippedObjects = false;
    TargetCache _targets;
};

} // namespace

void KBinaryFormatter::AddSurrogate(std::unique_ptr<ISerializationSurrogate> surrogate) {
    if (!surrogate) return;
    // Removes a match on either the type or the name, so one new surrogate can replace two old
    // ones. This keeps both lookups below unambiguous.
    std::erase_if(_surrogates, [&](const std::unique_ptr<ISerializationSurrogate>& s) {
        return s->Type() == surrogate->Type() || s->TypeName() == surrogate->TypeName();
    });
    _surrogates.push_back(std::move(surrogate));
}

// The formatter keeps ownership, and the pointer is good only until AddSurrogate replaces that
// surrogate. None should be added while a graph is being written or read.
const ISerializationSurrogate* KBinaryFormatter::FindSurrogate(std::type_index type) const {
    for (const auto& s : _surrogates)
        if (s->Type() == type) return s.get();
    return nullptr;
}

const ISerializationSurrogate* KBinaryFormatter::FindSurrogate(std::string_view typeName) const {
    for (const auto& s : _surrogates)
        if (s->TypeName() == typeName) return s.get();
    return nullptr;
}

// A new GraphWriter for each call means every graph carries its own type definitions and numbering
// and can be read without the ones before it.
void KBinaryFormatter::SerializeObject(BinaryWriter& writer, const TypeInfo* type, const void* object) const {
    GraphWriter(*this, writer).Write(type, object);
}

// Stops right after the graph and does not look at what follows, so graphs stored one after
// another can be read from one reader. Callers that expect nothing more use RequireEnd.
KObjectRef KBinaryFormatter::Deserialize(BinaryReader& reader) const {
    return GraphReader(*this, reader).Read();
}

KObjectRef KBinaryFormatter::Deserialize(std::span<const std::uint8_t> bytes) const {
    BinaryReader reader(bytes);
    KObjectRef root = Deserialize(reader);
    // The bytes are taken to hold exactly one graph, so anything left over is an error.
    RequireEnd(reader, root);
    return root;
}

void KBinaryFormatter::RequireEnd(const BinaryReader& reader, const KObjectRef& graph) {
    if (reader.IsAtEnd()) return;
    std::size_t at = reader.Position();
    std::size_t extra = reader.Remaining();
    // The caller never receives the graph when this throws, so its references are cut first;
    // objects in a cycle would otherwise stay alive.
    ReleaseGraph(graph);
    throw KSerializationError("data file has " + std::to_string(extra) +
                              " bytes of trailing garbage after byte " + std::to_string(at));
}

// For a graph that is no longer wanted. Every object reached loses its shared pointers, lists and
// maps, including objects that others still hold, so nothing in it should be used afterwards. An
// empty root does nothing.
void KBinaryFormatter::ReleaseGraph(const KObjectRef& root) {
    std::unordered_set<const void*> seen;
    std::vector<KObjectRef> graph = CollectGraph(root, seen);
    // Every object is kept alive by `graph` while the references between them are dropped.
    for (const KObjectRef& o : graph)
        ClearObjectReferences(o.type, o.object.get());
}

// `want` may be null when the wanted class is not registered; the message then uses the C++ type's
// own name. `object` must not be empty, since its class is read without a test.
void KBinaryFormatter::ThrowWrongType(const KObjectRef& object, const TypeInfo* want,
                                      std::type_index wantCpp) {
    throw KSerializationError("the data holds a '" + object.type->FullName() + "', not a '" +
                              (want ? want->FullName() : std::string(wantCpp.name())) + "'");
}

void KBinaryFormatter::ThrowUnregistered(std::type_index type) {
    throw KSerializationError(std::string("cannot store an object of class ") + type.name() +
                              ": the class is not registered");
}

} // namespace Kavro
