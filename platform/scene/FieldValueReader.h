// Writes JSON values of a scene or template file into fields, converted by the fields' type
// descriptions. References to nodes, components and method targets cannot be filled before the
// whole tree exists: they are handed back as pending entries for the builder to resolve.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/scene/SceneJson.h"

namespace Kavro {

struct MethodBinding;

// A reference field waiting for its target: {"node": path} or {"node": path, "component": type}.
struct PendingReference {
    void* slot = nullptr;
    const TypeDesc* type = nullptr;
    std::string path;
    std::string component;
    std::string nodePath; // the node whose field this is (for messages)
    std::string where;    // "Kavro.Image.sprite"
};

// A method binding waiting for its target component.
struct PendingBinding {
    MethodBinding* binding = nullptr;
    std::string path;
    std::string component;
    std::string nodePath;
    std::string where;
};

class FieldValueReader {
public:
    using Json = SceneJson::Json;
    // Receives one problem: where it is (a field path) and what is wrong.
    using ProblemSink = std::function<void(const std::string& problem)>;

    FieldValueReader(ProblemSink problem, std::vector<PendingReference>& references,
                     std::vector<PendingBinding>& bindings, std::string nodePath);

    // Sets the field `name` of `object`, an instance of exactly `type` (bases' fields included).
    // False when it was not set; the problem has been reported.
    bool SetField(void* object, const TypeInfo& type, const std::string& name, const Json& value,
                  const std::string& where);
    // Writes `value` into `slot`, an object of the described type.
    bool Read(const Json& value, const TypeDesc& type, void* slot, const std::string& where);

    // Fills a pending reference's slot: `object` is the node or component, `typed` the same
    // object as the field's target type (null clears the slot).
    static void AssignReference(void* slot, const TypeDesc& type, Object* object, void* typed);

private:
    bool Fail(const std::string& where, const std::string& what, const Json& value);
    template <class T>
    bool ReadScalar(const Json& v, void* slot, const std::string& where);
    template <class T>
    bool ReadWhole(const Json& v, void* slot, const std::string& where);
    bool ReadEnum(const Json& v, const TypeDesc& t, void* slot, const std::string& where);
    bool ReadClass(const Json& v, const TypeDesc& t, void* slot, const std::string& where);
    bool ReadBinding(const Json& v, void* slot, const std::string& where);
    bool ReadReference(const Json& v, const TypeDesc& t, void* slot, const std::string& where);
    bool ReadAsset(const Json& v, const TypeDesc& t, void* slot, const std::string& where);
    bool ReadList(const Json& v, const TypeDesc& t, void* slot, const std::string& where);
    bool ReadArray(const Json& v, const TypeDesc& t, void* slot, const std::string& where);
    bool ReadMap(const Json& v, const TypeDesc& t, void* slot, const std::string& where);
    // Properties take a std::any of their exact type: possible for the plain value kinds.
    bool SetProperty(void* self, const FieldInfo& f, const Json& value, const std::string& where);

    ProblemSink problem_;
    std::vector<PendingReference>& references_;
    std::vector<PendingBinding>& bindings_;
    std::string nodePath_;
};

} // namespace Kavro
