/*
 * Samples keyframe tracks and writes the results onto a node's transform and drawn colour. Apply
 * calls a Sample overload for each track that has keys, and all three overloads go through one
 * template that clamps outside the keys and interpolates between them. Sampling and Length both
 * take the keys to be in time order, so SortKeys must run first on clips authored out of order.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>

#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Graphic.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(AnimationKey, "Kavro.AnimationKey")
    .Field("time", &AnimationKey::time)
    .Field("value", &AnimationKey::value);
KAVRO_REGISTER_TYPE(AnimationVectorKey, "Kavro.AnimationVectorKey")
    .Field("time", &AnimationVectorKey::time)
    .Field("value", &AnimationVectorKey::value);
KAVRO_REGISTER_TYPE(AnimationColorKey, "Kavro.AnimationColorKey")
    .Field("time", &AnimationColorKey::time)
    .Field("value", &AnimationColorKey::value);
KAVRO_REGISTER_TYPE(AnimationClip, "Kavro.AnimationClip")
    .Field("name", &AnimationClip::name)
    .Field("loop", &AnimationClip::loop)
    .Field("target", &AnimationClip::target)
    .Field("scaleKeys", &AnimationClip::scaleKeys)
    .Field("rotationKeys", &AnimationClip::rotationKeys)
    .Field("alphaKeys", &AnimationClip::alphaKeys)
    .Field("tintKeys", &AnimationClip::tintKeys)
    .Field("frameRate", &AnimationClip::frameRate);

namespace {

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    return Vector3::Lerp(a, b, t);
}
Color Lerp(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// Keys at 1 s and 3 s with values 10 and 20, sampled at 1.5 s, give f = 0.5 / 2 = 0.25 and the
// value 12.5.
template <class Key>
auto SampleKeys(const std::vector<Key>& keys, float time) -> decltype(keys.front().value) {
    if (keys.empty()) return {};
    if (time <= keys.front().time) return keys.front().value;
    // Past this line there are at least two keys and `time` lies strictly between the first and
    // last, so in a sorted track `next` is neither begin nor end and `prev` exists.
    if (time >= keys.back().time) return keys.back().value;
    // The first key after `time`; keys are in time order.
    auto next =
        std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    auto prev = next - 1;
    float span = next->time - prev->time;
    float f = span > 0 ? (time - prev->time) / span : 1.0f;
    return Lerp(prev->value, next->value, f);
}

// Reads the last element instead of searching for the largest time: unsorted keys at 2 s and 1 s
// would give 1.
template <class Key>
float LastTime(const std::vector<Key>& keys) {
    return keys.empty() ? 0.0f : keys.back().time;
}

template <class Key>
void SortTrack(std::vector<Key>& keys) {
    // Stable, so keys sharing a time keep their authored order. Sampling between them then makes a
    // jump: the value runs up to the first of the pair and continues from the last.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

} // namespace

float AnimationClip::Sample(const std::vector<AnimationKey>& keys, float time) {
    return SampleKeys(keys, time);
}
Vector3 AnimationClip::Sample(const std::vector<AnimationVectorKey>& keys, float time) {
    return SampleKeys(keys, time);
}
Color AnimationClip::Sample(const std::vector<AnimationColorKey>& keys, float time) {
    return SampleKeys(keys, time);
}

float AnimationClip::Length() const {
    return std::max({LastTime(scaleKeys), LastTime(rotationKeys), LastTime(alphaKeys), LastTime(tintKeys)});
}

void AnimationClip::SortKeys() {
    SortTrack(scaleKeys);
    SortTrack(rotationKeys);
    SortTrack(alphaKeys);
    SortTrack(tintKeys);
}

void AnimationClip::Apply(Node& node, float time) const {
    Transform& t = node.GetTransform();
    if (!scaleKeys.empty()) t.SetLocalScale(Sample(scaleKeys, time));
    if (!rotationKeys.empty()) {
        // The current angles are read back first so that x and y survive the write.
        Vector3 euler = t.LocalEulerAngles();
        euler.z = Sample(rotationKeys, time);
        t.SetLocalEulerAngles(euler);
    }
    // Scale and rotation are already set here; only the colour tracks need a drawn element, so a
    // node without one still moves.
    if (alphaKeys.empty() && tintKeys.empty()) return;
    // The drawn element: a user-interface graphic, else a sprite.
    Color* color = nullptr;
    if (auto* g = node.GetComponent<Graphic>())
        color = &g->color;
    else if (auto* s = node.GetComponent<SpriteRenderer>())
        color = &s->color;
    if (!color) return;
    if (!tintKeys.empty()) {
        Color tint = Sample(tintKeys, time);
        color->r = tint.r;
        color->g = tint.g;
        color->b = tint.b;
    }
    if (!alphaKeys.empty()) color->a = Sample(alphaKeys, time);
}

} // namespace Kavro
