// The toolbox's animation-controller helpers (the controller's one layer): play a clip from a
// share of its length, and read the current clip's name, length and progress.
#pragma once

#include <string>

namespace Kavro {
class Animator;
}

namespace Kavro::KUtil {

// Plays that clip from the normalised time (0 start, 1 end). Nothing without a controller.
void SetAnimationTime(Animator* anim, const std::string& stateName, float normalizedTime);
// The same for the clip playing now.
void SetAnimationTime(Animator* anim, float normalizedTime);
// The name of the controller's clip that matches the current one (the last match wins); empty
// without a controller or when nothing matches.
std::string GetCurrentAnimationName(Animator* anim);
// Length in seconds of the clip playing now (0 when none).
float GetAnimationDuration(Animator* anim);
float GetAnimationNormalTime(Animator* anim);
// Duration x normalised time (0 when the duration is 0).
float GetAnimationTime(Animator* anim);

} // namespace Kavro::KUtil
