/*
 * Resolves type names through the type registry, compares types, and builds or copies objects from
 * their field descriptions. Lookups start with DirectLookup, which understands a module suffix,
 * and some then fall back to a scan over Modules and TypesOf. GetGlobalType alone keeps state
 * between calls: a name cache and a module list, both filled on demand without a lock, so its
 * callers must not run at the same time. Object copies go from CloneRegistered through CopyFields,
 * which reads and writes values by the accessors in each FieldInfo.
 */
#include "framework/util/KUtilTypes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/util/KLogger.h"
#include "framework/util/TextParsing.h"

namespace Kavro::KUtil {
namespace {

using TextParsing::Trim;

// Name to type; answers of GetGlobalType, kept for the whole run.
std::unordered_map<std::string, const TypeInfo*> s_TypeLookup;
// Full names of the loaded modules; read from the registry when GetGlobalType first needs them.
std::vector<std::string> s_LoadedAssemblies;

// The modules whose types can be looked up, in load order. The registry is the only one.
std::vector<std::string> Modules() {
    return {std::string(kModuleName)};
}

std::vector<const TypeInfo*> TypesOf(std::string_view module) {
    if (module != kModuleName) return {};
    return TypeRegistry::All();
}

// The lookup of a type by its full name, optionally qualified: "Kavro.KScheduler, Kavro".
const TypeInfo* DirectLookup(std::string_view name) {
    // For "Kavro.KScheduler, Kavro" the comma is at 16, so the type part is the first 16
    // characters and the module part trims to "Kavro". Without a comma, substr takes the whole
    // name and the module check is skipped.
    std::size_t comma = name.find(',');
    std::string_view typeName = Trim(name.substr(0, comma));
    if (comma != std::string_view::npos) {
        std::string_view module = name.substr(comma + 1);
        // Cutting at a second comma drops further qualifiers, so "A.B, Kavro, x" still resolves in
        // module "Kavro".
        module = Trim(module.substr(0, module.find(',')));
        if (module != kModuleName) return nullptr;
    }
    if (typeName.empty()) return nullptr;
    return TypeRegistry::FindByFullName(typeName);
}

// Pointers that were never set are all zero bits on every platform we build for; their
// object representation may be read as bytes.
bool IsNone(const FieldInfo& field, const void* object) {
    // A field that cannot be inspected counts as set, which leaves the decision to its getter in
    // CopyFields. Kinds other than the two pointer kinds also count as set, so a number that is 0
    // is still copied.
    if (!field.type || !field.address) return false;
    std::size_t size = 0;
    if (field.type->kind == ValueKind::Pointer)
        size = sizeof(void*);
    else if (field.type->kind == ValueKind::SharedPointer)
        size = sizeof(std::shared_ptr<void>);
    else
        return false;
    const auto* bytes = static_cast<const unsigned char*>(field.address(const_cast<void*>(object)));
    return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

} // namespace

const TypeInfo* GetType(std::string_view type_name) {
    if (type_name.empty()) {
        KLogger::WriteError("[ERROR] type_name is null.");
        return nullptr;
    }
    // Only this step understands a module suffix or surrounding spaces; FindType compares the text
    // exactly as given.
    if (const TypeInfo* type = DirectLookup(type_name)) return type;
    return FindType(type_name);
}

const TypeInfo* StringToType(std::string_view type_name) {
    return GetType(type_name);
}

const TypeInfo* FindType(std::string_view typeName) {
    for (const std::string& module : Modules())
        for (const TypeInfo* type : TypesOf(module))
            if (type->FullName() == typeName) return type;
    return nullptr;
}

const TypeInfo* OldGetType(std::string_view typeName) {
    if (const TypeInfo* type = DirectLookup(typeName)) return type;
    return FindType(typeName);
}

// When two namespaces hold the same short name, the one that comes first in the registry's order
// wins.
const TypeInfo* FindTypeByName(std::string_view typeName) {
    for (const std::string& module : Modules())
        for (const TypeInfo* type : TypesOf(module))
            if (type->Name() == typeName) return type;
    return nullptr;
}

// A full name takes precedence: the short-name scan runs only after the direct lookup has failed.
const TypeInfo* NameToType(std::string_view typeName) {
    if (const TypeInfo* type = DirectLookup(typeName)) return type;
    return FindTypeByName(typeName);
}

const TypeInfo* GetGlobalType(std::string_view name) {
    std::string key(name);
    if (auto it = s_TypeLookup.find(key); it != s_TypeLookup.end()) return it->second;
    const TypeInfo* type = DirectLookup(name);
    if (!type) {
        if (s_LoadedAssemblies.empty()) s_LoadedAssemblies = Modules();
        for (const std::string& module : s_LoadedAssemblies) {
            type = DirectLookup(key + "," + module);
            if (type) break;
        }
    }
    // Only hits are stored, so a name that failed is searched again on the next call and can still
    // be found if its type is registered later.
    if (type) s_TypeLookup.emplace(std::move(key), type);
    return type;
}

const TypeInfo* MakeGenericTypeName(const TypeInfo* type) {
    if (!type) return nullptr;
    const std::string& full = type->FullName();
    std::size_t dot = full.find_last_of('.');
    // For the full name "Kavro.KScheduler" the last dot is at 5, which makes the namespace
    // "Kavro"; nested namespaces stay whole because the search runs from the end.
    std::string space = dot == std::string::npos ? std::string() : full.substr(0, dot);
    return DirectLookup(space + "." + type->Name());
}

std::string TypeToString(const TypeInfo* type) {
    // The engine's node, behaviour, component and transform classes share the framework's
    // namespace in this build, so no part of the name needs rewriting.
    return type ? type->FullName() : std::string();
}

const TypeDesc* GetCollectionType(const TypeDesc* type) {
    if (!type) return nullptr;
    if (type->kind == ValueKind::List || type->kind == ValueKind::Array) return type->element;
    return nullptr;
}

// The relation is checked in both directions, so the order of the arguments does not matter. Two
// siblings that merely share a base are not the same, and a null on either side gives false.
bool IsSameType(const TypeInfo* t1, const TypeInfo* t2) {
    if (!t1 || !t2) return false;
    return t1->IsSubclassOf(t2) || t2->IsSubclassOf(t1);
}

std::shared_ptr<void> CreatePropertyInstance(const TypeInfo* type, std::string_view property_name) {
    // A null type is allowed here: DeclaredProperty then has no level to walk and returns null.
    const FieldInfo* field = internal::DeclaredProperty(type, property_name);
    if (!field || !field->type) return nullptr;
    ValueKind kind = field->type->kind;
    if (kind != ValueKind::Class && kind != ValueKind::Pointer && kind != ValueKind::SharedPointer)
        return nullptr;
    const TypeInfo* made = field->type->Target();
    if (!made || made->IsEnum()) return nullptr;
    void* object = made->Create();
    if (!object) return nullptr; // abstract
    // A shared_ptr<void> cannot know the object's destructor, so the deleter keeps the creating
    // type and hands the object back to its Destroy.
    return std::shared_ptr<void>(object, [made](void* p) { made->Destroy(p); });
}

namespace internal {

// The walk starts at the most derived level, so a field declared again in a derived class hides
// the base's field of the same name.
const FieldInfo* DeclaredProperty(const TypeInfo* type, std::string_view name) {
    for (const TypeInfo* level = type; level; level = level->Base())
        for (const FieldInfo& field : level->OwnFields())
            if (field.name == name) return &field;
    return nullptr;
}

void CopyFields(const TypeInfo* targetType, void* target, const TypeInfo* sourceType, const void* source) {
    void* from = const_cast<void*>(source);
    std::vector<const TypeInfo*> levels; // bases first
    // Inserting at the front turns the derived-to-base walk around: for C deriving from B deriving
    // from A the list becomes A, B, C. Values set by derived levels therefore come last and win
    // over anything a base's setter changed.
    for (const TypeInfo* level = sourceType; level; level = level->Base())
        levels.insert(levels.begin(), level);
    for (const TypeInfo* level : levels) {
        // The accessors of a level expect a pointer to that level's part of the object, which may
        // lie at a different address from the whole, so source and target are each converted
        // through their own type.
        void* levelSource = sourceType->Upcast(from, level);
        void* levelTarget = targetType->Upcast(target, level);
        if (!levelSource || !levelTarget) continue;
        for (const FieldInfo& field : level->OwnFields()) {
            // Both accessors are needed, so read-only and write-only fields are passed over. A
            // pointer that is none is skipped too, which leaves the target's present value in
            // place instead of clearing it.
            if (!field.get || !field.set || IsNone(field, levelSource)) continue;
            std::any value = field.get(levelSource);
            if (value.has_value()) field.set(levelTarget, value);
        }
    }
}

void* CloneRegistered(const TypeInfo* type, const void* source) {
    void* made = type->Create();
    if (!made) return nullptr;
    // A getter or setter may throw halfway through; the new object has no other owner yet, so it
    // is destroyed here before the error goes on to the caller.
    try {
        CopyFields(type, made, type, source);
    } catch (...) {
        type->Destroy(made);
        throw;
    }
    return made;
}

void ReportNotRegistered(const char* operation, const std::type_info& type) {
    KLogger::WriteWarning("KUtil.{0}: {1} is not a registered type; nothing was copied.", operation,
                          TypeRegistry::ReadableName(type));
}

// The wanted type is the first argument, but the message names the made type first.
void ThrowCloneType(const std::type_info& wanted, const std::type_info& made) {
    throw std::logic_error("KUtil.CloneProcedure: the clone is a " + TypeRegistry::ReadableName(made) +
                           ", not a " + TypeRegistry::ReadableName(wanted) + ".");
}

} // namespace internal

} // namespace Kavro::KUtil
