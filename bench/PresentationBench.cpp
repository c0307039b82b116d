// Drawing a busy screen and building nodes from templates.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/NodeTemplate.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace Kavro;

namespace {

// 300 sprites on a 20 x 15 grid, 40 Korean texts and 20 running tweens.
void BuildBusyScreen(Engine& engine) {
    engine.CreateNode("Camera")->AddComponent<Camera>();
    // All 300 blocks share this one sprite and its texture, whose 64 * 64 * 4 bytes are four per
    // pixel.
    auto texture = std::make_shared<Texture>(64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 200));
    auto sprite = std::make_shared<Sprite>(texture, 100.0f);
    std::vector<Node*> blocks;
    for (int i = 0; i < 300; ++i) {
        Node* n = engine.CreateNode("block");
        // Column is i % 20 and row is i / 20: block 299 lands in column 19, row 14, at about (6.3,
        // 4.4).
        n->GetTransform().SetPosition({-7.0f + (i % 20) * 0.7f, -4.0f + (i / 20) * 0.6f, 0});
        auto* sr = n->AddComponent<SpriteRenderer>();
        sr->sprite = sprite;
        // Thirteen sorting orders cycle through the blocks, so creation order alone does not give
        // the draw order.
        sr->sortingOrder = i % 13;
        blocks.push_back(n);
    }
    Node* canvas = engine.CreateNode("Canvas");
    canvas->AddComponent<Canvas>();
    for (int i = 0; i < 40; ++i) {
        Node* n = engine.CreateNode("text", canvas);
        // Four columns of ten rows: text 39 sits at offset (1420, 940).
        n->AddComponent<RectTransform>()->Configure({0, 0}, {0, 0}, {0, 0}, {400, 60},
                                                    {40.0f + (i % 4) * 460, 40.0f + (i / 4) * 100});
        auto* t = n->AddComponent<Text>();
        // Each label has its own number, 0 to 3900, so no two strings are equal, and each carries
        // a colour tag.
        t->text = "점수 " + std::to_string(i * 100) + " <color=red>콤보</color>";
    }
    for (int i = 0; i < 20; ++i) {
        // The stride of 15 spreads the tweens over the grid and ends at block 285; more tweens or
        // a wider stride must still stay below the 300 blocks.
        auto tween = Tweens::MoveWorldY(blocks[i * 15], 10.0f, 1000.0f);
        (void)tween;
    }
}

void BM_DrawListBuildAndRasterise(benchmark::State& state) {
    Log::SetEchoToStderr(false);
    Engine engine;
    HeadlessBackend backend(engine);
    HeadlessBackend::InstallSystems(engine);
    BuildBusyScreen(engine);
    // One untimed frame keeps first-frame work out of the measured loop.
    backend.Step();
    RenderSystem* render = RenderSystem::Of(engine);
    for (auto _ : state) {
        backend.Step(); // tweens move, so every frame's draw list is new
        auto pixels = backend.RasterizePixels(960, 540);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["commands"] = static_cast<double>(render->Frame().commands.size());
}
BENCHMARK(BM_DrawListBuildAndRasterise)->Unit(benchmark::kMillisecond);

// The same screen without rasterising; set against the benchmark above, it shows what the pixels
// cost. The two report in different units, microseconds here and milliseconds there.
void BM_DrawListBuildOnly(benchmark::State& state) {
    Log::SetEchoToStderr(false);
    Engine engine;
    HeadlessBackend backend(engine);
    HeadlessBackend::InstallSystems(engine);
    BuildBusyScreen(engine);
    for (auto _ : state)
        backend.Step();
}
BENCHMARK(BM_DrawListBuildOnly)->Unit(benchmark::kMicrosecond);

// A root with two children, so 100 instances make 300 nodes per iteration.
constexpr const char* kBlockTemplate = R"({
  "name": "Block",
  "components": [
    {"type": "Kavro.SpriteRenderer", "fields": {"sortingOrder": 3, "color": [1, 1, 1, 1]}},
    {"type": "Kavro.BoxCollider2D", "fields": {"size": [0.9, 0.9]}}
  ],
  "children": [
    {"name": "Shine", "position": [0.1, 0.1, 0], "components": [{"type": "Kavro.SpriteRenderer"}]},
    {"name": "Label", "rect": {"size": [80, 40]}, "components": [{"type": "Kavro.Text", "fields": {"text": "1"}}]}
  ]
})";

void BM_TemplateLoadAndInstantiate100(benchmark::State& state) {
    Log::SetEchoToStderr(false);
    Engine engine;
    for (auto _ : state) {
        // Parsed once per iteration inside the timed part, so the figure is one parse plus 100
        // instantiations.
        auto tmpl = NodeTemplate::FromJson(kBlockTemplate, "bench/Block.template");
        for (int i = 0; i < 100; ++i)
            benchmark::DoNotOptimize(tmpl->Instantiate(engine));
        // Clearing the nodes is left out of the time, but must happen each iteration, or the
        // engine would gain 100 more roots every time round.
        state.PauseTiming();
        for (Node* root : engine.Roots())
            engine.DestroyImmediate(root);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TemplateLoadAndInstantiate100)->Unit(benchmark::kMillisecond);

} // namespace
