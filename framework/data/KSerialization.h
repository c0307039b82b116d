// The framework's binary object serialiser front: one shared KBinaryFormatter carrying the
// engine's five member-wise forms (Vector2, Vector3, Quaternion, Color, Color32), and new
// formatters made the same way. Used from the main thread; the shared formatter itself keeps
// no state between calls.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "framework/data/KBinaryFormatter.h"

namespace Kavro {

class KSerialization {
public:
    KSerialization() = delete;

    // A new formatter with the five surrogates.
    static std::unique_ptr<KBinaryFormatter> MakeBinaryFormatter();
    // The shared formatter, made with MakeBinaryFormatter on first use and kept.
    static KBinaryFormatter& GetBinaryFormatter();

    // Writes `graph` (an object of a registered class, or a shared pointer to one) with the
    // shared formatter.
    template <class T>
    static void Serialize(BinaryWriter& writer, const T& graph) {
        GetBinaryFormatter().Serialize(writer, graph);
    }
    template <class T>
    static std::vector<std::uint8_t> Serialize(const T& graph) {
        return GetBinaryFormatter().Serialize(graph);
    }

    // One graph from the reader's position (the reader is left after it).
    static KObjectRef Deserialize(BinaryReader& reader) { return GetBinaryFormatter().Deserialize(reader); }
    // Exactly one graph filling the whole buffer.
    static KObjectRef Deserialize(std::span<const std::uint8_t> bytes) {
        return GetBinaryFormatter().Deserialize(bytes);
    }
    // As a T: null stays null, an object of another class is a KSerializationError.
    template <class T>
    static std::shared_ptr<T> Deserialize(BinaryReader& reader) {
        return GetBinaryFormatter().Deserialize<T>(reader);
    }
    template <class T>
    static std::shared_ptr<T> Deserialize(std::span<const std::uint8_t> bytes) {
        return GetBinaryFormatter().Deserialize<T>(bytes);
    }

private:
    static std::unique_ptr<KBinaryFormatter> s_binary_formatter;
};

} // namespace Kavro
