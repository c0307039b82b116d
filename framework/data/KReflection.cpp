// Members by name over the type registry (see KReflection.h): the method cache, member lists,
// access by name, the sorted field-by-field binary form and readable type names.
#include "framework/data/KReflection.h"

#include <cstdint>

#include "platform/core/UnicodeText.h"

namespace Kavro {
namespace {

// Keeps the class that registered the method beside it, because InvokeMethod has to convert the
// object to that class before the call.
struct FoundMethod {
    const MethodInfo* method = nullptr;
    const TypeInfo* owner = nullptr;
};

// Keyed by the type the search started from, not by the method's owner. Entries are never removed
// and point into the types' method lists, so those lists must not move once a lookup has been
// made.
std::unordered_map<const TypeInfo*, std::unordered_map<std::string, FoundMethod>>& MethodCache() {
    static std::unordered_map<const TypeInfo*, std::unordered_map<std::string, FoundMethod>> s_method_infos;
    return s_method_infos;
}

// Gives the most derived method of that name, or an empty entry for a null type or unknown name.
// An override with the same parameters wins over its base; if KFoo has Step(int) and its base
// Step(float), the name is ambiguous and the call throws std::logic_error.
FoundMethod FindMethodEntry(const TypeInfo* tp, std::string_view name) {
    if (!tp) return {};
    auto& byName = MethodCache()[tp];
    if (auto it = byName.find(std::string(name)); it != byName.end()) return it->second;
    std::vector<FoundMethod> all;
    for (const TypeInfo* t = tp; t; t = t->Base())
        for (const MethodInfo& m : t->OwnMethods())
            if (m.name == name) all.push_back({&m, t});
    // A miss is not cached, so the same unknown name walks the whole chain again next time.
    if (all.empty()) return {};
    // Each match is compared with the most derived one, which comes first because the walk began
    // at the type itself.
    for (const FoundMethod& other : all)
        if (other.method->parameters != all.front().method->parameters)
            throw std::logic_error("KReflection.FindMethod: '" + std::string(name) +
                                   "' names several methods of '" + tp->FullName() + "'");
    byName.emplace(std::string(name), all.front());
    return all.front();
}

// The type and its bases, bases first.
std::vector<const TypeInfo*> ChainBasesFirst(const TypeInfo* type) {
    std::vector<const TypeInfo*> chain;
    // Inserting at the front turns the upward walk round: a KFoo deriving from KBase gives KBase,
    // then KFoo. A null type gives an empty list.
    for (const TypeInfo* t = type; t; t = t->Base())
        chain.insert(chain.begin(), t);
    return chain;
}

// Adds what the type itself registers, without its bases. The entries point into the type's own
// lists rather than copying them.
void AddMembers(std::vector<KMemberInfo>& out, const TypeInfo* t, bool fields, bool properties,
                bool methods) {
    for (const FieldInfo& f : t->OwnFields()) {
        // A field entry with no address is reached through accessors alone and counts as a
        // property.
        bool isField = f.address != nullptr;
        if ((isField && fields) || (!isField && properties))
            out.push_back({isField ? KMemberInfo::Kind::Field : KMemberInfo::Kind::Property, t, &f, nullptr});
    }
    if (methods)
        for (const MethodInfo& m : t->OwnMethods())
            out.push_back({KMemberInfo::Kind::Method, t, nullptr, &m});
}

std::vector<KMemberInfo> Members(const TypeInfo* type, bool fields, bool properties, bool methods) {
    std::vector<KMemberInfo> out;
    if (!type) return out;
    for (const TypeInfo* t : ChainBasesFirst(type))
        AddMembers(out, t, fields, properties, methods);
    return out;
}

// Member order for the streaming methods. The type must not be null, since the branch without
// bases uses it unchecked; the callers test their object first.
std::vector<KMemberInfo> ScopedMembers(const TypeInfo* type, KMemberScope scope, bool fields,
                                       bool properties) {
    std::vector<KMemberInfo> out;
    if (scope == KMemberScope::WithBases)
        out = Members(type, fields, properties, false);
    else
        AddMembers(out, type, fields, properties, false);
    // The values carry no names in the stream, so this order alone tells which value belongs to
    // which member. Renaming a member can therefore change the byte layout.
    KReflection::SortMembersList(out);
    return out;
}

// The named field or property, the most derived one when a base has one of the same name.
const KMemberInfo* FindMember(const std::vector<KMemberInfo>& members, std::string_view name) {
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->Name() == name) return &*it;
    return nullptr;
}

// A function's place as the compiler names it ("void Kavro::KFoo::Step(int) const", possibly with
// a template's "[with T = ...]"), split into its scope ("Kavro::KFoo") and name ("Step").
struct FunctionName {
    std::string scope;
    std::string method;
};

FunctionName SplitFunctionName(std::string_view full) {
    // The template suffix goes first, as brackets inside it could be taken for the end of the
    // parameter list.
    if (std::size_t with = full.find(" [with "); with != std::string_view::npos) full = full.substr(0, with);
    // The parameter list is the last bracketed group: walk back from its closing bracket.
    std::size_t close = full.rfind(')');
    if (close == std::string_view::npos) return {{}, std::string(full)};
    int depth = 0;
    std::size_t open = close;
    // Counting depth keeps nested brackets together: in "void KFoo::Run(void (*)(int))" the walk
    // passes both inner groups and stops at the bracket after "Run". Decrementing inside the test
    // lets the unsigned index reach 0 without wrapping.
    for (std::size_t i = close + 1; i-- > 0;) {
        if (full[i] == ')')
            ++depth;
        else if (full[i] == '(' && --depth == 0) {
            open = i;
            break;
        }
    }
    std::string_view qualified = full.substr(0, open);
    // The name starts after the last space outside template brackets (return type, "static").
    int angle = 0;
    std::size_t start = 0;
    // In "std::map<int, float> KFoo::Get" the space after the comma is at depth 1 and is ignored,
    // while the one after ">" moves the start to "KFoo::Get".
    for (std::size_t i = 0; i < qualified.size(); ++i) {
        if (qualified[i] == '<')
            ++angle;
        else if (qualified[i] == '>')
            --angle;
        else if (qualified[i] == ' ' && angle == 0)
            start = i + 1;
    }
    qualified = qualified.substr(start);
    // Template arguments of the class or method are not part of the names.
    std::string plain;
    angle = 0;
    // "Kavro::KBox<int>::Get" becomes "Kavro::KBox::Get", which then splits into "Kavro::KBox" and
    // "Get". A name without "::" comes back with an empty scope.
    for (char c : qualified) {
        if (c == '<')
            ++angle;
        else if (c == '>')
            --angle;
        else if (angle == 0)
            plain += c;
    }
    std::size_t last = plain.rfind("::");
    if (last == std::string::npos) return {{}, plain};
    return {plain.substr(0, last), plain.substr(last + 2)};
}

// Accessors expect a pointer to the class that registered them, and a base part may lie at another
// address than the complete object.
void* MemberObject(KObjectView view, const KMemberInfo& m) {
    return view.type->Upcast(view.object, m.owner);
}

// The key is the reader method's return type, so ReadInt32 is filed under the type it returns and
// its result is boxed as exactly that type.
template <class V>
void AddRead(std::unordered_map<std::type_index, KReflection::ReadMethod>& map, V (BinaryReader::*read)()) {
    map.emplace(typeid(V), [read](BinaryReader& r) { return std::any((r.*read)()); });
}

// V is named by the caller because the writer's parameter type P may differ from the stored type.
// The std::any must hold exactly V: an int in the int64 entry throws std::bad_any_cast, with no
// numeric conversion.
template <class V, class P>
void AddWrite(std::unordered_map<std::type_index, KReflection::WriteMethod>& map,
              void (BinaryWriter::*write)(P)) {
    map.emplace(typeid(V),
                [write](BinaryWriter& w, const std::any& v) { (w.*write)(std::any_cast<const V&>(v)); });
}

} // namespace

const std::unordered_map<std::type_index, KReflection::ReadMethod>& KReflection::ReadMethods() {
    // Built once, on the first call, and constant afterwards.
    static const std::unordered_map<std::type_index, ReadMethod> s_read_methods = [] {
        std::unordered_map<std::type_index, ReadMethod> m;
        AddRead(m, &BinaryReader::ReadBool);
        AddRead(m, &BinaryReader::ReadInt8);
        AddRead(m, &BinaryReader::ReadUInt8);
        AddRead(m, &BinaryReader::ReadInt16);
        AddRead(m, &BinaryReader::ReadUInt16);
        AddRead(m, &BinaryReader::ReadInt32);
        AddRead(m, &BinaryReader::ReadUInt32);
        AddRead(m, &BinaryReader::ReadInt64);
        AddRead(m, &BinaryReader::ReadUInt64);
        AddRead(m, &BinaryReader::ReadFloat);
        AddRead(m, &BinaryReader::ReadDouble);
        AddRead(m, &BinaryReader::ReadString);
        return m;
    }();
    return s_read_methods;
}

const std::unordered_map<std::type_index, KReflection::WriteMethod>& KReflection::WriteMethods() {
    static const std::unordered_map<std::type_index, WriteMethod> s_write_methods = [] {
        std::unordered_map<std::type_index, WriteMethod> m;
        AddWrite<bool>(m, &BinaryWriter::WriteBool);
        AddWrite<std::int8_t>(m, &BinaryWriter::WriteInt8);
        AddWrite<std::uint8_t>(m, &BinaryWriter::WriteUInt8);
        AddWrite<std::int16_t>(m, &BinaryWriter::WriteInt16);
        AddWrite<std::uint16_t>(m, &BinaryWriter::WriteUInt16);
        AddWrite<std::int32_t>(m, &BinaryWriter::WriteInt32);
        AddWrite<std::uint32_t>(m, &BinaryWriter::WriteUInt32);
        AddWrite<std::int64_t>(m, &BinaryWriter::WriteInt64);
        AddWrite<std::uint64_t>(m, &BinaryWriter::WriteUInt64);
        AddWrite<float>(m, &BinaryWriter::WriteFloat);
        AddWrite<double>(m, &BinaryWriter::WriteDouble);
        AddWrite<std::string>(m, &BinaryWriter::WriteString);
        AddWrite<std::vector<std::uint8_t>>(m, &BinaryWriter::WriteBytes);
        return m;
    }();
    return s_write_methods;
}

// An unknown type gives an empty std::any and leaves the reader where it was.
std::any KReflection::Read(BinaryReader& reader, std::type_index type) {
    auto it = ReadMethods().find(type);
    return it == ReadMethods().end() ? std::any() : it->second(reader);
}

// Returns false, with nothing written, when the type has no entry; a value that does not hold
// `type` throws from the cast instead.
bool KReflection::Write(BinaryWriter& writer, std::type_index type, const std::any& value) {
    auto it = WriteMethods().find(type);
    if (it == WriteMethods().end()) return false;
    it->second(writer, value);
    return true;
}

const MethodInfo* KReflection::FindMethod(const TypeInfo* tp, std::string_view fun_name) {
    return FindMethodEntry(tp, fun_name).method;
}

// Searches the type's own static methods only, not its bases, and does not use the cache. The loop
// goes on after a match so that a second one with other parameters is noticed and throws
// std::logic_error.
const MethodInfo* KReflection::FindStaticMethod(const TypeInfo* type, std::string_view method_name) {
    if (!type) return nullptr;
    const MethodInfo* found = nullptr;
    for (const MethodInfo& m : type->OwnStaticMethods()) {
        if (m.name != method_name) continue;
        if (found && found->parameters != m.parameters)
            throw std::logic_error("KReflection.FindStaticMethod: '" + std::string(method_name) +
                                   "' names several static methods of '" + type->FullName() + "'");
        if (!found) found = &m;
    }
    return found;
}

std::string KReflection::GetParamName(const MethodInfo* method, std::size_t index) {
    if (!method || index >= method->parameterNames.size()) return {};
    return method->parameterNames[index];
}

std::string KReflection::GetCurrentMethodName(const KCallerPlace& caller) {
    return SplitFunctionName(caller.function_name()).method;
}

// Tries the full dotted name first, so "Kavro::KFoo" is looked up as "Kavro.KFoo", then the last
// part, "KFoo", as a short name. Null when there is no scope, type or method; a name with
// differing overloads throws from the lookup.
const MethodInfo* KReflection::GetCurrentMethod(const KCallerPlace& caller) {
    FunctionName name = SplitFunctionName(caller.function_name());
    if (name.scope.empty() || name.method.empty()) return nullptr;
    std::string dotted = name.scope;
    for (std::size_t at = dotted.find("::"); at != std::string::npos; at = dotted.find("::", at))
        dotted.replace(at, 2, ".");
    const TypeInfo* type = TypeRegistry::FindByFullName(dotted);
    if (!type) {
        std::size_t last = name.scope.rfind("::");
        type = TypeRegistry::FindByShortName(last == std::string::npos ? name.scope
                                                                       : name.scope.substr(last + 2));
    }
    if (!type) return nullptr;
    // Instance methods win over static ones of the same name.
    if (const MethodInfo* method = FindMethod(type, name.method)) return method;
    return FindStaticMethod(type, name.method);
}

// A null object or unknown method gives an empty std::any rather than an error, so the caller
// cannot tell the two apart; an ambiguous name throws std::logic_error.
std::any KReflection::InvokeMethod(KObjectView obj, std::string_view methodName, std::span<std::any> argus) {
    if (!obj) return {};
    FoundMethod found = FindMethodEntry(obj.type, methodName);
    if (!found.method) return {};
    return found.method->invoke(obj.type->Upcast(obj.object, found.owner), argus);
}

std::optional<std::vector<std::type_index>> KReflection::GetMethodParameterTypes(const TypeInfo* tp,
                                                                                 std::string_view fun_name) {
    return GetMethodParameterTypes(FindMethod(tp, fun_name));
}

// No value means no method; an empty vector means a method without parameters.
std::optional<std::vector<std::type_index>> KReflection::GetMethodParameterTypes(const MethodInfo* mi) {
    if (!mi) return std::nullopt;
    return mi->parameters;
}

std::vector<KMemberInfo> KReflection::FindAllStaticMembers(const TypeInfo* type) {
    return FindAllStaticMembers(type, true, true, true);
}

// Collects non-public members: instance ones from the whole chain, then static ones from the type
// itself. The `properties` flag has no effect on the static part.
std::vector<KMemberInfo> KReflection::FindAllStaticMembers(const TypeInfo* type, bool fields, bool properties,
                                                           bool methods) {
    std::vector<KMemberInfo> out;
    // Exactly one of `method` and `field` is set in an entry, so testing `method` picks the right
    // flag.
    for (const KMemberInfo& m : Members(type, fields, properties, methods))
        if (!(m.method ? m.method->isPublic : m.field->isPublic)) out.push_back(m);
    if (!type) return out;
    if (fields)
        for (const FieldInfo& f : type->OwnStaticFields())
            if (!f.isPublic) out.push_back({KMemberInfo::Kind::Field, type, &f, nullptr});
    if (methods)
        for (const MethodInfo& m : type->OwnStaticMethods())
            if (!m.isPublic) out.push_back({KMemberInfo::Kind::Method, type, nullptr, &m});
    return out;
}

std::vector<KMemberInfo> KReflection::FindAllFields(const TypeInfo* type) {
    return Members(type, true, false, false);
}

std::vector<KMemberInfo> KReflection::FindAllProperties(const TypeInfo* type) {
    return Members(type, false, true, false);
}

std::vector<KMemberInfo> KReflection::FindAllMembers(const TypeInfo* type) {
    return Members(type, true, true, true);
}

std::vector<KMemberInfo> KReflection::FindAllMembers(const TypeInfo* type, bool fields, bool properties,
                                                     bool methods) {
    return Members(type, fields, properties, methods);
}

// The default comes back for a null object or an unknown name. When a base and a derived class
// both have the field, the derived one is read.
std::any KReflection::GetFieldValue2(KObjectView target, std::string_view fieldName, std::any default_value) {
    if (!target) return default_value;
    std::vector<KMemberInfo> fields = FindAllFields(target.type);
    const KMemberInfo* m = FindMember(fields, fieldName);
    if (!m) return default_value;
    return m->field->get(MemberObject(target, *m));
}

std::any KReflection::GetPropertyValue2(KObjectView target, std::string_view prop_name,
                                        std::any default_value) {
    if (!target) return default_value;
    std::vector<KMemberInfo> properties = FindAllProperties(target.type);
    const KMemberInfo* m = FindMember(properties, prop_name);
    // A property may have no getter; it then gives the default, just like an unknown name.
    if (!m || !m->field->get) return default_value;
    return m->field->get(MemberObject(target, *m));
}

// A null object or unknown name is ignored without an error.
void KReflection::SetFieldValue(KObjectView target, std::string_view fieldName, const std::any& value) {
    if (!target) return;
    std::vector<KMemberInfo> fields = FindAllFields(target.type);
    if (const KMemberInfo* m = FindMember(fields, fieldName)) m->field->set(MemberObject(target, *m), value);
}

void KReflection::SetPropertyValue(KObjectView target, std::string_view prop_name, const std::any& value) {
    if (!target) return;
    std::vector<KMemberInfo> properties = FindAllProperties(target.type);
    // A property without a setter is left alone, as silently as an unknown one.
    if (const KMemberInfo* m = FindMember(properties, prop_name); m && m->field->set)
        m->field->set(MemberObject(target, *m), value);
}

// A field type without a write method throws std::invalid_argument. Fields earlier in name order
// have already gone to the writer by then, so the output is incomplete after a failure.
void KReflection::WriteAllFields(BinaryWriter& writer, KObjectView ob, KMemberScope scope) {
    if (!ob) return;
    for (const KMemberInfo& m : ScopedMembers(ob.type, scope, true, false)) {
        if (!Write(writer, m.field->type->cpp, m.field->get(MemberObject(ob, m))))
            throw std::invalid_argument("Failed to find write method for type " + TypeName(*m.field->type));
    }
}

// Unlike writing, which does nothing for a null object, reading into one throws.
void KReflection::ReadAllFields(BinaryReader& reader, KObjectView target, KMemberScope scope) {
    if (!target) throw std::invalid_argument("target");
    for (const KMemberInfo& m : ScopedMembers(target.type, scope, true, false)) {
        // Tested first because Read would return an empty std::any, which would then be handed to
        // the setter. The skipped field keeps its value and uses up no bytes.
        if (!HasReadMethod(m.field->type->cpp)) continue;
        m.field->set(MemberObject(target, m), Read(reader, m.field->type->cpp));
    }
}

void KReflection::WriteAllProperties(BinaryWriter& writer, KObjectView ob, KMemberScope scope) {
    if (!ob) return;
    for (const KMemberInfo& m : ScopedMembers(ob.type, scope, false, true)) {
        // Properties that cannot be read or have no write method are left out quietly, where
        // WriteAllFields would throw for the type.
        if (!m.field->get || !HasWriteMethod(m.field->type->cpp)) continue;
        Write(writer, m.field->type->cpp, m.field->get(MemberObject(ob, m)));
    }
}

void KReflection::ReadAllProperties(BinaryReader& reader, KObjectView target, KMemberScope scope) {
    if (!target) throw std::invalid_argument("target");
    for (const KMemberInfo& m : ScopedMembers(target.type, scope, false, true)) {
        if (!HasReadMethod(m.field->type->cpp)) continue;
        // The value is read even when there is no setter, so the reader moves past its bytes and
        // the next property starts in the right place.
        std::any value = Read(reader, m.field->type->cpp);
        if (m.field->set) m.field->set(MemberObject(target, m), value);
    }
}

int KReflection::CompareMemberNames(std::string_view a, std::string_view b) {
    return Unicode::CompareInvariant(a, b);
}

// Steps for SortMembersList, largest first, from the series 1, 4, 13, 40. A count of 10 stops at 4
// and gives 4, 1; a count of 13 gives 13, 4, 1. The last gap is 1 for every count, even 0, and
// that final pass is what guarantees a sorted list.
std::vector<std::size_t> KReflection::SortGaps(std::size_t count) {
    std::size_t gap = 1;
    while (gap * 3 + 1 <= count)
        gap = gap * 3 + 1;
    std::vector<std::size_t> gaps;
    for (; gap > 0; gap /= 3)
        gaps.push_back(gap);
    return gaps;
}

// Shell sort: each pass is an insertion sort over entries `gap` apart. With E, D, C, B, A the gap
// 4 pass swaps the ends to A, D, C, B, E, and the gap 1 pass finishes. It is not stable over
// larger gaps, so another algorithm could reorder members of equal name and with them the streamed
// bytes.
void KReflection::SortMembersList(std::vector<KMemberInfo>& list) {
    for (std::size_t gap : SortGaps(list.size())) {
        for (std::size_t i = gap; i < list.size(); ++i) {
            KMemberInfo moving = list[i];
            std::size_t j = i;
            // Testing `j >= gap` first keeps the unsigned `j - gap` from wrapping below zero.
            for (; j >= gap && CompareMemberNames(list[j - gap].Name(), moving.Name()) > 0; j -= gap)
                list[j] = list[j - gap];
            list[j] = moving;
        }
    }
}

std::string KReflection::TypeName(const TypeDesc& type) {
    if (const TypeInfo* t = type.Target()) {
        switch (type.kind) {
        case ValueKind::SharedPointer:
            return "shared_ptr<" + t->FullName() + ">";
        case ValueKind::Pointer:
            return t->FullName() + "*";
        case ValueKind::Handle:
            return "Handle<" + t->FullName() + ">";
        default:
            return t->FullName();
        }
    }
    if (IsScalarKind(type.kind)) return ValueKindName(type.kind);
    switch (type.kind) {
    case ValueKind::List:
        return "List<" + TypeName(*type.element) + ">";
    case ValueKind::Array:
        return TypeName(*type.element) + "[" + std::to_string(type.fixedLength) + "]";
    case ValueKind::Map:
        return "Map<" + TypeName(*type.key) + ", " + TypeName(*type.element) + ">";
    default:
        return type.cpp.name();
    }
}

} // namespace Kavro
