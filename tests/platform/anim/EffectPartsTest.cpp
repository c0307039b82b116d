// The small effect parts: a mesh display and a light draw while enabled and not once disabled;
// a trail drops points as its node moves and fades out after it stops emitting; every effect
// component and authored record is in the type registry with its fields in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/Light2D.h"
#include "platform/anim/MeshDisplay.h"
#include "platform/anim/TrailEmitter.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"

using namespace Kavro;

namespace {

// The engine is declared first because the other members are built from it. Each step is 0.1 s.
// The view centre is at pixel (960, 540), from which the expected vertex positions are worked out.
class EffectPartsTest : public ::testing::Test {
protected:
    Engine engine;
    HeadlessBackend backend{engine, 0.1f};
    RenderSystem* render = engine.AddSystem(std::make_unique<RenderSystem>());
    Camera* camera = engine.CreateNode("Camera")->AddComponent<Camera>(); // 108 px per world unit

    std::shared_ptr<Sprite> MakeSprite(int w, int h) {
        // Four bytes per pixel, all 255, make an opaque white texture, so a tint shows up
        // unchanged. At 100 pixels per unit, the pixel size divided by 100 is the world size.
        auto tex = std::make_shared<Texture>(
            w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4), 255));
        return std::make_shared<Sprite>(tex, 100.0f);
    }
};

TEST_F(EffectPartsTest, MeshDisplaysAndLightsDrawOnlyWhileEnabled) {
    auto* mesh = engine.CreateNode("mesh")->AddComponent<MeshDisplay>();
    mesh->sprite = MakeSprite(100, 50); // 1 x 0.5 world units
    mesh->color = {1, 0, 0, 1};
    auto* light = engine.CreateNode("light")->AddComponent<Light2D>();
    light->radius = 0.5f;
    // Uncapped, 3 times 0.8 would give an alpha of 2.4; the check below expects 0.8.
    light->intensity = 3; // alpha is capped at the colour's own
    light->color = {1, 1, 0, 0.8f};
    engine.CreateNode("bare")->AddComponent<MeshDisplay>(); // no sprite: draws nothing
    backend.Step();

    auto meshCommands = render->Frame().ByNode("mesh");
    ASSERT_EQ(meshCommands.size(), 1u);
    // The quad is centred on its node. One unit is 108 px, so half the width is 54 px, and half of
    // the 0.5 unit height is 27 px.
    EXPECT_NEAR(meshCommands[0]->vertices[0].position.x, 960 - 54, 1e-2f);
    EXPECT_NEAR(meshCommands[0]->vertices[0].position.y, 540 - 27, 1e-2f);
    EXPECT_EQ(meshCommands[0]->vertices[0].color, (Color{1, 0, 0, 1}));
    auto lightCommands = render->Frame().ByNode("light");
    ASSERT_EQ(lightCommands.size(), 1u);
    // Vertices 0 and 2 are opposite corners, so their distance in x is the full width: twice the
    // 0.5 radius, or 108 px.
    EXPECT_NEAR(lightCommands[0]->vertices[2].position.x - lightCommands[0]->vertices[0].position.x, 108,
                1e-2f);
    EXPECT_NEAR(lightCommands[0]->vertices[0].color.a, 0.8f, 1e-6f);
    ASSERT_NE(lightCommands[0]->texture, nullptr);
    // The spot is soft: opaque-ish in the middle, clear at the rim.
    const Texture& spot = *lightCommands[0]->texture;
    // The width also serves as the row count, which takes the texture to be square. Byte 3 of a
    // pixel is its alpha: the first index below picks the centre pixel, and plain index 3 picks
    // the corner one.
    int n = spot.Width();
    EXPECT_GT(spot.Pixels()[static_cast<std::size_t>(((n / 2) * n + n / 2) * 4 + 3)], 200);
    EXPECT_EQ(spot.Pixels()[3], 0);
    EXPECT_TRUE(render->Frame().ByNode("bare").empty());

    mesh->SetEnabled(false);
    light->SetEnabled(false);
    // Frame() shows the last frame drawn, so a step is needed before the disabled parts can be
    // seen to be gone.
    backend.Step();
    EXPECT_TRUE(render->Frame().ByNode("mesh").empty());
    EXPECT_TRUE(render->Frame().ByNode("light").empty());
}

TEST_F(EffectPartsTest, ATrailDropsPointsAsItMovesAndFadesAfterItStopsEmitting) {
    Node* n = engine.CreateNode("trail");
    auto* trail = n->AddComponent<TrailEmitter>();
    trail->time = 0.5f;
    trail->minVertexDistance = 0.1f;
    trail->startWidth = 0.2f;
    trail->endWidth = 0;
    for (int i = 0; i < 3; ++i) {
        // The node moves before each step, and its 0.5 unit jumps exceed the 0.1 minimum distance,
        // so each move after the first adds a point at the new position.
        n->GetTransform().SetPosition({i * 0.5f, 0, 0});
        backend.Step();
    }
    backend.Step(); // standing still: no new point
    ASSERT_EQ(trail->PointCount(), 3);
    EXPECT_EQ(trail->Points().back().position, (Vector3{1, 0, 0}));
    // A point has age 0 in the frame that drops it. After four frames of 0.1 s the three ages are
    // 0.3, 0.2 and 0.1, oldest first.
    EXPECT_NEAR(trail->Points().front().age, 0.3f, 1e-5f);
    auto commands = render->Frame().ByNode("trail");
    ASSERT_EQ(commands.size(), 1u);
    // Four vertices for each of the three points, in the same order as the points: index 0 belongs
    // to the oldest and index 8 to the newest.
    EXPECT_EQ(commands[0]->vertices.size(), 12u);
    // The newest point is widest and most opaque.
    EXPECT_GT(commands[0]->vertices[8].color.a, commands[0]->vertices[0].color.a);

    // Emission is switched off before the jump to x = 3, so even that long move adds no point.
    trail->emitting = false;
    n->GetTransform().SetPosition({3, 0, 0});
    // Three more frames bring the ages to 0.6, 0.5 and 0.4. A point goes as soon as it reaches
    // 0.5, so only the one at x = 1 is left, and the next frame removes it too.
    backend.StepFrames(3);
    EXPECT_EQ(trail->PointCount(), 1); // the oldest two have lived their 0.5 s
    EXPECT_EQ(trail->Points().front().position, (Vector3{1, 0, 0}));
    backend.Step();
    EXPECT_EQ(trail->PointCount(), 0);
    EXPECT_TRUE(render->Frame().ByNode("trail").empty());
}

TEST(EffectRegistryTest, EffectComponentsAndRecordsRegisterTheirFieldsInOrder) {
    struct Case {
        const char* type;
        const char* base;
        std::vector<std::string> fields; // own fields
    };
    // A null base marks a plain record, for which the base check is skipped. Field lists must
    // follow registration order, since they are compared as vectors.
    const std::vector<Case> cases = {
        {"Kavro.ParticleSystem",
         "Kavro.WorldRenderer",
         {"duration",          "looping",      "playOnAwake",
          "startLifetime",     "startSpeed",   "startSize",
          "startColor",        "gravity",      "simulationSpace",
          "simulationSpeed",   "maxParticles", "cullingMode",
          "rateOverTime",      "bursts",       "shapeRadius",
          "emitAngle",         "emitSpread",   "sizeOverLifetime",
          "colorOverLifetime", "sprite",       "time"}},
        {"Kavro.ParticleBurst", nullptr, {"time", "count"}},
        {"Kavro.ParticleRange", nullptr, {"min", "max"}},
        {"Kavro.ParticleColorRange", nullptr, {"min", "max"}},
        {"Kavro.ParticleCurve", nullptr, {"start", "end"}},
        {"Kavro.ParticleGradient", nullptr, {"start", "end"}},
        {"Kavro.MeshDisplay", "Kavro.WorldRenderer", {"sprite", "color"}},
        {"Kavro.Light2D", "Kavro.WorldRenderer", {"color", "intensity", "radius"}},
        {"Kavro.TrailEmitter",
         "Kavro.WorldRenderer",
         {"emitting", "time", "minVertexDistance", "startWidth", "endWidth", "startColor", "endColor",
          "sprite"}},
        {"Kavro.Animator", "Kavro.Component", {"speed", "clips", "triggers", "idleClip"}},
        {"Kavro.AnimatorTrigger", nullptr, {"trigger", "clip"}},
        {"Kavro.AnimationKey", nullptr, {"time", "value"}},
        {"Kavro.AnimationVectorKey", nullptr, {"time", "value"}},
        {"Kavro.AnimationColorKey", nullptr, {"time", "value"}},
    };
    for (const Case& c : cases) {
        const TypeInfo* t = TypeRegistry::FindByFullName(c.type);
        // A failed ASSERT leaves the whole test, so a missing type also keeps the cases after it
        // from running. The EXPECT checks let the loop go on, and the type name in their message
        // tells which case failed.
        ASSERT_NE(t, nullptr) << c.type;
        std::vector<std::string> names;
        // OwnFields leaves out what a type inherits, so a change to the base's fields does not
        // disturb these lists.
        for (const FieldInfo& f : t->OwnFields())
            names.push_back(f.name);
        EXPECT_EQ(names, c.fields) << c.type;
        if (c.base) {
            ASSERT_NE(t->Base(), nullptr) << c.type;
            EXPECT_EQ(t->Base()->FullName(), c.base) << c.type;
        }
        void* made = t->Create(); // scene files can make every one of them
        EXPECT_NE(made, nullptr) << c.type;
        // The object comes back as an untyped pointer that the caller must release, and only the
        // same type record knows how to destroy it.
        t->Destroy(made);
    }
    const TypeInfo* culling = TypeRegistry::FindByFullName("Kavro.ParticleCullingMode");
    ASSERT_NE(culling, nullptr);
    ASSERT_NE(culling->FindEnumMember("AlwaysSimulate"), nullptr);
    // Checks the number as well as the name, so giving this member another value fails here.
    EXPECT_EQ(culling->FindEnumMember("AlwaysSimulate")->value, 3);
}

} // namespace
