// A fading trail behind a moving effect part: while emitting, the node's world position is
// dropped as a point whenever it has moved far enough; each point lives `time` seconds,
// shrinking and fading from the start width and colour to the end ones, drawn as a quad.
// Stopping emission lets the trail fade out. Stepped by the animation system on engine time.
#pragma once

#include <memory>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector.h"
#include "platform/render/Sprite.h"
#include "platform/render/WorldRenderer.h"

namespace Kavro {

struct TrailPoint {
    Vector3 position; // world
    float age = 0;
};

class TrailEmitter : public WorldRenderer {
public:
    bool emitting = true;
    // Seconds each point lasts.
    float time = 0.5f;
    // World distance the node must move before a new point is dropped.
    float minVertexDistance = 0.1f;
    float startWidth = 0.2f;
    float endWidth = 0.0f;
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};
    std::shared_ptr<const Sprite> sprite;

    void Clear() { points_.clear(); }
    int PointCount() const { return static_cast<int>(points_.size()); }
    const std::vector<TrailPoint>& Points() const { return points_; }

    // Ages the points by `dt` seconds and drops a new one when emitting; the animation system calls it.
    void Step(float dt);
    void Draw(DrawContext& ctx) override;

protected:
    void OnEnable() override;

private:
    std::vector<TrailPoint> points_;
};

} // namespace Kavro
