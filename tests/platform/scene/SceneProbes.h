// Registered test classes that scene and template fixtures configure: a component with a field
// of every kind the loader converts, a click target, a test asset type with its loader, and the
// fixture folders.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Node.h"
#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/resources/Asset.h"
#include "platform/resources/TextAsset.h"
#include "platform/scene/MethodBinding.h"
#include "platform/scene/NodeTemplate.h"

namespace Kavro::Tests {

// tests/fixtures/scenes/<name>
std::filesystem::path SceneFixtures(const std::string& name);
// Points the resource store at the "main" and "extra" fixture roots and registers the probe loader.
void UseSceneFixtures();

enum class ProbeMood : std::uint8_t { Calm = 0, Angry = 1, Sleepy = 7 };

// ".probe" files: their text; a file saying "BROKEN" fails to decode.
class ProbeAsset : public Asset {
public:
    std::string text;
    int decodedOnThread = -1;
};

struct ProbeInner {
    int count = 0;
    std::string label;
    Vector2 at;
};

class ClickTarget : public Component {
public:
    std::vector<std::string> calls;
    void OnClick_Continue(int index) { calls.push_back("Continue " + std::to_string(index)); }
    void TakeFloat(float v) { calls.push_back("float " + std::to_string(v)); }
    void TakeDouble(double v) { calls.push_back("double " + std::to_string(v)); }
    void TakeBool(bool v) { calls.push_back(v ? "bool true" : "bool false"); }
    void TakeText(std::string v) { calls.push_back("text " + v); }
    void TakeLong(std::int64_t v) { calls.push_back("long " + std::to_string(v)); }
    void TakeTwo(int a, std::string b) { calls.push_back("two " + std::to_string(a) + " " + b); }
    void Overloaded(int v) { calls.push_back("overloaded int " + std::to_string(v)); }
    void OverloadedText(std::string v) { calls.push_back("overloaded text " + v); }
    void Fail() { throw std::runtime_error("the method failed"); }
};

// A derived target: methods registered on the base are called through it.
class DerivedClickTarget : public ClickTarget {};

class EverythingProbe : public Component {
public:
    bool flag = false;
    std::int8_t i8 = 0;
    std::uint8_t u8 = 0;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    std::string text;
    ProbeMood mood = ProbeMood::Calm;
    Vector2 v2;
    Vector3 v3;
    Quaternion rot;
    Color color;
    Color32 color32;
    ProbeInner inner;
    std::vector<int> list;
    std::vector<bool> bits;
    std::array<float, 3> triple{};
    std::vector<ProbeInner> inners;
    std::map<std::string, int> table;
    std::map<int, std::string> byNumber;
    std::unordered_map<ProbeMood, float> byMood;
    std::shared_ptr<ProbeAsset> probe;
    std::shared_ptr<const TextAsset> note;
    std::shared_ptr<Asset> anyAsset;
    std::shared_ptr<NodeTemplate> prefab;
    Handle<Node> nodeRef;
    Node* nodePtr = nullptr;
    Handle<ClickTarget> targetRef;
    ClickTarget* targetPtr = nullptr;
    Handle<Component> anyRef;
    std::vector<Handle<Node>> nodeList;
    std::vector<MethodBinding> onClick;

    int Power() const { return power_; }
    void SetPower(int p) { power_ = p; }

    // What the lifecycle saw.
    int i32AtCreate = -1;
    bool referencesAtCreate = false;
    int enables = 0;

protected:
    void OnCreate() override {
        i32AtCreate = i32;
        referencesAtCreate = nodeRef && targetRef;
    }
    void OnEnable() override { ++enables; }

private:
    int power_ = 0;
};

} // namespace Kavro::Tests
