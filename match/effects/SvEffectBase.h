// A visual effect on its node: plays, pauses, continues and stops everything animated in the
// node and its children (particle systems, mesh displays, trail emitters, lights, animation
// controllers). An effect with a positive Duration ends itself after that much effect time
// (SvEffectManager::DeltaTime) and goes back to the manager's pool once its particles are gone.
//
// Life: created from a template -> playing -> ending (stopped, particles dying out) -> pooled
// (inactive) -> handed out again (playing on enable) ...
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/SvBaseObject.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Vector.h"

namespace Kavro {
class Animator;
class KScheduledEvent;
class Light2D;
class MeshDisplay;
class TrailEmitter;
} // namespace Kavro

namespace Kavro::Sorvane {

class SvEffectBase : public SvBaseObject {
public:
    // Kept for effect classes that want them; the base reads neither.
    static std::map<std::string, float> _overlap_shake;
    static constexpr float _check_time = 0.2f;
    // How often an ending effect looks whether its particles are gone (engine seconds).
    static constexpr float ReturnCheckSeconds = 1.0f;

    // Set on the template: on return to the pool, move the node back under the manager's node.
    bool ResetParent = false;
    // Set on the template: life in seconds of effect time; 0 or less loops until destroyed.
    float Duration = 0;
    bool IsLoop() const { return Duration <= 0; }

    // Restarts the life count.
    virtual void Init();
    // Ends the effect once (later calls do nothing until it is handed out again): stops it and
    // returns it to the pool, at once when `immediate`, otherwise when its particles are gone.
    virtual void Destroy(bool immediate);
    // Sets every particle system's simulation speed. Nothing calls it by itself.
    virtual void OnChangeTimeScale(float time_scale);
    virtual void Play();
    virtual void Pause();
    virtual void Continue();
    // Stops emitting and animating; particles already emitted live on.
    virtual void Stop();
    virtual void Finish();

    // State, for the code that watches effects.
    float Delay() const { return _delay; }
    bool IsPaused() const { return _pause; }
    bool IsDestroying() const { return _destroy; }
    Vector3 OriginScale() const { return _originScale; }
    const std::vector<Handle<ParticleSystem>>& ParticleSystems() const { return _particleSystems; }
    // Whether any particle system of the effect (the list covers the children) has live
    // particles or will emit more.
    bool HasLiveParticles() const;

    static void Reflect(TypeBuilder<SvEffectBase>& type);

protected:
    // Gathers the animated parts once and starts the particle systems from time 0.
    void OnCreate() override;
    // Also on reuse from the pool: Init, not ending, Play.
    void OnEnable() override;
    // Every routine stops with the node, the delayed return included.
    void OnDisable() override;
    void OnDestroy() override {}
    // The delayed return: waits while particles live, looking every ReturnCheckSeconds.
    virtual Routine routine_destroy();
    // Counts the life of a non-looping effect down.
    void OnUpdate() override;

    // Hands the effect back to the manager's pool.
    void ReturnToPool();

    float _delay = 0;
    Vector3 _originScale{1, 1, 1};
    std::shared_ptr<KScheduledEvent> _updateLifeTimeSE;
    bool _pause = false;
    std::vector<Handle<ParticleSystem>> _particleSystems;
    std::vector<ParticleCullingMode> _cullingModes;
    std::vector<float> _simulationSpeeds;
    std::vector<Handle<MeshDisplay>> _meshDisplays;
    std::vector<Handle<TrailEmitter>> _trailEmitters;
    std::vector<Handle<Light2D>> _lights;
    // Empty when the effect has no animation controllers.
    std::vector<Handle<Animator>> _animators;
    std::vector<float> _animatorSpeeds;
    bool _destroy = false;
    // The running delayed return; 0 when none runs.
    RoutineId _destroy_routine = 0;
};

} // namespace Kavro::Sorvane
