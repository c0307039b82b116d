/*
 * Puts three discs that circle by themselves into the demo's world and ties head-up displays to
 * them. Build asks the HUD manager for its overlay and world canvases, makes the fruit, then gives
 * each fruit's transform to a display, which is initialized first and then added to its canvas.
 * From then on the drift component moves the fruit every frame.
 */
#include "DemoHud.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "framework/presentation/KHeadUpDisplay.h"
#include "framework/presentation/KHeadUpDisplayCanvas.h"
#include "framework/presentation/KHeadUpDisplayManager.h"
#include "framework/presentation/KInputSystem.h"
#include "platform/core/Engine.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Kavro {

namespace {

// Moves its node round an ellipse in the world.
class DemoDrift : public Component {
public:
    Vector3 centre;
    Vector2 radius{1, 1};
    float turnsPerSecond = 0.1f;
    float phase = 0;

protected:
    void OnUpdate() override {
        // The angle comes from the total time, not from a sum of frame steps, so uneven frames
        // build up no error. A negative rate turns the other way: the grape, at -0.1 turns a
        // second from phase 0.3, reaches angle 0 at time 3 and then stands at its centre plus
        // (1.4, 0).
        float a = 2 * std::numbers::pi_v<float> *
                  (phase + turnsPerSecond * static_cast<float>(GetEngine().GetTime().time));
        GetTransform().SetPosition(centre + Vector3{radius.x * std::cos(a), radius.y * std::sin(a), 0});
    }
};

// A filled disc with a darker rim, `size` pixels across.
std::shared_ptr<Sprite> Disc(int size, Color32 fill) {
    std::vector<std::uint8_t> px;
    px.reserve(static_cast<std::size_t>(size) * size * 4);
    float r = size / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance is taken from the pixel's middle, hence the 0.5. With size 96 the radius is
            // 48: pixels up to 47.5 are opaque and those beyond 44 are darkened, a rim of 3.5
            // pixels. The rim keeps that width at any size, so on the 28-pixel marker it takes a
            // quarter of the radius.
            float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
            bool inside = d <= r - 0.5f, rim = d > r - 4;
            // The product is worked out as int, so 255 * 3 does not overflow a byte; 225 becomes
            // 135.
            auto dim = [rim](std::uint8_t c) { return static_cast<std::uint8_t>(rim ? c * 3 / 5 : c); };
            px.insert(px.end(),
                      {dim(fill.r), dim(fill.g), dim(fill.b), static_cast<std::uint8_t>(inside ? 255 : 0)});
        }
    return std::make_shared<Sprite>(std::make_shared<Texture>(size, size, std::move(px)),
                                    static_cast<float>(size));
}

Node* Fruit(Engine& engine, const char* name, Color32 colour, Vector3 centre, Vector2 radius, float turns,
            float phase) {
    Node* node = engine.CreateNode(name);
    node->GetTransform().SetLocalScale({1.1f, 1.1f, 1});
    node->AddComponent<SpriteRenderer>()->sprite = Disc(96, colour);
    auto* drift = node->AddComponent<DemoDrift>();
    drift->centre = centre, drift->radius = radius, drift->turnsPerSecond = turns, drift->phase = phase;
    return node;
}

// A name tag on the screen-space HUD canvas: a dark rounded-looking panel with the name.
void NameTag(KHeadUpDisplayCanvas& canvas, Node* target, const std::string& name) {
    Engine& engine = canvas.GetEngine();
    Node* node = engine.CreateNode("NameTag " + name);
    node->AddComponent<RectTransform>()->SetSizeDelta({220, 76});
    node->AddComponent<Image>()->color = {0.05f, 0.07f, 0.12f, 0.75f};
    Node* label = engine.CreateNode("Label", node);
    // Anchored to the panel's corners with no extra size, the label covers the whole panel.
    label->AddComponent<RectTransform>()->Configure({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Text* text = label->AddComponent<Text>();
    text->text = name;
    text->font = kDefaultBoldFont;
    text->fontSize = 48;
    text->alignment = TextAnchor::MiddleCenter;
    text->color = {1, 0.95f, 0.8f, 1};
    text->raycastTarget = false;
    auto* hud = node->AddComponent<KHeadUpDisplay>();
    hud->_offsetYPos = 0.95f;
    hud->Initialize(&canvas, &target->GetTransform(), nullptr);
    canvas.AddHud(hud);
}

// A small star-like marker that stands over the target in the world, turned like the camera.
void WorldMarker(KHeadUpDisplayCanvas& canvas, Node* target) {
    Node* node = canvas.GetEngine().CreateNode("Marker");
    node->GetTransform().SetLocalScale({0.45f, 0.45f, 1});
    auto* sprite = node->AddComponent<SpriteRenderer>();
    sprite->sprite = Disc(28, {255, 235, 120, 255});
    sprite->sortingOrder = 1;
    auto* hud = node->AddComponent<KHeadUpDisplay>();
    hud->_offsetYPos = -0.75f;
    hud->Initialize(&canvas, &target->GetTransform(), nullptr);
    canvas.AddHud(hud);
}

} // namespace

void DemoHud::Build(Engine& engine) {
    engine.CreateNode("Input")->AddComponent<KInputSystem>();
    KHeadUpDisplayManager* huds = KHeadUpDisplayManager::Instance();
    // A missing manager gives null canvases too, so the one test below covers both cases.
    KHeadUpDisplayCanvas* screen = huds ? huds->GetHudCanvas(eHudType::Overlay2D) : nullptr;
    KHeadUpDisplayCanvas* world = huds ? huds->GetHudCanvas(eHudType::World3D) : nullptr;
    if (!screen || !world) return; // no canvas: the manager logged nothing to host HUDs on

    // The paths keep apart: the apple's centre runs from x -7.8 to -4.6, the lemon's from -4.2 to
    // 4.2 and the grape's from 4.8 to 7.6.
    Node* apple = Fruit(engine, "Apple", {225, 70, 60, 255}, {-6.2f, -0.6f, 0}, {1.6f, 1.9f}, 0.08f, 0);
    Node* grape = Fruit(engine, "Grape", {140, 90, 200, 255}, {6.2f, 0.4f, 0}, {1.4f, 1.6f}, -0.1f, 0.3f);
    Node* lemon = Fruit(engine, "Lemon", {245, 205, 60, 255}, {0, 0.5f, 0}, {4.2f, 0.08f}, 0.05f, 0.6f);
    NameTag(*screen, apple, "사과");
    NameTag(*screen, grape, "포도");
    NameTag(*screen, lemon, "레몬");
    WorldMarker(*world, grape);
}

} // namespace Kavro
