/*
 * Runs one pooled visual effect from creation to return. Creation gathers the animated parts below
 * the node and records their starting speeds in lists parallel to the parts, so entry i of one
 * belongs to entry i of the other. Each enable restarts the life count and plays, and the update
 * adds effect time until a limited effect ends itself. Ending stops the parts, waits in a routine
 * until the particles are gone and hands the effect to the manager. The _destroy flag blocks a
 * second end until the next enable.
 */
#include "match/effects/SvEffectBase.h"

#include "framework/core/KScheduledEvent.h"
#include "framework/util/KLogger.h"
#include "match/effects/SvEffectManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/Light2D.h"
#include "platform/anim/MeshDisplay.h"
#include "platform/anim/TrailEmitter.h"
#include "platform/core/Node.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvEffectBase, "Kavro.Sorvane.SvEffectBase");

std::map<std::string, float> SvEffectBase::_overlap_shake;

namespace {

template <class T>
std::vector<Handle<T>> Gather(const Node& node) {
    std::vector<Handle<T>> out;
    for (T* part : node.GetComponentsInChildren<T>(true))
        out.emplace_back(part);
    return out;
}

} // namespace

void SvEffectBase::Reflect(TypeBuilder<SvEffectBase>& type) {
    type.Base<SvBaseObject>()
        .Field("_delay", &SvEffectBase::_delay)
        .Field("ResetParent", &SvEffectBase::ResetParent)
        .Field("Duration", &SvEffectBase::Duration)
        .Field("_originScale", &SvEffectBase::_originScale)
        .Field("_updateLifeTimeSE", &SvEffectBase::_updateLifeTimeSE)
        .Field("_pause", &SvEffectBase::_pause)
        .Field("_particleSystems", &SvEffectBase::_particleSystems)
        .Field("_cullingModes", &SvEffectBase::_cullingModes)
        .Field("_simulationSpeeds", &SvEffectBase::_simulationSpeeds)
        .Field("_meshDisplays", &SvEffectBase::_meshDisplays)
        .Field("_trailEmitters", &SvEffectBase::_trailEmitters)
        .Field("_lights", &SvEffectBase::_lights)
        .Field("_animators", &SvEffectBase::_animators)
        .Field("_animatorSpeeds", &SvEffectBase::_animatorSpeeds)
        .Field("_destroy", &SvEffectBase::_destroy)
        .Field("_destroy_routine", &SvEffectBase::_destroy_routine)
        .Method("Init", &SvEffectBase::Init)
        .Method("Destroy", &SvEffectBase::Destroy)
        .Method("OnChangeTimeScale", &SvEffectBase::OnChangeTimeScale)
        .Method("Play", &SvEffectBase::Play)
        .Method("Pause", &SvEffectBase::Pause)
        .Method("Continue", &SvEffectBase::Continue)
        .Method("Stop", &SvEffectBase::Stop)
        .Method("Finish", &SvEffectBase::Finish);
}

// The speeds recorded here must be the untouched ones, since Play and Continue calculate from them
// for the rest of the effect's life.
void SvEffectBase::OnCreate() {
    const Node& node = GetNode();
    _particleSystems = Gather<ParticleSystem>(node);
    _cullingModes.clear();
    _simulationSpeeds.clear();
    for (const auto& handle : _particleSystems)
        _cullingModes.push_back(handle->cullingMode);
    if (!_particleSystems.empty()) {
        for (std::size_t i = 0; i < _particleSystems.size(); ++i) {
            ParticleSystem& particles = *_particleSystems[i];
            _simulationSpeeds.push_back(particles.simulationSpeed);
            particles.cullingMode = _cullingModes[i];
            particles.time = 0;
            particles.Play(false);
        }
    }
    _animators = Gather<Animator>(node);
    _animatorSpeeds.clear();
    for (const auto& handle : _animators)
        _animatorSpeeds.push_back(handle->speed);
    _trailEmitters = Gather<TrailEmitter>(node);
    _meshDisplays = Gather<MeshDisplay>(node);
    _lights = Gather<Light2D>(node);
    _originScale = GetTransform().LocalScale();
}

void SvEffectBase::Init() {
    _delay = 0;
}

void SvEffectBase::OnEnable() {
    Init();
    // Reopens Destroy: with the flag left over from the previous life, a reused effect would
    // ignore its own end and not go back to the pool.
    _destroy = false;
    Play();
}

void SvEffectBase::OnDisable() {
    StopAllRoutines();
    // The id belongs to a routine that has just been stopped; left in place, the next Destroy
    // would try to stop it again.
    _destroy_routine = 0;
}

void SvEffectBase::OnUpdate() {
    if (IsLoop()) return;
    _delay += SvEffectManager::DeltaTime;
    // The comparison is strict: with Duration 1.5 and frames of 0.5, the count reaches 1.5 on the
    // third frame and the effect ends on the fourth, at 2.0. While the particles die out this line
    // keeps calling Destroy, whose flag turns the repeats away.
    if (Duration < _delay) Destroy(false);
}

void SvEffectBase::Play() {
    _pause = false;
    for (std::size_t i = 0; i < _particleSystems.size(); ++i)
        if (ParticleSystem* particles = _particleSystems[i].Get()) {
            // Calculated from the recorded speed, not the current one, so repeated plays do not
            // compound: a recorded 2 at TimeScale 0.5 gives 1 every time.
            particles->simulationSpeed = _simulationSpeeds[i] * SvEffectManager::TimeScale;
            particles->Play(false);
        }
    for (std::size_t i = 0; i < _animators.size(); ++i)
        if (Animator* animator = _animators[i].Get())
            animator->speed = _animatorSpeeds[i] * SvEffectManager::TimeScale;
    for (const auto& mesh : _meshDisplays)
        if (mesh) mesh->SetEnabled(true);
    for (const auto& light : _lights)
        if (light) light->SetEnabled(true);
    // Stop turned the trails off; an effect handed out again must trail again.
    for (const auto& trail : _trailEmitters)
        if (trail) trail->emitting = true;
}

void SvEffectBase::Pause() {
    _pause = true;
    for (const auto& particles : _particleSystems)
        if (particles) particles->Pause(true);
    // Speed 0 freezes the animator; Continue can undo this because the original speed stays in
    // _animatorSpeeds.
    for (const auto& animator : _animators)
        if (animator) animator->speed = 0;
}

void SvEffectBase::Continue() {
    _pause = false;
    for (const auto& particles : _particleSystems)
        if (particles) particles->Play(true);
    for (std::size_t i = 0; i < _animators.size(); ++i)
        if (Animator* animator = _animators[i].Get()) animator->speed = _animatorSpeeds[i];
}

void SvEffectBase::Stop() {
    // A stopped effect also reports itself as paused, until Play or Continue clears the flag.
    _pause = true;
    if (_updateLifeTimeSE) _updateLifeTimeSE->Stop();
    for (const auto& particles : _particleSystems)
        if (particles) {
            // Particles already emitted must die out even where culling would pause them.
            particles->cullingMode = ParticleCullingMode::AlwaysSimulate;
            particles->Stop(true, ParticleStopBehavior::StopEmitting);
        }
    for (const auto& animator : _animators)
        if (animator) animator->speed = 0;
    for (const auto& mesh : _meshDisplays)
        if (mesh) mesh->SetEnabled(false);
    for (const auto& light : _lights)
        if (light) light->SetEnabled(false);
    for (const auto& trail : _trailEmitters)
        if (trail) trail->emitting = false;
}

void SvEffectBase::Finish() {
    Stop();
}

void SvEffectBase::OnChangeTimeScale(float time_scale) {
    for (const auto& particles : _particleSystems)
        if (particles) particles->simulationSpeed = time_scale;
}

bool SvEffectBase::HasLiveParticles() const {
    for (const auto& particles : _particleSystems)
        if (particles && particles->IsAlive(false)) return true;
    return false;
}

void SvEffectBase::Destroy(bool immediate) {
    if (_destroy) return;
    // Set before Finish, which is virtual, so a Destroy call made from inside an override returns
    // at once.
    _destroy = true;
    Finish();
    // An inactive effect cannot run the delayed return; it has nothing left to show either.
    if (immediate || !IsActiveAndEnabled()) {
        ReturnToPool();
        return;
    }
    if (_destroy_routine != 0) StopRoutine(_destroy_routine);
    // With no live particles the routine can hand the effect back before StartRoutine returns.
    // OnDisable has then cleared _destroy_routine, and storing the new id would name a finished
    // routine.
    RoutineId id = StartRoutine(routine_destroy());
    // A return that finished within the call has already deactivated the node.
    _destroy_routine = IsActiveAndEnabled() ? id : 0;
}

Routine SvEffectBase::routine_destroy() {
    if (_particleSystems.empty()) {
        ReturnToPool();
        co_return;
    }
    // Checks first and waits afterwards: with checks at about 0, 1 and 2 seconds, particles that
    // die at 1.3 are noticed at 2.
    while (HasLiveParticles())
        co_yield WaitForSeconds{ReturnCheckSeconds};
    // Cleared before the return, so the field is 0 even when there is no manager and the node
    // stays active.
    _destroy_routine = 0;
    ReturnToPool();
}

void SvEffectBase::ReturnToPool() {
    SvEffectManager* manager = SvEffectManager::Instance();
    if (!manager) {
        KLogger::WriteWarning("SvEffectBase::Destroy - there is no effect manager to take '{0}' back",
                              GetNode().Name());
        return;
    }
    manager->Remove(this);
}

} // namespace Kavro::Sorvane
