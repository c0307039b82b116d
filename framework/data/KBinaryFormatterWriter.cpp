// The binary formatter's writer: one object graph to bytes, in the layout of
// docs/data-file-format.md. Objects reached through shared pointers are written at their first
// reference and referred to by number afterwards; types are written as entries on first use.
//
// Read first: GraphWriter::Write (the file head and the root), WriteValue (one value by kind),
// WriteShared and WriteSurrogate; the type entries are ClassRef, EnumRef and SurrogateRef.
#include <limits>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "framework/data/KBinaryFormatterInternal.h"
#include "framework/data/KUtf8.h"
#include "platform/core/ValueKinds.h"

namespace Kavro::KBinaryFormatterInternal {
namespace {

// Turns one object graph into tagged bytes in a single depth-first pass. After the head, every
// value goes out as a tag byte with whatever content that tag calls for, and classes and
// containers recurse through WriteValue. Types and shared objects are numbered in order of first
// use, so a later use costs only the number; the maps holding those numbers belong to one
// GraphWriter and so to one graph. Unstorable values throw, and bytes already handed to the writer
// are not taken back.
struct ObjectKey {
    const void* object;
    const TypeInfo* type;
    bool operator==(const ObjectKey&) const = default;
};
struct ObjectKeyHash {
    std::size_t operator()(const ObjectKey& k) const noexcept {
        return std::hash<const void*>()(k.object) ^ (std::hash<const void*>()(k.type) << 1);
    }
};

class GraphWriter {
public:
    GraphWriter(const KBinaryFormatter& formatter, BinaryWriter& writer)
        : _formatter(formatter), _w(writer) {}

    // Null is tested before the type, so a null root needs no type and becomes a lone Null tag
    // after the head. A live root goes straight to WriteNewObject under the class the caller
    // names, and so takes object number 0.
    void Write(const TypeInfo* type, const void* object) {
        _w.WriteBytes(KBinaryFormatter::Magic);
        _w.WriteUInt16(KBinaryFormatter::FormatVersion);
        if (!object) {
            Tag(KValueTag::Null);
            return;
        }
        if (!type) throw KSerializationError("cannot store an object whose class is not registered");
        WriteNewObject(type, object, 0, Where{});
    }

private:
    void Tag(KValueTag tag) { _w.WriteUInt8(static_cast<std::uint8_t>(tag)); }

    // Counts go out as signed 32-bit numbers, so a larger size must be refused before the cast:
    // 2147483647 passes, 2147483648 throws.
    void Count(std::size_t n, const Where& where) {
        if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw KSerializationError("cannot store " + where.Describe() + ": it holds too many elements");
        _w.Write7BitEncodedInt(static_cast<std::int32_t>(n));
    }

    void Name(const std::string& name) {
        if (name.size() > KBinaryFormatter::MaxNameLength)
            throw KSerializationError("cannot store the name '" + name.substr(0, 64) +
                                      "...': it is longer than " +
                                      std::to_string(KBinaryFormatter::MaxNameLength) + " bytes");
        Text(name, Where{});
    }

    // The count is in bytes and no terminator follows. Validity is checked first, so a refused
    // text leaves no length behind in the output.
    void Text(const std::string& text, const Where& where) {
        if (!IsValidUtf8(text))
            throw KSerializationError("cannot store a text of " + where.Describe() +
                                      ": it is not valid UTF-8");
        Count(text.size(), where);
        _w.WriteBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }

    // True when the entry is new and its definition must follow.
    bool TypeRef(const void* key) {
        // The size is read before the insertion, so the first key gets 0 and the second 1, while a
        // known key keeps its number. Classes, enumerations and surrogates all draw from this one
        // sequence.
        auto [it, inserted] = _typeIndex.try_emplace(key, static_cast<std::uint32_t>(_typeIndex.size()));
        if (inserted && _typeIndex.size() > KBinaryFormatter::MaxTypes)
            throw KSerializationError("cannot store the graph: it uses more than " +
                                      std::to_string(KBinaryFormatter::MaxTypes) + " types");
        _w.Write7BitEncodedInt(static_cast<std::int32_t>(it->second));
        return inserted;
    }

    // The names come from the same plan, in the same order, as the values in WriteMembers, which
    // is why those values carry no names. Reordering one side alone would pair values with the
    // wrong fields.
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

    // The count of 0 gives this entry the same shape as a class entry. Member names are not
    // stored, only the number WriteValue writes next.
    void EnumRef(const TypeInfo* type) {
        if (!TypeRef(type)) return;
        _w.WriteUInt8(static_cast<std::uint8_t>(EntryKind::Enum));
        Name(type->FullName());
        Count(0, Where{});
    }

    // The names are gathered up front because a first use defines the entry with them and a later
    // use is compared against it. Order counts: members a, b followed by b, a is refused, since
    // the values go out without names.
    void SurrogateRef(const ISerializationSurrogate* surrogate, const KSerializationInfo& info) {
        std::vector<std::string> names;
        for (const auto& m : info.Members())
            names.push_back(m.name);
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
        // Moved only here, after the loop above has finished reading the names.
        _surrogateMembers[surrogate] = std::move(names);
    }

    struct ClassPlan {
        std::vector<StoredField> fields;
        bool checked = false;
    };

    // The returned reference must stay good while nested values add plans of their own.
    // std::unordered_map keeps its elements in place as it grows; a container that moves them
    // would leave WriteMembers looping over a dead list.
    ClassPlan& PlanOf(const TypeInfo* type) {
        auto it = _plans.find(type);
        if (it == _plans.end()) it = _plans.emplace(type, ClassPlan{StoredFields(type)}).first;
        return it->second;
    }
    const std::vector<StoredField>& Plan(const TypeInfo* type) { return PlanOf(type).fields; }

    // The answer depends on the class alone, so a pass is remembered in the plan and a list of
    // 1000 objects of one class is tested once. A refusal throws and leaves `checked` false.
    void CheckStorableClass(const TypeInfo* type, const Where& where) {
        ClassPlan& plan = PlanOf(type);
        if (plan.checked) return;
        if (type->IsEnum())
            throw KSerializationError("cannot store " + where.Describe() + ": '" + type->FullName() +
                                      "' is an enumeration, not a class");
        if (IsEngineObject(type))
            throw KSerializationError("cannot store " + where.Describe() + ": '" + type->FullName() +
                                      "' is an engine component, which data files do not hold");
        plan.checked = true;
    }

    void WriteNewObject(const TypeInfo* type, const void* object, int depth, const Where& where) {
        CheckStorableClass(type, where);
        Tag(KValueTag::Object);
        ClassRef(type);
        // The number is given before the members are written, so a cycle ends in a reference. If
        // root A points to B and B back to A, A is 0, B is 1, and B's pointer goes out as
        // ObjectRef 0. Numbering after WriteMembers would recurse until the depth limit throws.
        _objectIds.emplace(ObjectKey{object, type}, static_cast<std::uint32_t>(_objectIds.size()));
        WriteMembers(type, object, depth);
    }

    void WriteMembers(const TypeInfo* type, const void* object, int depth) {
        const std::vector<StoredField>& fields = Plan(type);
        const TypeInfo* lastOwner = nullptr;
        void* base = nullptr;
        for (const StoredField& f : fields) {
            // A field's address is taken from the part of the object that belongs to its declaring
            // class, which may lie at an offset. The upcast is repeated only when the owner
            // changes.
            if (f.owner != lastOwner) {
                base = type->Upcast(const_cast<void*>(object), f.owner);
                lastOwner = f.owner;
            }
            WriteValue(*f.field->type, f.field->address(base), depth + 1, Where{type, f.field});
        }
    }

    // MaxDepth itself is allowed. A field or element is one level below its holder, while a shared
    // pointer adds no level: a list in the root is at depth 1, the pointers in it at 2, and the
    // fields of their objects at 3.
    void CheckDepth(int depth, const Where& where) {
        if (depth > KBinaryFormatter::MaxDepth)
            throw KSerializationError("cannot store " + where.Describe() + ": the graph nests deeper than " +
                                      std::to_string(KBinaryFormatter::MaxDepth) + " levels");
    }

    void WriteValue(const TypeDesc& d, const void* value, int depth, const Where& where) {
        CheckDepth(depth, where);
        // Surrogates are asked first, so one found for a type takes precedence over the built-in
        // form. Engine vectors depend on this, as the scalar branch refuses them.
        if (MayHaveSurrogate(d.kind))
            if (const ISerializationSurrogate* s = _formatter.FindSurrogate(d.cpp)) {
                WriteSurrogate(s, value, depth, where);
                return;
            }
        if (IsScalarKind(d.kind)) {
            VisitScalarKind(
                d.kind,
                [&](auto tag) {
                    using T = typename decltype(tag)::Type;
                    // Decided at compile time, because Primitive has no branch for engine vectors
                    // and its static_assert would stop the build.
                    if constexpr (IsEngineVectorType<T>) {
                        throw KSerializationError("cannot store " + where.Describe() +
                                                  ": this formatter has no surrogate for " + TypeLabel(d));
                    } else {
                        Tag(PrimitiveTag(d.kind));
                        Primitive(*static_cast<const T*>(value), where);
                    }
                },
                [] {});
            return;
        }
        switch (d.kind) {
        case ValueKind::Enum: {
            const TypeInfo* type = targets_.Of(d);
            if (!type || !type->IsEnum())
                throw KSerializationError("cannot store " + where.Describe() + ": its " + TypeLabel(d) +
                                          " is not registered");
            Tag(KValueTag::Enum);
            EnumRef(type);
            _w.WriteInt64(d.enumGet(value));
            break;
        }
        case ValueKind::Class: {
            const TypeInfo* type = targets_.Of(d);
            if (!type)
                throw KSerializationError("cannot store " + where.Describe() + ": its " + TypeLabel(d) +
                                          " is not registered");
            CheckStorableClass(type, where);
            // An embedded class is written in place and gets no object number, so no ObjectRef can
            // point to it.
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
                // Without `at` there is no element address to pass on, so each bit is copied to a
                // local bool and that address is used instead.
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
            // Pairs follow the count as key, value, key, value, in the order mapForEach yields
            // them; nothing is sorted here.
            Count(d.mapSize(value), where);
            d.mapForEach(value, [&](const void* k, const void* v) {
                WriteValue(*d.key, k, depth + 1, where);
                WriteValue(*d.element, v, depth + 1, where);
            });
            break;
        case ValueKind::Pointer:
            throw KSerializationError("cannot store " + where.Describe() +
                                      ": it is a raw pointer; only shared pointers are stored");
        case ValueKind::Handle:
            throw KSerializationError("cannot store " + where.Describe() +
                                      ": it is a handle to an engine object, which data files do not hold");
        case ValueKind::Unknown:
            throw KSerializationError("cannot store " + where.Describe() + ": its " + TypeLabel(d) +
                                      " has no stored form");
        default: // the scalar kinds, written above
            break;
        }
    }

    // The object's run-time type picks the class entry, not the pointer's declared type, so a
    // derived object held by a base pointer is stored with its own fields. A null pointer takes no
    // number.
    void WriteShared(const TypeDesc& d, const void* value, int depth, const Where& where) {
        std::shared_ptr<const void> object = d.sharedObject(value);
        if (!object) {
            Tag(KValueTag::Null);
            return;
        }
        std::type_index dynamic = d.sharedDynamicType(value);
        auto known = _dynamicTypes.find(dynamic);
        if (known == _dynamicTypes.end())
            known = _dynamicTypes.emplace(dynamic, TypeRegistry::Find(dynamic)).first;
        const TypeInfo* type = known->second;
        if (!type)
            throw KSerializationError("cannot store " + where.Describe() + ": the class of its object (" +
                                      dynamic.name() + ") is not registered");
        // Address and class must both match. An object and its first member can share an address,
        // so the address alone could refer to the wrong object.
        auto it = _objectIds.find(ObjectKey{object.get(), type});
        if (it != _objectIds.end()) {
            Tag(KValueTag::ObjectRef);
            _w.Write7BitEncodedInt(static_cast<std::int32_t>(it->second));
            return;
        }
        WriteNewObject(type, object.get(), depth, where);
    }

    // The surrogate fills `info` before anything is written, because the type entry needs the
    // member names. The values then follow in the order of those names.
    void WriteSurrogate(const ISerializationSurrogate* s, const void* value, int depth, const Where& where) {
        KSerializationInfo info;
        s->GetObjectData(value, info);
        Tag(KValueTag::Surrogate);
        SurrogateRef(s, info);
        // Members do not pass through WriteValue, so their extra level is checked here.
        if (!info.Members().empty()) CheckDepth(depth + 1, where);
        for (const KSerializationInfo::Member& m : info.Members()) {
            KValueTag tag = PrimitiveTag(m.kind);
            Tag(tag);
            auto notPrimitive = [&] {
                throw KSerializationError("cannot store a '" + std::string(s->TypeName()) + "': member '" +
                                          m.name + "' is not a primitive value");
            };
            VisitScalarKind(
                m.kind,
                [&](auto kindTag) {
                    using T = typename decltype(kindTag)::Type;
                    if constexpr (IsEngineVectorType<T>)
                        notPrimitive();
                    else
                        Primitive(KSerializationInfo::Load<T>(m.value), where);
                },
                notPrimitive);
        }
    }

    // The bytes of a primitive value (its tag already written).
    template <class T>
    void Primitive(const T& v, const Where& where) {
        if constexpr (std::is_same_v<T, bool>)
            _w.WriteBool(v);
        else if constexpr (std::is_same_v<T, std::int8_t>)
            _w.WriteInt8(v);
        else if constexpr (std::is_same_v<T, std::uint8_t>)
            _w.WriteUInt8(v);
        else if constexpr (std::is_same_v<T, std::int16_t>)
            _w.WriteInt16(v);
        else if constexpr (std::is_same_v<T, std::uint16_t>)
            _w.WriteUInt16(v);
        else if constexpr (std::is_same_v<T, std::int32_t>)
            _w.WriteInt32(v);
        else if constexpr (std::is_same_v<T, std::uint32_t>)
            _w.WriteUInt32(v);
        else if constexpr (std::is_same_v<T, std::int64_t>)
            _w.WriteInt64(v);
        else if constexpr (std::is_same_v<T, std::uint64_t>)
            _w.WriteUInt64(v);
        else if constexpr (std::is_same_v<T, float>)
            _w.WriteFloat(v);
        else if constexpr (std::is_same_v<T, double>)
            _w.WriteDouble(v);
        else {
            // A scalar type added without a branch of its own fails to compile here instead of
            // being converted to another width.
            static_assert(std::is_same_v<T, std::string>);
            Text(v, where);
        }
    }

    const KBinaryFormatter& _formatter;
    BinaryWriter& _w;
    // Keyed by plain address, because a key is either a TypeInfo or a surrogate.
    std::unordered_map<const void*, std::uint32_t> _typeIndex;
    std::unordered_map<const TypeInfo*, ClassPlan> _plans;
    std::unordered_map<std::type_index, const TypeInfo*> _dynamicTypes;
    TargetCache targets_;
    std::unordered_map<const ISerializationSurrogate*, std::vector<std::string>> _surrogateMembers;
    // Entries stay until the write ends, so the graph must keep its objects alive that long; a
    // reused address with the same class would be taken for the earlier object.
    std::unordered_map<ObjectKey, std::uint32_t, ObjectKeyHash> _objectIds;
};

} // namespace

// Each call makes a new GraphWriter, so type and object numbers start at 0 again and two graphs
// sent to the same writer share nothing.
void WriteObjectGraph(const KBinaryFormatter& formatter, BinaryWriter& writer, const TypeInfo* type,
                      const void* object) {
    GraphWriter(formatter, writer).Write(type, object);
}

} // namespace Kavro::KBinaryFormatterInternal
