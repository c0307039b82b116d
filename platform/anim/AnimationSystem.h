// Steps the animated components once per frame by the engine's frame time (the engine's global
// time scale applies): animation controllers, then particle systems (times their simulation
// speed), then trails. Components join when they are enabled and are dropped once disabled or
// destroyed. Every engine gets one when it is created.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/core/Object.h"

namespace Kavro {

class Animator;
class ParticleSystem;
class TrailEmitter;

class AnimationSystem : public EngineSystem {
public:
    void Update(Engine& engine) override;

    void Register(Animator* animator);
    void Register(ParticleSystem* particles);
    void Register(TrailEmitter* trail);

    // The engine's animation system; installs one if the engine has none.
    static AnimationSystem& Of(Engine& engine);

private:
    template <class T>
    struct Roster {
        std::vector<Handle<T>> items;
        std::unordered_set<std::uint64_t> ids;
        void Add(T* item);
        template <class F>
        void Step(F&& step);
    };

    Roster<Animator> animators_;
    Roster<ParticleSystem> particles_;
    Roster<TrailEmitter> trails_;
};

} // namespace Kavro
