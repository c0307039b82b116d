/*
 * Plays one clip at a time on a node and falls back to the idle clip when a one-shot clip ends.
 * Triggers, Play and enabling all lead to Start, which picks the clip, rewinds it, finds its
 * target node and shows the first pose. The animation system then calls Step each frame to advance
 * the time and apply the pose. The current clip is held as an index into a list that can be
 * replaced from outside, so Playing checks its range before the index is used.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimationSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(AnimatorTrigger, "Kavro.AnimatorTrigger")
    .Field("trigger", &AnimatorTrigger::trigger)
    .Field("clip", &AnimatorTrigger::clip);
KAVRO_REGISTER_TYPE(Animator, "Kavro.Animator")
    .Base<Component>()
    .Field("speed", &Animator::speed)
    .Field("clips", &Animator::clips)
    .Field("triggers", &Animator::triggers)
    .Field("idleClip", &Animator::idleClip)
    .Method("SetTrigger", &Animator::SetTrigger)
    .Method("Play", &Animator::Play);

namespace {
// Absorbs float rounding of summed frame times, so a 0.5 s clip ends on the frame that reaches 0.5 s.
constexpr float kEndTolerance = 1e-5f;
} // namespace

void Animator::OnStart() {
    // Clips set by code after the controller was enabled: the idle clip starts now.
    if (current_ < 0) Start(IndexOf(idleClip));
}

void Animator::OnEnable() {
    // Needed at every enabling, since the system drops components it finds disabled. Registering
    // twice does no harm, because the system compares instance ids.
    AnimationSystem::Of(GetEngine()).Register(this);
    // Enabling starts over from the idle state, as a freshly made controller would.
    Start(IndexOf(idleClip));
}

int Animator::IndexOf(const std::string& name) const {
    // An empty name means no clip, so a controller without an idle clip gets -1. Among clips of
    // the same name the first is found.
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == name) return static_cast<int>(i);
    return -1;
}

const AnimationClip* Animator::FindClip(const std::string& name) const {
    int i = IndexOf(name);
    // The pointer leads into the clip list and is good only until that list changes.
    return i < 0 ? nullptr : &clips[static_cast<std::size_t>(i)];
}

bool Animator::Playing() const {
    return current_ >= 0 && static_cast<std::size_t>(current_) < clips.size();
}

std::string Animator::CurrentClip() const {
    return Playing() ? clips[static_cast<std::size_t>(current_)].name : std::string();
}

bool Animator::Animating() const {
    if (!Playing() || !(std::isfinite(speed) && speed > 0)) return false;
    const AnimationClip& clip = clips[static_cast<std::size_t>(current_)];
    // A looping clip moves for as long as it has any length, a one-shot clip only until its end.
    // The tolerance matches the one in Step, so frame requests stop together with the motion.
    return clip.loop ? clip.Length() > 0 : time_ + kEndTolerance < clip.Length();
}

float Animator::FrameRate() const {
    return Playing() ? clips[static_cast<std::size_t>(current_)].frameRate : 0.0f;
}

bool Animator::IsIdle() const {
    return !Playing() || CurrentClip() == idleClip;
}

void Animator::SetTrigger(const std::string& trigger) {
    auto it = std::find_if(triggers.begin(), triggers.end(),
                           [&](const AnimatorTrigger& t) { return t.trigger == trigger; });
    if (it == triggers.end()) {
        Log::Warning("Animator.SetTrigger: no clip answers the trigger \"" + trigger + "\" on \"" +
                     GetNode().Name() + "\".");
        return;
    }
    int clip = IndexOf(it->clip);
    if (clip < 0) {
        Log::Warning("Animator.SetTrigger: the trigger \"" + trigger + "\" names the missing clip \"" +
                     it->clip + "\" on \"" + GetNode().Name() + "\".");
        return;
    }
    // Firing the trigger of the clip that is already playing restarts it from the beginning.
    Start(clip);
}

void Animator::Play(const std::string& clip) {
    int index = IndexOf(clip);
    if (index < 0) {
        Log::Warning("Animator.Play: no clip \"" + clip + "\" on \"" + GetNode().Name() + "\".");
        return;
    }
    Start(index);
}

void Animator::PlayAt(const std::string& clip, float normalizedTime) {
    Play(clip);
    if (!Playing() || !std::isfinite(normalizedTime)) return;
    const AnimationClip& c = clips[static_cast<std::size_t>(current_)];
    float length = c.Length();
    float t = std::max(normalizedTime, 0.0f) * length;
    // For a clip of 2 s, a normalized time of 1.25 means 2.5 s: a loop wraps to 0.5 s, while a
    // one-shot clip stops at 2 s.
    time_ = c.loop && length > 0 ? std::fmod(t, length) : std::min(t, length);
    ApplyCurrent();
}

float Animator::NormalizedTime() const {
    if (!Playing()) return 0;
    float length = clips[static_cast<std::size_t>(current_)].Length();
    return length > 0 ? time_ / length : 0;
}

void Animator::Start(int clip) {
    current_ = clip;
    time_ = 0;
    target_ = nullptr;
    // Without a clip the controller just stops, and the node keeps the pose it last had.
    if (clip < 0) return;
    AnimationClip& c = clips[static_cast<std::size_t>(clip)];
    // Sorting at each start covers keys that code has changed since the clip last played.
    c.SortKeys();
    Node* node = c.target.empty() ? &GetNode() : GetNode().Find(c.target);
    if (!node) {
        Log::Warning("Animator: the clip \"" + c.name + "\" animates the missing node \"" + c.target +
                     "\" under \"" + GetNode().Name() + "\".");
        return;
    }
    // If the node was not found, the clip still counts as playing and its time runs, but no pose
    // is applied.
    target_ = node;
    ApplyCurrent();
}

void Animator::ApplyCurrent() {
    if (!Playing()) return;
    if (Node* node = target_.Get()) clips[static_cast<std::size_t>(current_)].Apply(*node, time_);
}

void Animator::Step(float dt) {
    if (!Playing()) return; // also when the clip list was replaced under the playing clip
    // A negative or non-finite speed counts as 0, which holds the clip where it is; clips do not
    // run backwards.
    float rate = std::isfinite(speed) ? std::max(speed, 0.0f) : 0.0f;
    if (rate == 0 || dt <= 0) return;
    const AnimationClip& clip = clips[static_cast<std::size_t>(current_)];
    float length = clip.Length();
    time_ += dt * rate;
    if (clip.loop) {
        // The remainder is kept so that loops do not drift: in a 0.5 s clip, 0.55 s becomes 0.05
        // s. A length of 0 is kept away from fmod, which would return NaN.
        if (length > 0)
            time_ = std::fmod(time_, length);
        else
            time_ = 0;
        ApplyCurrent();
        return;
    }
    if (time_ + kEndTolerance < length) {
        ApplyCurrent();
        return;
    }
    // A one-shot clip ends on its last pose, then the controller is idle again.
    time_ = length;
    // The last pose is written before the switch, because the idle clip may animate other
    // properties or another node and would leave these short of their end values.
    ApplyCurrent();
    int idle = IndexOf(idleClip);
    if (idle == current_) {
        // The idle clip itself is one-shot: it stays on its last pose.
        return;
    }
    // With no idle clip the index is -1 and playback ends here.
    Start(idle);
}

} // namespace Kavro
