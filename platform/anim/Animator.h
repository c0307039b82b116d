// An animation controller: plays named clips on its node, switched by named triggers
// ("Wrong", "Hint", ...). A looping clip plays until the next trigger; a one-shot clip plays
// once and the controller goes back to its idle clip (or, without one, stands still on the
// clip's last pose). `speed` scales clip time (0 freezes the pose). Clip time runs on the
// engine's frame time, stepped by the animation system.
#pragma once

#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace Kavro {

// Which clip a trigger starts.
struct AnimatorTrigger {
    std::string trigger;
    std::string clip;
};

class Animator : public Component {
public:
    float speed = 1.0f;
    std::vector<AnimationClip> clips;
    std::vector<AnimatorTrigger> triggers;
    // Played when the controller is enabled and after every one-shot clip; empty: stand still.
    std::string idleClip;

    // Starts the clip the trigger names, from its beginning (a trigger nothing answers is logged).
    void SetTrigger(const std::string& trigger);
    // Starts a clip by name, from its beginning.
    void Play(const std::string& clip);
    // Starts a clip by name at a share of its length (0 its start, 1 its end; a looping clip
    // wraps whole turns).
    void PlayAt(const std::string& clip, float normalizedTime);
    // The clip playing, empty when standing still.
    std::string CurrentClip() const;
    // Seconds into the current clip.
    float ClipTime() const { return time_; }
    // ClipTime as a share of the clip's length (0 standing still or for an empty clip).
    float NormalizedTime() const;
    bool IsIdle() const;
    // Whether the pose still changes: a clip loops, or a one-shot clip has time left, at a speed
    // above 0.
    bool Animating() const;
    // The frame rate the playing clip asks for (0: every frame).
    float FrameRate() const;
    const AnimationClip* FindClip(const std::string& name) const;

    // Moves the current clip on by `dt` seconds of engine time (times `speed`).
    void Step(float dt);

protected:
    void OnStart() override;
    void OnEnable() override;

private:
    void Start(int clip);
    void ApplyCurrent();
    int IndexOf(const std::string& name) const;
    bool Playing() const;

    int current_ = -1;
    float time_ = 0;
    Handle<Node> target_;
};

} // namespace Kavro
