// Builders of the tweens the game uses. Each starts a tween on the current engine's runner
// and returns it for adjusting (ease, delay, callback) or for a sequence. Values are read
// from the target when the tween starts moving (after its delay). A null target is logged
// and gives a tween that has already died, so chained calls stay safe.
// The default easing is OutQuad (a soft stop); shakes run linearly.
#pragma once

#include <functional>
#include <memory>

#include "platform/math/Color.h"
#include "platform/math/Vector.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenSequence.h"

namespace Kavro {

class CanvasGroup;
class Graphic;
class ITypeable;
class Image;
class Node;
class Object;
class RectTransform;

class Tweens {
public:
    // Positions of a node: world, world y only, local.
    static std::shared_ptr<Tween> MoveWorld(Node* node, Vector3 to, float duration);
    static std::shared_ptr<Tween> MoveWorldY(Node* node, float y, float duration);
    static std::shared_ptr<Tween> MoveLocal(Node* node, Vector3 to, float duration);
    // A user-interface node's anchored position, or its x alone.
    static std::shared_ptr<Tween> MoveAnchored(RectTransform* rect, Vector2 to, float duration);
    static std::shared_ptr<Tween> MoveAnchoredX(RectTransform* rect, float x, float duration);
    // Alpha of a drawn element or of an alpha group; colour of a drawn element.
    static std::shared_ptr<Tween> FadeAlpha(Graphic* graphic, float to, float duration);
    static std::shared_ptr<Tween> FadeAlpha(CanvasGroup* group, float to, float duration);
    static std::shared_ptr<Tween> ChangeColor(Graphic* graphic, Color to, float duration);
    // Fill amount of an image (0..1).
    static std::shared_ptr<Tween> Fill(Image* image, float to, float duration);
    // Shows a text's characters one after another, from none to all, over `duration`. The
    // target must be an engine object (a text element) so the tween can die with it.
    static std::shared_ptr<Tween> TypeOut(ITypeable* text, float duration);
    // Shakes a node's local position in its x-y plane around where it was when the shake
    // started: `vibrato` swings of up to `strength`, each turning back from the last by 180
    // degrees give or take up to `randomness` degrees (0..180); `snapping` rounds positions to
    // whole units; `fadeOut` shrinks the swings towards the end. It always ends where it started.
    // Directions come from the engine's random generator.
    static std::shared_ptr<Tween> ShakePosition(Node* node, float duration, float strength, int vibrato = 10,
                                                float randomness = 90, bool snapping = false,
                                                bool fadeOut = true);
    // Any float: `set` receives from..to; the tween dies with `owner` when one is given.
    static std::shared_ptr<Tween> Value(Object* owner, float from, float to, float duration,
                                        std::function<void(float)> set);
    // An empty sequence, already running (it completes once its steps have run).
    static std::shared_ptr<TweenSequence> Sequence();
};

} // namespace Kavro
