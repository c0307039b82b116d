/*
 * Records where the node has been as a list of ageing points and draws each one as a square.
 * OnEnable registers the trail with the animation system, whose Step calls remove expired points
 * before dropping a new one. New points go to the back, so the list runs from oldest to newest and
 * Draw adds them in that order.
 */
#include "platform/anim/TrailEmitter.h"

#include <algorithm>

#include "platform/anim/AnimationSystem.h"
#include "platform/anim/WorldQuad.h"
#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(TrailEmitter, "Kavro.TrailEmitter")
    .Base<WorldRenderer>()
    .Field("emitting", &TrailEmitter::emitting)
    .Field("time", &TrailEmitter::time)
    .Field("minVertexDistance", &TrailEmitter::minVertexDistance)
    .Field("startWidth", &TrailEmitter::startWidth)
    .Field("endWidth", &TrailEmitter::endWidth)
    .Field("startColor", &TrailEmitter::startColor)
    .Field("endColor", &TrailEmitter::endColor)
    .Field("sprite", &TrailEmitter::sprite);

namespace {
float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
Color Lerp(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
} // namespace

void TrailEmitter::OnEnable() {
    AnimationSystem::Of(GetEngine()).Register(this);
}

void TrailEmitter::Step(float dt) {
    if (dt > 0) {
        for (TrailPoint& p : points_)
            p.age += dt;
        // A point goes as soon as its age reaches time; a zero, negative or NaN time empties the
        // trail.
        std::erase_if(points_, [this](const TrailPoint& p) { return !(p.age < time); });
    }
    if (!emitting || !(time > 0)) return;
    Vector3 here = GetTransform().Position();
    // Distance is measured from the last point, not the last step, so slow movement adds up: at
    // 0.04 units a step and a spacing of 0.1, every third step drops a point.
    if (points_.empty() || Vector3::Distance(points_.back().position, here) >= minVertexDistance)
        points_.push_back({here, 0});
}

void TrailEmitter::Draw(DrawContext& ctx) {
    if (points_.empty() || !(time > 0)) return;
    WorldQuad::Batch batch(ctx, sprite);
    for (const TrailPoint& p : points_) {
        float f = std::clamp(p.age / time, 0.0f, 1.0f);
        float w = Lerp(startWidth, endWidth, f);
        batch.AddCentred(p.position, {w, w}, Lerp(startColor, endColor, f));
    }
    batch.Finish(GetNode());
}

} // namespace Kavro
