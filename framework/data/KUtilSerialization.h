// The toolbox's object file operations: an object's registered fields as JSON text and back,
// as an XML document and back, and as a binary data file (the framework's binary serialiser)
// and back; plus in-memory streams for code that writes or reads binary data itself.
//
// JSON and XML store the same fields as the binary serialiser (KStoredFields): numbers,
// truth values, texts, enumerations (JSON: the underlying number; XML: the member name),
// the engine's value kinds by their member names, lists, arrays, maps and objects reached
// through shared pointers (nested; shared objects are written once per reference, and a
// cycle is a KSerializationError). An object whose class differs from the one its field (or
// the caller) names carries its class's full name ("$type" in JSON, attribute "type" in XML).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/data/KBinaryFormatter.h"
#include "framework/data/KFile.h"
#include "framework/data/KObjectRef.h"
#include "framework/data/KSerialization.h"
#include "framework/data/KSerializationError.h"
#include "platform/core/TypeRegistry.h"
#include "platform/io/BinaryReader.h"
#include "platform/io/BinaryWriter.h"

namespace Kavro::KUtil {

// The initial capacity of the in-memory streams of MakeSerializableStream/Writer, so that
// typical writes never grow them.
inline constexpr std::size_t SerializableStreamCapacity = 1048576;

namespace detail {
// The registered class of `object` and the complete object, as the serialisers take it.
template <class T>
std::pair<const TypeInfo*, void*> Root(const T& object) {
    auto [type, complete] = KBinaryFormatter::Resolve(object);
    return {type, const_cast<void*>(complete)};
}
std::string ToJson(const TypeInfo* type, const void* object, const TypeInfo* declared);
void SerializeXML(const std::string& filename, const TypeInfo* type, const void* object,
                  const TypeInfo* declared);
} // namespace detail

// The object's stored fields as one compact JSON object text. Fields that cannot be stored,
// texts that are not UTF-8 and cycles are a KSerializationError. A null pointer gives "".
template <class T>
std::string ToJson(const T& obj) {
    auto [type, object] = detail::Root(obj);
    return detail::ToJson(type, object, TypeRegistry::Find<T>());
}
template <class T>
std::string ToJson(const std::shared_ptr<T>& obj) {
    return obj ? ToJson(*obj) : std::string();
}
// A new object of `type` (or of the registered subclass the text's "$type" names) filled from
// the JSON object text: members the class does not have are ignored, fields the text does not
// have keep their initial values. Broken text and values that do not fit their fields are a
// KSerializationError.
KObjectRef FromJson(std::string_view json, const TypeInfo* type);
template <class T>
std::shared_ptr<T> FromJson(std::string_view json) {
    const TypeInfo* type = TypeRegistry::Find<T>();
    if (!type) throw KSerializationError("FromJson: the class asked for is not registered");
    return KBinaryFormatter::Cast<T>(FromJson(json, type));
}

// Writes the object as an XML document to `filename`, replacing the file: the root element is
// named after the object's class, each stored field a child element. A file that cannot be
// written is a std::runtime_error; fields that cannot be stored a KSerializationError.
template <class T>
void SerializeXML(const std::string& filename, const T& graph) {
    auto [type, object] = detail::Root(graph);
    detail::SerializeXML(filename, type, object, TypeRegistry::Find<T>());
}
// A null pointer is a KSerializationError: a document needs a root.
template <class T>
void SerializeXML(const std::string& filename, const std::shared_ptr<T>& graph) {
    if (!graph) throw KSerializationError("SerializeXML: there is no object to write");
    SerializeXML(filename, *graph);
}
// Reads such a document back as a new object of `type` (or the registered subclass the root's
// "type" attribute names). A file that cannot be read is a std::runtime_error; broken XML and
// values that do not fit their fields a KSerializationError.
KObjectRef DeserializeXML(const std::string& filename, const TypeInfo* type);
template <class T>
std::shared_ptr<T> DeserializeXML(const std::string& filename) {
    const TypeInfo* type = TypeRegistry::Find<T>();
    if (!type) throw KSerializationError("DeserializeXML: the class asked for is not registered");
    return KBinaryFormatter::Cast<T>(DeserializeXML(filename, type));
}

// Writes `graph` (an object, or a shared pointer to one) to `filename` with the shared binary
// serialiser, creating or emptying the file, and returns true. The graph is serialised before
// the file is opened, so a graph that cannot be stored leaves an existing file as it was.
template <class T>
bool SerializeBinary(const std::string& filename, const T& graph) {
    std::vector<std::uint8_t> bytes = KSerialization::Serialize(graph);
    std::unique_ptr<KFile> file = KFile::OpenBinary(filename, false);
    file->BinaryWriter()->WriteBytes(bytes);
    file->Close();
    return true;
}
// The one object in the data file `filename`; null when the file does not exist. Broken data
// (bytes after the object included) is a KSerializationError; the file is closed first.
KObjectRef DeserializeBinary(const std::string& filename);
// The same as a T; an object of another class is a KSerializationError.
template <class T>
std::shared_ptr<T> DeserializeBinary(const std::string& filename) {
    std::unique_ptr<KFile> file = KFile::OpenBinary(filename, true);
    if (!file) return nullptr;
    std::shared_ptr<T> graph = KSerialization::Deserialize<T>(*file->BinaryReader());
    KBinaryFormatter::RequireEnd(*file->BinaryReader(), graph);
    return graph;
}
// The same from a data file's bytes.
template <class T>
std::shared_ptr<T> DeserializeBinary(std::span<const std::uint8_t> data) {
    return KSerialization::Deserialize<T>(data);
}

// Lets `fun` write into an in-memory stream (the second form: a binary writer) that starts
// with SerializableStreamCapacity bytes of room, and returns the bytes written.
std::vector<std::uint8_t> MakeSerializableStream(const std::function<void(std::ostream& stream)>& fun);
std::vector<std::uint8_t> MakeSerializableWriter(const std::function<void(BinaryWriter& writer)>& fun);
// Lets `fun` read `buffer` through a read-only in-memory stream (the second form: a binary
// reader). The buffer is not copied and must outlive the call.
void MakeDeserializableStream(std::span<const std::uint8_t> buffer,
                              const std::function<void(std::istream& stream)>& fun);
void MakeDeserializableReader(std::span<const std::uint8_t> buffer,
                              const std::function<void(BinaryReader& reader)>& fun);

} // namespace Kavro::KUtil
