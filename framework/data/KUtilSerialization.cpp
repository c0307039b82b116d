// The serialisation utilities' binary file and stream operations, and the helpers the JSON and
// XML forms share (KUtilSerializationInternal.h). The forms themselves are in
// KUtilSerializationJson.cpp and KUtilSerializationXml.cpp.
#include "framework/data/KUtilSerialization.h"

#include <sstream>
#include <streambuf>

#include "framework/data/KStoredField.h"
#include "framework/data/KUtilSerializationInternal.h"
#include "platform/core/ValueKinds.h"

namespace Kavro::KUtil {
namespace SerializationInternal {

// Converts between type-erased values, 64-bit carriers and text for the JSON and XML forms,
// chooses and creates the objects they read, and opens binary data from files or memory. Text runs
// from ParseScalarText through ParseNumber to SetSigned or SetUnsigned, which check the range
// before they write. A value that does not fit is reported as false, so the caller can word the
// message, while an unusable class or too deep a nesting throws through Where::Fail. Surrogates
// come from the shared binary formatter, so the forms agree on how such a value splits into
// members.
const ISerializationSurrogate* SurrogateFor(const TypeDesc& d) {
    return KSerialization::GetBinaryFormatter().FindSurrogate(d.cpp);
}

namespace {

template <class V>
bool Store(void* dest, std::int64_t n) {
    // The upper bound is compared unsigned and only for positive n, since a negative n would turn
    // into a huge number. For an 8-bit signed V, 200 exceeds 127 and is refused with dest
    // untouched, while -5 passes both tests.
    if (n < static_cast<std::int64_t>(std::numeric_limits<V>::min()) ||
        (n > 0 && static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<V>::max())))
        return false;
    *static_cast<V*>(dest) = static_cast<V>(n);
    return true;
}
template <class V>
bool StoreUnsigned(void* dest, std::uint64_t n) {
    if (n > static_cast<std::uint64_t>(std::numeric_limits<V>::max())) return false;
    *static_cast<V*>(dest) = static_cast<V>(n);
    return true;
}
// bool counts as integral in C++, so it is taken out here; a truth value cannot be set from a
// number.
template <class T>
constexpr bool kIsWholeNumber = std::is_integral_v<T> && !std::is_same_v<T, bool>;

} // namespace

// For unsigned kinds the n >= 0 test must come before the cast: -1 would become the largest 64-bit
// number and fit a 64-bit field. Kinds that are not whole numbers give false.
bool SetSigned(ValueKind k, void* dest, std::int64_t n) {
    return VisitScalarKind(
        k,
        [&](auto tag) {
            using T = typename decltype(tag)::Type;
            if constexpr (!kIsWholeNumber<T>)
                return false;
            else if constexpr (std::is_signed_v<T>)
                return Store<T>(dest, n);
            else
                return n >= 0 && StoreUnsigned<T>(dest, static_cast<std::uint64_t>(n));
        },
        [] { return false; });
}
bool SetUnsigned(ValueKind k, void* dest, std::uint64_t n) {
    // Used for every kind but the unsigned ones. A number above the signed 64-bit maximum is
    // refused before the cast could make it negative; SetSigned then checks the kind's own width
    // and refuses kinds that are not whole numbers.
    auto asSigned = [&] {
        return n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
               SetSigned(k, dest, static_cast<std::int64_t>(n));
    };
    return VisitScalarKind(
        k,
        [&](auto tag) {
            using T = typename decltype(tag)::Type;
            if constexpr (kIsWholeNumber<T> && std::is_unsigned_v<T>)
                return StoreUnsigned<T>(dest, n);
            else
                return asSigned();
        },
        asSigned);
}

bool KeyText(const TypeDesc& d, const void* key, std::string& out) {
    if (d.kind == ValueKind::Enum) {
        std::int64_t n = d.enumGet(key);
        const TypeInfo* t = d.Target();
        // A value without a member name is written as its number, which ParseEnumText reads back.
        const EnumMember* m = t ? t->FindEnumMember(n) : nullptr;
        out = m ? m->name : std::to_string(n);
        return true;
    }
    return VisitScalarKind(
        d.kind,
        [&](auto tag) {
            using T = typename decltype(tag)::Type;
            const T& value = *static_cast<const T*>(key);
            // bool is tested before the integral kinds, or true would become "1". std::to_string
            // widens 8-bit integers, so 65 gives "65" and not a letter.
            if constexpr (std::is_same_v<T, std::string>)
                out = value;
            else if constexpr (std::is_same_v<T, bool>)
                out = value ? "true" : "false";
            else if constexpr (std::is_floating_point_v<T>)
                out = NumberText(value);
            else if constexpr (std::is_integral_v<T>)
                out = std::to_string(value);
            else
                return false; // the engine's vector kinds
            return true;
        },
        [] { return false; });
}

bool ParseEnumText(const TypeDesc& d, std::string_view text, void* dest) {
    if (const TypeInfo* t = d.Target())
        if (const EnumMember* m = t->FindEnumMember(Trim(text))) return d.enumSet(dest, m->value);
    // Reached when no member has this name: "2" is then taken as the underlying number, and
    // enumSet has the last word on whether it fits.
    std::int64_t n = 0;
    return ParseNumber(text, n) && d.enumSet(dest, n);
}

bool ParseScalarText(const TypeDesc& d, std::string_view text, void* dest) {
    if (d.kind == ValueKind::Enum) return ParseEnumText(d, text, dest);
    return VisitScalarKind(
        d.kind,
        [&](auto tag) {
            using T = typename decltype(tag)::Type;
            if constexpr (std::is_same_v<T, std::string>) {
                *static_cast<std::string*>(dest) = std::string(text);
                // Texts are kept untrimmed, because blanks at their ends are content; the other
                // kinds ignore them.
                return true;
            } else if constexpr (std::is_same_v<T, bool>) {
                std::string_view t = Trim(text);
                if (t == "true" || t == "True" || t == "1") return *static_cast<bool*>(dest) = true, true;
                if (t == "false" || t == "False" || t == "0") return *static_cast<bool*>(dest) = false, true;
                return false;
            } else if constexpr (std::is_floating_point_v<T>) {
                return ParseNumber(text, *static_cast<T*>(dest));
            } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
                // Parsing into a 64-bit carrier first leaves dest unchanged on failure: "300" for
                // an 8-bit field parses, then SetSigned refuses it.
                std::int64_t n = 0;
                return ParseNumber(text, n) && SetSigned(d.kind, dest, n);
            } else if constexpr (std::is_integral_v<T>) {
                // A carrier of its own lets numbers above the signed 64-bit maximum through;
                // from_chars takes no minus sign for it, so "-1" fails.
                std::uint64_t n = 0;
                return ParseNumber(text, n) && SetUnsigned(d.kind, dest, n);
            } else {
                return false; // the engine's vector kinds
            }
        },
        [] { return false; });
}

// The name in the text replaces the declared class but must stay below it, so that the caller can
// upcast the result. With no declared class, any registered name passes this test.
const TypeInfo* ClassToBuild(const TypeInfo* declared, const std::string* named, const Where& where) {
    const TypeInfo* type = declared;
    if (named) {
        type = TypeRegistry::FindByFullName(*named);
        if (!type || type->IsEnum()) where.Fail("names the unknown class '" + *named + "'");
        if (declared && !type->IsSubclassOf(declared))
            where.Fail("holds a '" + *named + "', which is not a '" + declared->FullName() + "'");
    }
    if (!type) where.Fail("has a class that is not registered");
    if (IsEngineComponent(type)) where.Fail("holds an engine component, which is not stored");
    if (type->IsAbstract()) where.Fail("holds a '" + type->FullName() + "', which cannot be created");
    return type;
}

// A shared_ptr<void> does not know the class it holds, so the deleter carries `type` and gives the
// object back to the Destroy that matches its Create.
KObjectRef Create(const TypeInfo* type) {
    void* raw = type->Create();
    return {std::shared_ptr<void>(raw, [type](void* p) { type->Destroy(p); }), type};
}

void CheckDepth(int depth, const Where& where) {
    if (depth > kMaxDepth) where.Fail("nests deeper than " + std::to_string(kMaxDepth) + " levels");
}

// `ptr` is the address of the shared pointer itself, not of its object.
const TypeInfo* DynamicClass(const TypeDesc& d, const void* ptr, const Where& where) {
    std::type_index dynamic = d.sharedDynamicType(ptr);
    const TypeInfo* type = TypeRegistry::Find(dynamic);
    if (!type)
        where.Fail(std::string("holds an object of a class that is not registered (") + dynamic.name() + ")");
    return type;
}

} // namespace SerializationInternal

namespace {

// A read-only stream over bytes that stay where they are.
class SpanStreamBuffer : public std::streambuf {
public:
    // The whole span is the get area, so reading past it is the end of the stream. The const_cast
    // only satisfies setg: no put area is set, so writes fail.
    explicit SpanStreamBuffer(std::span<const std::uint8_t> bytes) {
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        setg(begin, begin, begin + bytes.size());
    }

protected:
    // The base class refuses every seek, so without this override tellg and seekg would fail.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
        if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
        off_type base = dir == std::ios_base::beg   ? 0
                        : dir == std::ios_base::cur ? gptr() - eback()
                                                    : egptr() - eback();
        off_type target = base + off;
        // The end itself is a valid position. With 10 bytes, -4 from the end gives 6, while +1
        // from the end gives 11 and fails without moving.
        if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }
};

} // namespace

KObjectRef DeserializeBinary(const std::string& filename) {
    std::unique_ptr<KFile> file = KFile::OpenBinary(filename, true);
    if (!file) return {};
    KObjectRef graph = KSerialization::Deserialize(*file->BinaryReader());
    KBinaryFormatter::RequireEnd(*file->BinaryReader(), graph);
    return graph;
}

std::vector<std::uint8_t> MakeSerializableStream(const std::function<void(std::ostream& stream)>& fun) {
    std::string buffer;
    // Reserving leaves the size at 0, so the result holds only what `fun` writes and not the spare
    // room.
    buffer.reserve(SerializableStreamCapacity);
    std::ostringstream stream(std::move(buffer), std::ios::out | std::ios::binary);
    fun(stream);
    std::string written = std::move(stream).str();
    return std::vector<std::uint8_t>(written.begin(), written.end());
}

std::vector<std::uint8_t> MakeSerializableWriter(const std::function<void(BinaryWriter& writer)>& fun) {
    std::vector<std::uint8_t> buffer;
    buffer.reserve(SerializableStreamCapacity);
    BinaryWriter writer(std::move(buffer));
    fun(writer);
    return writer.TakeBuffer();
}

void MakeDeserializableStream(std::span<const std::uint8_t> buffer,
                              const std::function<void(std::istream& stream)>& fun) {
    // Declared before the stream, which keeps a pointer to it, and so destroyed after it.
    SpanStreamBuffer bytes(buffer);
    std::istream stream(&bytes);
    fun(stream);
}

void MakeDeserializableReader(std::span<const std::uint8_t> buffer,
                              const std::function<void(BinaryReader& reader)>& fun) {
    BinaryReader reader(buffer);
    fun(reader);
}

} // namespace Kavro::KUtil
