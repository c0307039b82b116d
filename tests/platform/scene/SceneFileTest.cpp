// Scene files, and what happens to broken scene and template files: every problem is one
// clear line naming the file, the node path and the problem, loading goes on with the rest,
// and no shape of JSON crashes the loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/NodeTemplate.h"
#include "platform/scene/SceneFile.h"
#include "tests/platform/scene/SceneProbes.h"

using namespace Kavro;
using namespace Kavro::Tests;

namespace {

// Puts each line on its own row, so that a wrong error count in a test shows the errors
// themselves.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

class SceneFileTest : public ::testing::Test {
protected:
    void SetUp() override { UseSceneFixtures(); }
    // The roots outlive a single test, so they are emptied here; otherwise the next test in the
    // process would still look in the fixture folders.
    void TearDown() override { Resources::SetRoots({}); }

    // Keeps the order of logging and copies the texts, so a result stays usable after log.Clear().
    std::vector<std::string> ErrorLines() const {
        std::vector<std::string> out;
        for (const LogEntry& e : log.Entries())
            if (e.level == LogLevel::Error) out.push_back(e.text);
        return out;
    }

    Engine engine;
    LogCapture log;
};

TEST_F(SceneFileTest, ASceneBuildsItsRootsWithReferencesAcrossThem) {
    std::vector<Node*> roots = SceneFile::Load(engine, "Scenes/Buttons");
    // Each error becomes a failure of its own before the size check below can stop the test, so a
    // broken fixture shows its reasons.
    for (const std::string& line : ErrorLines())
        ADD_FAILURE() << line;
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0]->Name(), "Canvas");
    EXPECT_EQ(roots[1]->Name(), "Game");
    // Find starts below the node it is called on, so "Canvas" is left out here, while a path
    // inside the scene file has to name the root.
    auto* probe = roots[0]->Find("Panel/Continue")->GetComponent<EverythingProbe>();
    EXPECT_EQ(probe->nodeRef.Get(), roots[1]) << "a scene's paths begin with a root's name";
    // The probe starts this at -1 and OnCreate copies i32 into it, so 0 also proves that OnCreate
    // ran.
    EXPECT_EQ(probe->i32AtCreate, 0);
    EXPECT_EQ(probe->enables, 1);
}

TEST_F(SceneFileTest, MissingAndBrokenScenesGiveNothingAndOneLine) {
    struct Case {
        const char* path;
        const char* fragment;
    };
    const Case cases[] = {
        {"Scenes/Nope", "scene \"Scenes/Nope\" was not found"},
        {"Scenes/Broken", "\"roots\" must be an array"},
    };
    for (const Case& c : cases) {
        // The log is shared by the whole loop; without clearing it, the second case would count
        // the first one's line as well.
        log.Clear();
        EXPECT_TRUE(SceneFile::Load(engine, c.path).empty()) << c.path;
        auto lines = ErrorLines();
        ASSERT_EQ(lines.size(), 1u) << c.path;
        EXPECT_NE(lines[0].find(c.fragment), std::string::npos) << lines[0];
    }
    // Neither failed load may leave a node behind in the engine.
    EXPECT_TRUE(engine.Roots().empty());
}

TEST_F(SceneFileTest, EachProblemInATemplateIsOneLineAndTheRestIsBuilt) {
    // Every case is a template with one problem in its child "Bad"; the root's probe sets
    // i32 = 1 beside it, and a second child "Good" follows.
    struct Case {
        const char* name;
        const char* bad;      // the child node "Bad", as JSON
        const char* expected; // a fragment of the one line
    };
    // The fragments pin the exact limits and positions: 256 is one above what u8 holds, triple is
    // a three-element array given two values, and list[1] counts from 0, so it points at "two" in
    // [1, "two"]. "chidlren" is misspelt on purpose, to be an unknown key.
    const Case cases[] = {
        {"unknown component", R"({"name": "Bad", "components": [{"type": "Kavro.Tests.Nope"}]})",
         "unknown component type \"Kavro.Tests.Nope\""},
        {"not a component", R"({"name": "Bad", "components": [{"type": "Kavro.Tests.ProbeInner"}]})",
         "\"Kavro.Tests.ProbeInner\" is not a component type"},
        {"unknown field",
         R"({"name": "Bad", "components": [{"type": "Kavro.Tests.EverythingProbe", "fields": {"nope": 1}}]})",
         "Kavro.Tests.EverythingProbe has no field \"nope\""},
        {"value out of range",
         R"({"name": "Bad", "components": [{"type": "Kavro.Tests.EverythingProbe", "fields": {"u8": 256}}]})",
         "Kavro.Tests.EverythingProbe.u8: expected a whole number from 0 to 255, not 256"},
        {"text for a number",
         R"({"name": "Bad", "components": [{"type": "Kavro.Tests.EverythingProbe", "fields": {"f": "x"}}]})",
         "Kavro.Tests.EverythingProbe.f: expected a number, not \"x\""},
        {"unknown enum member",
         R"({"name": "Bad", "components": [{"type": "Kavro.Tests.EverythingProbe", "fields": {"mood": "Happy"}}]})",
         "expected a member of Kavro.Tests.ProbeMood (Calm, Angry, Sleepy)"},
        {"array length",
         R"({"name": "Bad", "components": [{"type": "Kavro.Tests.EverythingProbe", "fields": {"triple": [1, 2]}}]})",
         "expected exactly 3 values, got 2"},
        {"bad list element",
         R"({"name": "Bad", "components": [{"type": "Kavro.Tests.EverythingProbe", "fields": {"list": [1, "two"]}}]})",
         "Kavro.Tests.EverythingProbe.list[1]: expected a whole number"},
        {"bad colour",
         R"({"name": "Bad", "components": [{"type": "Kavro.Tests.EverythingProbe", "fields": {"color": "#12"}}]})",
         "Kavro.Tests.EverythingProbe.color: expected [r, g, b, a]"},
        {"missing node path",
         R"({"name": "Bad", "components": [{"type": "Kavro.Tests.EverythingProbe", "fields": {"nodeRef": {"node": "Nope/Deeper"}}}]})",
         "Kavro.Tests.EverythingProbe.nodeRef: missing node path \"Nope/Deeper\""},
        {"missing component on the node",
         R"({"name": "Bad", "components": [{"type": "Kavro.Tests.EverythingProbe", "fields": {"targetRef": {"node": "Good"}}}]})",
         "node \"Good\" has no Kavro.Tests.ClickTarget"},
        {"component of the wrong type",
         R"({"name": "Bad", "components": [{"type": "Kavro.Tests.EverythingProbe", "fields": {"targetRef": {"node": "", "component": "Kavro.Tests.EverythingProbe"}}}]})",
         "Kavro.Tests.EverythingProbe does not fit a field of Kavro.Tests.ClickTarget"},
        {"missing asset",
         R"({"name": "Bad", "components": [{"type": "Kavro.Tests.EverythingProbe", "fields": {"probe": {"asset": "Probes/Nope"}}}]})",
         "missing asset \"Probes/Nope\" (Kavro.Tests.ProbeAsset)"},
        {"missing template", R"({"name": "Bad", "template": "Prefabs/Nope"})",
         "missing template \"Prefabs/Nope\""},
        {"binding without method",
         R"({"name": "Bad", "components": [{"type": "Kavro.Tests.EverythingProbe", "fields": {"onClick": [{"target": "Good"}]}}]})",
         "a method binding needs a \"target\" node path and a \"method\""},
        {"binding to a missing method",
         R"({"name": "Bad", "components": [{"type": "Kavro.Tests.EverythingProbe", "fields": {"onClick": [{"target": "", "component": "Kavro.Tests.ClickTarget", "method": "Nope"}]}}]})",
         "Kavro.Tests.ClickTarget has no method \"Nope\""},
        {"binding with the wrong count of arguments",
         R"({"name": "Bad", "components": [{"type": "Kavro.Tests.EverythingProbe", "fields": {"onClick": [{"target": "", "component": "Kavro.Tests.ClickTarget", "method": "OnClick_Continue"}]}}]})",
         "OnClick_Continue takes 1 arguments, the binding gives 0"},
        {"unknown node key", R"({"name": "Bad", "chidlren": []})", "unknown key \"chidlren\""},
        {"bad position", R"({"name": "Bad", "position": "here"})",
         "\"position\" must be [x, y] or [x, y, z]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        // The root carries the ClickTarget that binding cases can name, since Bad has none. Good
        // comes after Bad in the text, yet one case expects "node "Good" has no
        // Kavro.Tests.ClickTarget" and not a missing path, so references have to be resolved after
        // the whole tree is built.
        const std::string text =
            std::string(R"({"name": "Root", "components": [{"type": "Kavro.Tests.ClickTarget"},
                {"type": "Kavro.Tests.EverythingProbe", "fields": {"i32": 1}}], "children": [)") +
            c.bad + R"(, {"name": "Good"}]})";
        auto tmpl = NodeTemplate::FromJson(text, "case.template");
        ASSERT_NE(tmpl, nullptr);
        Node* root = tmpl->Instantiate(engine);
        ASSERT_NE(root, nullptr);
        auto lines = ErrorLines();
        // A count of exactly one also catches a problem that is reported twice or that spoils a
        // neighbouring node. The assertion guards lines[0] below too.
        ASSERT_EQ(lines.size(), 1u) << Joined(lines);
        EXPECT_NE(lines[0].find("[Scene] case.template, node \"Root/Bad\": "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.expected), std::string::npos) << lines[0];
        EXPECT_EQ(root->GetComponent<EverythingProbe>()->i32, 1);
        // Bad itself stays in the tree in each case, even when its template or its component could
        // not be found.
        EXPECT_NE(root->Find("Bad"), nullptr);
        EXPECT_NE(root->Find("Good"), nullptr);
        // All cases share one engine, so the tree goes at once and the next case starts without
        // it.
        engine.DestroyImmediate(root);
    }
}

TEST_F(SceneFileTest, BrokenFilesAndSelfIncludingTemplatesAreRefused) {
    EXPECT_EQ(NodeTemplate::FromJson("{\"name\": ", "cut.template"), nullptr);
    EXPECT_EQ(NodeTemplate::FromJson("[1, 2]", "array.template"), nullptr);
    EXPECT_EQ(SceneFile::FromJson("{\"root\": []}", "typo.scene"), nullptr);
    auto lines = ErrorLines();
    // Three refused texts give four lines: the scene with "root" is told about the unknown key
    // and, separately, about the "roots" it lacks.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "[Scene] cut.template: the file is not valid JSON");
    // The message prints the parsed value again, not the source text, so "[1, 2]" appears without
    // its space.
    EXPECT_EQ(lines[1], "[Scene] array.template: a template holds one node object, not [1,2]");
    EXPECT_EQ(lines[2], "[Scene] typo.scene: unknown key \"root\" (a scene has \"roots\")");
    EXPECT_EQ(lines[3], "[Scene] typo.scene: a scene needs \"roots\": [...]");

    log.Clear();
    Node* loop = Resources::Load<NodeTemplate>("Prefabs/Loop")->Instantiate(engine);
    ASSERT_NE(loop, nullptr);
    lines = ErrorLines();
    // One line means the inclusion stops the first time the template meets itself. The node Again
    // still stands there, and its sibling After is built as usual.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("node \"Loop/Again\": the template \"Prefabs/Loop\" includes itself"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(loop->Find("Again"), nullptr);
    EXPECT_NE(loop->Find("After"), nullptr);
}

// A scene read ahead on another thread builds from what was read: its files may be gone by then.
// A template that includes itself is read once.
TEST(SceneFilePrefetch, ReadsTheSceneAndEveryNestedTemplateOnAWorker) {
    namespace fs = std::filesystem;
    // The random suffix keeps test runs on the same machine from writing into, or removing, each
    // other's folder.
    fs::path root =
        fs::temp_directory_path() / ("sorvane-prefetch-" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "Scenes");
    fs::create_directories(root / "Prefabs");
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // anything reads it.
    auto write = [&](const fs::path& file, const char* text) { std::ofstream(root / file) << text; };
    // The files form a chain: the scene names Outer, Outer names Inner, Inner names Self, and Self
    // names itself. Reading only the templates the scene mentions directly would miss the last
    // two.
    write("Scenes/Nest.scene",
          R"({"roots": [{"name": "Top", "children": [{"template": "Prefabs/Outer"}]}]})");
    write("Prefabs/Outer.template", R"({"name": "Outer", "children": [{"template": "Prefabs/Inner"}]})");
    write("Prefabs/Inner.template", R"({"name": "Inner", "children": [{"template": "Prefabs/Self"}]})");
    write("Prefabs/Self.template", R"({"name": "Self", "children": [{"template": "Prefabs/Self"}]})");
    Resources::SetRoots({root});
    std::thread worker([] { SceneFile::Prefetch("Scenes/Nest"); });
    // The worker has to finish before the folder is removed, or it could find files gone that it
    // has not read yet. From then on Load can only build from what Prefetch kept.
    worker.join();
    fs::remove_all(root);

    Engine engine;
    LogCapture log;
    std::vector<Node*> roots = SceneFile::Load(engine, "Scenes/Nest");
    ASSERT_EQ(roots.size(), 1u);
    // The child in the scene has no name of its own and takes "Outer" from its template; the
    // levels below do the same, which gives this path under Top.
    EXPECT_NE(roots[0]->Find("Outer/Inner/Self"), nullptr);
    // Only lines about missing templates fail the test. The log need not be empty, because Self
    // including itself is a problem of its own.
    for (const LogEntry& e : log.Entries())
        EXPECT_EQ(e.text.find("missing template"), std::string::npos) << e.text;
    // This test does not use the fixture, so no TearDown clears the roots for it.
    Resources::SetRoots({});
}

// Random documents over the file format's own vocabulary, so that most of them reach deep
// into the loader instead of failing at the first key.
class RandomJson {
public:
    // The same seed gives the same documents in each run, as long as the standard library stays
    // the same: the engine's numbers are fixed by the standard, but not how a distribution maps
    // them.
    explicit RandomJson(unsigned seed) : rng_(seed) {}

    // Draws up to eight keys with repeats; a repeated key overwrites its earlier value, so the
    // object may end up with fewer. Real child nodes are made only while depth is below 3, which
    // ends the recursion: at depth 3 "children" gets an arbitrary value instead.
    SceneJson::Json Node(int depth) {
        SceneJson::Json n = SceneJson::Json::object();
        static const char* keys[] = {"name", "active",     "layer",    "position", "rotation", "scale",
                                     "rect", "components", "children", "template", "bogus"};
        int count = Pick(0, 8);
        for (int i = 0; i < count; ++i) {
            std::string key = keys[Pick(0, 10)];
            if (key == "children" && depth < 3) {
                SceneJson::Json children = SceneJson::Json::array();
                for (int c = Pick(0, 3); c > 0; --c)
                    children.push_back(Chance(8) ? Value(1) : Node(depth + 1));
                n[key] = children;
            } else if (key == "components") {
                SceneJson::Json list = SceneJson::Json::array();
                for (int c = Pick(0, 3); c > 0; --c)
                    list.push_back(Component());
                // One time in eight the finished list is dropped for a value that is usually no
                // list of components, to test the check on the key's type.
                n[key] = Chance(8) ? Value(1) : list;
            } else if (key == "template") {
                static const char* templates[] = {"Prefabs/Block", "Prefabs/Loop", "Prefabs/Nope",
                                                  "Prefabs/Broken"};
                n[key] = Chance(5) ? Value(1) : SceneJson::Json(templates[Pick(0, 3)]);
            } else {
                n[key] = Value(2);
            }
        }
        return n;
    }

    // The type is always text, but the six names mix component types with a plain struct and an
    // unknown name. Fields are drawn without regard to the type, so many do not belong to it. Pick
    // includes both ends, so its bounds must follow the tables: 5 for six types, 31 for 32 fields.
    SceneJson::Json Component() {
        static const char* types[] = {"Kavro.Tests.EverythingProbe",
                                      "Kavro.Tests.ClickTarget",
                                      "Kavro.RectTransform",
                                      "Kavro.Tests.ProbeInner",
                                      "Kavro.Nope",
                                      "Kavro.Component"};
        static const char* fields[] = {
            "flag",      "i8",        "u64",    "f",        "text",     "mood",   "v2",        "rot",
            "color",     "color32",   "inner",  "list",     "bits",     "triple", "inners",    "table",
            "byNumber",  "byMood",    "probe",  "note",     "anyAsset", "prefab", "nodeRef",   "nodePtr",
            "targetRef", "targetPtr", "anyRef", "nodeList", "onClick",  "power",  "anchorMin", "nope"};
        SceneJson::Json c = SceneJson::Json::object();
        c["type"] = types[Pick(0, 5)];
        SceneJson::Json f = SceneJson::Json::object();
        for (int i = Pick(0, 6); i > 0; --i)
            f[fields[Pick(0, 31)]] = Value(3);
        c["fields"] = Chance(10) ? Value(1) : f;
        // At depth 0 the value can be null, a number or text as well as a bool, so "enabled" is
        // often of the wrong type.
        if (Chance(6)) c["enabled"] = Value(0);
        return c;
    }

    // The depth is a budget for nesting. At 0 the pick stops at 6, so only plain values come out;
    // arrays and objects pass on depth - 1. Value(2) can therefore give an array of arrays of
    // numbers, but nothing deeper. With budget left, 2 of 12 picks give an array and 3 of 12 an
    // object.
    SceneJson::Json Value(int depth) {
        switch (Pick(0, depth > 0 ? 11 : 6)) {
        case 0:
            return nullptr;
        case 1:
            return Chance(2);
        case 2:
            // Wide enough to miss the small integer fields on both sides: i8 takes only -128 to
            // 127.
            return Pick(-300, 300);
        case 3:
            return static_cast<double>(Pick(-1000, 1000)) / 7.0;
        case 4:
            // The largest unsigned 64-bit number: it fits u64 but no signed field.
            return 18446744073709551615ULL;
        case 5: {
            // Some texts are right for certain fields, such as "Angry" for mood or "Child" for a
            // node path, so conversions succeed at times as well.
            static const char* texts[] = {"",      "Child",      "Sprite", "#FF00FF",
                                          "Angry", "Probes/Red", ".",      "x/y/z"};
            return texts[Pick(0, 7)];
        }
        case 6:
            // The lowest signed 64-bit number, written as a subtraction because
            // 9223372036854775808 without its sign does not fit a long long.
            return -9223372036854775807LL - 1;
        case 7:
        case 8: {
            SceneJson::Json a = SceneJson::Json::array();
            for (int i = Pick(0, 4); i > 0; --i)
                a.push_back(Value(depth - 1));
            return a;
        }
        default: {
            // The keys of node references, asset references and method bindings, so that random
            // objects get past the first look at their shape.
            static const char* keys[] = {"node",   "component", "asset", "target",
                                         "method", "args",      "count", "x"};
            SceneJson::Json o = SceneJson::Json::object();
            for (int i = Pick(0, 3); i > 0; --i)
                o[keys[Pick(0, 7)]] = Value(depth - 1);
            return o;
        }
        }
    }

private:
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // Pick includes both ends, so Chance(8) is true for one of eight equally likely numbers. oneIn
    // must be at least 1.
    bool Chance(int oneIn) { return Pick(1, oneIn) == 1; }
    std::mt19937 rng_;
};

TEST_F(SceneFileTest, NoShapeOfJsonCrashesTheLoader) {
    RandomJson random(20240611);
    for (int i = 0; i < 400; ++i) {
        std::string text;
        // Odd rounds make a template, even rounds a scene with two roots, 200 of each. The same
        // parity check below sends the text to the matching loader.
        if (i % 2) {
            text = random.Node(0).dump();
        } else {
            SceneJson::Json scene = SceneJson::Json::object();
            scene["roots"] = SceneJson::Json::array({random.Node(0), random.Node(0)});
            text = scene.dump();
        }
        if (i % 2) {
            // A refused document gives null and is a valid result here; the round only has to end
            // without a crash.
            if (auto tmpl = NodeTemplate::FromJson(text, "random.template"))
                if (Node* root = tmpl->Instantiate(engine)) engine.Destroy(root);
        } else if (auto scene = SceneFile::FromJson(text, "random.scene")) {
            for (Node* root : scene->Instantiate(engine))
                engine.Destroy(root);
        }
        // A frame runs after each document, so the engine also has to cope with whatever the load
        // and Destroy left behind.
        engine.Step(0.016f);
    }
    // Random values straight into every field of every kind.
    for (int i = 0; i < 300; ++i) {
        // The frame around the components is fixed and valid, so each round gets as far as the
        // components. The child is called "Child" because Value can produce that text, which lets
        // some node paths find a node.
        SceneJson::Json doc = SceneJson::Json::object();
        doc["name"] = "Root";
        doc["components"] = SceneJson::Json::array({random.Component(), random.Component()});
        SceneJson::Json child = SceneJson::Json::object();
        child["name"] = "Child";
        doc["children"] = SceneJson::Json::array({child});
        if (auto tmpl = NodeTemplate::FromJson(doc.dump(), "fields.template"))
            if (Node* root = tmpl->Instantiate(engine)) engine.DestroyImmediate(root);
    }
    // Getting here is the main result, since a crash would have ended the process. This check only
    // makes sure that the documents did reach the loader's error reports.
    EXPECT_FALSE(log.Entries().empty()) << "random documents are mostly wrong, and say so";
}

} // namespace
