// The packed-resource store: lookup by path without extension over several roots, one shared
// object per path and type, unloading, quiet misses and one line per broken file, and loads
// that read on a worker thread and complete on the main thread.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/resources/TextAsset.h"
#include "platform/scene/NodeTemplate.h"
#include "tests/platform/scene/SceneProbes.h"

using namespace Kavro;
using namespace Kavro::Tests;

namespace {

// Loads small fixture files through the resource store and checks which object comes back, how
// long it lives and what is logged. The store is shared by the whole process, so its roots are set
// before each test and put back after it. A plain load finishes within the call. A later one needs
// two steps in order: the worker's read has to end, then an engine frame decodes the file and
// completes the task.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { UseSceneFixtures(); }
    void TearDown() override { Resources::SetRoots({}); }
};

// Counts errors alone, so lines of other levels do not disturb the checks for exactly one
// complaint.
int Errors(const LogCapture& log) {
    int n = 0;
    for (const LogEntry& e : log.Entries())
        if (e.level == LogLevel::Error) ++n;
    return n;
}

TEST_F(ResourcesTest, PathsWithoutExtensionAreFoundInTheFirstRootThatHasThem) {
    struct Case {
        const char* path;
        const char* text; // null: nothing is found
    };
    // The root order matters for "Texts/Both", which exists in both roots with different contents.
    // The dot in "18. InGame" guards against cutting the name at its last dot, which would look
    // for "18" instead.
    const Case cases[] = {
        {"Texts/Hello", "hello from main\n"},
        {"Texts/Hello.txt", "hello from main\n"}, // the extension may be written
        {"./Texts/Hello", "hello from main\n"},   // as the sound manager writes its names
        {"Texts\\Hello", "hello from main\n"},
        {"Texts//Hello", "hello from main\n"},
        {"Texts/Dotted/18. InGame", "in game"}, // a dot in the name is no extension
        {"Texts/Both", "main"},                 // the first root wins
        {"Texts/OnlyExtra", "extra only"},      // later roots are searched too
        {"Texts/Nope", nullptr},
        {"Texts", nullptr}, // a folder is no resource
        {"", nullptr},
        {"../main/Texts/Hello", nullptr}, // nothing outside the roots
    };
    LogCapture log;
    for (const Case& c : cases) {
        auto text = Resources::Load<TextAsset>(c.path);
        if (!c.text) {
            // A miss is told by the null pointer alone; the check after the loop makes sure that
            // none of them wrote a line.
            EXPECT_EQ(text, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(text, nullptr) << c.path;
        EXPECT_EQ(text->Text(), c.text) << c.path;
    }
    EXPECT_TRUE(log.Entries().empty()) << "misses are quiet";
}

TEST_F(ResourcesTest, OnePathAndTypeGiveOneSharedObjectAndTypesAreKeptApart) {
    auto a = Resources::Load<TextAsset>("Texts/Hello");
    auto b = Resources::Load<TextAsset>("Texts/Hello.txt");
    EXPECT_EQ(a, b);
    // The object goes by the path without extension, whichever spelling asked for it, and this is
    // what lets both loads meet in the cache.
    EXPECT_EQ(a->Path(), "Texts/Hello");

    // The same .json file is a text to one caller and a template to another.
    auto asText = Resources::Load<TextAsset>("Prefabs/AsJson");
    auto asTemplate = Resources::Load<NodeTemplate>("Prefabs/AsJson");
    ASSERT_NE(asText, nullptr);
    ASSERT_NE(asTemplate, nullptr);
    // The two pointer types are not directly comparable, so the bare addresses are compared to
    // show two separate objects.
    EXPECT_NE(static_cast<const void*>(asText.get()), static_cast<const void*>(asTemplate.get()));
    EXPECT_EQ(asTemplate->Root().name.value_or(""), "FromJson");

    // A base type is served by the loaders of the types derived from it.
    Resources::LoadedAsset any = Resources::LoadAs(typeid(Asset), "Probes/Red");
    ASSERT_NE(any.asset, nullptr);
    EXPECT_EQ(any.asset, std::static_pointer_cast<Asset>(Resources::Load<ProbeAsset>("Probes/Red")));
}

TEST_F(ResourcesTest, UnloadingDropsOnlyWhatNobodyHolds) {
    auto held = Resources::Load<TextAsset>("Texts/Hello");
    // The shared pointer returned by Load dies at the end of this statement, so from here on the
    // cache is the sole owner.
    std::weak_ptr<TextAsset> dropped = Resources::Load<TextAsset>("Texts/Both");
    EXPECT_FALSE(dropped.expired()) << "the cache keeps it";
    // The count is of objects dropped: "Texts/Both" goes, while the held "Texts/Hello" stays and
    // is found again below as the same object.
    EXPECT_EQ(Resources::UnloadUnusedAssets(), 1);
    EXPECT_TRUE(dropped.expired());
    EXPECT_EQ(Resources::Load<TextAsset>("Texts/Hello"), held);
    EXPECT_EQ(Resources::UnloadUnusedAssets(), 0);
}

TEST_F(ResourcesTest, ChangingTheRootsForgetsWhatWasLoadedFromTheOldOnes) {
    EXPECT_EQ(Resources::Load<TextAsset>("Texts/Both")->Text(), "main");
    // The same two roots in reverse order. A cache that survived the change would still answer
    // "main".
    Resources::SetRoots({SceneFixtures("extra"), SceneFixtures("main")});
    EXPECT_EQ(Resources::Load<TextAsset>("Texts/Both")->Text(), "extra");
}

TEST_F(ResourcesTest, DefaultRootsComeFromTheEnvironmentOrSitBesideTheProgram) {
    // The variable lists folders separated by colons, and their order becomes the search order, so
    // "extra" wins here.
    const std::string both = SceneFixtures("extra").string() + ":" + SceneFixtures("main").string();
    ::setenv("SORVANE_ASSETS", both.c_str(), 1);
    Resources::SetRoots({});
    EXPECT_EQ(Resources::Roots(),
              (std::vector<std::filesystem::path>{SceneFixtures("extra"), SceneFixtures("main")}));
    EXPECT_EQ(Resources::Load<TextAsset>("Texts/Both")->Text(), "extra");
    ::unsetenv("SORVANE_ASSETS");
    // The variable has to be gone before this reset, since an empty list means that the defaults
    // apply, and those depend on the environment.
    Resources::SetRoots({});
    ASSERT_EQ(Resources::Roots().size(), 1u);
    // The link /proc/self/exe leads to the running program on Linux, so the expected folder does
    // not depend on the working directory.
    EXPECT_EQ(Resources::Roots().front(),
              std::filesystem::read_symlink("/proc/self/exe").parent_path() / "assets");
}

TEST_F(ResourcesTest, ABrokenFileGivesNullAndOneLineNamingItAndItsProblem) {
    struct Case {
        const char* path;
        // A type_index can be stored and copied in a table, which a type_info cannot, so one loop
        // serves different asset types.
        std::type_index type;
        const char* problem;
    };
    const Case cases[] = {
        {"Probes/Broken", typeid(ProbeAsset), "the probe says it is broken"},
        {"Prefabs/Broken", typeid(NodeTemplate), "not valid JSON"},
    };
    for (const Case& c : cases) {
        // A new capture per case, so the count of one line belongs to this file alone.
        LogCapture log;
        EXPECT_EQ(Resources::LoadAs(c.type, c.path).asset, nullptr) << c.path;
        ASSERT_EQ(Errors(log), 1) << c.path;
        const std::string line = log.Entries().front().text;
        EXPECT_NE(line.find(c.path), std::string::npos) << line;
        EXPECT_NE(line.find(c.problem), std::string::npos) << line;
    }
}

TEST_F(ResourcesTest, LoadingLaterReadsOnAWorkerAndCompletesOnTheMainThread) {
    Engine engine;
    Task<std::shared_ptr<ProbeAsset>> task = Resources::LoadAsync<ProbeAsset>("Probes/Red");
    int continuedOn = -1;
    std::shared_ptr<ProbeAsset> result;
    // The callback writes to locals by reference; they are declared before it and outlive the
    // frame in which it runs.
    task.ContinueWith([&](Task<std::shared_ptr<ProbeAsset>> t) {
        continuedOn = CurrentThreadId();
        result = t.Result();
    });
    // Without this wait the read might still be running during the step below, and whether the
    // task had completed would depend on timing.
    Resources::WaitForPendingReads();
    EXPECT_FALSE(task.IsCompleted()) << "decoding waits for the main thread's next frame";
    // One frame is enough to decode the file, complete the task and run the continuation, which is
    // why the result can be read right afterwards.
    engine.Step(0.016f);
    ASSERT_TRUE(task.IsCompleted());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->text, "red");
    // Decoding is checked apart from the continuation, because either could run on the worker
    // without the other.
    EXPECT_EQ(result->decodedOnThread, engine.MainThreadId());
    EXPECT_EQ(continuedOn, engine.MainThreadId());
    EXPECT_EQ(Resources::Load<ProbeAsset>("Probes/Red"), result) << "the later load fills the same cache";

    // A cached object and a missing path need no worker.
    EXPECT_EQ(Resources::LoadAsync<ProbeAsset>("Probes/Red").Result(), result);
    EXPECT_EQ(Resources::LoadAsync<ProbeAsset>("Probes/Nope").Result(), nullptr);
}

TEST_F(ResourcesTest, TwoLoadsUnderWayOfOnePathEndWithOneObject) {
    Engine engine;
    auto first = Resources::LoadAsync<TextAsset>("Texts/Hello");
    // Started before a frame has run, so the first load has not filled the cache yet. Both reads
    // are under way, and the one that completes second must take the object of the first.
    auto second = Resources::LoadAsync<TextAsset>("Texts/Hello");
    Resources::WaitForPendingReads();
    engine.Step(0.016f);
    ASSERT_TRUE(first.IsCompleted() && second.IsCompleted());
    EXPECT_NE(first.Result(), nullptr);
    EXPECT_EQ(first.Result(), second.Result());
}

TEST_F(ResourcesTest, ABrokenFileLoadedLaterIsLoggedOnceAndCompletesWithNull) {
    Engine engine;
    LogCapture log;
    auto task = Resources::LoadAsync<ProbeAsset>("Probes/Broken");
    Resources::WaitForPendingReads();
    engine.Step(0.016f);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), nullptr);
    // Reading and decoding happen at different moments, and the problem must not be reported at
    // both.
    EXPECT_EQ(Errors(log), 1);
}

} // namespace
