// What the binary formatter's writer (KBinaryFormatterWriter.cpp) and reader
// (KBinaryFormatterReader.cpp) share: the stored form's type entry kinds and tag names, the
// texts that describe a value's place and type in messages, the field plan of a class, and
// the walks over a graph's shared objects. Private to the formatter: include
// KBinaryFormatter.h elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/data/KBinaryFormatter.h"
#include "framework/data/KStoredField.h"

namespace Kavro::KBinaryFormatterInternal {

// What a type entry of the stored form describes.
enum class EntryKind : std::uint8_t { Class = 1, Enum = 2, Value = 3 };

constexpr std::uint8_t kLastTag = static_cast<std::uint8_t>(KValueTag::Surrogate);

// "Bool", "Object", ...; "an unknown tag" past the last one.
const char* TagName(std::uint8_t tag);
// "a class", "an enumeration", "a value".
const char* EntryKindName(EntryKind kind);
// The tag a primitive kind (Bool, the integers, Float, Double, String) is stored with; Null
// for every other kind.
KValueTag PrimitiveTag(ValueKind kind);
// The primitive kind stored with `tag`; Unknown for tags that are not primitive.
ValueKind PrimitiveKind(std::uint8_t tag);

std::string Quote(const std::string& s);
// A readable name of a described type, for messages.
std::string TypeLabel(const TypeDesc& d);

// Where a value sits, for messages: a field of a class, or the root.
struct Where {
    const TypeInfo* owner = nullptr;
    const FieldInfo* field = nullptr;
    std::string Describe() const { return KDescribeStoredPlace(owner, field); }
};

using StoredField = KStoredField;

std::vector<StoredField> StoredFields(const TypeInfo* type);
bool IsEngineObject(const TypeInfo* type);

// Surrogates stand for value types (classes held by value and the engine's vector kinds);
// other kinds are not looked up, which keeps the per-value cost down.
bool MayHaveSurrogate(ValueKind kind);

// Drops every reference an object's stored fields hold: shared pointers emptied, lists and
// maps emptied (so that cycles among objects let go of each other).
void ClearObjectReferences(const TypeInfo* type, void* object);

// Every object reachable from `root` (the root included), each once, kept alive by the list.
std::vector<KObjectRef> CollectGraph(const KObjectRef& root, std::unordered_set<const void*>& seen);

// The registered class or enumeration behind described types, looked up once per type per
// graph (registry lookups take a lock and hash a type name).
class TargetCache {
public:
    const TypeInfo* Of(const TypeDesc& d) {
        auto it = targets_.find(&d);
        if (it == targets_.end()) it = targets_.emplace(&d, d.Target()).first;
        return it->second;
    }

private:
    std::unordered_map<const TypeDesc*, const TypeInfo*> targets_;
};

// The writer and the reader of one graph (KBinaryFormatter::SerializeObject and Deserialize).
void WriteObjectGraph(const KBinaryFormatter& formatter, BinaryWriter& writer, const TypeInfo* type,
                      const void* object);
KObjectRef ReadObjectGraph(const KBinaryFormatter& formatter, BinaryReader& reader);

} // namespace Kavro::KBinaryFormatterInternal
