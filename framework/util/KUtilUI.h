// The toolbox's user-interface helpers: the default button, panel and text input field, layout
// boxes (found or added, stretched, their screen rectangle), what lies under the pointer, and
// conversions between screen, world and canvas coordinates; sprite displays by sprite name.
#pragma once

#include <memory>
#include <string>

#include "platform/math/Vector.h"
#include "platform/render/Sprite.h"

namespace Kavro {
class Button;
class Camera;
class Canvas;
class InputField;
class Node;
class RectTransform;
class SpriteRenderer;
} // namespace Kavro

namespace Kavro::KUtil {

// The default controls with `background` (none: plain white) under `parent`, laid out by their
// own sizes (160 x 30 for a button and a field, stretched for a panel), not kept in place.
Button* CreateButton(RectTransform* parent, std::shared_ptr<const Sprite> background,
                     const std::string& label = "Button");
Node* CreatePanel(RectTransform* parent, std::shared_ptr<const Sprite> background);
// Its text and placeholder use the platform's built-in font.
InputField* CreateInputField(RectTransform* parent, std::shared_ptr<const Sprite> background);

// The node's layout box, added when missing; none for none.
RectTransform* GetRectTransform(Node* node);
// A node named `name` with a layout box under `parent`, stretched over it.
RectTransform* CreateUINode(const std::string& name, RectTransform* parent);
// Anchors (0, 0) to (1, 1), size offset 0, scale 1, anchored position 0.
void Stretch(RectTransform* rect);
// x = the position's x, y = screen height - the position's y, size = the rectangle's size times
// the world scale.
RectF GetScreenRect(RectTransform* rect);

// Whether a user-interface element drawn last frame lies under the screen point.
bool IsPointerOverUIObject(Vector3 touchPos);
// Under the pointer; false without a user-interface event system.
bool IsPointerOverUI();
bool IsAnyInputFieldFocus();
// The vertical scroll of this frame.
float MouseScroll();

// A screen point in the canvas's local coordinates (canvases here are in screen space).
bool ScreenToCanvasPosition(Canvas* canvas, Vector3 scn_pos, Vector2& canvas_pos);
// The screen point in the box's local coordinates and true when it lies in the box; else (0, 0).
bool ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 scn_pos, Vector2& local_pos);
// The pointer in the box's local coordinates over its width and height plus its pivot: 0 to 1
// across the box.
Vector2 GetCanvasMouseUnitPos(Canvas* canvas, RectTransform* popup_rect);
// A world point to the screen through the camera (the main camera when none), then to the canvas.
bool WorldToCanvasPosition(Canvas* canvas, Vector3 worldPos, Vector2& canvasPos, Camera* camera = nullptr);

// A sprite display showing the sprite loaded by name ("Sprites/..."); the display is added even
// when the sprite is missing (with a log line), so the node can be given one later.
SpriteRenderer* AddSpriteRenderer(Node* node, const std::string& spriteName);
SpriteRenderer* CreateSpriteRenderer(const std::string& nodeName, const std::string& spriteName,
                                     Node* parent = nullptr);

} // namespace Kavro::KUtil
