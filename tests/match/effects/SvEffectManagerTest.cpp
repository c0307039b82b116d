// Effects and their pools: the life of an effect with a duration (stop, wait for the particles,
// back to the pool, handed out again without a new node), pops in quick succession, ending
// twice, looping effects, what Play, Pause, Continue and Stop do to the parts, taking back a
// node without a pool, and templates that cannot give an effect.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "match/effects/SvEffectBase.h"
#include "match/effects/SvEffectManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/Light2D.h"
#include "platform/anim/MeshDisplay.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/anim/TrailEmitter.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/NodeTemplate.h"
#include "platform/scene/SceneFile.h"

namespace Kavro::Sorvane::Tests {

// Counts how often the effect was finished.
class CountingEffect : public SvEffectBase {
public:
    // Runs on across reuses, since nothing here sets it back: a node that leaves the pool twice
    // and ends each time reaches 3.
    int finishes = 0;
    // Counts first and then hands on to the base class, so a counted effect still ends and goes
    // back to its pool like a plain one.
    void Finish() override {
        ++finishes;
        SvEffectBase::Finish();
    }
};
// The template "Effects/Counting" names the class by this string, so the two must stay the same
// for the template to load.
KAVRO_REGISTER_TYPE(CountingEffect, "Kavro.Sorvane.Tests.CountingEffect").Base<SvEffectBase>();

namespace {

// A burst of `count` particles living `lifetime` seconds, emitted once.
std::string Burst(int count, float lifetime) {
    // With a rate of 0 only the burst at time 0 emits, so the tests know the exact particle count.
    // Equal min and max lifetimes make the whole burst die together; 2.6f is written as 2.600000.
    return R"({"type": "Kavro.ParticleSystem", "fields": {
               "looping": false, "duration": 0.5, "rateOverTime": 0,
               "bursts": [{"time": 0, "count": )" +
           std::to_string(count) + R"(}], "startLifetime": {"min": )" + std::to_string(lifetime) +
           R"(, "max": )" + std::to_string(lifetime) + "}}}";
}

// Light, mesh, trail and an animation controller at speed 2 on a child node.
const std::string kParts =
    R"({"name": "Glow", "components": [{"type": "Kavro.Light2D"}, {"type": "Kavro.MeshDisplay"},
    {"type": "Kavro.TrailEmitter"}, {"type": "Kavro.Animator", "fields": {"speed": 2}}]})";

// The path is the resource path without an ending, as the scene's asset references use it; SetUp
// puts ".template" behind it.
struct TemplateFile {
    const char* path;
    std::string text;
};

// The list is built on the first call and then shared by the tests. "Star" has its effect on a
// child node and "NoEffect" has none at all, which the last lookups in this suite depend on.
const std::vector<TemplateFile>& TemplateFiles() {
    static const std::vector<TemplateFile> files = {
        {"Effects/Pop", R"({"name": "Pop", "components": [
            {"type": "Kavro.Sorvane.SvEffectBase", "fields": {"Duration": 1.5}}, )" +
                            Burst(4, 2.6f) + "], \"children\": [" + kParts + "]}"},
        {"Effects/Spark", R"({"name": "Spark", "components": [
            {"type": "Kavro.Sorvane.SvEffectBase", "fields": {"Duration": 0.5, "ResetParent": true}}, )" +
                              Burst(2, 1.0f) + "]}"},
        {"Effects/Plain", R"({"name": "Plain", "components": [
            {"type": "Kavro.Sorvane.SvEffectBase", "fields": {"Duration": 0.5}}], "children": [)" +
                              kParts + "]}"},
        {"Effects/Loop", R"({"name": "Loop", "components": [
            {"type": "Kavro.Sorvane.SvEffectBase", "fields": {"Duration": 0}},
            {"type": "Kavro.ParticleSystem", "fields": {
             "looping": true, "rateOverTime": 4, "simulationSpeed": 0.5,
             "startLifetime": {"min": 1, "max": 1}}}], "children": [)" +
                             kParts + "]}"},
        {"Effects/Counting", R"({"name": "Counting", "components": [
            {"type": "Kavro.Sorvane.Tests.CountingEffect", "fields": {"Duration": 0.5}}, )" +
                                 Burst(3, 1.2f) + "]}"},
        {"Effects/Star", R"({"name": "Star", "children": [{"name": "Core", "components": [
            {"type": "Kavro.Sorvane.SvEffectBase", "fields": {"Duration": 0.25}}]}]})"},
        {"Effects/NoEffect", R"({"name": "NoEffect", "children": [{"name": "Part"}]})"},
    };
    return files;
}

// The manager with the six pop parents under its node and the templates set by the scene.
const char* kManagerScene = R"({"roots": [{"name": "Effects",
  "components": [{"type": "Kavro.Sorvane.SvEffectManager", "fields": {
    "ObjectRoot": {"DestroyRoots": [
      {"node": "Effects/Fruit0"}, {"node": "Effects/Fruit1"}, {"node": "Effects/Fruit2"},
      {"node": "Effects/Fruit3"}, {"node": "Effects/Fruit4"}, {"node": "Effects/Fruit5"}]},
    "Templates": {"DestroyBlocks": [
      {"asset": "Effects/Pop"}, {"asset": "Effects/Spark"}, {"asset": "Effects/Plain"},
      {"asset": "Effects/Loop"}, {"asset": "Effects/Counting"}, null],
                  "StarGoal": {"asset": "Effects/Star"}},
    "SoundTemplates": {"CountDown": null, "StartSignal": null}}}],
  "children": [{"name": "Fruit0"}, {"name": "Fruit1"}, {"name": "Fruit2"},
               {"name": "Fruit3"}, {"name": "Fruit4"}, {"name": "Fruit5"}]}]})";

// Adds to the caller's count instead of returning one, so the caller must start it at 0. The node
// itself is counted before its children are visited.
void CountNamed(Node* node, const std::string& name, int& count) {
    if (node->Name() == name) ++count;
    for (Node* child : node->Children())
        CountNamed(child, name, count);
}

// Builds a fresh engine with one manager for each test, on template files written to a directory
// of its own. The tests drive time by stepping the backend and look at the manager's pools and
// hand-out lists.
class SvEffectManagerTest : public ::testing::Test {
protected:
    // The values index both DestroyBlocks and DestroyRoots, so their order must match the lists in
    // kManagerScene: Loop is 3 and finds "Effects/Loop" and "Fruit3". The sixth slot is null and
    // has no value here.
    enum Kind { Pop = 0, Spark, Plain, Loop, Counting };

    void SetUp() override {
        // The process id and the test's name go into the directory name, so tests that run side by
        // side in several processes do not write over each other's files.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        resourceRoot = std::filesystem::temp_directory_path() /
                       ("sveffect-" + std::to_string(::getpid()) + "-" + test->name());
        // Process ids come round again, so a run that broke off may have left a directory of this
        // very name.
        std::filesystem::remove_all(resourceRoot);
        for (const TemplateFile& f : TemplateFiles()) {
            std::filesystem::path file = resourceRoot / (std::string(f.path) + ".template");
            std::filesystem::create_directories(file.parent_path());
            // The stream is a temporary: it is flushed and closed at the end of the statement, so
            // the file is complete before the resources read it.
            std::ofstream(file) << f.text;
        }
        // The roots must be known before the scene is instantiated, because its asset references
        // are looked up under them.
        Resources::SetRoots({resourceRoot});
        HeadlessBackend::InstallSystems(engine);
        backend.Step();

        std::shared_ptr<SceneFile> scene = SceneFile::FromJson(kManagerScene, "Effects.scene");
        ASSERT_NE(scene, nullptr);
        std::vector<Node*> roots = scene->Instantiate(engine);
        // The capture is a member and has been listening since before the engine was built, so an
        // error logged on the way here ends the setup with its text.
        for (const LogEntry& e : log.Entries())
            ASSERT_NE(e.level, LogLevel::Error) << e.text;
        ASSERT_EQ(roots.size(), 1u);
        manager = roots[0]->GetComponent<SvEffectManager>();
        ASSERT_NE(manager, nullptr);
        // Only the first five slots are checked, as the sixth is null in the scene. A missing
        // template is thus reported here and not as a puzzling failure later in a test.
        for (int i = 0; i < 5; ++i)
            ASSERT_NE(manager->Templates.DestroyBlocks[i], nullptr) << i;
    }

    void TearDown() override {
        // The scale is static and outlives the fixture. A test that stops at a failed assertion
        // while it is 2 would pass it on to the next one.
        SvEffectManager::TimeScale = 1;
        // The roots are let go before their directory is deleted.
        Resources::SetRoots({});
        std::filesystem::remove_all(resourceRoot);
    }

    // Returns the manager's own slot and not a copy, so the reference holds only as long as the
    // manager does.
    const std::shared_ptr<NodeTemplate>& TemplateOf(Kind kind) const {
        return manager->Templates.DestroyBlocks[kind];
    }
    // Takes a plain int so that tests can also ask for a parent by number, as in RootOf(0) for a
    // template that is not one of the kinds.
    Node* RootOf(int kind) const { return manager->ObjectRoot.DestroyRoots[kind].Get(); }
    // What the board does for a pop of a fruit kind.
    SvEffectBase* PopOf(Kind kind) { return manager->Add(TemplateOf(kind), RootOf(kind)); }

    int NodesNamed(const std::string& name) const {
        int count = 0;
        for (Node* root : engine.Roots())
            CountNamed(root, name, count);
        return count;
    }
    // Gives 0 both for an empty pool and for one that was never made. Tests that care about the
    // difference ask EffectPools().count instead.
    std::size_t PoolSize(const std::string& name) const {
        auto it = manager->EffectPools().find(name);
        return it == manager->EffectPools().end() ? 0 : it->second.size();
    }
    // Counts calls to Add and not live effects: an effect that was reused appears once for every
    // time it was handed out.
    std::size_t HandOuts(const std::string& name) const {
        auto it = manager->ActiveEffects().find(name);
        return it == manager->ActiveEffects().end() ? 0 : it->second.size();
    }
    static int ParticleCount(const SvEffectBase* effect) {
        int n = 0;
        for (const auto& p : effect->ParticleSystems())
            n += p->ParticleCount();
        return n;
    }

    // Declared first, so it is destroyed last and also hears what the engine logs while it is torn
    // down.
    LogCapture log;
    std::filesystem::path resourceRoot;
    Engine engine;
    // Needs the engine and must be declared after it. A frame of 0.25 s is exact in binary, so
    // sums such as 1.5 carry no rounding error and frames can be counted exactly.
    HeadlessBackend backend{engine, 0.25f};
    // Belongs to its node in the scene; the fixture only looks at it.
    SvEffectManager* manager = nullptr;
};

TEST_F(SvEffectManagerTest, AnEffectWithADurationStopsThenReturnsOnceItsParticlesAreGoneAndIsReused) {
    EXPECT_EQ(SvEffectManager::Instance(), manager);
    SvEffectBase* effect = PopOf(Pop);
    ASSERT_NE(effect, nullptr);
    Node& node = effect->GetNode();
    EXPECT_EQ(node.Name(), "Effects/Pop") << "named after the template's resource path";
    EXPECT_EQ(node.Parent(), RootOf(Pop));
    EXPECT_TRUE(node.ActiveSelf());
    EXPECT_FALSE(effect->IsLoop());
    EXPECT_EQ(PoolSize("Effects/Pop"), 0u) << "the pool exists once the template was asked for";
    EXPECT_EQ(manager->EffectPools().count("Effects/Pop"), 1u);
    EXPECT_EQ(HandOuts("Effects/Pop"), 1u);

    // 1.5 s of effect time: six frames of 0.25 s reach it, the seventh passes it.
    backend.StepFrames(6);
    EXPECT_FLOAT_EQ(SvEffectManager::DeltaTime, 0.25f);
    EXPECT_FLOAT_EQ(effect->Delay(), 1.5f);
    EXPECT_FALSE(effect->IsDestroying());
    backend.Step();
    // The return is measured from this moment, because the looks for remaining particles are timed
    // from the end of the effect.
    const double destroyedAt = engine.GetTime().time;
    ASSERT_TRUE(effect->IsDestroying());
    EXPECT_TRUE(effect->IsPaused());
    // This reference is used again after the reuse below. It stays valid because pooling switches
    // the node off and does not destroy it.
    const ParticleSystem& particles = *effect->ParticleSystems().at(0);
    EXPECT_FALSE(particles.IsEmitting());
    // The way back to the pool depends on the particle count reaching zero, so the system has to
    // go on simulating even where it would otherwise be culled.
    EXPECT_EQ(particles.cullingMode, ParticleCullingMode::AlwaysSimulate);
    Node* glow = node.Find("Glow");
    // The parts other than the particles disappear or freeze at once; only the particles are given
    // time to run out.
    EXPECT_FALSE(glow->GetComponent<Light2D>()->Enabled());
    EXPECT_FALSE(glow->GetComponent<MeshDisplay>()->Enabled());
    EXPECT_FALSE(glow->GetComponent<TrailEmitter>()->emitting);
    EXPECT_FLOAT_EQ(glow->GetComponent<Animator>()->speed, 0.0f);
    EXPECT_EQ(ParticleCount(effect), 4) << "emitted particles live on";
    EXPECT_TRUE(node.ActiveSelf());

    // The particles (2.6 s) die 2.75 s after the start; the effect looks at 1.75 s (on
    // destroy), at 2.75 s (0.1 s before they die) and at 3.75 s, when it goes back.
    double sawNoParticlesAt = -1;
    ASSERT_TRUE(backend.RunUntil(
        [&] {
            if (sawNoParticlesAt < 0 && node.ActiveSelf() && ParticleCount(effect) == 0)
                sawNoParticlesAt = engine.GetTime().time;
            // The node being switched off is the visible sign that the effect has gone back to its
            // pool.
            return !node.ActiveSelf();
        },
        40));
    const double returnedAt = engine.GetTime().time;
    // The times are 1.75 s and 3.75 s after the start. An exact comparison works because both are
    // multiples of the 0.25 s frame.
    EXPECT_DOUBLE_EQ(returnedAt - destroyedAt, 2.0) << "looked at every second";
    EXPECT_GT(sawNoParticlesAt, 0) << "the particles were gone before the next look";
    EXPECT_LT(sawNoParticlesAt, returnedAt);
    EXPECT_EQ(PoolSize("Effects/Pop"), 1u);
    EXPECT_EQ(node.Parent(), RootOf(Pop)) << "ResetParent is off";

    // The next pop reuses the node, plays it again and makes nothing new.
    SvEffectBase* again = manager->Add(TemplateOf(Pop), RootOf(Spark));
    EXPECT_EQ(again, effect);
    EXPECT_EQ(NodesNamed("Effects/Pop"), 1);
    EXPECT_TRUE(node.ActiveSelf());
    EXPECT_EQ(node.Parent(), RootOf(Spark));
    EXPECT_FALSE(effect->IsDestroying());
    EXPECT_FALSE(effect->IsPaused());
    // The time must start again. Had the old 1.75 s been kept, the effect would be past its 1.5 s
    // on the very next frame.
    EXPECT_FLOAT_EQ(effect->Delay(), 0.0f);
    EXPECT_TRUE(particles.IsEmitting());
    EXPECT_TRUE(glow->GetComponent<Light2D>()->Enabled());
    EXPECT_TRUE(glow->GetComponent<MeshDisplay>()->Enabled());
    EXPECT_TRUE(glow->GetComponent<TrailEmitter>()->emitting);
    // The template's speed comes back, although the animator itself stood at 0 since the stop; it
    // must have been recorded before.
    EXPECT_FLOAT_EQ(glow->GetComponent<Animator>()->speed, 2.0f);
    EXPECT_EQ(PoolSize("Effects/Pop"), 0u);
    EXPECT_EQ(HandOuts("Effects/Pop"), 2u) << "every hand-out is listed";
    // The burst comes out with the next simulated frame and not inside Add.
    backend.Step();
    EXPECT_EQ(ParticleCount(effect), 4) << "a new burst";
}

TEST_F(SvEffectManagerTest, TwoPopsInAMomentMakeTwoNodesThatBothEndInTheSamePool) {
    SvEffectBase* first = PopOf(Spark);
    // One frame between the pops makes the effects end one frame apart, so the first also enters
    // the pool first. The order checked further down depends on this.
    backend.Step();
    SvEffectBase* second = PopOf(Spark);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(NodesNamed("Effects/Spark"), 2);

    ASSERT_TRUE(backend.RunUntil([&] { return PoolSize("Effects/Spark") == 2; }, 40));
    for (SvEffectBase* effect : {first, second}) {
        EXPECT_FALSE(effect->GetNode().ActiveSelf());
        // Spark has ResetParent on, so the node leaves Spark's parent and waits directly under the
        // manager's node, unlike Pop in the test above.
        EXPECT_EQ(effect->GetNode().Parent(), &manager->GetNode()) << "ResetParent brings it home";
    }
    // Both are handed out again, first in first out, and nothing new is made.
    EXPECT_EQ(PopOf(Spark), first);
    EXPECT_EQ(PopOf(Spark), second);
    EXPECT_EQ(NodesNamed("Effects/Spark"), 2);
    EXPECT_EQ(first->GetNode().Parent(), RootOf(Spark));
    SvEffectBase* third = PopOf(Spark);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(NodesNamed("Effects/Spark"), 3) << "an empty pool makes a new node";
}

TEST_F(SvEffectManagerTest, DestroyTwiceEndsTheEffectOnce) {
    auto* effect = manager->Add<CountingEffect>(TemplateOf(Counting), RootOf(Counting));
    ASSERT_NE(effect, nullptr);
    // The particles must exist before the end: an effect without any goes back at once, and there
    // would be no delayed return to count.
    backend.Step(); // the burst is out
    ASSERT_EQ(ParticleCount(effect), 3);
    effect->Destroy(false);
    effect->Destroy(false);
    // Even the call that asks for an immediate return is ignored, because the first call has
    // already begun the end. The node therefore stays active.
    effect->Destroy(true);
    EXPECT_EQ(effect->finishes, 1);
    EXPECT_EQ(effect->RunningRoutineCount(), 1) << "one delayed return";
    EXPECT_TRUE(effect->GetNode().ActiveSelf());
    // One frame before and three now make 1.0 s, well past the Duration of 0.5 s.
    backend.StepFrames(3); // past its duration: its own end does nothing more
    EXPECT_EQ(effect->finishes, 1);
    ASSERT_TRUE(backend.RunUntil([&] { return !effect->GetNode().ActiveSelf(); }, 40));
    EXPECT_EQ(PoolSize("Effects/Counting"), 1u);

    // Ending at once, twice, pools it once.
    ASSERT_EQ(manager->Add<CountingEffect>(TemplateOf(Counting), RootOf(Counting)), effect);
    effect->Destroy(true);
    effect->Destroy(true);
    EXPECT_EQ(effect->finishes, 2);
    EXPECT_FALSE(effect->GetNode().ActiveSelf());
    EXPECT_EQ(PoolSize("Effects/Counting"), 1u);
    EXPECT_FALSE(manager->Remove(nullptr));

    // Handed out twice, listed twice: DestroyAll ends it once and forgets the hand-outs.
    ASSERT_EQ(manager->Add<CountingEffect>(TemplateOf(Counting), RootOf(Counting)), effect);
    // One new effect and two reuses gave three entries, all for the same object.
    EXPECT_EQ(HandOuts("Effects/Counting"), 3u);
    // Meets the same effect behind several entries; as with the repeated calls above, only one of
    // them may finish it and put it into the pool.
    manager->DestroyAll(true);
    EXPECT_EQ(effect->finishes, 3);
    EXPECT_TRUE(manager->ActiveEffects().empty());
    EXPECT_EQ(PoolSize("Effects/Counting"), 1u);
}

TEST_F(SvEffectManagerTest, AnEffectWithoutParticlesReturnsAsSoonAsItEnds) {
    SvEffectBase* effect = PopOf(Plain);
    backend.StepFrames(2);
    EXPECT_TRUE(effect->GetNode().ActiveSelf());
    backend.Step(); // 0.75 s > 0.5 s
    // The flag stays set while the effect lies in the pool; handing it out again is what clears
    // it.
    EXPECT_TRUE(effect->IsDestroying());
    EXPECT_FALSE(effect->GetNode().ActiveSelf());
    // With no particles to wait for, no delayed look is started and the node goes back within the
    // same frame.
    EXPECT_EQ(effect->RunningRoutineCount(), 0);
    EXPECT_EQ(PoolSize("Effects/Plain"), 1u);
}

TEST_F(SvEffectManagerTest, ALoopingEffectNeverEndsByItself) {
    SvEffectBase* effect = PopOf(Loop);
    ASSERT_TRUE(effect->IsLoop());
    // Far longer than the longest Duration among the templates, 1.5 s.
    backend.RunSeconds(12);
    EXPECT_FALSE(effect->IsDestroying());
    EXPECT_TRUE(effect->GetNode().ActiveSelf());
    EXPECT_FLOAT_EQ(effect->Delay(), 0.0f) << "a looping effect keeps no time";
    EXPECT_GT(ParticleCount(effect), 0);

    // DestroyAll ends it (here without waiting for the particles).
    manager->DestroyAll(true);
    EXPECT_FALSE(effect->GetNode().ActiveSelf());
    EXPECT_EQ(PoolSize("Effects/Loop"), 1u);
}

TEST_F(SvEffectManagerTest, PlayPauseContinueAndStopDriveEveryPartFromTheRecordedSpeeds) {
    SvEffectBase* effect = PopOf(Loop);
    ParticleSystem& particles = *effect->ParticleSystems().at(0);
    Animator* animator = effect->GetNode().Find("Glow")->GetComponent<Animator>();
    Light2D* light = effect->GetNode().Find("Glow")->GetComponent<Light2D>();
    // Lets the effect run for a frame, so that Pause acts on a system that is already under way.
    backend.Step();

    effect->Pause();
    EXPECT_TRUE(effect->IsPaused());
    EXPECT_TRUE(particles.IsPaused());
    EXPECT_FLOAT_EQ(animator->speed, 0.0f);
    effect->Continue();
    EXPECT_FALSE(effect->IsPaused());
    EXPECT_TRUE(particles.IsPlaying());
    EXPECT_FLOAT_EQ(animator->speed, 2.0f);

    effect->Stop();
    EXPECT_TRUE(particles.IsStopped());
    EXPECT_FALSE(light->Enabled());
    // Changed while the effect is stopped, so it is Play that has to take up the new scale. The
    // animator's recorded speed of 2 then becomes 4.
    SvEffectManager::TimeScale = 2;
    effect->Play();
    EXPECT_TRUE(particles.IsPlaying());
    EXPECT_FLOAT_EQ(particles.simulationSpeed, 1.0f) << "the recorded 0.5 times the time scale";
    EXPECT_FLOAT_EQ(animator->speed, 4.0f);
    EXPECT_TRUE(light->Enabled());
    SvEffectManager::TimeScale = 1;
    // The recorded speed of 0.5 would give 0.125 here. The expected 0.25 shows that this call,
    // unlike Play, does not start from the recorded speed.
    effect->OnChangeTimeScale(0.25f);
    EXPECT_FLOAT_EQ(particles.simulationSpeed, 0.25f);
}

TEST_F(SvEffectManagerTest, TakingBackANodeWhoseNameHasNoPoolChangesNothing) {
    // Made by hand and not through Add, so no pool was ever set up under its name, which is the
    // key that Remove looks for.
    Node* stranger = engine.CreateNode("Stranger", RootOf(Pop));
    auto* effect = stranger->AddComponent<SvEffectBase>();
    EXPECT_FALSE(manager->Remove(effect));
    EXPECT_TRUE(stranger->ActiveSelf());
    EXPECT_EQ(stranger->Parent(), RootOf(Pop));
    // Looking for the pool must not create one as a side effect.
    EXPECT_EQ(manager->EffectPools().count("Stranger"), 0u);

    // Such an effect ends but stays where it is.
    effect->Destroy(true);
    EXPECT_TRUE(effect->IsDestroying());
    EXPECT_TRUE(stranger->ActiveSelf());
}

TEST_F(SvEffectManagerTest, TemplatesAreFoundByNameAndOnesWithoutAnEffectGiveNone) {
    // The effect may sit below the template's root; its node carries the name.
    SvEffectBase* star = manager->Add(manager->Templates.StarGoal, nullptr);
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->GetNode().Name(), "Effects/Star");
    // Only the node with the effect is renamed to the resource path; the root of the instance
    // keeps the name from the template.
    EXPECT_EQ(star->GetNode().Parent()->Name(), "Star");
    EXPECT_EQ(star->GetNode().Parent()->Parent(), &manager->GetNode()) << "no parent: under the manager";

    // A template made in code has no path: its root's name is the key.
    std::shared_ptr<NodeTemplate> made = NodeTemplate::FromJson(
        R"({"name": "Made",
            "components": [{"type": "Kavro.Sorvane.SvEffectBase", "fields": {"Duration": 0.25}}]})",
        "made in code");
    SvEffectBase* madeEffect = manager->Add(made, RootOf(0));
    ASSERT_NE(madeEffect, nullptr);
    EXPECT_EQ(madeEffect->GetNode().Name(), "Made");
    // Two frames give 0.5 s, past the Duration of 0.25 s, which one frame would only equal.
    // Without particles the effect is then pooled at once.
    backend.StepFrames(2);
    EXPECT_EQ(PoolSize("Made"), 1u);

    // The call is kept as a function so that it runs inside the loop, after the log was cleared.
    // leftNode names the root of an instance that would be left behind, or is null where none is
    // made.
    struct Case {
        const char* what;
        std::function<SvEffectBase*()> add;
        const char* logged;
        const char* leftNode;
    };
    const std::vector<Case> cases = {
        {"no template", [&] { return manager->Add(nullptr, RootOf(0)); },
         "SvEffectManager::Add - there is no effect template", nullptr},
        {"no effect in the template",
         [&] { return manager->Add(Resources::Load<NodeTemplate>("Effects/NoEffect"), RootOf(0)); },
         "SvEffectManager::Add - the template 'Effects/NoEffect' holds no effect of the class asked for",
         "NoEffect"},
        {"no effect of the class asked for",
         [&] { return manager->Add<CountingEffect>(TemplateOf(Pop), RootOf(0)); },
         "SvEffectManager::Add - the template 'Effects/Pop' holds no effect of the class asked for", "Pop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case expects exactly one error, so lines from the case before must not be counted.
        log.Clear();
        EXPECT_EQ(c.add(), nullptr);
        EXPECT_EQ(log.Count(LogLevel::Error, c.logged), 1);
        // The instance is looked for only after a frame has passed, which gives its destruction
        // time to happen. It is searched as "Pop", since it never got the name "Effects/Pop".
        backend.Step();
        if (c.leftNode) {
            EXPECT_EQ(NodesNamed(c.leftNode), 0) << "the useless instance is destroyed";
        }
    }
}

TEST_F(SvEffectManagerTest, TheLastManagerCreatedIsTheInstanceAndEffectTimeIsEngineTime) {
    Node* other = engine.CreateNode("OtherEffects");
    auto* second = other->AddComponent<SvEffectManager>();
    EXPECT_EQ(SvEffectManager::Instance(), second);

    // Half speed turns the 0.25 s frame into 0.125 s of effect time.
    engine.SetTimeScale(0.5f);
    backend.Step();
    EXPECT_FLOAT_EQ(SvEffectManager::DeltaTime, 0.125f) << "the engine's scaled frame time";
    engine.SetTimeScale(1);
}

} // namespace
} // namespace Kavro::Sorvane::Tests
