// The shipped game, headless: one busy match frame on the largest board (pops, a talking
// character and the score counting, with and without drawing it to pixels), and the start-up
// from loading the application scene to the first drawn lobby frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/SvRoot.h"
#include "data/SvNetDataCenter.h"
#include "data/SvNetData_LevelInfo.h"
#include "framework/data/KDataInfoManager.h"
#include "framework/presentation/KScene.h"
#include "lobby/SvScene_Lobby.h"
#include "match/SvScene_MainGame.h"
#include "match/board/SvBlock.h"
#include "match/board/SvLevel.h"
#include "match/effects/SvEffectManager.h"
#include "match/talk/SvTalkManager.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlDrawListRenderer.h"
#include "platform/backend/sdl/SdlSurfaceRasterizer.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/RenderSystem.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneFile.h"
#include "server/NetworkManager.h"

using namespace Kavro;
using namespace Kavro::Sorvane;

namespace {

constexpr const char* kScene = "Scenes/Application";
// Nothing listens here: a request the game sends by mistake fails at once instead of reaching
// a server.
constexpr const char* kNowhere = "http://127.0.0.1:9";
constexpr float kFrame = 1.0f / 60.0f;
// Grade 3, main stage 6 (the 13 x 10 board), sub stage 1.
constexpr int kGradeButton = 3;
constexpr int kMainStageButton = 6;
constexpr int kSubStageButton = 1;
constexpr int kBoardWidth = 13;
constexpr int kBoardHeight = 10;
// A quick pupil: a pop every eight frames (7.5 a second).
constexpr int kTapEvery = 8;
// Frames run before measuring, so the effect pools are filled and the falls are under way.
constexpr int kWarmUpFrames = 240;

// bench/GameBench.cpp -> the repository's assets/
std::filesystem::path SourceAssets() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "assets";
}

// What the build writes (the quiz data file) sits in <build>/assets, beside <build>/bench/.
std::filesystem::path BuildAssets() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path().parent_path() / "assets";
    return SourceAssets().parent_path() / "build" / "assets";
}

std::vector<std::filesystem::path> GameRoots() {
    return {BuildAssets(), SourceAssets()};
}

// Empty when the resources are in place; otherwise what is missing.
std::string MissingResources() {
    std::filesystem::path data = BuildAssets() / "Resources" / "DataInfo" / "QuizTable.bytes";
    if (!std::filesystem::exists(data))
        return data.string() + " is missing: build the sorvane_quiz_data target";
    if (!std::filesystem::exists(SourceAssets() / "Scenes" / "Application.scene"))
        return "no Scenes/Application.scene under " + SourceAssets().string();
    return {};
}

// Requests the game tried to send since the last session began; every bench expects none.
int s_requests = 0;

// A fresh engine with the headless systems, the game's resources and a server address where
// nothing answers. Going away, it leaves the process as a new run would find it.
class GameSession {
public:
    GameSession() : backend(engine) {
        Log::SetEchoToStderr(false);
        if (Resources::Roots() != GameRoots()) Resources::SetRoots(GameRoots());
        KDataInfoManager::ResetInstance();
        NetworkManager::ResetState();
        NetworkManager::SetServerUrl(kNowhere);
        s_requests = 0;
        NetworkManager::OnRequestSent = [](const std::string&) { ++s_requests; };
        SvScene_MainGame::TimeScale = 1;
        SvScene_MainGame::TimerTimeScale = 1;
        HeadlessBackend::InstallSystems(engine);
    }
    ~GameSession() {
        // Before the engine goes: requests under way are cancelled, not answered into a dead engine.
        NetworkManager::ResetState();
        Resources::WaitForPendingReads();
        KDataInfoManager::ResetInstance();
        SvNetDataCenter::ResetStageInfo();
    }
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    Engine engine;
    HeadlessBackend backend;
};

SvScene_Lobby* CurrentLobby() {
    return dynamic_cast<SvScene_Lobby*>(KScene::Current());
}

bool LobbyFrameDrawn(Engine& engine) {
    RenderSystem* render = RenderSystem::Of(engine);
    return CurrentLobby() && render && !render->Frame().commands.empty();
}

// Boots the application scene, picks the stage as the lobby's buttons do, waits out the fades
// and confirms the start popup. The match when it runs on the 13 x 10 board, else null with
// the reason in `error`.
SvScene_MainGame* StartLargestMatch(GameSession& session, std::string& error) {
    LogCapture log;
    if (SceneFile::Load(session.engine, kScene).empty()) {
        error = "the application scene did not load";
        return nullptr;
    }
    if (!session.backend.RunUntil([&] { return LobbyFrameDrawn(session.engine); }, 600)) {
        error = "the lobby never became the current scene";
        return nullptr;
    }
    SvScene_Lobby* lobby = CurrentLobby();
    lobby->OnClick_GradeSelect(kGradeButton);
    lobby->OnClick_MainStage(kMainStageButton);
    lobby->OnClick_SubStage(kSubStageButton); // fades out, then changes to the match
    SvScene_MainGame* match = nullptr;
    session.backend.RunUntil(
        [&] {
            match = dynamic_cast<SvScene_MainGame*>(KScene::Current());
            return match != nullptr;
        },
        600);
    if (!match) {
        error = "the match scene never opened";
        return nullptr;
    }
    session.backend.RunSeconds(1.5f); // the match's fade-in
    match->OnClick_OK();
    session.backend.Step();

    SvLevel* level = match->Level.Get();
    std::shared_ptr<SvNetData_LevelInfo> info = level ? level->LevelInfo() : nullptr;
    if (!info || info->Width != kBoardWidth || info->Height != kBoardHeight || !match->IsGameStart()) {
        error = "the match did not start on the 13 x 10 board";
        return nullptr;
    }
    for (const LogEntry& entry : log.Entries())
        if (entry.level == LogLevel::Error) std::fprintf(stderr, "game log error: %s\n", entry.text.c_str());
    return match;
}

// Keeps the match as busy as it gets: a poppable group popped every few frames, a character
// always on stage talking (as after a run of right answers), and game time running.
class BusyMatch {
public:
    explicit BusyMatch(SvScene_MainGame& match) : match_(&match) {}

    // The bench's own bookkeeping before a frame, left out of the measured time: the match
    // kept running, and this frame's tap chosen, if any.
    void Prepare() {
        SvScene_MainGame& match = *match_;
        // A talking character stops game time; kept running, the score display keeps counting
        // and the countdown, hints and abnormal states go on beside the talk.
        SvScene_MainGame::TimeScale = 1;
        // A match that never ends: the result popup would cover the board and stop the picking.
        match.StageInfo.Time = SvScene_MainGame::NStageInfo::RemainTime;
        // The fifth combo would open a quiz that waits for an answer; the quiz board is not
        // what this frame measures.
        if (match.GetCombo() >= SvScene_MainGame::NStageInfo::MakeQuizItv - 1) match.ResetCombo();
        tap_ = nullptr;
        if (++frame_ % kTapEvery != 0) return;
        tap_ = FindPoppable();
        // A board without a move waits three seconds for its rebuild; rebuilt at once, the
        // pops go on.
        SvLevel* level = match.Level.Get();
        if (!tap_ && level) {
            level->RegenerateBlocks(0);
            tap_ = FindPoppable();
        }
    }

    // Measured with the frame, as the game does it inside one: the tap (what the match's picking
    // calls for a hit block) and a new character whenever the talk queue has run dry (what a
    // right answer sends).
    void Act() {
        if (SvLevel* level = match_->Level.Get(); level && tap_) {
            level->DestroyBlock(tap_);
            ++pops_;
        }
        if (SvTalkManager* talk = SvTalkManager::Instance(); talk && talk->QueuedCount() == 0) {
            talk->AddCharacter(characters_ % 3);
            ++characters_;
        }
    }

    int Pops() const { return pops_; }
    int Characters() const { return characters_; }

private:
    // A bomb, or a fruit whose group is large enough to pop; none when the board has no move
    // (it is being rebuilt). The search starts at a different cell each time, so pops spread
    // over the board.
    SvBlock* FindPoppable() {
        SvLevel* level = match_->Level.Get();
        if (!level) return nullptr;
        const std::vector<SvBlock*> blocks = level->Blocks();
        if (blocks.empty()) return nullptr;
        const std::size_t count = blocks.size();
        start_ = (start_ + 37) % count;
        std::vector<SvBlock*> group;
        for (std::size_t k = 0; k < count; ++k) {
            SvBlock* block = blocks[(start_ + k) % count];
            if (!block || !block->GetNode().ActiveSelf() || block->IsStoneBlock()) continue;
            if (block->IsBombBlock()) return block;
            group.clear();
            level->FindNeighborBlocks(block, group);
            if (static_cast<int>(group.size()) >= level->MinDestroyBlockCount()) return block;
        }
        return nullptr;
    }

    SvScene_MainGame* match_;
    SvBlock* tap_ = nullptr;
    std::size_t start_ = 0;
    int frame_ = 0;
    int pops_ = 0;
    int characters_ = 0;
};

std::size_t LiveEffects(Engine& engine) {
    std::size_t live = 0;
    for (SvEffectBase* effect : engine.FindObjectsOfType<SvEffectBase>())
        if (effect->GetNode().ActiveInHierarchy()) ++live;
    return live;
}

// One busy match frame; with a positive `width`, the frame is also drawn to pixels.
void RunMatchFrames(benchmark::State& state, int width, int height) {
    if (std::string missing = MissingResources(); !missing.empty()) {
        state.SkipWithError(missing.c_str());
        return;
    }
    GameSession session;
    std::string error;
    SvScene_MainGame* match = StartLargestMatch(session, error);
    if (!match) {
        state.SkipWithError(error.c_str());
        return;
    }
    BusyMatch busy(*match);
    for (int i = 0; i < kWarmUpFrames; ++i) {
        busy.Prepare();
        busy.Act();
        session.engine.Step(kFrame);
    }
    const int popsBefore = busy.Pops();
    RenderSystem* render = RenderSystem::Of(session.engine);
    double commands = 0;
    for (auto _ : state) {
        state.PauseTiming();
        busy.Prepare();
        state.ResumeTiming();
        busy.Act();
        session.engine.Step(kFrame); // the frame's update and its draw list
        if (width > 0) {
            auto pixels = session.backend.RasterizePixels(width, height);
            benchmark::DoNotOptimize(pixels.data());
        }
        commands += static_cast<double>(render->Frame().commands.size());
    }
    if (s_requests > 0) {
        state.SkipWithError("the game sent requests to a server during the bench");
        return;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["draw_commands"] = frames > 0 ? commands / frames : 0;
    state.counters["pops_per_frame"] = frames > 0 ? (busy.Pops() - popsBefore) / frames : 0;
    state.counters["live_effects"] = static_cast<double>(LiveEffects(session.engine));
    state.counters["blocks"] = static_cast<double>(match->Level->Blocks().size());
}

void BM_GameMatchFrame(benchmark::State& state) {
    RunMatchFrames(state, 0, 0);
}
// Long enough runs to average over many tap cycles, character entrances and rebuilds.
BENCHMARK(BM_GameMatchFrame)->MinTime(2.0)->Unit(benchmark::kMicrosecond);

void BM_GameMatchFrameRasterised(benchmark::State& state) {
    RunMatchFrames(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}
BENCHMARK(BM_GameMatchFrameRasterised)
    ->Args({960, 540})
    ->Args({1920, 1080})
    ->ArgNames({"w", "h"})
    ->Iterations(240)
    ->Unit(benchmark::kMillisecond);

// The board's hint playing in an otherwise still match (no tap for ten seconds), as a 1280 x 720
// window's software renderer shows it: each changed frame drawn onto the last as its changes
// (the engine's steps between them are not timed). The window's surface is RGB888, as under X11.
void BM_GameHintFrameReplay(benchmark::State& state) {
    if (std::string missing = MissingResources(); !missing.empty()) {
        state.SkipWithError(missing.c_str());
        return;
    }
    GameSession session;
    // The same board, so the same hint, in every run.
    session.engine.Random().SetSeed(22);
    std::string error;
    SvScene_MainGame* match = StartLargestMatch(session, error);
    if (!match) {
        state.SkipWithError(error.c_str());
        return;
    }
    SvScene_MainGame::TimeScale = 1;
    session.backend.RunSeconds(SvScene_MainGame::NStageInfo::HintTime + 1.0f);
    SvLevel* level = match->Level.Get();
    if (!level || level->HintBlocks().empty()) {
        state.SkipWithError("no hint shows after ten seconds without a tap");
        return;
    }
    RenderSystem* render = RenderSystem::Of(session.engine);
    SdlSurfaceRasterizer window(1280, 720, SDL_PIXELFORMAT_RGB888);
    window.Draw(render->Frame());
    auto nextChange = [&] {
        for (int i = 0; i < 60; ++i) {
            session.engine.Step(kFrame);
            if (render->FrameChanged()) return true;
        }
        return false;
    };
    // A second round of the hint's animation, so what is drawn again and again is known.
    for (int i = 0; i < 60 && nextChange(); ++i)
        window.Draw(render->Frame(), true);
    double drawn = 0;
    const int partialBefore = window.Renderer().PartialDraws();
    for (auto _ : state) {
        state.PauseTiming();
        bool changed = nextChange();
        state.ResumeTiming();
        if (!changed) {
            state.SkipWithError("the hint stopped changing the frame");
            return;
        }
        window.Draw(render->Frame(), true);
        drawn += static_cast<double>(window.Renderer().LastDrawnPixels());
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["partial_share"] =
        frames > 0 ? (window.Renderer().PartialDraws() - partialBefore) / frames : 0;
    state.counters["drawn_pixels"] = frames > 0 ? drawn / frames : 0;
    state.counters["commands"] = static_cast<double>(render->Frame().commands.size());
}
BENCHMARK(BM_GameHintFrameReplay)->Iterations(300)->Unit(benchmark::kMicrosecond);

// One step of the lobby left alone (what a still screen costs ten times a second): the
// engine's frame, its draw list built and compared with the last.
void BM_GameLobbyStillStep(benchmark::State& state) {
    if (std::string missing = MissingResources(); !missing.empty()) {
        state.SkipWithError(missing.c_str());
        return;
    }
    GameSession session;
    SceneFile::Load(session.engine, kScene);
    if (!session.backend.RunUntil([&] { return LobbyFrameDrawn(session.engine); }, 600)) {
        state.SkipWithError("the lobby's first frame was never drawn");
        return;
    }
    session.backend.RunSeconds(5.0f); // fades and entrances over
    RenderSystem* render = RenderSystem::Of(session.engine);
    int changed = 0;
    for (auto _ : state) {
        session.engine.Step(0.1f);
        changed += render->FrameChanged();
    }
    state.counters["changed_share"] =
        state.iterations() > 0 ? changed / static_cast<double>(state.iterations()) : 0;
    state.counters["commands"] = static_cast<double>(render->Frame().commands.size());
}
BENCHMARK(BM_GameLobbyStillStep)->Unit(benchmark::kMicrosecond);

// From loading the application scene to the first frame of the lobby, in a fresh engine each
// time. Cold: the resource cache is emptied first, so every scene, template, sprite, sound and
// the quiz data are read and decoded again (the files themselves stay in the system's cache).
// Warm: what earlier runs loaded is still cached.
void RunStartup(benchmark::State& state, bool cold) {
    if (std::string missing = MissingResources(); !missing.empty()) {
        state.SkipWithError(missing.c_str());
        return;
    }
    double frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold) Resources::SetRoots(GameRoots()); // empties the cache
        auto session = std::make_unique<GameSession>();
        Engine& engine = session->engine;
        int steps = 0;
        state.ResumeTiming();

        SceneFile::Load(engine, kScene);
        const bool drawn = session->backend.RunUntil(
            [&] {
                if (LobbyFrameDrawn(engine)) return true;
                ++steps;
                return false;
            },
            600);

        state.PauseTiming();
        frames += steps;
        const bool quiet = s_requests == 0;
        session.reset();
        state.ResumeTiming();
        if (!drawn) {
            state.SkipWithError("the lobby's first frame was never drawn");
            return;
        }
        if (!quiet) {
            state.SkipWithError("the game sent requests to a server during start-up");
            return;
        }
    }
    state.counters["frames"] = state.iterations() > 0 ? frames / static_cast<double>(state.iterations()) : 0;
}

void BM_GameStartupToLobbyFrameCold(benchmark::State& state) {
    RunStartup(state, true);
}
BENCHMARK(BM_GameStartupToLobbyFrameCold)->Unit(benchmark::kMillisecond);

void BM_GameStartupToLobbyFrameWarm(benchmark::State& state) {
    // One start-up untimed first, so even the first timed run finds the cache filled.
    {
        GameSession warmUp;
        SceneFile::Load(warmUp.engine, kScene);
        warmUp.backend.RunUntil([&] { return LobbyFrameDrawn(warmUp.engine); }, 600);
    }
    RunStartup(state, false);
}
BENCHMARK(BM_GameStartupToLobbyFrameWarm)->Unit(benchmark::kMillisecond);

} // namespace
