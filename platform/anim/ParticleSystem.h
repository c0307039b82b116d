// A CPU particle emitter drawn in the world: particles start with a random lifetime, speed,
// size and colour, fly off in a cone, fall with gravity, and scale and tint over their life
// (two-point curves). Emission comes from a rate per second and from bursts at set times of
// each cycle of `duration` seconds. Stopping only ends emission: live particles fly on and
// die at the end of their lifetime. Simulated by the animation system on the engine's frame
// time times `simulationSpeed`. Each particle is a textured quad facing the camera.
#pragma once

#include <memory>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector.h"
#include "platform/render/Sprite.h"
#include "platform/render/WorldRenderer.h"

namespace Kavro {

class EngineRandom;

// Kept for effects that record and restore it. Particles here are always simulated, visible or
// not, so every mode behaves as AlwaysSimulate.
enum class ParticleCullingMode { Automatic = 0, PauseAndCatchup = 1, Pause = 2, AlwaysSimulate = 3 };
enum class ParticleStopBehavior { StopEmitting = 0, StopEmittingAndClear = 1 };
// Local particles move with the emitter's node; world particles stay where they were emitted.
enum class ParticleSimulationSpace { Local = 0, World = 1 };

// A value drawn uniformly between min and max.
struct ParticleRange {
    float min = 1;
    float max = 1;
    float Pick(EngineRandom& random) const;
};

// A colour drawn between two colours (one random fraction for all channels).
struct ParticleColorRange {
    Color min = Color::White();
    Color max = Color::White();
    Color Pick(EngineRandom& random) const;
};

// A factor from the start of a particle's life to its end.
struct ParticleCurve {
    float start = 1;
    float end = 1;
};

// A colour multiplier from the start of a particle's life to its end.
struct ParticleGradient {
    Color start = Color::White();
    Color end = Color::White();
};

// `count` particles at `time` seconds into every cycle.
struct ParticleBurst {
    float time = 0;
    int count = 10;
};

struct Particle {
    Vector3 position; // in the simulation space
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;
    Color color = Color::White();
};

class ParticleSystem : public WorldRenderer {
public:
    // Main settings.
    float duration = 5.0f;
    bool looping = true;
    bool playOnAwake = true;
    ParticleRange startLifetime{5, 5};
    ParticleRange startSpeed{5, 5};
    ParticleRange startSize{1, 1};
    ParticleColorRange startColor;
    // Downward acceleration in world units per second squared.
    float gravity = 0;
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    float simulationSpeed = 1.0f;
    int maxParticles = 1000;
    ParticleCullingMode cullingMode = ParticleCullingMode::Automatic;
    // Emission.
    float rateOverTime = 10.0f;
    std::vector<ParticleBurst> bursts;
    // Shape: particles start within `shapeRadius` of the node and fly off within `emitSpread`
    // degrees around the direction `emitAngle` (degrees from +x, counter-clockwise).
    float shapeRadius = 0;
    float emitAngle = 90.0f;
    float emitSpread = 360.0f;
    // Over each particle's life.
    ParticleCurve sizeOverLifetime;
    ParticleGradient colorOverLifetime;
    std::shared_ptr<const Sprite> sprite;
    // Seconds into the current cycle.
    float time = 0;

    // Starts emitting (from the start of a cycle), or resumes after Pause.
    void Play(bool withChildren = true);
    // Freezes particles and emission where they are.
    void Pause(bool withChildren = true);
    // Ends emission; live particles fly on unless asked to clear them too.
    void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    // Removes every live particle.
    void Clear(bool withChildren = true);
    // Emits `count` particles now.
    void Emit(int count);
    // Has live particles or will emit more (with its children when asked). Always pass the
    // argument: IsAlive() without one is the engine object's own liveness, which handles rely on.
    bool IsAlive(bool withChildren) const;
    using Object::IsAlive;
    bool IsPlaying() const { return state_ == State::Playing; }
    bool IsPaused() const { return state_ == State::Paused; }
    bool IsStopped() const { return state_ == State::Stopped; }
    bool IsEmitting() const { return emitting_ && state_ != State::Stopped; }
    int ParticleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& Particles() const { return particles_; }

    // Advances by `dt` seconds of engine time (times `simulationSpeed`); the animation system calls it.
    void Step(float dt);
    // Advances by `dt` seconds of simulation time.
    void Simulate(float dt);
    void Draw(DrawContext& ctx) override;

protected:
    void OnEnable() override;

private:
    enum class State { Stopped, Playing, Paused };

    std::vector<ParticleSystem*> Targets(bool withChildren);
    void PlayOne();
    void EmitOne(EngineRandom& random, float age);
    float CycleLength() const;

    State state_ = State::Stopped;
    bool emitting_ = false;
    double emitCarry_ = 0; // fraction of a particle owed by the rate
    std::vector<Particle> particles_;
};

} // namespace Kavro
