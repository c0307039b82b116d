// Base of every drawn user-interface element (images, texts, blur panels). Graphics draw in
// the canvas's sibling order; those with raycastTarget catch the pointer.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/render/DrawContext.h"

namespace Kavro {

class RectTransform;

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    float Alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
    Color GetColor() const { return color; }
    void SetColor(Color c) { color = c; }

    // A multiplier on the drawn colour, owned by the control that gives the element its look
    // (a button's pressed and disabled tints); state of the running program, not scene data.
    Color Tint() const { return tint_; }
    void SetTint(Color tint) { tint_ = tint; }

    // The node's layout (added when missing).
    RectTransform& GetRectTransform();
    // Appends this element's commands; called by the render system in draw order.
    virtual void Populate(DrawContext& ctx) = 0;

protected:
    // The four corners of the node's rectangle, as screen points and as draw-list points.
    void RectCorners(Vector2 screen[4], Vector2 draw[4]);
    // The colour to draw with: colour times tint, with the alpha groups above multiplied in.
    Color DrawColor(const DrawContext& ctx) const;
    // Registers the drawn rectangle as a pointer target when raycastTarget is set.
    void AddHitTarget(DrawContext& ctx, const Vector2 screen[4]);

private:
    Color tint_ = Color::White();
};

} // namespace Kavro
