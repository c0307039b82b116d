// A small keyframed clip for an animation controller: local scale, rotation about z, alpha and
// tint of the drawn element (a user-interface graphic or a sprite), each a list of keys sampled
// with linear interpolation. Clips are authored in scene files.
#pragma once

#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector.h"

namespace Kavro {

class Node;

struct AnimationKey {
    float time = 0;
    float value = 0;
};

struct AnimationVectorKey {
    float time = 0;
    Vector3 value{1, 1, 1};
};

struct AnimationColorKey {
    float time = 0;
    Color value = Color::White();
};

struct AnimationClip {
    std::string name;
    bool loop = false;
    // The animated node, as a path below the controller's node; empty for the controller's own node.
    std::string target;
    std::vector<AnimationVectorKey> scaleKeys;
    // Degrees about z; x and y rotations are left alone.
    std::vector<AnimationKey> rotationKeys;
    std::vector<AnimationKey> alphaKeys;
    // Red, green and blue of the element's colour; its alpha belongs to alphaKeys.
    std::vector<AnimationColorKey> tintKeys;
    // Frames a second the clip needs to look smooth (a slow pulse needs fewer than the display
    // shows); 0: every frame. A playing clip asks the engine for it.
    float frameRate = 0;

    // The time of the last key of any track (0 for an empty clip).
    float Length() const;
    // Puts every track in time order (keys authored out of order still play right).
    void SortKeys();
    // Sets the tracks' values at `time` on `node` (tracks without keys change nothing).
    void Apply(Node& node, float time) const;

    // Linear interpolation between the keys around `time`; the first or last value outside them.
    static float Sample(const std::vector<AnimationKey>& keys, float time);
    static Vector3 Sample(const std::vector<AnimationVectorKey>& keys, float time);
    static Color Sample(const std::vector<AnimationColorKey>& keys, float time);
};

} // namespace Kavro
