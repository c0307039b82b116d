/*
 * Builds simple UI controls and sprite nodes, converts points between world, screen and rectangle
 * coordinates, and answers pointer, focus and scroll queries. The controls start from Control,
 * which gives a fixed size, and get their labels from ChildText, whose nodes come stretched from
 * CreateUINode. The pointer and scroll queries depend on the current engine and give false or zero
 * values without one. The conversions hand screen points straight to InverseTransformPoint, so
 * they rely on UI transforms being laid out in screen units.
 */
#include "framework/util/KUtilUI.h"

#include "framework/util/KLogger.h"
#include "framework/util/KUtilNodes.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/FontEngine.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIEventSystem.h"

namespace Kavro::KUtil {

namespace {

RectTransform* Control(const char* name, RectTransform* parent, Vector2 size) {
    Node* node = CreateNode(name, parent ? &parent->GetNode() : nullptr);
    if (!node) return nullptr;
    auto* rt = node->AddComponent<RectTransform>();
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition({0, 0});
    return rt;
}

Image* Background(Node& node, std::shared_ptr<const Sprite> sprite) {
    auto* image = node.AddComponent<Image>();
    image->sprite = std::move(sprite);
    // Slicing is chosen only for a sprite with a border; otherwise the image keeps its default
    // type. A null sprite is accepted and still leaves an Image on the node.
    if (image->sprite && !image->sprite->Border().IsZero()) image->type = Image::Type::Sliced;
    return image;
}

Text* ChildText(const char* name, RectTransform* parent, std::string text, Color color) {
    RectTransform* rt = CreateUINode(name, parent);
    auto* t = rt->GetNode().AddComponent<Text>();
    t->text = std::move(text);
    t->font = kDefaultFont;
    t->fontSize = 14;
    t->alignment = TextAnchor::MiddleCenter;
    t->color = color;
    // The label lies over its control, so it must not be a raycast target itself; pointer hits
    // then go to the control's background instead of the text.
    t->raycastTarget = false;
    return t;
}

// Null when no engine is current, so callers must check the result before reading from it.
Input* CurrentInput() {
    Engine* engine = Engine::Current();
    return engine ? Input::Of(*engine) : nullptr;
}

} // namespace

Button* CreateButton(RectTransform* parent, std::shared_ptr<const Sprite> background,
                     const std::string& label) {
    RectTransform* rt = Control("Button", parent, {160, 30});
    if (!rt) return nullptr;
    Background(rt->GetNode(), std::move(background));
    auto* button = rt->GetNode().AddComponent<Button>();
    ChildText("Text", rt, label, {0.2f, 0.2f, 0.2f, 1});
    return button;
}

Node* CreatePanel(RectTransform* parent, std::shared_ptr<const Sprite> background) {
    RectTransform* rt = Control("Panel", parent, {100, 100});
    if (!rt) return nullptr;
    // This replaces the 100 by 100 size given above with a zero size delta between full anchors,
    // so the panel follows its parent's size.
    Stretch(rt);
    Background(rt->GetNode(), std::move(background));
    return &rt->GetNode();
}

InputField* CreateInputField(RectTransform* parent, std::shared_ptr<const Sprite> background) {
    RectTransform* rt = Control("InputField", parent, {160, 30});
    if (!rt) return nullptr;
    Background(rt->GetNode(), std::move(background));
    // Same colour as the typed text but at half alpha, so the hint looks fainter. Both texts
    // override the centred alignment that ChildText sets.
    Text* placeholder = ChildText("Placeholder", rt, "입력하세요", {0.2f, 0.2f, 0.2f, 0.5f});
    placeholder->alignment = TextAnchor::MiddleLeft;
    Text* text = ChildText("Text", rt, "", {0.2f, 0.2f, 0.2f, 1});
    text->alignment = TextAnchor::MiddleLeft;
    auto* field = rt->GetNode().AddComponent<InputField>();
    // The field refers to its two texts through handles, so both must exist before it is wired up.
    field->textComponent = Handle<Text>(text);
    field->placeholder = Handle<Graphic>(placeholder);
    return field;
}

// An existing component is reused, so repeated calls on one node do not add a second
// RectTransform.
RectTransform* GetRectTransform(Node* node) {
    if (!node) return nullptr;
    auto* rt = node->GetComponent<RectTransform>();
    return rt ? rt : node->AddComponent<RectTransform>();
}

RectTransform* CreateUINode(const std::string& name, RectTransform* parent) {
    Node* node = CreateNode(name, parent ? &parent->GetNode() : nullptr);
    if (!node) return nullptr;
    RectTransform* rt = GetRectTransform(node);
    Stretch(rt);
    return rt;
}

void Stretch(RectTransform* rect) {
    if (!rect) return;
    // Anchors at (0,0) and (1,1) tie the rectangle to its parent's opposite corners; the zero size
    // delta and position then leave no margin or offset, and the scale is reset to 1.
    rect->SetAnchors({0, 0}, {1, 1});
    rect->SetSizeDelta({0, 0});
    rect->GetTransform().SetLocalScale(Vector3::One());
    rect->SetAnchoredPosition({0, 0});
}

RectF GetScreenRect(RectTransform* rect) {
    if (!rect) return {};
    Vector3 p = rect->GetTransform().Position();
    Vector3 scale = rect->GetTransform().LossyScale();
    RectF r = rect->Rect();
    // The y axis is flipped against the fixed reference height: a position with y 100 becomes
    // kReferenceHeight - 100. Only the size is taken from the rectangle, scaled by the accumulated
    // scale, so a width of 200 at scale 0.5 gives 100.
    return {p.x, kReferenceHeight - p.y, r.width * scale.x, r.height * scale.y};
}

// Only x and y matter; z is dropped. Without an engine or a UI event system the answer is false.
bool IsPointerOverUIObject(Vector3 touchPos) {
    Engine* engine = Engine::Current();
    UIEventSystem* ui = engine ? UIEventSystem::Of(*engine) : nullptr;
    return ui && ui->Raycast(*engine, {touchPos.x, touchPos.y}) != nullptr;
}

bool IsPointerOverUI() {
    Input* input = CurrentInput();
    if (!input) return false;
    Vector2 p = input->PointerPosition();
    return IsPointerOverUIObject({p.x, p.y, 0});
}

bool IsAnyInputFieldFocus() {
    return InputField::Focused() != nullptr;
}

float MouseScroll() {
    Input* input = CurrentInput();
    return input ? input->ScrollDelta().y : 0;
}

bool ScreenToCanvasPosition(Canvas* canvas, Vector3 scn_pos, Vector2& canvas_pos) {
    // Cleared first, so a failed call leaves (0,0) and no old value. A true result means only that
    // there was a canvas, not that the point lies within it.
    canvas_pos = {};
    if (!canvas) return false;
    Vector3 local = canvas->GetTransform().InverseTransformPoint({scn_pos.x, scn_pos.y, 0});
    canvas_pos = {local.x, local.y};
    return true;
}

bool ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 scn_pos, Vector2& local_pos) {
    local_pos = {};
    if (!rect) return false;
    Vector3 local = rect->GetTransform().InverseTransformPoint({scn_pos.x, scn_pos.y, 0});
    RectF r = rect->Rect();
    // The edges count as inside. With r at (-50,-20) and size 100 by 40, the local point (50,20)
    // is accepted, while (51,0) returns false and leaves local_pos at (0,0).
    if (local.x < r.x || local.y < r.y || local.x > r.x + r.width || local.y > r.y + r.height) return false;
    local_pos = {local.x, local.y};
    return true;
}

Vector2 GetCanvasMouseUnitPos(Canvas* canvas, RectTransform* popup_rect) {
    Input* input = CurrentInput();
    if (!canvas || !popup_rect || !input) return {};
    Vector2 p = input->PointerPosition();
    Vector3 local = popup_rect->GetTransform().InverseTransformPoint({p.x, p.y, 0});
    RectF r = popup_rect->Rect();
    // An empty rectangle has no unit position; returning here avoids the division by zero below.
    if (r.width == 0 || r.height == 0) return {};
    Vector2 pivot = popup_rect->Pivot();
    // Local coordinates are measured from the pivot, so adding it moves the origin to the
    // rectangle's lower corner. With width 200, pivot 0.5 and local x 50 the result is 0.25 + 0.5
    // = 0.75. Nothing is clamped: a pointer outside gives values below 0 or above 1. The canvas is
    // only checked for null.
    return {local.x / r.width + pivot.x, local.y / r.height + pivot.y};
}

bool WorldToCanvasPosition(Canvas* canvas, Vector3 worldPos, Vector2& canvasPos, Camera* camera) {
    // A null camera means the main one; if there is none either, the call fails with canvasPos at
    // (0,0). A null canvas is caught later, in ScreenToCanvasPosition, which also ignores the
    // screen point's z.
    if (!camera) camera = Camera::Main();
    canvasPos = {};
    if (!camera) return false;
    return ScreenToCanvasPosition(canvas, camera->WorldToScreenPoint(worldPos), canvasPos);
}

SpriteRenderer* AddSpriteRenderer(Node* node, const std::string& spriteName) {
    if (!node) return nullptr;
    auto* renderer = node->AddComponent<SpriteRenderer>();
    renderer->sprite = Resources::Load<Sprite>(spriteName);
    // A missing sprite is only a warning: the renderer stays on the node and is returned with an
    // empty sprite, so a non-null result does not prove that the sprite was loaded.
    if (!renderer->sprite)
        KLogger::WriteWarning("KUtil.AddSpriteRenderer: there is no sprite \"{0}\".", spriteName);
    return renderer;
}

SpriteRenderer* CreateSpriteRenderer(const std::string& nodeName, const std::string& spriteName,
                                     Node* parent) {
    Node* node = CreateNode(nodeName, parent);
    return node ? AddSpriteRenderer(node, spriteName) : nullptr;
}

} // namespace Kavro::KUtil
