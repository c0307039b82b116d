// The binary formatter's public operations (surrogates, writing and reading a graph, releasing
// one) and the helpers its writer and reader share (KBinaryFormatterInternal.h). The writer is
// in KBinaryFormatterWriter.cpp, the reader in KBinaryFormatterReader.cpp.
#include "framework/data/KBinaryFormatter.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "framework/data/KBinaryFormatterInternal.h"
#include "platform/core/ValueKinds.h"

namespace Kavro {
namespace KBinaryFormatterInternal {

// The table is indexed by the raw tag byte, so its order must match the numbering of KValueTag:
// tag 2 gives "Int8". Anything above kLastTag gets a fixed text instead of an index past the end,
// so an unchecked byte may be passed in.
const char* TagName(std::uint8_t tag) {
    static const char* const names[] = {"Null",      "Bool",   "Int8",     "UInt8",  "Int16", "UInt16",
                                        "Int32",     "UInt32", "Int64",    "UInt64", "Float", "Double",
                                        "String",    "Enum",   "List",     "Array",  "Map",   "Object",
                                        "ObjectRef", "Struct", "Surrogate"};
    return tag <= kLastTag ? names[tag] : "an unknown tag";
}

const char* EntryKindName(EntryKind kind) {
    switch (kind) {
    case EntryKind::Class:
        return "a class";
    case EntryKind::Enum:
        return "an enumeration";
    case EntryKind::Value:
        return "a value";
    }
    // Reached by a value outside the three kinds, such as one cast from a number.
    return "an unknown";
}

// The tag of each primitive kind, and the kind of each primitive tag.
KValueTag PrimitiveTag(ValueKind kind) {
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
    // Null doubles as "not a primitive": enumerations, containers, classes and pointers all end
    // here.
    default:
        return KValueTag::Null;
    }
}

// The inverse is found by trying PrimitiveTag on each listed kind, so the pairs are written down
// only once. A new primitive kind must join both the switch above and this list. The Null tag
// yields Unknown, because no listed kind maps to it.
ValueKind PrimitiveKind(std::uint8_t tag) {
    for (ValueKind kind : {ValueKind::Bool, ValueKind::Int8, ValueKind::UInt8, ValueKind::Int16,
                           ValueKind::UInt16, ValueKind::Int32, ValueKind::UInt32, ValueKind::Int64,
                           ValueKind::UInt64, ValueKind::Float, ValueKind::Double, ValueKind::String})
        if (static_cast<std::uint8_t>(PrimitiveTag(kind)) == tag) return kind;
    return ValueKind::Unknown;
}

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// Target() is null for a type without registration; the text then falls back to the C++ name,
// whose spelling depends on the compiler.
std::string TypeLabel(const TypeDesc& d) {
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
    case ValueKind::Unknown:
        return std::string("unsupported type ") + d.cpp.name();
    default: // the scalar kinds
        return ValueKindName(d.kind);
    }
}

std::vector<StoredField> StoredFields(const TypeInfo* type) {
    return KStoredFields(type);
}

bool IsEngineObject(const TypeInfo* type) {
    return IsEngineComponent(type);
}

// Unknown is included, so a type that has no value kind of its own is not ruled out before its
// surrogate is looked up.
bool MayHaveSurrogate(ValueKind kind) {
    return kind == ValueKind::Class || kind == ValueKind::Vector2 || kind == ValueKind::Vector3 ||
           kind == ValueKind::Quaternion || kind == ValueKind::Unknown;
}

namespace {

// Calls `visit` for every shared pointer inside a value (containers and by-value classes
// included; map keys too).
template <class F>
void VisitSharedPointers(const TypeDesc& d, const void* value, const F& visit) {
    // The walk goes down through values held in place and stops at each shared pointer without
    // following it. Recursion depth therefore depends on how values are nested, not on links
    // between objects, and cyclic graphs cannot trap it.
    switch (d.kind) {
    case ValueKind::SharedPointer:
        visit(d, value);
        break;
    case ValueKind::List:
    case ValueKind::Array:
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
        // A field may be declared in a base class, whose part of the object can start at another
        // address. Upcast moves to that part before the field's address is taken.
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
    // Works on the same kinds as VisitSharedPointers. Raw pointers, handles and plain values are
    // left as they are.
    switch (d.kind) {
    case ValueKind::SharedPointer:
        d.sharedAssign(value, nullptr, nullptr);
        break;
    case ValueKind::List:
        // Shrinking to 0 destroys the elements together with any pointers inside them, so no
        // recursion is needed. It empties every resizable list, even one of plain numbers.
        if (d.resize) d.resize(value, 0);
        break;
    case ValueKind::Array:
        // A fixed-length array cannot shrink, so its elements are cleared one by one.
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

} // namespace

void ClearObjectReferences(const TypeInfo* type, void* object) {
    for (const StoredField& f : StoredFields(type))
        ClearReferences(*f.field->type, f.field->address(type->Upcast(object, f.owner)));
}

// Breadth-first walk in which the result list is also the work queue. With root A pointing to B
// and C, and B pointing back to A, the result is A, B, C: the second A is already in `seen`. The
// caller's set is extended, not reset; the root itself is added without checking it.
std::vector<KObjectRef> CollectGraph(const KObjectRef& root, std::unordered_set<const void*>& seen) {
    std::vector<KObjectRef> all;
    if (!root) return all;
    seen.insert(root.object.get());
    all.push_back(root);
    for (std::size_t next = 0; next < all.size(); ++next) {
        // A copy, since push_back in the visitor can reallocate `all` and a reference into it
        // would dangle.
        KObjectRef current = all[next];
        for (const StoredField& f : StoredFields(current.type)) {
            const void* value = f.field->address(current.type->Upcast(current.object.get(), f.owner));
            VisitSharedPointers(*f.field->type, value, [&](const TypeDesc& d, const void* ptr) {
                std::shared_ptr<const void> target = d.sharedObject(ptr);
                if (!target) return;
                // The lookup uses the object's dynamic type, so the fields of a derived class are
                // walked even through a pointer to its base.
                const TypeInfo* type = TypeRegistry::Find(d.sharedDynamicType(ptr));
                // The type is tested first, so an object of an unregistered type is neither listed
                // nor marked as seen, and pointers inside it are not followed.
                if (!type || !seen.insert(target.get()).second) return;
                all.push_back({std::const_pointer_cast<void>(target), type});
            });
        }
    }
    return all;
}

} // namespace KBinaryFormatterInternal

using namespace KBinaryFormatterInternal;

void KBinaryFormatter::AddSurrogate(std::unique_ptr<ISerializationSurrogate> surrogate) {
    if (!surrogate) return;
    // A match on either key removes the old entry, which keeps both lookups unambiguous. With X
    // stored as "a" and Y as "b", adding X as "b" removes both.
    std::erase_if(surrogates_, [&](const std::unique_ptr<ISerializationSurrogate>& s) {
        return s->Type() == surrogate->Type() || s->TypeName() == surrogate->TypeName();
    });
    surrogates_.push_back(std::move(surrogate));
}

// The formatter keeps ownership; the pointer dies when AddSurrogate replaces that entry.
const ISerializationSurrogate* KBinaryFormatter::FindSurrogate(std::type_index type) const {
    for (const auto& s : surrogates_)
        if (s->Type() == type) return s.get();
    return nullptr;
}

const ISerializationSurrogate* KBinaryFormatter::FindSurrogate(std::string_view typeName) const {
    for (const auto& s : surrogates_)
        if (s->TypeName() == typeName) return s.get();
    return nullptr;
}

void KBinaryFormatter::SerializeObject(BinaryWriter& writer, const TypeInfo* type, const void* object) const {
    WriteObjectGraph(*this, writer, type, object);
}

KObjectRef KBinaryFormatter::Deserialize(BinaryReader& reader) const {
    return ReadObjectGraph(*this, reader);
}

// The bytes must hold exactly one graph. The reader overload makes no such check and leaves what
// follows to its caller.
KObjectRef KBinaryFormatter::Deserialize(std::span<const std::uint8_t> bytes) const {
    BinaryReader reader(bytes);
    KObjectRef root = Deserialize(reader);
    RequireEnd(reader, root);
    return root;
}

void KBinaryFormatter::RequireEnd(const BinaryReader& reader, const KObjectRef& graph) {
    if (reader.IsAtEnd()) return;
    std::size_t at = reader.Position();
    std::size_t extra = reader.Remaining();
    // Objects that point at each other would keep themselves alive once the exception discards the
    // caller's reference, so the links are cut before throwing.
    ReleaseGraph(graph);
    throw KSerializationError("data file has " + std::to_string(extra) +
                              " bytes of trailing garbage after byte " + std::to_string(at));
}

// Cuts cycles that reference counting alone would never free. Objects still held elsewhere
// survive, but with their pointers, lists and maps emptied. An empty root does nothing.
void KBinaryFormatter::ReleaseGraph(const KObjectRef& root) {
    std::unordered_set<const void*> seen;
    std::vector<KObjectRef> graph = CollectGraph(root, seen);
    // Every object is kept alive by `graph` while the references between them are dropped.
    for (const KObjectRef& o : graph)
        ClearObjectReferences(o.type, o.object.get());
}

// `object` must not be empty, as its type is read unchecked; `want` may be null.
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
