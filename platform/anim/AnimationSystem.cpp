#include "platform/anim/AnimationSystem.h"

#include <memory>

#include "platform/anim/Animator.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/anim/TrailEmitter.h"
#include "platform/core/Engine.h"

namespace Kavro {

namespace {
const bool g_installed = [] {
    Engine::AddStartupHook([](Engine& engine) {
        if (!engine.GetSystem<AnimationSystem>()) engine.AddSystem(std::make_unique<AnimationSystem>());
    });
    return true;
}();
} // namespace

AnimationSystem& AnimationSystem::Of(Engine& engine) {
    if (auto* s = engine.GetSystem<AnimationSystem>()) return *s;
    return *engine.AddSystem(std::make_unique<AnimationSystem>());
}

template <class T>
void AnimationSystem::Roster<T>::Add(T* item) {
    if (item && ids.insert(item->InstanceId()).second) items.emplace_back(item);
}

void AnimationSystem::Register(Animator* animator) {
    animators_.Add(animator);
}
void AnimationSystem::Register(ParticleSystem* particles) {
    particles_.Add(particles);
}
void AnimationSystem::Register(TrailEmitter* trail) {
    trails_.Add(trail);
}

template <class T>
template <class F>
void AnimationSystem::Roster<T>::Step(F&& step) {
    // By index: a component enabled while this runs joins at the end and waits for the next frame.
    const std::size_t count = items.size();
    for (std::size_t i = 0; i < count; ++i)
        if (T* item = items[i].Get(); item && item->IsActiveAndEnabled()) step(*item);
    std::vector<Handle<T>> kept;
    kept.reserve(items.size());
    bool lostDestroyed = false;
    for (auto& h : items) {
        T* item = h.Get();
        if (item && item->IsActiveAndEnabled())
            kept.push_back(h);
        else if (item)
            ids.erase(item->InstanceId());
        else
            lostDestroyed = true; // its id is no longer readable from the handle
    }
    items = std::move(kept);
    if (lostDestroyed) {
        ids.clear();
        for (const auto& h : items)
            ids.insert(h->InstanceId());
    }
}

void AnimationSystem::Update(Engine& engine) {
    const float dt = engine.GetTime().deltaTime;
    // What still moves asks for the frames it needs: a clip for its own rate, particles and
    // trails for every frame.
    animators_.Step([&engine, dt](Animator& a) {
        a.Step(dt);
        if (a.Animating()) engine.RequestFrameRate(a.FrameRate());
    });
    particles_.Step([&engine, dt](ParticleSystem& p) {
        p.Step(dt);
        if (p.ParticleCount() > 0 || p.IsPlaying()) engine.RequestFrameRate(0);
    });
    trails_.Step([&engine, dt](TrailEmitter& t) {
        t.Step(dt);
        engine.RequestFrameRate(0);
    });
}

} // namespace Kavro
