// Small scenes built in code, rasterised headless with SDL's software renderer and compared
// with committed pictures: world sprites by sorting order, user-interface panels (sliced,
// filled, alpha groups), and Korean text over a blurred background.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/FontEngine.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/BlurPanel.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/platform/backend/GoldenImage.h"

using namespace Kavro;

namespace {

// Each test builds a scene in a fresh Engine, then Picture steps the headless backend once and
// rasterises the frame, and GoldenImage::Expect compares the bytes with the PNG of the given name.
// The textures are computed here, so the scenes load no image files. Interface scenes are laid out
// in reference points on a 1920 x 1080 screen, and the raster is a third of that each way. A
// single differing pixel fails a test.
constexpr int kWidth = 640, kHeight = 360;

std::shared_ptr<Texture> Solid(int w, int h, Color32 c) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < w * h; ++i)
        px.insert(px.end(), {c.r, c.g, c.b, c.a});
    return std::make_shared<Texture>(w, h, std::move(px));
}

// A square with a `border`-pixel frame of one colour around a centre of another.
std::shared_ptr<Texture> Framed(int size, int border, Color32 frame, Color32 centre) {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            bool edge = x < border || y < border || x >= size - border || y >= size - border;
            Color32 c = edge ? frame : centre;
            px.insert(px.end(), {c.r, c.g, c.b, c.a});
        }
    return std::make_shared<Texture>(size, size, std::move(px));
}

// `cells` counts the squares along a side and `cell` is their size in pixels, so Checker(4, 16) is
// 64 x 64. An even sum of column and row is dark.
std::shared_ptr<Texture> Checker(int cells, int cell) {
    int size = cells * cell;
    std::vector<std::uint8_t> px;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            bool dark = ((x / cell) + (y / cell)) % 2 == 0;
            std::uint8_t v = dark ? 40 : 230;
            px.insert(px.end(), {v, v, static_cast<std::uint8_t>(dark ? 90 : 230), 255});
        }
    return std::make_shared<Texture>(size, size, std::move(px));
}

class GoldenImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The SDL services install the real font engine; the suite gives back whatever was there.
        previousFonts_ = FontEngine::Install(nullptr);
        // Install hands back the engine it replaces, so installing null was only a way to read the
        // current one; it goes straight back in.
        FontEngine::Install(previousFonts_);
    }
    static void TearDownTestSuite() { FontEngine::Install(std::move(previousFonts_)); }

    void SetUp() override { HeadlessBackend::InstallSystems(engine); }

    Node* Canvas() {
        Node* n = engine.CreateNode("Canvas");
        // Inside this class the plain name Canvas means the method, so the component needs its
        // namespace.
        n->AddComponent<Kavro::Canvas>();
        return n;
    }
    // Anchors and pivot all sit at the centre, so `anchored` is the offset from the parent's
    // centre to the node's, with y up. The column of 80 x 400 at (200, -150) covers x 160 to 240
    // and y -350 to 50.
    RectTransform* UiNode(const char* name, Node* parent, Vector2 size, Vector2 anchored) {
        RectTransform* rt = engine.CreateNode(name, parent)->AddComponent<RectTransform>();
        rt->Configure({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, size, anchored);
        return rt;
    }
    Image* AddImage(const char* name, Node* parent, Vector2 size, Vector2 anchored, Color color,
                    std::shared_ptr<Texture> texture = nullptr) {
        Image* img = UiNode(name, parent, size, anchored)->GetNode().AddComponent<Image>();
        img->color = color;
        // Without a texture the sprite stays unset, and the image is a plain rectangle of its
        // colour.
        if (texture) img->sprite = std::make_shared<Sprite>(std::move(texture));
        return img;
    }
    std::vector<std::uint8_t> Picture() {
        // The scene has to be complete by now: the picture shows the frame this one step produces,
        // as 640 * 360 * 4 = 921600 bytes.
        backend.Step();
        return backend.RasterizePixels(kWidth, kHeight);
    }

    Engine engine;
    // Built from `engine`, so it is declared after it and destroyed before it.
    HeadlessBackend backend{engine};
    static inline std::shared_ptr<FontEngine> previousFonts_;
};

TEST_F(GoldenImageTest, WorldSpritesDrawBySortingOrderThroughTheCamera) {
    Camera* cam = engine.CreateNode("Camera")->AddComponent<Camera>();
    cam->orthographicSize = 5.4f; // 100 texture pixels per unit fill 100 reference pixels
    cam->backgroundColor = {0.12f, 0.16f, 0.28f, 1};
    struct Placed {
        const char* name;
        std::shared_ptr<Texture> texture;
        Vector3 position;
        float rotation, scale;
        int order;
        Color color;
        bool flipX;
    };
    // A 100-pixel texture is one unit wide, so at scale 2 red covers x -4 to -2 and green -3 to
    // -1. The half-transparent blue square lies across both, so a wrong order shows in the blended
    // colours as well as at the edges.
    const Placed sprites[] = {
        {"red", Solid(100, 100, {230, 60, 50}), {-3, 0.5f, 0}, 0, 2, 2, Color::White(), false},
        // later in the hierarchy but a lower order: drawn under red
        {"green", Solid(100, 100, {60, 200, 90}), {-2, -0.5f, 0}, 0, 2, 1, Color::White(), false},
        {"blue-glass", Solid(100, 100, {70, 120, 255}), {-1.5f, 0, 0}, 30, 2, 3, {1, 1, 1, 0.5f}, false},
        {"checker", Checker(4, 16), {3, 1, 0}, 0, 3, 0, Color::White(), true},
        {"tinted",
         Solid(50, 100, {255, 255, 255}),
         {5.5f, -2.5f, 0},
         -15,
         1.5f,
         0,
         {1, 0.8f, 0.2f, 1},
         false},
    };
    for (const Placed& p : sprites) {
        Node* n = engine.CreateNode(p.name);
        n->GetTransform().SetPosition(p.position);
        n->GetTransform().SetLocalEulerAngles({0, 0, p.rotation});
        n->GetTransform().SetLocalScale({p.scale, p.scale, 1});
        auto* sr = n->AddComponent<SpriteRenderer>();
        sr->sprite = std::make_shared<Sprite>(p.texture);
        sr->sortingOrder = p.order;
        sr->color = p.color;
        // With four squares to a side, mirroring the checker swaps dark and light, so a lost flip
        // changes the picture.
        sr->flipX = p.flipX;
    }
    GoldenImage::Expect("world_sprites", Picture(), kWidth, kHeight);
}

TEST_F(GoldenImageTest, PanelsSlicedFilledAndFadedByAlphaGroups) {
    Camera* cam = engine.CreateNode("Camera")->AddComponent<Camera>();
    cam->backgroundColor = {0.93f, 0.91f, 0.85f, 1};
    Node* canvas = Canvas();

    auto frame = std::make_shared<Sprite>(Framed(32, 8, {40, 70, 160}, {250, 250, 255}));
    // The same 8 pixels as the drawn frame: the corners keep their shape while the 16-pixel middle
    // stretches over the 900 x 600 panel.
    frame->SetBorder({8, 8, 8, 8});
    Image* panel = AddImage("panel", canvas, {900, 600}, {-400, 100}, Color::White());
    panel->sprite = frame;
    panel->type = Image::Type::Sliced;

    Image* bar = AddImage("bar", canvas, {700, 60}, {500, 300}, {0.95f, 0.55f, 0.1f, 1});
    bar->type = Image::Type::Filled;
    bar->fillMethod = Image::FillMethod::Horizontal;
    bar->SetFillAmount(0.6f);

    Image* column = AddImage("column", canvas, {80, 400}, {200, -150}, {0.2f, 0.7f, 0.4f, 1});
    column->type = Image::Type::Filled;
    column->fillMethod = Image::FillMethod::Vertical;
    column->SetFillAmount(0.35f);

    Image* clock =
        AddImage("clock", canvas, {300, 300}, {600, -150}, {0.55f, 0.25f, 0.75f, 1}, Checker(4, 8));
    clock->type = Image::Type::Filled;
    clock->fillMethod = Image::FillMethod::Radial360;
    // 0.3 of a turn is 108 degrees, past the first quarter, so the slanted cut falls in the second
    // one.
    clock->SetFillAmount(0.3f);

    // A faded group over the panel's corner: its child is drawn at half its alpha.
    RectTransform* group = UiNode("group", canvas, {400, 300}, {0, -250});
    group->GetNode().AddComponent<CanvasGroup>()->alpha = 0.5f;
    AddImage("faded", &group->GetNode(), {400, 300}, {0, 0}, {0.9f, 0.1f, 0.2f, 1});

    GoldenImage::Expect("ui_panels", Picture(), kWidth, kHeight);
}

TEST_F(GoldenImageTest, KoreanTextOverABlurredBackground) {
    Camera* cam = engine.CreateNode("Camera")->AddComponent<Camera>();
    cam->backgroundColor = {1, 1, 1, 1};
    Node* canvas = Canvas();
    const Color stripes[] = {{0.9f, 0.2f, 0.2f, 1}, {0.95f, 0.8f, 0.1f, 1}, {0.2f, 0.7f, 0.3f, 1},
                             {0.2f, 0.4f, 0.9f, 1}, {0.5f, 0.2f, 0.7f, 1},  {0.1f, 0.1f, 0.1f, 1}};
    // Centres run from -800 to 800 in steps of 320, so stripes of 160 alternate with white gaps of
    // 160 and give the blur hard edges to soften.
    for (int i = 0; i < 6; ++i)
        AddImage("stripe", canvas, {160, 1080}, {-880 + 320.0f * i + 80, 0}, stripes[i]);

    Text* title = UiNode("title", canvas, {1600, 160}, {0, 330})->GetNode().AddComponent<Text>();
    title->text = "안녕하세요, 친구들!";
    title->fontSize = 96;
    title->alignment = TextAnchor::MiddleCenter;
    title->color = {0.1f, 0.1f, 0.1f, 1};

    // The blur sits over the lower half of the stripes; the text above it stays sharp.
    BlurPanel* blur = UiNode("blur", canvas, {1920, 540}, {0, -270})->GetNode().AddComponent<BlurPanel>();
    blur->SetRadius(24);
    blur->color = {1, 1, 1, 0.25f};

    // Created after the blur panel, so it draws over it and stays sharp; made earlier, it would be
    // part of what gets blurred.
    Text* label = UiNode("label", canvas, {1400, 140}, {0, -270})->GetNode().AddComponent<Text>();
    // One colour by name and one by hex value; the text outside the tags keeps the label's black.
    label->text = "<color=red>빨간</color> 사과와 <color=#2050E0>파란</color> 하늘";
    label->fontSize = 80;
    label->alignment = TextAnchor::MiddleCenter;
    label->color = Color::Black();

    GoldenImage::Expect("text_and_blur", Picture(), kWidth, kHeight);
}

} // namespace
