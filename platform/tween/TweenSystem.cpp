#include "platform/tween/TweenSystem.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace Kavro {

namespace {
// Installed in every engine, so tweens made anywhere (also from other systems) have a runner.
const bool g_installed = [] {
    Engine::AddStartupHook([](Engine& engine) {
        if (!engine.GetSystem<TweenSystem>()) engine.AddSystem(std::make_unique<TweenSystem>());
    });
    return true;
}();
} // namespace

TweenSystem::~TweenSystem() {
    KillAll();
}

TweenSystem& TweenSystem::Of(Engine& engine) {
    if (auto* s = engine.GetSystem<TweenSystem>()) return *s;
    return *engine.AddSystem(std::make_unique<TweenSystem>());
}

void TweenSystem::Add(std::shared_ptr<Tween> tween) {
    if (tween) tweens_.push_back(std::move(tween));
}

int TweenSystem::RunningCount() const {
    return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(),
                                          [](const auto& t) { return t->IsActive() && !t->InSequence(); }));
}

void TweenSystem::KillAll() {
    auto all = std::move(tweens_);
    tweens_.clear();
    for (auto& t : all)
        t->Kill();
}

void TweenSystem::Update(Engine& engine) {
    Advance(engine.GetTime().deltaTime);
    // A running tween moves every frame.
    if (RunningCount() > 0) engine.RequestFrameRate(0);
}

void TweenSystem::Advance(double dt) {
    std::vector<detail::TweenCompletion> completed;
    // Tweens made during this update (by callbacks) start moving in the next one.
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<Tween> t = tweens_[i];
        if (t->InSequence() || !t->IsActive()) continue;
        t->Advance(dt, completed);
    }
    // Every value is at its end before any callback runs; the tween that ended earliest in
    // the frame calls back first (ties keep the order they ended in).
    std::stable_sort(completed.begin(), completed.end(),
                     [](const auto& a, const auto& b) { return a.overshoot > b.overshoot; });
    for (auto& c : completed) {
        try {
            c.tween->FireCallback();
        } catch (const std::exception& e) {
            Log::Error(std::string("A tween's completion callback failed: ") + e.what());
        } catch (...) {
            Log::Error("A tween's completion callback failed with an unknown error.");
        }
    }
    std::erase_if(tweens_, [](const auto& t) { return t->InSequence() || !t->IsActive(); });
}

} // namespace Kavro
