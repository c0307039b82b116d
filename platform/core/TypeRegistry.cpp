// The type registry's tables (see TypeRegistry.h): registration, lookups by C++ type and by
// name, readable names.
#include "platform/core/TypeRegistry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>

namespace Kavro {
namespace {
struct RegistryState {
    // Guards the three containers below, not the contents of a TypeInfo: the builders fill an
    // entry after Add has released the lock.
    std::mutex mutex;
    // Owns the entries. The maps hold raw pointers, which stay valid as this vector grows because
    // only the unique_ptrs move.
    std::vector<std::unique_ptr<TypeInfo>> ordered;
    std::unordered_map<std::type_index, TypeInfo*> byCpp;
    std::unordered_map<std::string, TypeInfo*> byFullName;
};
// Function-local so that registrations from static initialisers in any file find it built.
RegistryState& State() {
    static RegistryState state;
    return state;
}
std::string ShortName(const std::string& fullName) {
    // "Kavro.UI.Panel" gives "Panel"; a name without a dot is returned whole.
    auto dot = fullName.find_last_of('.');
    return dot == std::string::npos ? fullName : fullName.substr(dot + 1);
}
} // namespace

const TypeInfo* TypeDesc::Target() const {
    return target == typeid(void) ? nullptr : TypeRegistry::Find(target);
}

const TypeInfo* TypeInfo::Base() const {
    // Looked up on each call rather than stored, so a base may register after its derived class.
    // Until it does, the chain ends here.
    return baseCpp_ == typeid(void) ? nullptr : TypeRegistry::Find(baseCpp_);
}

bool TypeInfo::IsSubclassOf(const TypeInfo* other) const {
    if (!other) return false;
    for (const TypeInfo* t = this; t; t = t->Base())
        if (t == other) return true;
    return false;
}

void* TypeInfo::Upcast(void* object, const TypeInfo* target) const {
    // Each step may shift the address, as under multiple inheritance, so the steps must run in
    // order: from leaf to root through a middle class, the leaf's cast runs first, then the
    // middle's. An unrelated target walks off the end and gives null.
    for (const TypeInfo* t = this; t; t = t->Base()) {
        if (t == target) return object;
        if (!t->upcastToBase_) return nullptr;
        object = t->upcastToBase_(object);
    }
    return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->Base())
        chain.push_back(t);
    std::vector<const FieldInfo*> out;
    // The chain was gathered from derived to base, hence the reverse walk. The results point into
    // each type's own field vector, so registering another field there can invalidate them.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const FieldInfo& f : (*it)->fields_)
            out.push_back(&f);
    return out;
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    // The search starts at the most derived type, so its field hides a base field of the same
    // name.
    for (const TypeInfo* t = this; t; t = t->Base())
        for (const FieldInfo& f : t->fields_)
            if (f.name == name) return &f;
    return nullptr;
}

std::vector<const MethodInfo*> TypeInfo::FindMethods(std::string_view name) const {
    std::vector<const MethodInfo*> out;
    for (const TypeInfo* t = this; t; t = t->Base())
        for (const MethodInfo& m : t->methods_)
            if (m.name == name) out.push_back(&m);
    return out;
}

const EnumMember* TypeInfo::FindEnumMember(std::string_view name) const {
    for (const EnumMember& m : enumMembers_)
        if (m.name == name) return &m;
    return nullptr;
}

const EnumMember* TypeInfo::FindEnumMember(std::int64_t value) const {
    // When two names share a value, the one registered first is returned.
    for (const EnumMember& m : enumMembers_)
        if (m.value == value) return &m;
    return nullptr;
}

TypeInfo& TypeRegistry::Add(std::string fullName, std::type_index cpp) {
    RegistryState& s = State();
    std::lock_guard lock(s.mutex);
    // Registering a C++ type again returns the existing entry, which keeps its first name.
    if (auto it = s.byCpp.find(cpp); it != s.byCpp.end()) return *it->second;
    auto info = std::make_unique<TypeInfo>();
    // Must come before fullName is moved from on the next line.
    info->name_ = ShortName(fullName);
    info->fullName_ = std::move(fullName);
    info->cpp_ = cpp;
    TypeInfo* raw = info.get();
    s.byCpp.emplace(cpp, raw);
    // emplace keeps an earlier entry of the same name; the later type is then still found by C++
    // type and listed in order.
    s.byFullName.emplace(raw->fullName_, raw);
    s.ordered.push_back(std::move(info));
    return *raw;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) {
    RegistryState& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.byCpp.find(type);
    return it == s.byCpp.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::FindByFullName(std::string_view fullName) {
    RegistryState& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.byFullName.find(std::string(fullName));
    return it == s.byFullName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::FindByShortName(std::string_view name) {
    RegistryState& s = State();
    std::lock_guard lock(s.mutex);
    for (const auto& t : s.ordered)
        if (t->Name() == name) return t.get();
    return nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    RegistryState& s = State();
    std::lock_guard lock(s.mutex);
    std::vector<const TypeInfo*> out;
    for (const auto& t : s.ordered)
        out.push_back(t.get());
    return out;
}

std::string TypeRegistry::ReadableName(std::type_index type) {
    // Find takes the lock itself and std::mutex is not recursive, so the lock must not be held
    // here.
    if (const TypeInfo* info = Find(type)) return info->FullName();
    int status = 0;
    // The buffer comes from malloc, so it is copied into a string and then freed; freeing null is
    // harmless.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

} // namespace Kavro
