// A headless match around a board: root (camera, shared sprites), sound manager, scheduler, a
// match scene that is never enabled (it only holds score, combo, popup and combo parts), the
// board's two roots and templates built in code, and a level record taken from the catalogue.
// Boards are painted with one letter per cell so a test can set up a known position.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SvBase.h"
#include "app/SvRoot.h"
#include "data/SvNetDataCenter.h"
#include "data/SvNetData_LevelInfo.h"
#include "framework/presentation/KSoundManager.h"
#include "match/SvScene_MainGame.h"
#include "match/board/SvBlock.h"
#include "match/board/SvLevel.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/RecordingAudioDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Texture.h"
#include "platform/resources/Resources.h"
#include "platform/scene/NodeTemplate.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "tests/platform/audio/TestSounds.h"

namespace Kavro::Sorvane::Tests {

// The board's templates: a background cell of 100 x 100 pixels (1 unit) scaled to 2.3 units,
// and a block with a sprite, a collider and an animation controller whose looping clips are
// named after the triggers, so the clip playing tells the last trigger.
inline const char* kCellTemplate = R"({"name": "Cell", "scale": [2.3, 2.3, 1], "components": [
    {"type": "Kavro.SpriteRenderer", "fields": {"sprite": {"asset": "Sprites/Cell"}}}]})";

// Builds the clip list and the trigger list side by side, giving each name one looping clip and
// one trigger that starts it. Wrong, for example, becomes a clip named Wrong and a trigger Wrong
// that plays it. The finished lists are then set into the block's JSON.
inline std::string BlockTemplateText() {
    std::string clips, triggers;
    for (const char* t : {"Wrong", "Bomb", "Falling", "Hint", "Reset"}) {
        // Both lists grow together, so testing one is enough to put a comma before every entry but
        // the first.
        if (!clips.empty()) {
            clips += ", ";
            triggers += ", ";
        }
        clips += std::string(R"({"name": ")") + t + R"(", "loop": true})";
        triggers += std::string(R"({"trigger": ")") + t + R"(", "clip": ")" + t + R"("})";
    }
    return R"({"name": "Block", "scale": [2.3, 2.3, 1], "components": [
        {"type": "Kavro.SpriteRenderer"},
        {"type": "Kavro.BoxCollider2D", "fields": {"size": [1, 1]}},
        {"type": "Kavro.Animator", "fields": {"clips": [)" +
           clips + R"(], "triggers": [)" + triggers + R"(]}},
        {"type": "Kavro.Sorvane.SvBlock", "fields": {
            "Setting": {"AnimController": {"node": "", "component": "Kavro.Animator"}}}}]})";
}

inline const char* kComboTemplate = R"({"name": "Combo", "rect": {"size": [200, 60]},
    "components": [{"type": "Kavro.Text", "fields": {"text": "combo"}}]})";

// SetUp writes the assets, builds the scene nodes and shrinks the level to 4 x 4, then a test
// works on level directly or through the helpers. Paint turns letters into blocks and Picture
// turns blocks back into letters, so a position can be set up and compared as text. At,
// CellPosition and Paint index the board's own lists without a range check, so the board must
// first be built at the Width and Height held in info.
class BoardFixture : public ::testing::Test {
protected:
    // Twenty frames make one second. The backend steps by this value and Run divides by it, so the
    // two stay in agreement.
    static constexpr float kFrame = 0.05f;

    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name keep the folders of parallel runs apart. Removing the folder
        // first clears what an interrupted run with the same id may have left.
        resourceRoot = std::filesystem::temp_directory_path() /
                       ("svboard-" + std::to_string(::getpid()) + "-" + test->name());
        std::filesystem::remove_all(resourceRoot);
        WriteText("Sprites/Cell.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                                      R"(<rect width="100" height="100" fill="#964"/></svg>)");
        // The effect sounds are written under the same Sound/Etc paths that PlaysOf later compares
        // with.
        for (const char* sound : {"DestroyBlock", "Bomb", "WrongBlock", "StoneBlock"})
            WriteWav(std::string("Sound/Etc/") + sound);
        Resources::SetRoots({resourceRoot});
        HeadlessBackend::InstallSystems(engine);
        // The audio system owns the device and this is a plain view of it. The cast gives null for
        // another kind of device, and PlaysOf uses the pointer without a check.
        device = dynamic_cast<RecordingAudioDevice*>(AudioSystem::Of(engine)->Device());
        backend.Step();

        engine.CreateNode("Camera")->AddComponent<Camera>();
        engine.CreateNode("SoundManager")->AddComponent<KSoundManager>();
        // The root builds the stage catalogue; the level is chosen and adjusted after it.
        root = engine.CreateNode("Root")->AddComponent<SvRoot>();
        // MakeSprite returns a new object per call, so a test can tell from the sprite pointer
        // which fruit or bomb a block shows.
        for (std::size_t i = 0; i < fruitSprites.size(); ++i) {
            fruitSprites[i] = MakeSprite();
            root->ResourceSetting.FruitSprites[i] = fruitSprites[i];
        }
        for (std::size_t i = 0; i < bombSprites.size(); ++i) {
            bombSprites[i] = MakeSprite();
            root->ResourceSetting.BombSpirtes[i] = bombSprites[i];
        }
        stoneSprite = MakeSprite();
        root->ResourceSetting.StoneSprites[0] = stoneSprite;

        // Grade and stage are statics that GetCurrentLevelInfo reads, so they have to be set
        // before the call.
        SvNetDataCenter::Grade = eGrade::Es3;
        SvNetDataCenter::MainStage = eMainStage::Stage1;
        SvNetDataCenter::SubStage = eSubStage::Stage1;
        info = SvNetDataCenter::GetCurrentLevelInfo();
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a null
        // record.
        ASSERT_NE(info, nullptr);
        // Edits through the shared pointer are seen by whoever holds the same record. The result
        // is 16 cells, three fruit kinds, groups of at least 2 and no stones that could turn up by
        // chance.
        info->Width = 4;
        info->Height = 4;
        info->UseFruitCount = 3;
        info->MinDestroyCount = 2;
        info->StoneCount = 0;
        info->StoneSpawnRate = 0;
        info->DestroyScore = 100;

        // The match is never enabled: it only carries what the board reaches through it.
        Node* matchNode = engine.CreateNode("SvScene_MainGame");
        // Has to come before AddComponent, or the scene would be enabled and start a match of its
        // own.
        matchNode->SetActive(false);
        match = matchNode->AddComponent<SvScene_MainGame>();
        root->Manager.MainGame = Handle<KScene>(match);
        popup = engine.CreateNode("Popup_RegenerateBlock");
        // Starts hidden, so a test that finds it active knows the board has opened it.
        popup->SetActive(false);
        match->Setting.Popup_RegenerateBlock = Handle<Node>(popup);
        Node* canvas = engine.CreateNode("PostCanvas");
        canvas->AddComponent<Canvas>();
        comboRoot = engine.CreateNode("ComboRoot", canvas);
        comboRoot->AddComponent<RectTransform>()->Configure({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        match->Setting.ComboRoot = Handle<Node>(comboRoot);
        match->Setting.ComboTemplate = NodeTemplate::FromJson(kComboTemplate, "Combo.template");
        // A static that an earlier test may have left at 0. This match is never enabled and so
        // does not set it.
        SvScene_MainGame::TimeScale = 1;

        Node* board = engine.CreateNode("Board");
        bgRoot = engine.CreateNode("BlockBGRoot", board);
        mainRoot = engine.CreateNode("BlockMainRoot", board);
        level = board->AddComponent<SvLevel>();
        level->Setting.BlockBGRoot = Handle<Node>(bgRoot);
        level->Setting.BlockMainRoot = Handle<Node>(mainRoot);
        level->Setting.BlockBGTemplate = NodeTemplate::FromJson(kCellTemplate, "Cell.template");
        level->Setting.BlockMainTemplate = NodeTemplate::FromJson(BlockTemplateText(), "Block.template");
        level->Spacing = {0.1f, 0.1f};
        // Stops here if a template's JSON could not be read, rather than later when the board
        // tries to create blocks from it.
        ASSERT_NE(level->Setting.BlockBGTemplate, nullptr);
        ASSERT_NE(level->Setting.BlockMainTemplate, nullptr);
    }

    // Puts back the static time scale and resource roots for the next test before the folder goes.
    // The engine and its nodes are still alive here and are destroyed with the fixture.
    void TearDown() override {
        SvScene_MainGame::TimeScale = 1;
        Resources::SetRoots({});
        std::filesystem::remove_all(resourceRoot);
    }

    void WriteText(const std::string& path, const std::string& text) {
        std::filesystem::path file = resourceRoot / path;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the text is fully written
        // when the method returns.
        std::ofstream(file) << text;
    }
    void WriteWav(const std::string& path) { TestSounds::WriteSineWav(resourceRoot / (path + ".wav")); }

    static std::shared_ptr<const Sprite> MakeSprite() {
        // One opaque white pixel is enough, because the tests care about which sprite is used and
        // not about its look.
        auto texture = std::make_shared<Texture>(1, 1, std::vector<std::uint8_t>{255, 255, 255, 255});
        return std::make_shared<Sprite>(texture);
    }

    void Run(float seconds) {
        // Adding 0.5 before the cast rounds to the nearest frame. If 0.3 / 0.05 came out as
        // 5.9999, plain truncation would run 5 frames instead of 6.
        const int frames = static_cast<int>(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i)
            backend.Step();
    }

    // Plays of one effect sound, with their volumes.
    std::vector<float> PlaysOf(const std::string& sound) const {
        // Volumes are in the order of playing, so the size is the number of plays and an empty
        // result means silence.
        std::vector<float> volumes;
        for (const auto& e : device->EventsOf(RecordingAudioDevice::EventKind::Play))
            if (e.clipPath == "Sound/Etc/" + sound) volumes.push_back(e.volume);
        return volumes;
    }

    // Null for an empty cell. The index is not checked, so it must lie within the grid.
    SvBlock* At(int index) const { return level->Blocks()[static_cast<std::size_t>(index)]; }
    // Cells are numbered row by row from the top left: at width 4, column 1 of row 2 is 1 + 2 * 4
    // = 9.
    int Cell(int column, int row) const { return column + row * info->Width; }
    Vector3 CellPosition(int index) const {
        // Taken from the background cell, which stays put, so it works even when the cell has no
        // block or its block is still falling.
        return level->BackgroundBlocks()[static_cast<std::size_t>(index)]->GetTransform().Position();
    }

    static eFruitType FruitOf(char c) {
        switch (c) {
        case 'B':
            return eFruitType::Blue;
        case 'G':
            return eFruitType::Green;
        case 'O':
            return eFruitType::Orange;
        case 'P':
            return eFruitType::Purple;
        case 'R':
            return eFruitType::Red;
        case 'Y':
            return eFruitType::Yellow;
        default:
            // Reached for a letter that names no fruit; Paint rejects it, so a typo fails the test
            // instead of making an odd block.
            return eFruitType::None;
        }
    }

    // Re-initialises every block in place, as a regeneration does: one letter per cell, rows
    // top first. B G O P R Y are fruit, '#' a stone.
    void Paint(const std::vector<std::string>& rows) {
        ASSERT_EQ(static_cast<int>(rows.size()), info->Height);
        for (int row = 0; row < info->Height; ++row) {
            ASSERT_EQ(static_cast<int>(rows[row].size()), info->Width) << rows[row];
            for (int column = 0; column < info->Width; ++column) {
                const int i = Cell(column, row);
                SvBlock* block = At(i);
                // Painting changes existing blocks and creates none, so the grid must be full when
                // it is called.
                ASSERT_NE(block, nullptr) << i;
                SvBlockData data;
                const char c = rows[row][column];
                if (c == '#') {
                    data.BlockType = eBlockType::Stone;
                    data.StoneType = eStoneType::Default;
                } else {
                    data.BlockType = eBlockType::Fruit;
                    data.FruitType = FruitOf(c);
                    ASSERT_NE(data.FruitType, eFruitType::None) << c;
                }
                data.Position = CellPosition(i);
                // Upper rows get the larger order: at height 4, row 0 gets 7 and row 3 gets 4.
                data.SortingOrder = info->Height - row + 3;
                data.Index = i;
                // Init reuses the same block object, so pointers a test took before painting stay
                // valid.
                block->Init(data);
            }
        }
    }

    // The grid as letters: '.' for an empty cell, '*' for a bomb.
    std::string Picture() const {
        std::string out;
        for (int row = 0; row < info->Height; ++row) {
            // The slash goes between rows, with none at the end, so a 2 x 2 board of reds reads
            // RR/RR.
            if (row) out += '/';
            for (int column = 0; column < info->Width; ++column) {
                // The empty check must come first, as the others call into the block. A fruit's
                // letter is picked by its enum value, so eFruitType has to count from 0 in the
                // order Blue, Green, Orange, Purple, Red, Yellow.
                const SvBlock* block = At(Cell(column, row));
                if (!block)
                    out += '.';
                else if (block->IsStoneBlock())
                    out += '#';
                else if (block->IsBombBlock())
                    out += '*';
                else
                    out += "BGOPRY"[static_cast<int>(block->FruitType())];
            }
        }
        return out;
    }

    static std::string TriggerOf(const SvBlock* block) {
        // The clips loop, so the last one triggered is still current however many frames have
        // passed. A block without an animator gives an empty string.
        const Animator* anim = block->GetNode().GetComponent<Animator>();
        return anim ? anim->CurrentClip() : "";
    }

    // Every block sits in the cell its index names.
    void ExpectIndexesMatchCells() const {
        const std::vector<SvBlock*> blocks = level->Blocks();
        // Empty cells are skipped. A block that has moved to cell 9 but still reports 5, for
        // example, fails with its cell number.
        for (std::size_t i = 0; i < blocks.size(); ++i)
            if (blocks[i]) {
                EXPECT_EQ(blocks[i]->Index(), static_cast<int>(i)) << "cell " << i;
            }
    }

    // Declared first, so it is created before the engine and destroyed after it, and messages from
    // both ends of the engine's life are captured.
    LogCapture log;
    std::filesystem::path resourceRoot;
    Engine engine;
    // Takes the engine by reference, so it must be declared after it; members are destroyed in
    // reverse order, so the backend goes first.
    HeadlessBackend backend{engine, kFrame};
    // The raw pointers here and below own nothing: SetUp fills them in, and the engine and its
    // nodes decide how long the objects live.
    RecordingAudioDevice* device = nullptr;
    SvRoot* root = nullptr;
    std::array<std::shared_ptr<const Sprite>, 6> fruitSprites;
    std::array<std::shared_ptr<const Sprite>, 3> bombSprites;
    std::shared_ptr<const Sprite> stoneSprite;
    std::shared_ptr<SvNetData_LevelInfo> info;
    SvScene_MainGame* match = nullptr;
    Node* popup = nullptr;
    Node* comboRoot = nullptr;
    Node* bgRoot = nullptr;
    Node* mainRoot = nullptr;
    SvLevel* level = nullptr;
};

} // namespace Kavro::Sorvane::Tests
