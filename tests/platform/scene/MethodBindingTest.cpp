// Method bindings: set up in a scene file and invoked by name with converted arguments; a clear
// line when the target is gone, the method is missing or the arguments do not fit.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/MethodBinding.h"
#include "platform/scene/SceneFile.h"
#include "tests/platform/scene/SceneProbes.h"

using namespace Kavro;
using namespace Kavro::Tests;

namespace {

// Runs method bindings against probe components that record their calls as text, so a test
// compares the recorded strings and the captured log lines. A binding holds a handle to its
// target, a method name and JSON arguments; Invoke returns true when the call was made and false,
// with one log line, when it was refused. An exception thrown by the called method is no refusal
// and passes through Invoke.
class MethodBindingTest : public ::testing::Test {
protected:
    void SetUp() override { UseSceneFixtures(); }
    // An empty list brings the default roots back, so the fixture folders do not stay in force for
    // later tests in the same process.
    void TearDown() override { Resources::SetRoots({}); }

    Engine engine;
    LogCapture log;
};

TEST_F(MethodBindingTest, ABindingFromASceneFileCallsItsMethodWithAnIntArgument) {
    std::vector<Node*> roots = SceneFile::Load(engine, "Scenes/Buttons");
    ASSERT_EQ(roots.size(), 2u);
    // The button sits under the first root and its target under the second, so the binding has to
    // reach across the scene's roots.
    auto* button = roots[0]->Find("Panel/Continue")->GetComponent<EverythingProbe>();
    ASSERT_EQ(button->onClick.size(), 1u);
    EXPECT_TRUE(button->onClick[0].Invoke());
    EXPECT_EQ(roots[1]->GetComponent<ClickTarget>()->calls, (std::vector<std::string>{"Continue 2"}));
}

TEST_F(MethodBindingTest, ArgumentsAreConvertedToTheParameterTypes) {
    Node* node = engine.CreateNode("Target");
    auto* target = node->AddComponent<DerivedClickTarget>();
    struct Case {
        const char* method;
        const char* args;      // JSON array
        const char* call;      // what the target records; null: the call is refused
        const char* complaint; // a fragment of the refusal's line
    };
    // Numbers convert by value, not by spelling: 3.0 fits an int but 3.5 does not, and 3000000000
    // is above the largest int, 2147483647. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, so it arrives intact only if it stays an integer all the way. Text and bool do not
    // stand in for numbers, nor a number for a bool.
    const Case cases[] = {
        {"OnClick_Continue", "[3]", "Continue 3", nullptr},
        {"OnClick_Continue", "[3.0]", "Continue 3", nullptr},
        {"TakeFloat", "[0.5]", "float 0.500000", nullptr},
        {"TakeFloat", "[2]", "float 2.000000", nullptr},
        {"TakeDouble", "[0.25]", "double 0.250000", nullptr},
        {"TakeBool", "[true]", "bool true", nullptr},
        {"TakeText", "[\"hi\"]", "text hi", nullptr},
        {"TakeLong", "[9007199254740993]", "long 9007199254740993", nullptr},
        {"TakeTwo", "[1, \"b\"]", "two 1 b", nullptr},
        {"Overloaded", "[\"x\"]", "overloaded text x", nullptr}, // the first overload that fits
        {"Overloaded", "[4]", "overloaded int 4", nullptr},
        {"OnClick_Continue", "[3.5]", nullptr,
         "the arguments [3.5] do not fit Kavro.Tests.DerivedClickTarget.OnClick_Continue"},
        {"OnClick_Continue", "[\"3\"]", nullptr, "do not fit"},
        {"OnClick_Continue", "[3000000000]", nullptr, "do not fit"},
        {"OnClick_Continue", "[]", nullptr, "do not fit"},
        {"TakeBool", "[1]", nullptr, "do not fit"},
        {"Nope", "[]", nullptr, "Kavro.Tests.DerivedClickTarget has no method \"Nope\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.args);
        target->calls.clear();
        log.Clear();
        MethodBinding binding{Handle<Component>(target), c.method, {}};
        // The array is taken apart so that each element becomes one argument: [1, "b"] gives two,
        // and [] leaves the binding without arguments.
        for (const auto& a : nlohmann::json::parse(c.args))
            binding.args.push_back(a);
        EXPECT_EQ(binding.Invoke(), c.call != nullptr);
        if (c.call) {
            EXPECT_EQ(target->calls, (std::vector<std::string>{c.call}));
            EXPECT_TRUE(log.Entries().empty());
        } else {
            // A refusal must leave the target untouched, since a method that ran with
            // half-converted arguments would have recorded a call.
            EXPECT_TRUE(target->calls.empty());
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_NE(log.Entries()[0].text.find(c.complaint), std::string::npos) << log.Entries()[0].text;
        }
    }
}

TEST_F(MethodBindingTest, AGoneTargetIsLoggedAndAFailingMethodReachesTheCaller) {
    Node* node = engine.CreateNode("Target");
    auto* target = node->AddComponent<ClickTarget>();
    MethodBinding failing{Handle<Component>(target), "Fail", {}};
    EXPECT_THROW(failing.Invoke(), std::runtime_error);

    // The binding is made while the target is alive, so the handle must notice by itself that the
    // node and its component are destroyed before Invoke.
    MethodBinding binding{Handle<Component>(target), "OnClick_Continue", {1}};
    engine.DestroyImmediate(node);
    EXPECT_FALSE(binding.Invoke());
    EXPECT_EQ(log.Count(LogLevel::Error, "MethodBinding: the target of \"OnClick_Continue\" is gone."), 1);
}

} // namespace
