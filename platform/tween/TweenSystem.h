// The tween runner: advances every running tween once per frame by the engine's frame time
// (GetTime().deltaTime, so the engine's global time scale applies; a game's own pause clock does
// not), then runs the completion callbacks of the tweens that ended, earliest end first. Every
// engine gets one when it is created.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/tween/Tween.h"

namespace Kavro {

class Object;

class TweenSystem : public EngineSystem {
public:
    // Tweens still running die with the engine (their callbacks are dropped, none runs).
    ~TweenSystem() override;
    void Update(Engine& engine) override;

    // Runs `tween` from the next update on (builders do this).
    void Add(std::shared_ptr<Tween> tween);
    // Tweens running on their own (sequences count once, with their tweens inside).
    int RunningCount() const;
    // Kills every running tween; none calls back.
    void KillAll();

    // The engine's runner; installs one if the engine has none.
    static TweenSystem& Of(Engine& engine);

private:
    // Moves time on for every tween and calls back in the order they ended.
    void Advance(double dt);

    std::vector<std::shared_ptr<Tween>> tweens_;
};

} // namespace Kavro
