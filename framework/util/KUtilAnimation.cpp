/*
 * Reads and sets the playback position of an animation controller; each function accepts a null
 * controller, and the ones that report a value work from the controller's current clip.
 */
#include "framework/util/KUtilAnimation.h"

#include "platform/anim/Animator.h"

namespace Kavro::KUtil {

void SetAnimationTime(Animator* anim, const std::string& stateName, float normalizedTime) {
    if (anim) anim->PlayAt(stateName, normalizedTime);
}

void SetAnimationTime(Animator* anim, float normalizedTime) {
    if (anim) SetAnimationTime(anim, anim->CurrentClip(), normalizedTime);
}

std::string GetCurrentAnimationName(Animator* anim) {
    if (!anim) return {};
    std::string current = anim->CurrentClip(), name;
    // The loop does not stop at a match, which is what lets a later clip of the same name win.
    for (const AnimationClip& clip : anim->clips)
        if (!current.empty() && clip.name == current) name = clip.name;
    return name;
}

float GetAnimationDuration(Animator* anim) {
    if (!anim) return 0;
    const AnimationClip* clip = anim->FindClip(anim->CurrentClip());
    return clip ? clip->Length() : 0;
}

float GetAnimationNormalTime(Animator* anim) {
    return anim ? anim->NormalizedTime() : 0;
}

float GetAnimationTime(Animator* anim) {
    float duration = GetAnimationDuration(anim);
    // A 2 second clip at 0.25 gives 0.5. A null controller already yields duration 0 and ends
    // here.
    return duration == 0 ? 0 : duration * GetAnimationNormalTime(anim);
}

} // namespace Kavro::KUtil
