// The framework's binary object serialiser: writes one object graph (an object, its fields and
// everything they reach through shared pointers) to a binary writer and rebuilds it, through
// the type registry. Value types with a surrogate are stored member-wise. The byte layout is
// described in docs/data-file-format.md.
//
// Reading is safe on untrusted bytes: every count and length is checked against the bytes left
// and against the limits below, and every fault (truncation, an unknown class, a value of
// another kind than its field, a bad reference) is a KSerializationError. A formatter keeps no
// state between calls, so one formatter may serve several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "framework/data/ISerializationSurrogate.h"
#include "framework/data/KObjectRef.h"
#include "framework/data/KSerializationError.h"
#include "platform/core/TypeRegistry.h"
#include "platform/io/BinaryReader.h"
#include "platform/io/BinaryWriter.h"

namespace Kavro {

// The one-byte tag in front of every stored value.
enum class KValueTag : std::uint8_t {
    Null = 0x00,
    Bool = 0x01,
    Int8 = 0x02,
    UInt8 = 0x03,
    Int16 = 0x04,
    UInt16 = 0x05,
    Int32 = 0x06,
    UInt32 = 0x07,
    Int64 = 0x08,
    UInt64 = 0x09,
    Float = 0x0A,
    Double = 0x0B,
    String = 0x0C,
    Enum = 0x0D,
    List = 0x0E,
    Array = 0x0F,
    Map = 0x10,
    Object = 0x11,    // a shared object, stored at its first reference
    ObjectRef = 0x12, // a later reference to a shared object
    Struct = 0x13,    // a registered class held by value
    Surrogate = 0x14, // a value stored member-wise by a surrogate
};

class KBinaryFormatter {
public:
    static constexpr std::uint8_t Magic[4] = {'K', 'V', 'B', 'F'};
    static constexpr std::uint16_t FormatVersion = 1;
    // Values may nest this deep (an object's field is one level below the object).
    static constexpr int MaxDepth = 256;
    static constexpr std::size_t MaxNameLength = 1024;
    static constexpr std::size_t MaxMembersPerType = 4096;
    static constexpr std::size_t MaxTypes = 65536;

    // A formatter without surrogates; KSerialization::MakeBinaryFormatter adds the engine's five.
    KBinaryFormatter() = default;
    KBinaryFormatter(KBinaryFormatter&&) noexcept = default;
    KBinaryFormatter& operator=(KBinaryFormatter&&) noexcept = default;

    // Replaces any surrogate for the same type (or the same stored name). Surrogates serve
    // value types: classes held by value (registered or not) and the engine's vector kinds.
    void AddSurrogate(std::unique_ptr<ISerializationSurrogate> surrogate);
    const ISerializationSurrogate* FindSurrogate(std::type_index type) const;
    const ISerializationSurrogate* FindSurrogate(std::string_view typeName) const;

    // Writes one graph whose root is `object`, an object of exactly the registered class
    // `type`; a null object writes the empty graph. Fields that cannot be stored (raw pointers,
    // handles, unregistered classes) are a KSerializationError; nothing is guaranteed about
    // what was written before the failure.
    void SerializeObject(BinaryWriter& writer, const TypeInfo* type, const void* object) const;
    void Serialize(BinaryWriter& writer, const KObjectRef& graph) const {
        SerializeObject(writer, graph.type, graph.object.get());
    }
    // The object's own (most derived) class is stored, so a manager passed as its base is
    // stored and rebuilt as what it is.
    template <class T>
    void Serialize(BinaryWriter& writer, const T& graph) const {
        auto [type, object] = Resolve(graph);
        SerializeObject(writer, type, object);
    }
    template <class T>
    void Serialize(BinaryWriter& writer, const std::shared_ptr<T>& graph) const {
        if (!graph)
            SerializeObject(writer, nullptr, nullptr);
        else
            Serialize(writer, *graph);
    }
    // The graph as a byte buffer of its own.
    template <class T>
    std::vector<std::uint8_t> Serialize(const T& graph) const {
        BinaryWriter writer;
        Serialize(writer, graph);
        return writer.TakeBuffer();
    }

    // Reads one graph at the reader's position and leaves the reader after it (more data may
    // follow). The empty graph gives a null object.
    KObjectRef Deserialize(BinaryReader& reader) const;
    // The whole buffer must hold exactly one graph: bytes after it are an error.
    KObjectRef Deserialize(std::span<const std::uint8_t> bytes) const;
    // The same as a T; null stays null; an object that is not a T is a KSerializationError.
    template <class T>
    std::shared_ptr<T> Deserialize(BinaryReader& reader) const {
        return TakeAs<T>(Deserialize(reader));
    }
    template <class T>
    std::shared_ptr<T> Deserialize(std::span<const std::uint8_t> bytes) const {
        return TakeAs<T>(Deserialize(bytes));
    }

    // For a reader that should hold exactly one graph: bytes left after `graph` are a
    // KSerializationError (the graph is released first).
    static void RequireEnd(const BinaryReader& reader, const KObjectRef& graph);
    template <class T>
    static void RequireEnd(const BinaryReader& reader, const std::shared_ptr<T>& graph) {
        if (!reader.IsAtEnd()) RequireEnd(reader, graph ? RefOf(*graph, graph) : KObjectRef{});
    }

    // `object` as a T, or a KSerializationError naming both classes. Null stays null.
    template <class T>
    static std::shared_ptr<T> Cast(const KObjectRef& object) {
        if (!object) return nullptr;
        if (auto typed = object.As<T>()) return typed;
        ThrowWrongType(object, TypeRegistry::Find<T>(), typeid(T));
    }

    // Empties every shared pointer and container in the objects reachable from `root`, so that
    // a graph whose objects refer to each other in a cycle can be freed.
    static void ReleaseGraph(const KObjectRef& root);
    template <class T>
    static void ReleaseGraph(const std::shared_ptr<T>& root) {
        if (root) ReleaseGraph(RefOf(*root, root));
    }

    // The registered class of `object` (its most derived one) and the complete object's address.
    template <class T>
    static std::pair<const TypeInfo*, const void*> Resolve(const T& object) {
        static_assert(std::is_class_v<T>, "only objects of registered classes are stored");
        if constexpr (std::is_polymorphic_v<T>) {
            const TypeInfo* type = TypeRegistry::Find(typeid(object));
            if (!type) ThrowUnregistered(typeid(object));
            return {type, dynamic_cast<const void*>(&object)};
        } else {
            const TypeInfo* type = TypeRegistry::Find<T>();
            if (!type) ThrowUnregistered(typeid(T));
            return {type, &object};
        }
    }

private:
    // For graphs just read: one of the wrong class is released before the error, so that a
    // graph with cycles is not leaked.
    template <class T>
    static std::shared_ptr<T> TakeAs(KObjectRef object) {
        if (!object) return nullptr;
        if (auto typed = object.As<T>()) return typed;
        ReleaseGraph(object);
        ThrowWrongType(object, TypeRegistry::Find<T>(), typeid(T));
    }
    template <class T>
    static KObjectRef RefOf(const T& object, const std::shared_ptr<T>& owner) {
        auto [type, complete] = Resolve(object);
        return {std::shared_ptr<void>(owner, const_cast<void*>(complete)), type};
    }
    [[noreturn]] static void ThrowWrongType(const KObjectRef& object, const TypeInfo* want,
                                            std::type_index wantCpp);
    [[noreturn]] static void ThrowUnregistered(std::type_index type);

    std::vector<std::unique_ptr<ISerializationSurrogate>> surrogates_;
};

} // namespace Kavro
