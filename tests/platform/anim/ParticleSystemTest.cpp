// The CPU particle emitter: bursts and rates, lifetimes, stop, pause, simulation speed,
// looping cycles, gravity, children, and drawing through the camera.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/ParticleSystem.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"

using namespace Kavro;

namespace {

class ParticleTest : public ::testing::Test {
protected:
    Engine engine;
    // 1/16 s frames add up exactly, so lifetimes end on a known frame.
    HeadlessBackend backend{engine, 1.0f / 16.0f};

    // A one-second, non-looping emitter with still particles that live `lifetime` seconds.
    ParticleSystem* Make(const char* name, float rate, int burst, float lifetime, Node* parent = nullptr) {
        Node* n = engine.CreateNode(name, parent);
        auto* p = n->AddComponent<ParticleSystem>();
        p->duration = 1;
        p->looping = false;
        p->rateOverTime = rate;
        if (burst > 0) p->bursts = {{0, burst}};
        p->startLifetime = {lifetime, lifetime};
        p->startSpeed = {0, 0};
        return p;
    }
};

TEST_F(ParticleTest, ABurstEmitsAtOnceAndItsParticlesDieAtTheEndOfTheirLifetime) {
    ParticleSystem* p = Make("burst", 0, 10, 1.0f);
    EXPECT_TRUE(p->IsPlaying()); // plays when enabled
    backend.Step();
    EXPECT_EQ(p->ParticleCount(), 10);
    EXPECT_FLOAT_EQ(p->Particles().front().age, 1.0f / 16.0f);
    backend.StepFrames(14); // 15/16 s
    EXPECT_EQ(p->ParticleCount(), 10);
    EXPECT_TRUE(p->IsAlive(true));
    backend.Step(); // 1 s
    EXPECT_EQ(p->ParticleCount(), 0);
    EXPECT_FALSE(p->IsAlive(true));
    EXPECT_TRUE(p->IsStopped()); // a finished cycle stops by itself
    backend.StepFrames(32);
    EXPECT_EQ(p->ParticleCount(), 0); // non-looping: the burst never comes back
}

TEST_F(ParticleTest, AHandleReadsTheSystemWhetherOrNotItHasParticles) {
    ParticleSystem* p = Make("quiet", 0, 0, 1.0f);
    p->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    ASSERT_FALSE(p->IsAlive(true)); // no particles and none to come...
    Handle<ParticleSystem> h(p);
    EXPECT_EQ(h.Get(), p); // ...but the component itself is alive
    backend.Step();
    EXPECT_EQ(h.Get(), p); // and the animation system still steps it
    p->Play();
    p->Emit(3);
    EXPECT_EQ(p->ParticleCount(), 3);
    engine.Destroy(&p->GetNode());
    backend.Step();
    EXPECT_EQ(h.Get(), nullptr);
}

TEST_F(ParticleTest, ARateOf20PerSecondEmits20InOneSecondSpreadOverTheSecond) {
    ParticleSystem* p = Make("rate", 20, 0, 5.0f);
    backend.StepFrames(16);
    EXPECT_NEAR(p->ParticleCount(), 20, 1);
    EXPECT_FALSE(p->IsEmitting());
    // Ages spread evenly from about 1 s down to about 0.05 s: emitted through the second.
    float oldest = 0, youngest = 10;
    for (const Particle& q : p->Particles()) {
        oldest = std::max(oldest, q.age);
        youngest = std::min(youngest, q.age);
    }
    EXPECT_NEAR(oldest, 0.95f, 0.051f);
    EXPECT_NEAR(youngest, 0.0f, 0.051f);
    int count = p->ParticleCount();
    backend.StepFrames(16);
    EXPECT_EQ(p->ParticleCount(), count);
}

TEST_F(ParticleTest, StoppingEmissionKeepsTheLiveParticlesUntilTheirLifetimeEnds) {
    ParticleSystem* p = Make("stop", 20, 0, 1.0f);
    p->looping = true;
    backend.StepFrames(8); // half a second: about 10 particles
    int live = p->ParticleCount();
    EXPECT_NEAR(live, 10, 1);
    p->Stop(true, ParticleStopBehavior::StopEmitting);
    EXPECT_FALSE(p->IsEmitting());
    EXPECT_TRUE(p->IsAlive(true));
    backend.Step();
    EXPECT_EQ(p->ParticleCount(), live); // none died yet, none were added
    backend.StepFrames(14);
    EXPECT_GT(p->ParticleCount(), 0); // the youngest, emitted just before the stop, still live
    backend.Step();
    EXPECT_EQ(p->ParticleCount(), 0);
    EXPECT_FALSE(p->IsAlive(true));

    // Stopping with clearing drops them at once.
    p->Play();
    backend.StepFrames(4);
    EXPECT_GT(p->ParticleCount(), 0);
    p->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(p->ParticleCount(), 0);
}

TEST_F(ParticleTest, PauseFreezesParticlesAndPlayResumes) {
    ParticleSystem* p = Make("pause", 0, 10, 1.0f);
    p->startSpeed = {2, 2};
    backend.StepFrames(4);
    p->Pause();
    EXPECT_TRUE(p->IsPaused());
    EXPECT_TRUE(p->IsAlive(true));
    auto before = p->Particles();
    backend.StepFrames(40);
    ASSERT_EQ(p->ParticleCount(), 10);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(p->Particles()[i].age, before[i].age);
        EXPECT_EQ(p->Particles()[i].position, before[i].position);
    }
    p->Play();
    backend.StepFrames(11); // 15/16 s of life in all
    EXPECT_EQ(p->ParticleCount(), 10);
    backend.Step();
    EXPECT_EQ(p->ParticleCount(), 0);
}

TEST_F(ParticleTest, SimulationSpeedTwoAgesParticlesTwiceAsFast) {
    ParticleSystem* normal = Make("normal", 0, 10, 1.0f);
    ParticleSystem* fast = Make("fast", 0, 10, 1.0f);
    fast->simulationSpeed = 2;
    backend.StepFrames(4); // 0.25 s
    EXPECT_FLOAT_EQ(normal->Particles().front().age, 0.25f);
    EXPECT_FLOAT_EQ(fast->Particles().front().age, 0.5f);
    EXPECT_FLOAT_EQ(fast->time, 0.5f);
    backend.StepFrames(4); // 0.5 s
    EXPECT_EQ(fast->ParticleCount(), 0);
    EXPECT_EQ(normal->ParticleCount(), 10);
    // Speed 0 holds everything, the engine's time scale slows everything.
    normal->simulationSpeed = 0;
    backend.StepFrames(4);
    EXPECT_FLOAT_EQ(normal->Particles().front().age, 0.5f);
    normal->simulationSpeed = 1;
    engine.SetTimeScale(0.5f);
    backend.StepFrames(4);
    EXPECT_FLOAT_EQ(normal->Particles().front().age, 0.625f);
}

TEST_F(ParticleTest, LoopingCyclesRepeatTheirBursts) {
    ParticleSystem* p = Make("loop", 0, 5, 10.0f);
    p->looping = true;
    p->duration = 0.5f;
    backend.StepFrames(16); // bursts at 0 and 0.5 s
    EXPECT_EQ(p->ParticleCount(), 10);
    EXPECT_TRUE(p->IsEmitting());
    backend.Step(); // the third cycle starts
    EXPECT_EQ(p->ParticleCount(), 15);
    EXPECT_FLOAT_EQ(p->time, 1.0f / 16.0f);
}

TEST_F(ParticleTest, ParticlesFlyOffInTheirConeAndFallWithGravity) {
    ParticleSystem* p = Make("fountain", 0, 3, 5.0f);
    p->startSpeed = {2, 2};
    p->emitAngle = 90;
    p->emitSpread = 0;
    p->gravity = 4;
    p->simulationSpace = ParticleSimulationSpace::World;
    p->GetTransform().SetPosition({1, -1, 0});
    backend.StepFrames(8); // 0.5 s: y = 2t - 2t^2 = 0.5 above the start, at the top of the arc
    for (const Particle& q : p->Particles()) {
        EXPECT_NEAR(q.position.x, 1, 1e-5f);
        EXPECT_NEAR(q.position.y, -0.5f, 1e-5f);
        EXPECT_NEAR(q.velocity.y, 0, 1e-5f);
    }
    // World particles stay where they were emitted when the emitter moves.
    p->GetTransform().SetPosition({5, 5, 0});
    backend.Step();
    EXPECT_NEAR(p->Particles().front().position.x, 1, 1e-5f);
}

TEST_F(ParticleTest, ChildrenFollowPlayPauseAndStopUnlessLeftOut) {
    ParticleSystem* parent = Make("parent", 20, 0, 5.0f);
    ParticleSystem* child = Make("child", 20, 0, 5.0f, &parent->GetNode());
    parent->looping = child->looping = true;
    backend.StepFrames(4);
    parent->Pause(false);
    EXPECT_TRUE(parent->IsPaused());
    EXPECT_TRUE(child->IsPlaying());
    parent->Pause(true);
    EXPECT_TRUE(child->IsPaused());
    parent->Play(true);
    EXPECT_TRUE(child->IsPlaying());
    parent->Stop(true, ParticleStopBehavior::StopEmitting);
    EXPECT_FALSE(child->IsEmitting());
    EXPECT_GT(child->ParticleCount(), 0);
    EXPECT_TRUE(parent->IsAlive(true));
    parent->Clear(false);
    EXPECT_EQ(parent->ParticleCount(), 0);
    EXPECT_FALSE(parent->IsAlive(false));
    EXPECT_TRUE(parent->IsAlive(true)); // the child's particles still live
    // Playing again after a stop starts a new cycle.
    parent->Play(true);
    EXPECT_TRUE(child->IsEmitting());
    EXPECT_EQ(child->time, 0.0f);
}

TEST_F(ParticleTest, EachParticleIsDrawnAsAQuadThroughTheCamera) {
    auto* render = engine.AddSystem(std::make_unique<RenderSystem>());
    engine.CreateNode("Camera")->AddComponent<Camera>(); // 10 world units high: 108 px per unit
    ParticleSystem* p = Make("sparks", 0, 4, 1.0f);
    p->startSize = {1, 1};
    p->sizeOverLifetime = {1, 0};
    p->colorOverLifetime = {{1, 1, 1, 1}, {1, 1, 1, 0}};
    backend.StepFrames(8); // half-way through life: half size, half alpha
    auto commands = render->Frame().ByNode("sparks");
    ASSERT_EQ(commands.size(), 1u); // one batch for the whole system
    const DrawCommand& c = *commands.front();
    ASSERT_EQ(c.vertices.size(), 16u);
    EXPECT_EQ(c.indices.size(), 24u);
    EXPECT_NEAR(c.vertices[0].position.x, 960 - 27, 1e-2f);
    EXPECT_NEAR(c.vertices[0].position.y, 540 - 27, 1e-2f);
    EXPECT_NEAR(c.vertices[2].position.x, 960 + 27, 1e-2f);
    EXPECT_NEAR(c.vertices[0].color.a, 0.5f, 1e-5f);
    p->Clear();
    backend.Step();
    EXPECT_TRUE(render->Frame().ByNode("sparks").empty());
}

} // namespace
