// What the game window test sees of the game from outside it: when the environment variable
// SORVANE_WINDOW_TEST_BOARD names a file, a report of the screen and the match board, written
// to that file whenever it changes, so that the test taps real groups and waits for the board to
// come to rest instead of reading it off screenshots. Without the variable nothing is reported.
// Linked only into the game's window-test variant (sorvane-window-test), never into the game.
//
// The report, one "key value..." line each:
//   scene lobby|match|none   fade 0|1   windows N (open windows: the message box)
//   combo N   score N   time S (whole seconds left)   talk 0|1 (a character talks)   bombs N
//   quiz 0|1 (the quiz board is down or sliding)   answerable 0|1 (down, taking an answer)
//   rest 1 | rest 0 WHY      settled N (times the board has come to rest)
// and, while the board is at rest, "board W H", one "row" line of cell letters per row from
// the top (B G O P R Y fruit, S stone, * bomb) and one "group COLUMN ROW SIZE X Y" line per
// group a tap would pop (X Y: where to tap it, reference pixels from the top left). At rest:
// the match has started and is not over, every cell holds a block standing in its cell, and no
// quiz, character talk, popup, window or fade is up; a tap then reaches the board.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>
#include <vector>

#include "app/SvRoot.h"
#include "data/SvNetData_LevelInfo.h"
#include "framework/presentation/KScene.h"
#include "framework/presentation/KWindowManager.h"
#include "framework/presentation/KWindow_base.h"
#include "match/SvScene_MainGame.h"
#include "match/board/SvBlock.h"
#include "match/board/SvLevel.h"
#include "match/quiz/SvQuiz.h"
#include "match/talk/SvTalkManager.h"
#include "platform/core/Engine.h"
#include "platform/core/EngineSystem.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Kavro {

namespace {

using namespace Sorvane;

// The variable that switches the report on: the path of the file it is written to.
constexpr const char* kBoardReportVariable = "SORVANE_WINDOW_TEST_BOARD";

// A block stands in its cell once its fall has brought it there (a fall ends on the cell's y).
constexpr float kInCellTolerance = 1e-3f;

char CellLetter(const SvBlock* block) {
    if (!block) return '.';
    if (block->IsStoneBlock()) return 'S';
    if (block->IsBombBlock()) return '*';
    static constexpr char kFruit[] = "BGOPRY";
    const int kind = static_cast<int>(block->FruitType());
    return kind >= 0 && kind < 6 ? kFruit[kind] : '?';
}

bool Shown(const Node* node) {
    return node && node->ActiveInHierarchy();
}

int OpenWindows() {
    KWindowManager* windows = KWindowManager::Existing();
    if (!windows) return 0;
    int open = 0;
    for (KWindow_base* window : windows->Windows())
        if (window && window->IsActiveAndEnabled()) ++open;
    return open;
}

bool Fading(const SvRoot* root) {
    if (root)
        if (const Image* fade = root->Setting.FadeInOut.Get(); fade && Shown(&fade->GetNode())) return true;
    KWindowManager* windows = KWindowManager::Existing();
    return windows && windows->IsFading();
}

const char* SceneName(const SvRoot* root) {
    const KScene* current = KScene::Current();
    if (!root || !current || !current->IsActiveAndEnabled()) return "none";
    if (current == root->Manager.MainGame.Get()) return "match";
    if (current == root->Manager.Lobby.Get()) return "lobby";
    return "none";
}

int Bombs(const SvLevel* level) {
    int bombs = 0;
    if (level)
        for (const SvBlock* block : level->Blocks())
            if (block && block->IsBombBlock()) ++bombs;
    return bombs;
}

// The quiz board is down or sliding: it covers part of the board, and a tap there is the
// board's no more.
bool QuizOut(const SvScene_MainGame* match) {
    const SvQuiz* quiz = match ? match->Quiz.Get() : nullptr;
    return quiz && (quiz->Active() || quiz->UseScroll());
}

// The quiz board is fully down and takes an answer.
bool QuizReady(const SvScene_MainGame* match) {
    const SvQuiz* quiz = match ? match->Quiz.Get() : nullptr;
    return quiz && quiz->Active() && quiz->IsSelect() && !quiz->UseScroll();
}

// Why a tap now would not reach the board as a pupil's tap on a still board; empty when it would.
std::string Unrest(const SvScene_MainGame* match, const SvLevel* level, bool fading, int windows) {
    if (!match || !match->IsActiveAndEnabled()) return "no-match";
    if (!level || !level->LevelInfo()) return "no-board";
    if (!match->IsGameStart()) return "not-started";
    if (match->StageInfo.Time <= 0) return "over";
    if (QuizOut(match)) return "quiz";
    if (!match->canPicking()) return "popup";
    if (windows > 0) return "window";
    if (fading) return "fade";
    const std::vector<SvBlock*> blocks = level->Blocks();
    const auto& cells = level->BackgroundBlocks();
    if (blocks.empty() || blocks.size() != cells.size()) return "empty";
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const SvBlock* block = blocks[i];
        const Node* cell = cells[i].Get();
        if (!block || !cell) return "empty";
        const Vector3 at = block->GetTransform().Position();
        const Vector3 home = cell->GetTransform().Position();
        if (std::fabs(at.x - home.x) > kInCellTolerance || std::fabs(at.y - home.y) > kInCellTolerance)
            return "falling";
    }
    return {};
}

// The board's rows and the groups a tap would pop, as the match itself finds them.
void DescribeBoard(std::ostream& out, SvLevel& level, const Camera* camera) {
    const int w = level.LevelInfo()->Width;
    const int h = level.LevelInfo()->Height;
    const std::vector<SvBlock*> blocks = level.Blocks();
    out << "board " << w << ' ' << h << '\n';
    for (int row = 0; row < h; ++row) {
        out << "row";
        for (int column = 0; column < w; ++column)
            out << ' ' << CellLetter(blocks[static_cast<std::size_t>(column + row * w)]);
        out << '\n';
    }
    std::vector<bool> listed(blocks.size(), false);
    std::vector<SvBlock*> group;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        SvBlock* block = blocks[i];
        if (!block || block->IsStoneBlock() || listed[i]) continue;
        group.clear();
        if (block->IsBombBlock())
            level.FindBombBlocks(block, group);
        else
            level.FindNeighborBlocks(block, group);
        if (static_cast<int>(group.size()) < level.MinDestroyBlockCount()) continue;
        // A fruit group is listed once; a bomb stands for itself.
        if (!block->IsBombBlock())
            for (const SvBlock* member : group)
                if (member->Index() >= 0 && member->Index() < static_cast<int>(listed.size()))
                    listed[static_cast<std::size_t>(member->Index())] = true;
        const Vector3 screen =
            camera ? camera->WorldToScreenPoint(block->GetTransform().Position()) : Vector3{};
        const int index = static_cast<int>(i);
        out << "group " << index % w << ' ' << index / w << ' ' << group.size() << ' '
            << static_cast<int>(std::lround(screen.x)) << ' '
            << static_cast<int>(std::lround(1080.0f - screen.y)) << '\n';
    }
}

// Writes the report after each frame's layout, whenever it differs from the last one written.
class BoardReportSystem : public EngineSystem {
public:
    explicit BoardReportSystem(std::filesystem::path path) : path_(std::move(path)) {}

    void EndFrame(Engine&) override {
        SvRoot* root = SvRoot::Instance();
        SvScene_MainGame* match = SvScene_MainGame::FromRoot();
        SvLevel* level = match ? match->Level.Get() : nullptr;
        const bool fading = Fading(root);
        const int windows = OpenWindows();
        const std::string unrest = Unrest(match, level, fading, windows);
        const bool rest = unrest.empty();
        if (rest && !wasAtRest_) ++settled_;
        wasAtRest_ = rest;

        std::ostringstream out;
        out << "scene " << SceneName(root) << "\nfade " << fading << "\nwindows " << windows << '\n';
        if (match && match->IsActiveAndEnabled()) {
            const SvTalkManager* talk = SvTalkManager::Instance();
            out << "combo " << match->StageInfo.Combo << "\nscore " << match->StageInfo.Score << "\ntime "
                << static_cast<int>(std::ceil(match->StageInfo.Time)) << "\nquiz " << QuizOut(match)
                << "\nanswerable " << QuizReady(match) << "\ntalk " << (talk && talk->IsTalkShown())
                << "\nbombs " << Bombs(level) << '\n';
        }
        out << "rest " << (rest ? "1" : "0 " + unrest) << "\nsettled " << settled_ << '\n';
        if (rest) DescribeBoard(out, *level, root ? root->EngineCamera.Get() : nullptr);

        std::string text = out.str();
        if (text == written_) return;
        Write(text);
        written_ = std::move(text);
    }

private:
    // Whole reports only: the reader never sees half of one.
    void Write(const std::string& text) {
        std::filesystem::path next = path_;
        next += ".next";
        std::error_code ec;
        {
            std::ofstream file(next, std::ios::binary | std::ios::trunc);
            file << text;
            if (!file) ec = std::make_error_code(std::errc::io_error);
        }
        if (!ec) std::filesystem::rename(next, path_, ec);
        if (ec && !warned_) {
            Log::Warning("BoardReport: the board report cannot be written to " + path_.string() + ": " +
                         ec.message());
            warned_ = true;
        }
    }

    std::filesystem::path path_;
    std::string written_;
    int settled_ = 0;
    bool wasAtRest_ = false;
    bool warned_ = false;
};

// Only a window test sets the variable; the game a pupil runs gets no report and no file.
const bool kBoardReportHook = [] {
    Engine::AddStartupHook([](Engine& engine) {
        const char* path = std::getenv(kBoardReportVariable);
        if (!path || !*path) return;
        engine.AddSystem(std::make_unique<BoardReportSystem>(path));
        Log::Info(std::string("BoardReport: reporting the board to ") + path);
    });
    return true;
}();

} // namespace

} // namespace Kavro
