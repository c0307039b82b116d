/*
 * Simulates particles and draws them as one batch of quads. Step scales engine time and passes it
 * to Simulate, which first ages, removes and moves the live particles, then walks the elapsed time
 * through the emission cycle and adds new ones through EmitOne, already advanced to the end of the
 * step. Draw only reads the result. Play, Pause and Stop work through state_ and emitting_, which
 * together decide whether a step moves particles, emits, or does both.
 */
#include "platform/anim/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimationSystem.h"
#include "platform/anim/WorldQuad.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(ParticleCullingMode, "Kavro.ParticleCullingMode")
    .EnumMember("Automatic", ParticleCullingMode::Automatic)
    .EnumMember("PauseAndCatchup", ParticleCullingMode::PauseAndCatchup)
    .EnumMember("Pause", ParticleCullingMode::Pause)
    .EnumMember("AlwaysSimulate", ParticleCullingMode::AlwaysSimulate);
KAVRO_REGISTER_TYPE(ParticleStopBehavior, "Kavro.ParticleStopBehavior")
    .EnumMember("StopEmitting", ParticleStopBehavior::StopEmitting)
    .EnumMember("StopEmittingAndClear", ParticleStopBehavior::StopEmittingAndClear);
KAVRO_REGISTER_TYPE(ParticleSimulationSpace, "Kavro.ParticleSimulationSpace")
    .EnumMember("Local", ParticleSimulationSpace::Local)
    .EnumMember("World", ParticleSimulationSpace::World);
KAVRO_REGISTER_TYPE(ParticleRange, "Kavro.ParticleRange")
    .Field("min", &ParticleRange::min)
    .Field("max", &ParticleRange::max);
KAVRO_REGISTER_TYPE(ParticleColorRange, "Kavro.ParticleColorRange")
    .Field("min", &ParticleColorRange::min)
    .Field("max", &ParticleColorRange::max);
KAVRO_REGISTER_TYPE(ParticleCurve, "Kavro.ParticleCurve")
    .Field("start", &ParticleCurve::start)
    .Field("end", &ParticleCurve::end);
KAVRO_REGISTER_TYPE(ParticleGradient, "Kavro.ParticleGradient")
    .Field("start", &ParticleGradient::start)
    .Field("end", &ParticleGradient::end);
KAVRO_REGISTER_TYPE(ParticleBurst, "Kavro.ParticleBurst")
    .Field("time", &ParticleBurst::time)
    .Field("count", &ParticleBurst::count);
KAVRO_REGISTER_TYPE(ParticleSystem, "Kavro.ParticleSystem")
    .Base<WorldRenderer>()
    .Field("duration", &ParticleSystem::duration)
    .Field("looping", &ParticleSystem::looping)
    .Field("playOnAwake", &ParticleSystem::playOnAwake)
    .Field("startLifetime", &ParticleSystem::startLifetime)
    .Field("startSpeed", &ParticleSystem::startSpeed)
    .Field("startSize", &ParticleSystem::startSize)
    .Field("startColor", &ParticleSystem::startColor)
    .Field("gravity", &ParticleSystem::gravity)
    .Field("simulationSpace", &ParticleSystem::simulationSpace)
    .Field("simulationSpeed", &ParticleSystem::simulationSpeed)
    .Field("maxParticles", &ParticleSystem::maxParticles)
    .Field("cullingMode", &ParticleSystem::cullingMode)
    .Field("rateOverTime", &ParticleSystem::rateOverTime)
    .Field("bursts", &ParticleSystem::bursts)
    .Field("shapeRadius", &ParticleSystem::shapeRadius)
    .Field("emitAngle", &ParticleSystem::emitAngle)
    .Field("emitSpread", &ParticleSystem::emitSpread)
    .Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
    .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
    .Field("sprite", &ParticleSystem::sprite)
    .Field("time", &ParticleSystem::time)
    .Method("Play", &ParticleSystem::Play)
    .Method("Pause", &ParticleSystem::Pause)
    .Method("Stop", &ParticleSystem::Stop)
    .Method("Clear", &ParticleSystem::Clear)
    .Method("Emit", &ParticleSystem::Emit);

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;
// The shortest cycle: a zero or negative duration must not make the emission loop spin.
constexpr float kMinCycle = 0.05f;

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
Color Lerp(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

} // namespace

float ParticleRange::Pick(EngineRandom& random) const {
    // Equal bounds return without using up a random number. Reversed bounds are put in order, so
    // {5, 2} picks between 2 and 5.
    return min == max ? min : random.Range(std::min(min, max), std::max(min, max));
}

Color ParticleColorRange::Pick(EngineRandom& random) const {
    return min == max ? min : Lerp(min, max, random.Value());
}

void ParticleSystem::OnEnable() {
    AnimationSystem::Of(GetEngine()).Register(this);
    // Starts this component alone, not its children; a child with its own playOnAwake starts
    // itself when it is enabled.
    if (playOnAwake) PlayOne();
}

std::vector<ParticleSystem*> ParticleSystem::Targets(bool withChildren) {
    if (!withChildren) return {this};
    // Inactive children too, so they are in the asked state when they come back.
    return GetNode().GetComponentsInChildren<ParticleSystem>(true);
}

float ParticleSystem::CycleLength() const {
    // An infinite or NaN duration also falls back to the shortest cycle, because Simulate uses the
    // result as a loop bound and as the divisor of fmod.
    return std::isfinite(duration) ? std::max(duration, kMinCycle) : kMinCycle;
}

void ParticleSystem::PlayOne() {
    if (state_ == State::Playing) return;
    // Only a system paused while emitting resumes where it was. One paused after its emission had
    // ended falls through and begins a new cycle at time 0.
    if (state_ == State::Paused && emitting_) {
        state_ = State::Playing;
        return;
    }
    // A new cycle; particles still alive from before fly on.
    state_ = State::Playing;
    emitting_ = true;
    time = 0;
    emitCarry_ = 0;
}

void ParticleSystem::Play(bool withChildren) {
    for (ParticleSystem* p : Targets(withChildren))
        p->PlayOne();
}

void ParticleSystem::Pause(bool withChildren) {
    // Stopped systems are paused too, which freezes their leftover particles. emitting_ is left
    // alone, since PlayOne reads it to choose between resuming and starting over.
    for (ParticleSystem* p : Targets(withChildren))
        p->state_ = State::Paused;
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
    for (ParticleSystem* p : Targets(withChildren)) {
        // Stopped does not halt Simulate, only Paused does. Stopping a paused system therefore
        // sets its remaining particles moving again.
        p->state_ = State::Stopped;
        p->emitting_ = false;
        if (behavior == ParticleStopBehavior::StopEmittingAndClear) p->particles_.clear();
    }
}

void ParticleSystem::Clear(bool withChildren) {
    for (ParticleSystem* p : Targets(withChildren))
        p->particles_.clear();
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    // A system paused in mid-cycle counts as alive even with no particles, because IsEmitting
    // still holds for it.
    auto alive = [](const ParticleSystem& p) { return !p.particles_.empty() || p.IsEmitting(); };
    if (!withChildren) return alive(*this);
    for (const ParticleSystem* p : GetNode().GetComponentsInChildren<ParticleSystem>(true))
        if (alive(*p)) return true;
    return false;
}

// Works in any state, as it goes around the cycle and leaves time and emitCarry_ alone. The
// maxParticles cap still applies, and a zero or negative count emits nothing.
void ParticleSystem::Emit(int count) {
    EngineRandom& random = GetEngine().Random();
    for (int i = 0; i < count; ++i)
        EmitOne(random, 0);
}

void ParticleSystem::EmitOne(EngineRandom& random, float age) {
    // At the cap the particle is dropped, not queued for later, and no random numbers are used up.
    if (ParticleCount() >= maxParticles) return;
    Particle p;
    p.lifetime = startLifetime.Pick(random);
    float speed = startSpeed.Pick(random);
    // Half the spread goes to each side of emitAngle: with an angle of 90 and a spread of 60,
    // directions fall between 60 and 120 degrees.
    float spread = std::clamp(emitSpread, 0.0f, 360.0f) * 0.5f;
    float angle = (emitAngle + random.Range(-spread, spread)) * kDegrees;
    Vector3 direction{std::cos(angle), std::sin(angle), 0};
    // The square root spreads the starts evenly over the disc. A quarter of the area lies within
    // half the radius, and a random value of 0.25 lands exactly at half the radius; without the
    // root, particles would crowd the centre.
    float radius = shapeRadius > 0 ? shapeRadius * std::sqrt(random.Value()) : 0.0f;
    float around = random.Range(0.0f, 360.0f) * kDegrees;
    Vector3 offset{radius * std::cos(around), radius * std::sin(around), 0};
    p.size = startSize.Pick(random);
    p.color = startColor.Pick(random);
    // A particle that would already be dead when the frame is drawn is never added.
    if (!(p.lifetime > age)) return;
    if (simulationSpace == ParticleSimulationSpace::World) {
        p.position = GetTransform().TransformPoint(offset);
        p.velocity = GetTransform().TransformDirection(direction) * speed;
    } else {
        p.position = offset;
        p.velocity = direction * speed;
    }
    // Emitted part-way through the step: it has flown for `age` seconds already.
    p.age = age;
    p.position += p.velocity * age;
    // Acts on the y of the simulation space, so for Local particles gravity turns with the node.
    p.position.y -= 0.5f * gravity * age * age;
    p.velocity.y -= gravity * age;
    particles_.push_back(p);
}

void ParticleSystem::Step(float dt) {
    // A negative, infinite or NaN simulation speed counts as 0, and Simulate then returns without
    // changing anything.
    float speed = std::isfinite(simulationSpeed) ? std::max(simulationSpeed, 0.0f) : 0.0f;
    Simulate(dt * speed);
}

void ParticleSystem::Simulate(float dt) {
    if (state_ == State::Paused || !(dt > 0)) return;

    // Ageing and removal come before emission, so particles that die in this step free room under
    // maxParticles for new ones. Particles added below are not moved here as well, since EmitOne
    // has already advanced them.
    for (Particle& p : particles_)
        p.age += dt;
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    // Exact for constant gravity, so the path does not depend on the frame rate.
    for (Particle& p : particles_) {
        // Position must be updated before velocity, because the formula needs the velocity from
        // the start of the step. From rest with gravity 10, one step of 1 second falls 5 units;
        // two steps of 0.5 fall 1.25 and then 3.75, the same total.
        p.position += p.velocity * dt;
        p.position.y -= 0.5f * gravity * dt * dt;
        p.velocity.y -= gravity * dt;
    }

    if (state_ == State::Playing && emitting_) {
        EngineRandom& random = GetEngine().Random();
        const double cycle = CycleLength();
        const double rate = std::isfinite(rateOverTime) ? std::max(rateOverTime, 0.0f) : 0.0f;
        double t = std::max(0.0, static_cast<double>(time));
        double left = dt; // of this step, not yet emitted for
        // Splits the step where a cycle ends. With a looping cycle of 5, time 4.5 and dt 1, the
        // first pass covers 4.5 to 5 and leaves 0.5; then t wraps to 0 and the second pass covers
        // 0 to 0.5, where time ends up.
        while (left > 0) {
            if (t >= cycle) {
                if (!looping) {
                    emitting_ = false;
                    t = cycle;
                    break;
                }
                t = std::fmod(t, cycle);
            }
            double end = std::min(cycle, t + left);
            double span = end - t;
            left -= span;
            // Ages at the end of the step of particles emitted at cycle time x in this span.
            auto ageAt = [&](double x) { return static_cast<float>(left + (end - x)); };
            // The start of the span counts and its end does not, so a burst on the seam between
            // two spans belongs to the later one, and a burst at or past the cycle length does not
            // fire. In the example above, a burst at 0.25 fires in the second pass with an age of
            // 0.25.
            for (const ParticleBurst& b : bursts) {
                double at = std::max(0.0f, b.time);
                if (at >= t && at < end)
                    for (int i = 0; i < b.count; ++i)
                        EmitOne(random, ageAt(at));
            }
            if (rate > 0) {
                // The fraction left over carries into later steps, so a low rate still emits at
                // short frame times. With rate 10, a span of 0.25 and no carry, 2.5 particles are
                // due: two are emitted, 0.15 and 0.05 seconds before the end of the span, and 0.5
                // is kept.
                emitCarry_ += rate * span;
                while (emitCarry_ >= 1) {
                    emitCarry_ -= 1;
                    // Due when the carry passed a whole particle, emitCarry_ / rate before `end`.
                    EmitOne(random, static_cast<float>(left + emitCarry_ / rate));
                }
            }
            t = end;
        }
        // Catches a step that lands exactly on the end of the cycle: the loop stops with nothing
        // left before its own check can end emission.
        if (!looping && t >= cycle) emitting_ = false;
        time = static_cast<float>(t);
    }
    // A finished, non-looping cycle stops by itself once its last particle is gone.
    if (state_ == State::Playing && !emitting_ && particles_.empty()) state_ = State::Stopped;
}

void ParticleSystem::Draw(DrawContext& ctx) {
    if (particles_.empty() || !ctx.camera) return;
    const bool local = simulationSpace == ParticleSimulationSpace::Local;
    const Matrix4x4 toWorld = GetTransform().LocalToWorldMatrix();
    // Size follows the node's x scale alone, for World particles too. The absolute value keeps a
    // mirrored node from producing negative sizes, which the batch skips.
    const float scale = std::fabs(GetTransform().LossyScale().x);
    WorldQuad::Batch batch(ctx, sprite);
    for (const Particle& p : particles_) {
        float life = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
        // For example, size 2 with a curve from 1 to 0 and a node scale of 3 gives 3 at half of
        // the particle's life.
        float size = p.size * Lerp(sizeOverLifetime.start, sizeOverLifetime.end, life) * scale;
        Color color = Multiply(p.color, Lerp(colorOverLifetime.start, colorOverLifetime.end, life));
        Vector3 centre = local ? toWorld.MultiplyPoint(p.position) : p.position;
        batch.AddCentred(centre, {size, size}, color);
    }
    batch.Finish(GetNode());
}

} // namespace Kavro
