/*
 * Builds the tweens for moves, fades, fills, typing, shakes and plain floats. A builder checks its
 * target, wraps it in a handle and supplies a starter, and the tween is then handed to the current
 * engine's runner. Once the delay has passed, the starter runs one time, captures the start value
 * and returns the applier, which receives the eased fraction on each step. The tween tests its
 * targets before calling either, so most closures use their handle without a test of their own. A
 * build that fails returns a killed tween, not null.
 */
#include "platform/tween/Tweens.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/tween/ITypeable.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace Kavro {

namespace {

// `t` is not clamped here: with a back or elastic curve the result passes the ends, as in Lerp(10,
// 20, 1.1) = 21.
float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
Vector2 Lerp(Vector2 a, Vector2 b, float t) {
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t)};
}
Color Lerp(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// A template so that a sequence comes back with its own type, ready for Join and Append. The tween
// must already be held by a shared pointer, because it calls shared_from_this when it ends.
template <class T>
std::shared_ptr<T> Run(std::shared_ptr<T> tween, const char* builder) {
    Engine* engine = Engine::Current();
    if (!engine) {
        Log::Error(std::string("Tweens.") + builder + ": no engine is running.");
        // No runner would ever advance it, so it is killed instead of looking active forever; the
        // caller still has an object to chain on.
        tween->Kill();
        return tween;
    }
    TweenSystem::Of(*engine).Add(tween);
    return tween;
}

// The target is stored in the tween as a handle, and a dead target ends the tween before its
// starter or applier is called. A builder that passes the wrong target here would leave its
// closure dereferencing a dead handle.
std::shared_ptr<Tween> Start(const char* builder, float duration, Tween::Starter starter, Object* target) {
    return Run(std::make_shared<Tween>(duration, std::move(starter), std::vector<Handle<Object>>{target}),
               builder);
}

// Killed before it is returned and not given to a runner; a callback set on it afterwards is
// dropped by OnComplete.
std::shared_ptr<Tween> Dead(const char* builder) {
    Log::Error(std::string("Tweens.") + builder + ": the target is null.");
    auto t = std::make_shared<Tween>(0.0f, nullptr);
    t->Kill();
    return t;
}

} // namespace

std::shared_ptr<Tween> Tweens::MoveWorld(Node* node, Vector3 to, float duration) {
    if (!node) return Dead("MoveWorld");
    Handle<Node> h(node);
    return Start(
        "MoveWorld", duration,
        [h, to]() -> Tween::Applier {
            Vector3 from = h->GetTransform().Position();
            // Writes the whole position from the captured start, so moves made by other code
            // meanwhile are overwritten at the next step.
            return [h, from, to](float e) { h->GetTransform().SetPosition(Vector3::Lerp(from, to, e)); };
        },
        node);
}

std::shared_ptr<Tween> Tweens::MoveWorldY(Node* node, float y, float duration) {
    if (!node) return Dead("MoveWorldY");
    Handle<Node> h(node);
    return Start(
        "MoveWorldY", duration,
        [h, y]() -> Tween::Applier {
            float from = h->GetTransform().Position().y;
            return [h, from, y](float e) {
                // Only y moves: x and z stay wherever other code puts them meanwhile.
                Vector3 p = h->GetTransform().Position();
                p.y = Lerp(from, y, e);
                h->GetTransform().SetPosition(p);
            };
        },
        node);
}

std::shared_ptr<Tween> Tweens::MoveLocal(Node* node, Vector3 to, float duration) {
    if (!node) return Dead("MoveLocal");
    Handle<Node> h(node);
    return Start(
        "MoveLocal", duration,
        [h, to]() -> Tween::Applier {
            Vector3 from = h->GetTransform().LocalPosition();
            return [h, from, to](float e) { h->GetTransform().SetLocalPosition(Vector3::Lerp(from, to, e)); };
        },
        node);
}

std::shared_ptr<Tween> Tweens::MoveAnchored(RectTransform* rect, Vector2 to, float duration) {
    if (!rect) return Dead("MoveAnchored");
    Handle<RectTransform> h(rect);
    return Start(
        "MoveAnchored", duration,
        [h, to]() -> Tween::Applier {
            Vector2 from = h->AnchoredPosition();
            return [h, from, to](float e) { h->SetAnchoredPosition(Lerp(from, to, e)); };
        },
        rect);
}

std::shared_ptr<Tween> Tweens::MoveAnchoredX(RectTransform* rect, float x, float duration) {
    if (!rect) return Dead("MoveAnchoredX");
    Handle<RectTransform> h(rect);
    return Start(
        "MoveAnchoredX", duration,
        [h, x]() -> Tween::Applier {
            float from = h->AnchoredPosition().x;
            return [h, from, x](float e) {
                // Read afresh on each step, so y keeps what other code gives it while x is
                // tweened.
                Vector2 p = h->AnchoredPosition();
                p.x = Lerp(from, x, e);
                h->SetAnchoredPosition(p);
            };
        },
        rect);
}

std::shared_ptr<Tween> Tweens::FadeAlpha(Graphic* graphic, float to, float duration) {
    if (!graphic) return Dead("FadeAlpha");
    Handle<Graphic> h(graphic);
    return Start(
        "FadeAlpha", duration,
        [h, to]() -> Tween::Applier {
            float from = h->Alpha();
            return [h, from, to](float e) { h->SetAlpha(Lerp(from, to, e)); };
        },
        graphic);
}

std::shared_ptr<Tween> Tweens::FadeAlpha(CanvasGroup* group, float to, float duration) {
    if (!group) return Dead("FadeAlpha");
    Handle<CanvasGroup> h(group);
    return Start(
        "FadeAlpha", duration,
        [h, to]() -> Tween::Applier {
            float from = h->alpha;
            return [h, from, to](float e) { h->alpha = Lerp(from, to, e); };
        },
        group);
}

std::shared_ptr<Tween> Tweens::ChangeColor(Graphic* graphic, Color to, float duration) {
    if (!graphic) return Dead("ChangeColor");
    Handle<Graphic> h(graphic);
    return Start(
        "ChangeColor", duration,
        [h, to]() -> Tween::Applier {
            Color from = h->GetColor();
            // All four channels are blended, alpha included, so `to` must carry the alpha wanted
            // at the end.
            return [h, from, to](float e) { h->SetColor(Lerp(from, to, e)); };
        },
        graphic);
}

std::shared_ptr<Tween> Tweens::Fill(Image* image, float to, float duration) {
    if (!image) return Dead("Fill");
    Handle<Image> h(image);
    return Start(
        "Fill", duration,
        [h, to]() -> Tween::Applier {
            float from = h->FillAmount();
            return [h, from, to](float e) { h->SetFillAmount(Lerp(from, to, e)); };
        },
        image);
}

std::shared_ptr<Tween> Tweens::TypeOut(ITypeable* text, float duration) {
    if (!text) return Dead("TypeOut");
    // A side cast: ITypeable does not derive from Object, yet the tween needs an Object handle to
    // notice that the text is gone.
    auto* object = dynamic_cast<Object*>(text);
    if (!object) {
        Log::Error("Tweens.TypeOut: the text is not an engine object.");
        auto t = std::make_shared<Tween>(0.0f, nullptr);
        t->Kill();
        return t;
    }
    Handle<Object> h(object);
    // Hidden at once, so a delayed or late-starting typing never shows the whole text first.
    text->SetVisibleCharacters(0);
    auto tween = Start(
        "TypeOut", duration,
        [h, text]() -> Tween::Applier {
            return [h, text](float e) {
                if (!h) return;
                // Counted on every step, so a text replaced while typing is typed to its own end.
                int count = text->CharacterCount();
                // Rounds down, so a character appears only when its full share has passed: 7
                // characters at e = 0.5 give 3.5, shown as 3. From e = 1 on the count is used
                // directly, and the clamp below turns a negative e from a back curve into 0.
                int visible = e >= 1 ? count : static_cast<int>(std::floor(e * static_cast<float>(count)));
                text->SetVisibleCharacters(std::clamp(visible, 0, std::max(count, 0)));
            };
        },
        object);
    // Replaces the default OutQuad, which would type quickly at first and slow down towards the
    // end.
    tween->SetEase(Ease::Linear);
    return tween;
}

std::shared_ptr<Tween> Tweens::ShakePosition(Node* node, float duration, float strength, int vibrato,
                                             float randomness, bool snapping, bool fadeOut) {
    if (!node) return Dead("ShakePosition");
    Handle<Node> h(node);
    strength = std::fabs(strength);
    // A negative count would turn into a huge vector size in the cast below. With 0 there is a
    // single segment, from the start to the start.
    vibrato = std::max(vibrato, 0);
    randomness = std::clamp(randomness, 0.0f, 180.0f);
    auto tween = Start(
        "ShakePosition", duration,
        [=]() -> Tween::Applier {
            Vector3 start = h->GetTransform().LocalPosition();
            EngineRandom& random = h->GetEngine().Random();
            // The path: the start, one turning point per swing, back to the start.
            std::vector<Vector2> points(static_cast<std::size_t>(vibrato) + 2);
            constexpr float kDegrees = 3.14159265358979f / 180.0f;
            // The directions are all drawn now, once, when the shake starts; the applier only
            // walks the finished path.
            float angle = random.Range(0.0f, 360.0f);
            for (int i = 1; i <= vibrato; ++i) {
                // With strength 2 and vibrato 10, swing 1 reaches 2, swing 6 reaches 1 and swing
                // 10 reaches 0.2. The division cannot meet a zero, as the loop body needs a
                // vibrato of at least 1.
                float reach =
                    fadeOut ? strength * (1.0f - static_cast<float>(i - 1) / static_cast<float>(vibrato))
                            : strength;
                // From 30 degrees with randomness 90, the next swing points somewhere between 120
                // and 300; with randomness 0 the swings stay on one line.
                if (i > 1) angle += 180.0f + random.Range(-randomness, randomness);
                points[i] = {std::cos(angle * kDegrees) * reach, std::sin(angle * kDegrees) * reach};
            }
            const int segments = vibrato + 1;
            return [h, start, points = std::move(points), segments, snapping](float e) {
                // With vibrato 10 there are 11 segments: e = 0.5 gives s = 5.5, halfway from point
                // 5 to point 6. At e = 1, s is 11 and the min keeps i at 10, so the blend lands on
                // point 11, the last one, and does not read past the end.
                float s = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(segments);
                int i = std::min(static_cast<int>(s), segments - 1);
                Vector2 offset = Lerp(points[i], points[i + 1], s - static_cast<float>(i));
                Vector3 p{start.x + offset.x, start.y + offset.y, start.z};
                if (snapping) {
                    p.x = std::round(p.x);
                    p.y = std::round(p.y);
                }
                h->GetTransform().SetLocalPosition(p);
            };
        },
        node);
    // An even pace gives each segment the same share of the duration, an eleventh with vibrato 10.
    tween->SetEase(Ease::Linear);
    return tween;
}

std::shared_ptr<Tween> Tweens::Value(Object* owner, float from, float to, float duration,
                                     std::function<void(float)> set) {
    // Calling an empty std::function throws, so it is refused here and not in the middle of an
    // update.
    if (!set) {
        Log::Error("Tweens.Value: the setter is empty.");
        auto t = std::make_shared<Tween>(0.0f, nullptr);
        t->Kill();
        return t;
    }
    std::vector<Handle<Object>> targets;
    // Without an owner the target list stays empty, which counts as alive, so the tween runs until
    // it ends or is killed.
    if (owner) targets.emplace_back(owner);
    auto starter = [from, to, set = std::move(set)]() -> Tween::Applier {
        return [from, to, set](float e) { set(Lerp(from, to, e)); };
    };
    return Run(std::make_shared<Tween>(duration, std::move(starter), std::move(targets)), "Value");
}

std::shared_ptr<TweenSequence> Tweens::Sequence() {
    // The runner skips tweens that report InSequence and removes them from its list, so the
    // sequence is the one entry it advances for them.
    return Run(std::make_shared<TweenSequence>(), "Sequence");
}

} // namespace Kavro
