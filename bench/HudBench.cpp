// Head-up displays: 200 labels following 200 moving targets; one frame of the engine (the
// targets move, every HUD is placed and faded, the draw list is built).
#include <benchmark/benchmark.h>

#include <cmath>

#include "framework/presentation/KHeadUpDisplay.h"
#include "framework/presentation/KHeadUpDisplayCanvas.h"
#include "framework/presentation/KHeadUpDisplayManager.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using namespace Kavro;

namespace {

class Wander : public Component {
public:
    float phase = 0;

protected:
    void OnUpdate() override {
        float t = static_cast<float>(GetEngine().GetTime().time) + phase;
        GetTransform().SetPosition({7 * std::sin(t * 0.7f + phase), 4 * std::cos(t * 0.9f), 3 * std::sin(t)});
    }
};

// With `huds` false the same labels (with the alpha group a HUD adds) stand still on the
// canvas: what the rest of the frame costs, so the difference is the HUDs' own work.
// With `draw` false the engine has no render or input systems: the frame is the targets'
// movement and the HUDs' placement and fade alone.
void Frame(benchmark::State& state, bool huds, bool draw = true) {
    Engine engine;
    HeadlessBackend backend(engine);
    if (draw) HeadlessBackend::InstallSystems(engine);
    engine.CreateNode("Camera")->AddComponent<Camera>()->GetTransform().SetPosition({0, 0, -10});
    Canvas* canvas = engine.CreateNode("Canvas")->AddComponent<Canvas>();
    KHeadUpDisplayManager* manager = KHeadUpDisplayManager::Instance();
    KHeadUpDisplayCanvas* screen = manager->DefaultHudCanvas();
    screen->_fadeDistance = 8;
    for (int i = 0; i < 200; ++i) {
        Node* target = engine.CreateNode("Target");
        target->AddComponent<Wander>()->phase = static_cast<float>(i) * 0.37f;
        Node* n = engine.CreateNode("Label");
        n->AddComponent<RectTransform>()->SetSizeDelta({80, 24});
        n->AddComponent<Image>()->color = {0.1f, 0.1f, 0.2f, 0.8f};
        if (!huds) {
            n->SetParent(&canvas->GetNode(), false);
            n->GetTransform().SetPosition(
                {static_cast<float>(i % 20) * 90, static_cast<float>(i / 20) * 100, 0});
            n->AddComponent<CanvasGroup>();
            continue;
        }
        auto* hud = n->AddComponent<KHeadUpDisplay>();
        hud->_offsetYPos = 0.6f;
        hud->Initialize(screen, &target->GetTransform(), nullptr);
        screen->AddHud(hud);
    }
    backend.StepFrames(3);
    for (auto _ : state) {
        backend.Step();
        if (draw) benchmark::DoNotOptimize(RenderSystem::Of(engine)->Frame().commands.size());
    }
    if (draw)
        state.counters["draw commands"] =
            static_cast<double>(RenderSystem::Of(engine)->Frame().commands.size());
}
void HudFrame(benchmark::State& state) {
    Frame(state, true);
}
void SameFrameWithoutHuds(benchmark::State& state) {
    Frame(state, false);
}
void HudPlacementWithoutDrawing(benchmark::State& state) {
    Frame(state, true, false);
}
void TargetsAloneWithoutDrawing(benchmark::State& state) {
    Frame(state, false, false);
}
BENCHMARK(HudFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(HudPlacementWithoutDrawing)->Unit(benchmark::kMicrosecond);
BENCHMARK(TargetsAloneWithoutDrawing)->Unit(benchmark::kMicrosecond);
BENCHMARK(SameFrameWithoutHuds)->Unit(benchmark::kMicrosecond);

} // namespace
