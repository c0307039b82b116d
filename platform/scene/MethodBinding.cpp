/*
 * Calls a component method picked by name at run time, with its arguments held as JSON. Invoke
 * checks the target, then searches the methods registered on its class and on each base, from the
 * most derived upwards. Convert turns one JSON value into the std::any a parameter wants, using
 * WholeNumber for integers. The first method that takes every argument is called and ends the
 * search, so the order of OwnMethods decides between overloads of one class that would both fit.
 */
#include "platform/scene/MethodBinding.h"

#include <any>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(MethodBinding, "Kavro.MethodBinding")
    .Field("target", &MethodBinding::target)
    .Field("method", &MethodBinding::method);

namespace {

std::optional<std::int64_t> WholeNumber(const nlohmann::json& v) {
    if (v.is_number_unsigned()) {
        std::uint64_t u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        // The bound lies below 2^63 (about 9.22e18), so the cast cannot overflow.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e18)
            return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

// The argument as the parameter's type, or none when it does not fit.
std::optional<std::any> Convert(const nlohmann::json& v, std::type_index parameter) {
    if (parameter == typeid(int)) {
        auto n = WholeNumber(v);
        // Checked before narrowing: 3000000000 is refused instead of wrapping, and Invoke goes on
        // to the next overload.
        if (n && *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max())
            return std::any(static_cast<int>(*n));
        return std::nullopt;
    }
    if (parameter == typeid(float)) {
        // is_number holds for integers too, so an overload taking float that comes before one
        // taking int receives a 2.
        if (v.is_number()) return std::any(v.get<float>());
        return std::nullopt;
    }
    if (parameter == typeid(double)) {
        if (v.is_number()) return std::any(v.get<double>());
        return std::nullopt;
    }
    if (parameter == typeid(bool)) {
        if (v.is_boolean()) return std::any(v.get<bool>());
        return std::nullopt;
    }
    if (parameter == typeid(std::string)) {
        if (v.is_string()) return std::any(v.get<std::string>());
        return std::nullopt;
    }
    if (parameter == typeid(std::int64_t)) {
        if (auto n = WholeNumber(v)) return std::any(*n);
        return std::nullopt;
    }
    // Enumerations travel as their number (a member name is looked up); the registry's
    // argument reading has to accept that number for the enumeration's parameter.
    if (const TypeInfo* e = TypeRegistry::Find(parameter); e && e->IsEnum()) {
        if (v.is_string()) {
            if (const EnumMember* m = e->FindEnumMember(v.get<std::string>())) return std::any(m->value);
            return std::nullopt;
        }
        if (auto n = WholeNumber(v)) return std::any(*n);
    }
    return std::nullopt;
}

bool HasEnumParameter(const MethodInfo& m) {
    for (std::type_index p : m.parameters)
        if (const TypeInfo* t = TypeRegistry::Find(p); t && t->IsEnum()) return true;
    return false;
}

std::string ArgumentsText(const std::vector<nlohmann::json>& args) {
    std::string text = "[";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) text += ", ";
        text += args[i].dump();
    }
    return text + "]";
}

} // namespace

bool MethodBinding::Invoke() const {
    Component* c = target.Get();
    if (!c) {
        Log::Error("MethodBinding: the target of \"" + method + "\" is gone.");
        return false;
    }
    const TypeInfo* type = TypeRegistry::TypeOf(*c);
    if (!type) {
        Log::Error("MethodBinding: the class of the target of \"" + method + "\" is not registered.");
        return false;
    }
    bool found = false;
    // Walk the class and its bases ourselves: a method registered on a base expects the object
    // as that base.
    for (const TypeInfo* owner = type; owner; owner = owner->Base()) {
        for (const MethodInfo& m : owner->OwnMethods()) {
            if (m.name != method) continue;
            // Set before the arguments are looked at, so the final message can tell a missing name
            // from arguments that fit no overload.
            found = true;
            if (m.parameters.size() != args.size()) continue;
            std::vector<std::any> converted;
            converted.reserve(args.size());
            for (std::size_t i = 0; i < args.size(); ++i) {
                auto a = Convert(args[i], m.parameters[i]);
                if (!a) break;
                converted.push_back(std::move(*a));
            }
            // A failed conversion breaks out early and leaves the list short, so the size reveals
            // it. With no arguments both sizes are 0 and the call goes ahead.
            if (converted.size() != args.size()) continue;
            // The cast to void* gives the address of the complete object, which is what `type`
            // describes; Upcast then adjusts it to the part belonging to `owner`.
            void* self = type->Upcast(dynamic_cast<void*>(c), owner);
            if (!self) continue;
            if (!HasEnumParameter(m)) {
                m.invoke(self, converted);
                return true;
            }
            // Only the registry's own refusal, known by its exact text, becomes a log line and
            // false, without trying further overloads. Other exceptions pass on to the caller.
            try {
                m.invoke(self, converted);
                return true;
            } catch (const std::invalid_argument& e) {
                // The registry could not read an enumeration's number: a refusal, not the method's error.
                if (std::string_view(e.what()) != "arguments do not fit the method") throw;
                Log::Error("MethodBinding: " + type->FullName() + "." + method +
                           " takes an enumeration, which the registry cannot pass from a number yet.");
                return false;
            }
        }
    }
    if (!found)
        Log::Error("MethodBinding: " + type->FullName() + " has no method \"" + method + "\".");
    else
        Log::Error("MethodBinding: the arguments " + ArgumentsText(args) + " do not fit " + type->FullName() +
                   "." + method + ".");
    return false;
}

} // namespace Kavro
