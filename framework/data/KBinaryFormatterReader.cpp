// The binary formatter's reader: bytes back to one object graph, safe on untrusted input.
// Every count, length, index and tag is checked against the bytes left and the formatter's
// limits before it is used; members the reader has no field for are read past (objects of
// known classes inside them are still made, so that later references to them hold).
//
// Read first: GraphReader::Read (clean-up on failure), ReadGraph (the file head), ReadValueInto
// (one value by kind), ReadTypeRef and ResolveClass (type entries), SkipValue.
#include <algorithm>
#include <deque>
#include <limits>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "framework/data/KBinaryFormatterInternal.h"
#include "framework/data/KUtf8.h"
#include "platform/core/ValueKinds.h"

namespace Kavro::KBinaryFormatterInternal {
namespace {

// Rebuilds an object graph by recursive descent over the stored bytes. ReadObjectGraph runs a
// GraphReader for a single pass: Read checks the head and makes the root, then ReadMembersInto and
// ReadValueInto call each other down through fields, elements and shared pointers, while SkipValue
// walks the parts no field takes. Two tables grow on the way and are addressed by position:
// _types, with entries defined inline at their first use, and _objects, where the index is the
// object's id. Both rely on records being consumed in stored order, so skipped data must feed them
// too.
struct TypeEntry {
    EntryKind kind = EntryKind::Class;
    std::string name;
    std::vector<std::string> members;
    // Filled on first use: the registered class or enumeration (null when unknown), and for
    // classes the field each stored member fills (a null field: the member is skipped).
    bool resolved = false;
    const TypeInfo* type = nullptr;
    bool engineObject = false;
    std::vector<StoredField> slots;
};

// One slot per Object record, pushed in stored order, so that the index in _objects equals the id
// a later ObjectRef carries. Records of unknown classes take a slot as well: if ids 0 to 2 are
// taken and an unknown object is skipped, it becomes 3 and the next object is 4, as the data
// expects.
struct ObjectSlot {
    std::shared_ptr<void> owner; // null for an object of an unknown class inside a skipped value
    const TypeInfo* type = nullptr;
    // Kept so that a reference to an object that could not be made can still name its class; it
    // points into _types.
    const TypeEntry* entry = nullptr;
};

// Holds the state of one pass over one graph. Type indexes and object ids count from zero for each
// instance, so an instance must not be used for a second graph.
class GraphReader {
public:
    GraphReader(const KBinaryFormatter& formatter, BinaryReader& reader)
        : _formatter(formatter), _r(reader) {}

    // On success the result keeps the graph alive once this reader and its _objects are gone. The
    // try block also covers ReleaseUnreachable, so a failure there gets the same clean-up as a
    // failed read.
    KObjectRef Read() {
        try {
            KObjectRef root = ReadGraph();
            if (_skippedObjects) ReleaseUnreachable(root);
            return root;
        } catch (...) {
            // Objects made so far may refer to each other; empty them so none is leaked.
            for (ObjectSlot& slot : _objects)
                if (slot.owner) ClearObjectReferences(slot.type, slot.owner.get());
            // Must come after the loop above: the slots keep each object alive while the
            // references between them are dropped, and this then frees the objects themselves.
            _objects.clear();
            throw;
        }
    }

private:
    // Reads the mark, the version and the root value. The reader may start in the middle of a
    // larger buffer, so the positions in messages are the reader's own and not offsets from the
    // mark.
    KObjectRef ReadGraph() {
        std::size_t start = _r.Position();
        Need(sizeof(KBinaryFormatter::Magic));
        auto magic = _r.ReadBytes(sizeof(KBinaryFormatter::Magic));
        if (!std::equal(magic.begin(), magic.end(), std::begin(KBinaryFormatter::Magic)))
            throw KSerializationError("not a data file: no data file mark at byte " + std::to_string(start));
        std::size_t versionAt = _r.Position();
        Need(2);
        // Only an exact match is accepted; an older number is refused just like a newer one.
        std::uint16_t version = _r.ReadUInt16();
        if (version != KBinaryFormatter::FormatVersion)
            throw KSerializationError("unsupported data file version " + std::to_string(version) +
                                      " at byte " + std::to_string(versionAt) +
                                      " (this reader knows version " +
                                      std::to_string(KBinaryFormatter::FormatVersion) + ")");
        std::size_t at = _r.Position();
        std::uint8_t tag = ReadTag();
        // A Null root is the empty graph: the result holds neither object nor type, and nothing
        // after the tag is consumed.
        if (tag == static_cast<std::uint8_t>(KValueTag::Null)) return {};
        // An ObjectRef cannot be a root either, since no object comes before it to refer to.
        if (tag != static_cast<std::uint8_t>(KValueTag::Object))
            throw KSerializationError("the data file's root at byte " + std::to_string(at) + " holds " +
                                      TagName(tag) + ", not an object");
        // The root sits at depth 0 and its fields at depth 1. It is the first object made, so its
        // id is 0.
        std::size_t id = ReadNewObject(0, Where{});
        return {_objects[id].owner, _objects[id].type};
    }

    // Objects made inside skipped values are not part of the result; they are emptied so that
    // cycles among them do not outlive the read.
    void ReleaseUnreachable(const KObjectRef& root) {
        // An object first met inside a skipped value may still be referred to by a field that was
        // kept. Reachability from the root therefore decides what is emptied, not the place where
        // the object was made.
        std::unordered_set<const void*> reachable;
        std::vector<KObjectRef> graph = CollectGraph(root, reachable);
        for (ObjectSlot& slot : _objects)
            if (slot.owner && !reachable.count(slot.owner.get()))
                ClearObjectReferences(slot.type, slot.owner.get());
    }

    // -- primitive reads, every one checked against the bytes left --

    std::size_t End() const { return _r.Position() + _r.Remaining(); }
    // The byte reported is the end of the data, not the start of the value that did not fit: with
    // 40 bytes in all and a value of 8 starting at 36, the message says byte 40.
    [[noreturn]] void Truncated(const std::string& detail = {}) const {
        throw KSerializationError("data file is truncated at byte " + std::to_string(End()) + detail);
    }
    // Has to run before each raw read of the BinaryReader, so that running short ends in this
    // formatter's own error with its position.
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
    // Accepts just 0 and 1, so a damaged byte is reported instead of being read as true.
    bool ReadBoolByte() {
        std::size_t at = _r.Position();
        std::uint8_t b = U8();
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
        std::size_t at = _r.Position();
        std::uint32_t value = 0;
        for (int shift = 0;; shift += 7) {
            std::uint8_t b = U8();
            // The fifth byte may add only three bits and may not continue, as 0x08 and above are
            // refused. The largest count is thus 0xFF 0xFF 0xFF 0xFF 0x07 = 2147483647, and the
            // loop ends after five bytes at the latest.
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
        // Dividing the bytes left, rather than multiplying the count, rules out overflow. With 10
        // bytes left and 2 bytes each, a count of 5 passes and 6 fails before any element is made.
        if (n > _r.Remaining() / bytesEach)
            Truncated(": " + std::string(what) + " of " + std::to_string(n) + " elements cannot fit in the " +
                      std::to_string(_r.Remaining()) + " bytes left");
        return n;
    }

    // Reads a length, then that many bytes of UTF-8. The limit is tested before the bytes are
    // asked for, so an overlong name is reported as such even when the data is also too short.
    // String values pass the largest size_t, which leaves the bytes left as their only bound.
    std::string ReadText(std::size_t maxLength) {
        std::size_t at = _r.Position();
        std::size_t n = ReadCount();
        if (n > maxLength)
            throw KSerializationError("a name of " + std::to_string(n) + " bytes at byte " +
                                      std::to_string(at) + " is longer than the limit of " +
                                      std::to_string(maxLength));
        Need(n);
        auto bytes = _r.ReadBytes(n);
        std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!IsValidUtf8(text))
            throw KSerializationError("the text at byte " + std::to_string(at) + " is not valid UTF-8");
        return text;
    }

    // -- type entries --

    TypeEntry& ReadTypeRef(EntryKind expected) {
        std::size_t at = _r.Position();
        std::size_t index = ReadCount();
        if (index > _types.size())
            throw KSerializationError("bad type index " + std::to_string(index) + " at byte " +
                                      std::to_string(at) + ": only " + std::to_string(_types.size()) +
                                      " types are defined");
        if (index == _types.size()) {
            if (_types.size() >= KBinaryFormatter::MaxTypes)
                throw KSerializationError("too many types at byte " + std::to_string(at));
            std::size_t kindAt = _r.Position();
            std::uint8_t kind = U8();
            if (kind < 1 || kind > 3)
                throw KSerializationError("bad type entry kind " + std::to_string(kind) + " at byte " +
                                          std::to_string(kindAt));
            TypeEntry entry;
            entry.kind = static_cast<EntryKind>(kind);
            entry.name = ReadText(KBinaryFormatter::MaxNameLength);
            std::size_t countAt = _r.Position();
            // A member name takes at least its one length byte, hence the 1.
            std::size_t count = ReadElementCount(1, "a type entry");
            if (count > KBinaryFormatter::MaxMembersPerType)
                throw KSerializationError("type '" + entry.name + "' at byte " + std::to_string(countAt) +
                                          " lists " + std::to_string(count) +
                                          " members, more than the limit of " +
                                          std::to_string(KBinaryFormatter::MaxMembersPerType));
            entry.members.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                entry.members.push_back(ReadText(KBinaryFormatter::MaxNameLength));
            // The entry joins the table before its kind is compared with the expected one, and
            // only once all its member names have been read.
            _types.push_back(std::move(entry));
        }
        TypeEntry& entry = _types[index];
        // Checked on each use, not just at the definition, since a later index may point to an
        // entry of another kind.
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
            e.resolved = true;
            e.type = TypeRegistry::FindByFullName(e.name);
            if (e.type && !e.type->IsEnum()) {
                e.engineObject = IsEngineObject(e.type);
                std::vector<StoredField> fields = StoredFields(e.type);
                // Marks fields already claimed by an earlier member. If the class has two fields
                // named `id` and the data lists `id` three times, the first two members fill them
                // in order and the third finds none free.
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
                    // Pushed even when no field matched, so that slots[i] belongs to members[i]. A
                    // field that no stored member names gets no slot and keeps the value it had
                    // before the read.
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
        return e.type;
    }

    // For by-value classes, where no class means no way to fill the field. It also makes sure
    // `slots` is filled before ReadMembersInto indexes it.
    const TypeInfo* RequireClass(TypeEntry& e) {
        std::string why;
        const TypeInfo* type = ResolveClass(e, &why);
        if (!type) throw KSerializationError(why);
        return type;
    }

    // -- values --

    [[noreturn]] void Mismatch(std::size_t at, const Where& where, const TypeDesc& d,
                               const std::string& found) {
        throw KSerializationError("kind mismatch at byte " + std::to_string(at) + ": " + where.Describe() +
                                  " expects " + TypeLabel(d) + ", the data holds " + found);
    }
    void Expect(std::uint8_t tag, KValueTag expected, std::size_t at, const Where& where, const TypeDesc& d) {
        if (tag != static_cast<std::uint8_t>(expected)) Mismatch(at, where, d, TagName(tag));
    }
    // Bounds the recursion, and with it the stack that nested data can use. Depth 256 is still
    // accepted, 257 is not.
    void CheckDepth(int depth) {
        if (depth > KBinaryFormatter::MaxDepth)
            throw KSerializationError("the data nests deeper than " +
                                      std::to_string(KBinaryFormatter::MaxDepth) + " levels at byte " +
                                      std::to_string(_r.Position()));
    }

    // Picks the reader call by exact type. The final branch takes whatever is not listed above it
    // as a double, so a new fixed-size type needs its own branch.
    template <class V>
    V Fixed() {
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
    // A primitive value's bytes (its tag already read and checked).
    template <class V>
    V Primitive() {
        if constexpr (std::is_same_v<V, bool>)
            return ReadBoolByte();
        else if constexpr (std::is_same_v<V, std::string>)
            return ReadText(std::numeric_limits<std::size_t>::max());
        else
            return Fixed<V>();
    }

    // Reads one tagged value into `dest`, which must already be a live value of the type `d`
    // describes, because it is assigned to or filled in place. The field's type decides what is
    // acceptable and the tag must agree with it. `where` serves messages only and is passed on
    // unchanged to elements, so an error inside a list names the field that holds the list.
    void ReadValueInto(const TypeDesc& d, void* dest, int depth, const Where& where) {
        CheckDepth(depth);
        std::size_t at = _r.Position();
        std::uint8_t tag = ReadTag();
        // Comes before the choice by kind: once a type has a surrogate, the Struct form of a
        // registered class is no longer accepted for it, only the Surrogate form.
        if (MayHaveSurrogate(d.kind))
            if (const ISerializationSurrogate* s = _formatter.FindSurrogate(d.cpp)) {
                Expect(tag, KValueTag::Surrogate, at, where, d);
                ReadSurrogateInto(s, dest, depth, at, where, d);
                return;
            }
        if (IsScalarKind(d.kind)) {
            VisitScalarKind(
                d.kind,
                [&](auto kindTag) {
                    using T = typename decltype(kindTag)::Type;
                    if constexpr (IsEngineVectorType<T>) {
                        NoStoredForm(d, where); // a vector kind without a surrogate
                    } else {
                        // The tag must be the one for exactly this kind. Nothing is widened: an
                        // Int16 value for an Int32 field is a mismatch.
                        Expect(tag, PrimitiveTag(d.kind), at, where, d);
                        *static_cast<T*>(dest) = Primitive<T>();
                    }
                },
                [] {});
            return;
        }
        switch (d.kind) {
        case ValueKind::Enum: {
            Expect(tag, KValueTag::Enum, at, where, d);
            TypeEntry& e = ReadTypeRef(EntryKind::Enum);
            const TypeInfo* want = targets_.Of(d);
            if (!want)
                Mismatch(at, where, d, "an enumeration '" + e.name + "' (the field's is not registered)");
            // Enumerations are matched by full name, so equal numbers from a different enumeration
            // are not taken over.
            if (e.name != want->FullName()) Mismatch(at, where, d, "an enumeration '" + e.name + "'");
            std::size_t valueAt = _r.Position();
            // Stored as 64 bits whatever the enumeration's own size; enumSet reports a number that
            // does not fit, which becomes an error instead of a cut-off value.
            std::int64_t number = Fixed<std::int64_t>();
            if (!d.enumSet(dest, number))
                throw KSerializationError("the value " + std::to_string(number) + " at byte " +
                                          std::to_string(valueAt) + " does not fit enumeration '" + e.name +
                                          "'");
            break;
        }
        case ValueKind::Class: {
            Expect(tag, KValueTag::Struct, at, where, d);
            TypeEntry& e = ReadTypeRef(EntryKind::Class);
            const TypeInfo* want = targets_.Of(d);
            if (!want || want->IsEnum())
                Mismatch(at, where, d, "a '" + e.name + "' (the field's is not registered)");
            // The class must be the field's own, not one derived from it: the storage at `dest`
            // has room for exactly that class.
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
            // Drops elements the owner's constructor may have put there, so the list ends up with
            // the stored ones alone.
            d.resize(dest, 0);
            for (std::size_t i = 0; i < n; ++i) {
                // Grown one element at a time, so a forged count never allocates ahead of the data.
                d.resize(dest, i + 1);
                ReadElementInto(d, dest, i, depth + 1, where);
            }
            break;
        }
        case ValueKind::Array: {
            Expect(tag, KValueTag::Array, at, where, d);
            std::size_t n = ReadElementCount(1, "an array");
            // The length is part of the field's type, so a shorter array is refused as well rather
            // than leaving some elements unset.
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
            // An entry needs at least two bytes, one tag for the key and one for the value.
            std::size_t n = ReadElementCount(2, "a map");
            // Tested before the map is cleared. Keys are built outside the map, which takes a way
            // to make a default key.
            if (!d.mapEmplace || !d.key->makeDefault)
                throw KSerializationError("cannot read " + where.Describe() + ": its map cannot be filled");
            d.mapClear(dest);
            for (std::size_t i = 0; i < n; ++i) {
                std::shared_ptr<void> key = d.key->makeDefault();
                std::size_t keyAt = _r.Position();
                // The key has to be complete before it goes into the map, since its place there
                // depends on its value.
                ReadValueInto(*d.key, key.get(), depth + 1, where);
                // Gives the address of the new entry's value, which is then read in place. A null
                // result is treated as a key already present, so a repeated key is an error and
                // never overwrites the first value.
                void* slot = d.mapEmplace(dest, key.get());
                if (!slot)
                    throw KSerializationError("duplicate map key at byte " + std::to_string(keyAt) + " in " +
                                              where.Describe());
                ReadValueInto(*d.element, slot, depth + 1, where);
            }
            break;
        }
        default:
            NoStoredForm(d, where);
        }
    }

    [[noreturn]] static void NoStoredForm(const TypeDesc& d, const Where& where) {
        throw KSerializationError("cannot read " + where.Describe() + ": its " + TypeLabel(d) +
                                  " has no stored form");
    }

    // `depth` is the element's own level here; the callers have already added one.
    void ReadElementInto(const TypeDesc& d, void* container, std::size_t i, int depth, const Where& where) {
        if (d.at) {
            ReadValueInto(*d.element, d.at(container, i), depth, where);
        } else {
            // Some containers cannot give an element's address, as with the packed bits of
            // std::vector<bool>. The element is read into a local bool and then stored through
            // setBit.
            bool bit = false;
            ReadValueInto(*d.element, &bit, depth, where);
            d.setBit(container, i, bit);
        }
    }

    // Walks the members in stored order, not in the order of the class's fields. The entry must
    // have been through ResolveClass, because `slots` is indexed in step with `members`.
    void ReadMembersInto(TypeEntry& e, const TypeInfo* type, void* object, int depth) {
        const TypeInfo* lastOwner = nullptr;
        void* base = nullptr;
        for (std::size_t i = 0; i < e.members.size(); ++i) {
            const StoredField& slot = e.slots[i];
            if (!slot.field) {
                // The value must still be read past: the next member starts right after it, and it
                // may define types or objects that later data refers to.
                SkipValue(depth + 1);
                continue;
            }
            // A field's address is relative to the class that declares it, so the object is first
            // converted to that class. The result is kept while consecutive members share an
            // owner.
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
        std::string why;
        // Unlike in SkipValue, an unknown class is an error here, since a field or the root needs
        // the object.
        const TypeInfo* type = ResolveClass(e, &why);
        if (!type) throw KSerializationError(why + " at byte " + std::to_string(at));
        return MakeObject(e, type, depth, at);
    }

    // Shared by fields that want the object and by SkipValue, which makes objects of known classes
    // as well. `e` must already be resolved to `type`.
    std::size_t MakeObject(TypeEntry& e, const TypeInfo* type, int depth, std::size_t at) {
        // ResolveClass returns engine components and abstract classes like other classes, so both
        // are refused here, before Create. This holds inside skipped values too, where an unknown
        // class would merely be read past.
        if (e.engineObject)
            throw KSerializationError("class '" + e.name + "' at byte " + std::to_string(at) +
                                      " is an engine component, which data files do not hold");
        if (type->IsAbstract())
            throw KSerializationError("class '" + e.name + "' at byte " + std::to_string(at) +
                                      " cannot be created");
        void* raw = type->Create();
        // Ownership passes to the shared pointer at once, with the registered type's own Destroy
        // as deleter because the static type is void. Should a field fail later, the object is
        // still freed.
        std::shared_ptr<void> owner(raw, [type](void* p) { type->Destroy(p); });
        std::size_t id = _objects.size();
        // Must precede reading the members: a field of object 0 that refers to 0 passes the check
        // in ReadObjectRef only if the slot exists. Nested objects then take ids 1, 2 and so on.
        _objects.push_back({owner, type, &e});
        ReadMembersInto(e, type, raw, depth);
        return id;
    }

    std::size_t ReadObjectRef() {
        std::size_t at = _r.Position();
        std::size_t id = ReadCount();
        // References only point backwards: with three objects made, ids 0 to 2 are valid. An
        // object whose fields are still being read counts as made.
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
            // The object shares its field's level; ReadMembersInto adds one for the fields inside
            // it.
            id = ReadNewObject(depth, where);
        } else if (tag == static_cast<std::uint8_t>(KValueTag::ObjectRef)) {
            id = ReadObjectRef();
        } else {
            Mismatch(at, where, d, TagName(tag));
        }
        // Fetched only after the nested read, which may have grown _objects and moved its
        // elements.
        const ObjectSlot& slot = _objects[id];
        if (!slot.owner)
            throw KSerializationError("object " + std::to_string(id) + " referred to at byte " +
                                      std::to_string(at) + " is of unknown class '" + slot.entry->name + "'");
        const TypeInfo* want = targets_.Of(d);
        // The class is checked after the object has been made and filled. On a mismatch it stays
        // in _objects, and the clean-up in Read empties it.
        if (!want || !slot.type->IsSubclassOf(want))
            Mismatch(at, where, d,
                     "object " + std::to_string(id) + " of class '" + slot.type->FullName() + "'");
        // The field shares ownership of the whole object but points at its `want` part, whose
        // address may differ from the object's start under multiple inheritance.
        d.sharedAssign(dest, slot.owner, slot.type->Upcast(slot.owner.get(), want));
    }

    // Collects the stored members into a KSerializationInfo and lets the surrogate build the value
    // from it. The stored tag decides each member's kind; whether the names and kinds suit the
    // type is left to SetObjectData.
    void ReadSurrogateInto(const ISerializationSurrogate* s, void* dest, int depth, std::size_t at,
                           const Where& where, const TypeDesc& d) {
        TypeEntry& e = ReadTypeRef(EntryKind::Value);
        if (e.name != s->TypeName()) Mismatch(at, where, d, "a '" + e.name + "'");
        // Members are read right here without going through ReadValueInto, so their level is
        // checked once for them all. SkipValue counts them the same way, so the limit falls at the
        // same depth whether the value is kept or skipped.
        if (!e.members.empty()) CheckDepth(depth + 1);
        KSerializationInfo info;
        for (const std::string& name : e.members) {
            std::size_t memberAt = _r.Position();
            std::uint8_t tag = ReadTag();
            ValueKind kind = PrimitiveKind(tag);
            bool primitive = VisitScalarKind(
                kind,
                [&](auto kindTag) {
                    using T = typename decltype(kindTag)::Type;
                    if constexpr (IsEngineVectorType<T>) {
                        return false;
                    } else {
                        info.AddMember({name, kind, KSerializationInfo::Store(Primitive<T>())});
                        return true;
                    }
                },
                [] { return false; });
            if (!primitive)
                throw KSerializationError("member '" + name + "' of a '" + e.name + "' at byte " +
                                          std::to_string(memberAt) + " holds " + TagName(tag) +
                                          "; members are primitive values");
        }
        try {
            // `dest` is not touched until all members have been read, so a truncated surrogate
            // value leaves it as it was.
            s->SetObjectData(dest, info);
        } catch (const KSerializationError& error) {
            // The surrogate knows neither the position nor the field, so its message is wrapped
            // with both.
            throw KSerializationError("the '" + e.name + "' at byte " + std::to_string(at) + " in " +
                                      where.Describe() + " cannot be built: " + error.what());
        }
    }

    // Reads past one value the reader has no field for. Objects of known classes inside it are
    // still made, so later references to them work.
    void SkipValue(int depth) {
        CheckDepth(depth);
        std::uint8_t tag = ReadTag();
        // ReadTag has already refused numbers past the last tag, and each tag has a case here. A
        // new tag needs one too, or its bytes would be left unread and taken for the next value.
        switch (static_cast<KValueTag>(tag)) {
        case KValueTag::Null:
            break;
        case KValueTag::Bool:
            // Skipped booleans and texts get the same checks as kept ones, so damage in them still
            // fails the read.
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
            // Cannot be replaced by skipping bytes: this may be the place where the entry is
            // defined, and later indexes count on it.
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
            // Keys and values alternate, so a map of 3 entries is 6 values in a row. Repeated keys
            // go unnoticed here.
            for (std::size_t i = 0; i < 2 * n; ++i)
                SkipValue(depth + 1);
            break;
        }
        case KValueTag::Object: {
            std::size_t at = _r.Position();
            TypeEntry& e = ReadTypeRef(EntryKind::Class);
            // Tells Read that some objects may hang from no kept field; without skipped objects
            // the walk over the graph is saved.
            _skippedObjects = true;
            if (const TypeInfo* type = ResolveClass(e, nullptr)) {
                MakeObject(e, type, depth, at);
            } else {
                // Takes the id before the members are skipped, in the same order as MakeObject, so
                // that objects nested inside get the numbers the data gave them.
                _objects.push_back({nullptr, nullptr, &e});
                for (std::size_t i = 0; i < e.members.size(); ++i)
                    SkipValue(depth + 1);
            }
            break;
        }
        case KValueTag::ObjectRef:
            // The id is checked and then dropped; a reference to an object of an unknown class is
            // no error as long as it is skipped.
            ReadObjectRef();
            break;
        case KValueTag::Struct: {
            // Only the number of members matters here. The class is not looked up, so a by-value
            // class that is not registered can be read past.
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
    // Owns the objects made so far. Growth may move the slots, so no reference to one may be held
    // across a nested read; keep the id instead.
    std::vector<ObjectSlot> _objects;
    bool _skippedObjects = false;
    // Lives as long as the pass, so the elements of a long list cost one registry lookup for their
    // type, not one each.
    TargetCache targets_;
};

} // namespace

// The temporary reader ends with this statement and drops its hold on the objects, leaving the
// returned root as their owner. The BinaryReader is left just after the graph; bytes that follow
// are not looked at.
KObjectRef ReadObjectGraph(const KBinaryFormatter& formatter, BinaryReader& reader) {
    return GraphReader(formatter, reader).Read();
}

} // namespace Kavro::KBinaryFormatterInternal
