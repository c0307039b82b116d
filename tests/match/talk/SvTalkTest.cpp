// Characters and their abnormal states on a real match scene and board: queuing on the left and
// the mirrored right, the talk sequence with its frame and the stopped match, handing the state
// over, and the abnormal manager's stacking, durations in game time and effects on the match.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SvBase.h"
#include "app/SvRoot.h"
#include "data/SvNetDataCenter.h"
#include "framework/core/KEventHandler.h"
#include "framework/data/KDataInfoManager.h"
#include "match/SvBonusBadge.h"
#include "match/SvScene_MainGame.h"
#include "match/board/SvBlock.h"
#include "match/board/SvLevel.h"
#include "match/talk/SvAbnormal.h"
#include "match/talk/SvAbnormalManager.h"
#include "match/talk/SvCharacterData.h"
#include "match/talk/SvTalkManager.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/scene/NodeTemplate.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Kavro::Sorvane::Tests {

namespace {

// One engine frame is 0.02 s, so 50 frames make a second. Tolerances below are written as
// multiples of it, because a state can end up to a frame or so off its exact time.
constexpr float kFrame = 0.02f;

// Builds a character template from JSON text. The abnormal argument is spliced in unquoted and has
// to be a complete JSON object, while the talk line goes between quotes, so it must not hold an
// unescaped quote or backslash. CharacterImage refers to its child by the name "Image", so the two
// have to stay the same.
std::shared_ptr<NodeTemplate> Character(const std::string& name, const std::string& abnormal,
                                        const char* line) {
    return NodeTemplate::FromJson(R"({"name": ")" + name + R"(", "scale": [1, 1, 1], "components": [
        {"type": "Kavro.Sorvane.SvCharacterData", "fields": {
           "Abnormal": )" + abnormal + R"(, "MoveRate": [0.25, 0.1],
           "CharacterImage": {"node": "Image", "component": "Kavro.Image"}, "Talk": ")" +
                                      line + R"("}}],
      "children": [{"name": "Image", "components": [{"type": "Kavro.Image"}]}]})",
                                  name + ".template");
}

// Makes a new record on each call, which lets tests tell by pointer whether the manager kept the
// first record or took a later one. Param[0] is the score factor or the bomb kind, depending on
// the type.
std::shared_ptr<SvAbnormal> State(eAbnormalType type, float duration, int maxStack = 1, float param = 0) {
    auto abnormal = std::make_shared<SvAbnormal>();
    abnormal->abnormalType = type;
    abnormal->Duration = duration;
    abnormal->MaxStackCount = maxStack;
    abnormal->Param[0] = param;
    return abnormal;
}

// Raises the event directly, so a state can be tested without a character's talk. Tests look at
// the effect on the very next line, so they rely on the event being handled before this returns.
void Hand(const std::shared_ptr<SvAbnormal>& abnormal) {
    KEventHandler::ExecuteEvent(SvBase::OnActiveAbnormal, abnormal);
}

// Builds a fresh engine, talk stage, abnormal manager and match for each test. Grade, stage and
// the time scales are static and outlive the engine, which is why some are saved or reset around
// the test.
class SvTalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        KDataInfoManager::ResetInstance();
        // Filled by position, so the order here must match the members of Saved: grade, main
        // stage, sub stage.
        saved = {SvNetDataCenter::Grade, SvNetDataCenter::MainStage, SvNetDataCenter::SubStage};
        SvNetDataCenter::Grade = eGrade::Es3;
        SvNetDataCenter::MainStage = eMainStage::Stage1;
        SvNetDataCenter::SubStage = eSubStage::Stage1;
        // A fixed seed makes the random draws, such as the cell picked for a bomb, repeat from run
        // to run.
        engine.Random().SetSeed(7);
        backend.Step();

        root = engine.CreateNode("Root")->AddComponent<SvRoot>();
        abnormals = engine.CreateNode("Abnormals")->AddComponent<SvAbnormalManager>();

        Node* canvas = engine.CreateNode("Canvas");
        canvas->AddComponent<Canvas>();
        Node* stage = engine.CreateNode("Talk", canvas);
        // Kept inactive until the settings are filled in, so that the manager starts up with its
        // roots, frame, text and templates in place. The match node below is wired in the same
        // way.
        stage->SetActive(false);
        talk = stage->AddComponent<SvTalkManager>();
        // The order matters: index 0 is the left side, 1 the middle and 2 the right. Left() and
        // Right() read these same indexes.
        talk->Setting.Root = {Handle<Node>(engine.CreateNode("Left", stage)),
                              Handle<Node>(engine.CreateNode("Middle", stage)),
                              Handle<Node>(engine.CreateNode("Right", stage))};
        frame = engine.CreateNode("Frame", stage)->AddComponent<Image>();
        line = engine.CreateNode("Line", stage)->AddComponent<Text>();
        talk->Setting.TextFrameImage = frame;
        talk->Setting.TalkText = line;
        // The position in this list is the number given to AddCharacter: 0 brings the score state,
        // 1 the timer state and 2 the bomb.
        talk->Setting.CharacterTemplates = {
            Character("C1", R"({"abnormalType": "Score", "Duration": 20, "MaxStackCount": 3,
                               "Param": [2, 0, 0, 0, 0]})",
                      "점수가 <color=red>두 배</color>!"),
            Character("C2", R"({"abnormalType": "Timer", "Duration": 20})", "시간이 멈춰요"),
            Character("C3", R"({"abnormalType": "Bomb", "Duration": 5, "Param": [1, 0, 0, 0, 0]})", "폭탄!")};
        stage->SetActive(true);

        Node* matchNode = engine.CreateNode("Match");
        matchNode->SetActive(false);
        match = matchNode->AddComponent<SvScene_MainGame>();
        level = matchNode->AddComponent<SvLevel>();
        level->Setting.BlockBGRoot = engine.CreateNode("Cells", matchNode);
        level->Setting.BlockMainRoot = engine.CreateNode("Blocks", matchNode);
        level->Setting.BlockBGTemplate = NodeTemplate::FromJson(
            R"({"name": "Cell", "components": [{"type": "Kavro.SpriteRenderer"}]})", "Cell");
        level->Setting.BlockMainTemplate = NodeTemplate::FromJson(
            R"({"name": "Block", "components": [{"type": "Kavro.Sorvane.SvBlock"}, {"type": "Kavro.SpriteRenderer"}]})",
            "Block");
        // The root has to know the match before the match node is activated on the next line.
        root->Manager.MainGame = Handle<KScene>(match);
        matchNode->SetActive(true);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a board
        // that was not built.
        ASSERT_EQ(level->Blocks().size(), 36u) << "the first level's board";
    }

    void TearDown() override {
        SvNetDataCenter::Grade = saved.grade;
        SvNetDataCenter::MainStage = saved.main;
        SvNetDataCenter::SubStage = saved.sub;
        // A test may end while a timer state is still running, as the one with two characters
        // does. Without this the next test would start with its countdown stopped.
        SvScene_MainGame::TimerTimeScale = 1;
        KDataInfoManager::ResetInstance();
    }

    // The start popup confirmed: game time runs.
    void Play() { match->OnClick_OK(); }

    // Entries of Blocks() can be null, so the pointer is checked before the block is asked
    // anything.
    int Bombs() const {
        const std::vector<SvBlock*> blocks = level->Blocks();
        return static_cast<int>(
            std::count_if(blocks.begin(), blocks.end(), [](SvBlock* b) { return b && b->IsBombBlock(); }));
    }

    Node* Left() const { return talk->Setting.Root[0].Get(); }
    Node* Right() const { return talk->Setting.Root[2].Get(); }

    // The static grade and stage as they were before the test, written back in TearDown.
    struct Saved {
        eGrade grade;
        eMainStage main;
        eSubStage sub;
    } saved{};
    Engine engine;
    // Holds a reference to the engine, so it is declared after it and is destroyed before it.
    HeadlessBackend backend{engine, kFrame};
    SvRoot* root = nullptr;
    SvAbnormalManager* abnormals = nullptr;
    SvTalkManager* talk = nullptr;
    Image* frame = nullptr;
    Text* line = nullptr;
    SvScene_MainGame* match = nullptr;
    SvLevel* level = nullptr;
};

} // namespace

// ---- the talk manager ----

TEST_F(SvTalkTest, OnCreationTheFrameIsHiddenAndBothFrameAndLineAreTransparent) {
    EXPECT_EQ(SvTalkManager::Instance(), talk);
    EXPECT_FALSE(frame->GetNode().ActiveSelf());
    EXPECT_FALSE(talk->IsTalkShown());
    // Both are fully transparent but keep different base colours, black for the frame and white
    // for the text, so a fade has to change more than a shared colour.
    EXPECT_EQ(frame->GetColor(), (Color{0, 0, 0, 0}));
    EXPECT_EQ(line->GetColor(), (Color{1, 1, 1, 0}));
    EXPECT_EQ(line->GetText(), "");
    EXPECT_TRUE(talk->CanEnter());
    // The counter starts at 1 and goes up by one per call. Nothing has been queued yet, so these
    // are the first two numbers.
    EXPECT_EQ(talk->createGuid(), 1);
    EXPECT_EQ(talk->createGuid(), 2);

    // A second manager does not take over.
    Node* other = engine.CreateNode("OtherTalk");
    other->AddComponent<SvTalkManager>();
    EXPECT_EQ(SvTalkManager::Instance(), talk);
}

// Both characters are added without a step in between, so neither has started its turn and the
// queue still holds two. The nodes are placed under their roots at once, before the talk begins.
TEST_F(SvTalkTest, TheFirstCharacterStandsLeftAndOneArrivingWhileTheLeftIsTakenStandsRightMirrored) {
    talk->AddCharacter(0);
    ASSERT_EQ(Left()->ChildCount(), 1u);
    Node* first = Left()->Child(0);
    auto* firstData = first->GetComponent<SvCharacterData>();
    EXPECT_FLOAT_EQ(first->GetTransform().LocalScale().x, 1);
    EXPECT_FLOAT_EQ(firstData->MoveRate.x, 0.25f);
    EXPECT_FLOAT_EQ(firstData->MoveRate.y, 0.1f);
    EXPECT_FLOAT_EQ(firstData->CharacterImage->Alpha(), 0) << "queued characters are invisible";

    talk->AddCharacter(1);
    ASSERT_EQ(Right()->ChildCount(), 1u);
    Node* second = Right()->Child(0);
    auto* secondData = second->GetComponent<SvCharacterData>();
    // Mirroring negates the x scale, which flips the picture, and both parts of MoveRate, which
    // turns the walk round: 0.25 and 0.1 become -0.25 and -0.1.
    EXPECT_FLOAT_EQ(second->GetTransform().LocalScale().x, -1);
    EXPECT_FLOAT_EQ(secondData->MoveRate.x, -0.25f);
    EXPECT_FLOAT_EQ(secondData->MoveRate.y, -0.1f);
    EXPECT_EQ(talk->QueuedCount(), 2u);
    EXPECT_EQ(talk->Setting.Root[1]->ChildCount(), 0u) << "the middle is never used";

    // Each walks to its own side: a quarter of the canvas width, mirrored on the right.
    const float width = 1920;
    // Full opacity serves as the sign of arrival, since the walk has to be finished by then. With
    // a width of 1920 the left character stands at 0.25 × 1920 = 480 and the right one at -480.
    ASSERT_TRUE(backend.RunUntil([&] { return firstData->CharacterImage->Alpha() >= 1; }, 100));
    EXPECT_NEAR(firstData->CharacterImage->GetRectTransform().AnchoredPosition().x, 0.25f * width, 0.01f);
    ASSERT_TRUE(backend.RunUntil([&] { return secondData->CharacterImage->Alpha() >= 1; }, 200));
    EXPECT_NEAR(secondData->CharacterImage->GetRectTransform().AnchoredPosition().x, -0.25f * width, 0.01f);
}

TEST_F(SvTalkTest, ACharacterTalksAndLeavesThenHandsOverItsStateWithTheMatchStoppedMeanwhile) {
    Play();
    ASSERT_EQ(SvScene_MainGame::TimeScale, 1);
    talk->AddCharacter(0);
    // A handle turns false once its node is destroyed, which a plain pointer would not show. The
    // wait for the character to go depends on this.
    Handle<Node> character(Left()->Child(0));
    auto* data = character->GetComponent<SvCharacterData>();
    Image* image = data->CharacterImage.Get();
    // Taken while the character still exists, so that the record handed over at the end can be
    // compared by identity and not just by its values.
    const std::shared_ptr<SvAbnormal> handed = data->Abnormal;
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed->abnormalType, eAbnormalType::Score) << "the template's inline values";
    EXPECT_FLOAT_EQ(handed->Duration, 20);
    EXPECT_EQ(handed->MaxStackCount, 3);
    EXPECT_FLOAT_EQ(handed->Param[0], 2);

    // The turn begins within a single frame: the line is set, the frame shown, entry closed to
    // others and the match stopped with picking disabled.
    backend.Step();
    EXPECT_TRUE(talk->IsTalkShown());
    EXPECT_FALSE(talk->CanEnter());
    EXPECT_EQ(SvScene_MainGame::TimeScale, 0);
    EXPECT_FALSE(match->canPicking());
    EXPECT_EQ(line->GetText(), data->Talk);

    // Frames of 0.02 s: the frame fades up in 0.5 s, the character in 0.75 s, the line types in 1 s.
    backend.StepFrames(27);
    EXPECT_NEAR(frame->Alpha(), 0.9f, 0.01f);
    EXPECT_NEAR(line->Alpha(), 1, 0.01f);
    EXPECT_GT(line->VisibleCharacters(), 0);
    EXPECT_LT(line->VisibleCharacters(), line->CharacterCount()) << "still typing";
    // Now 54 frames, or 1.08 s, so typing and the walk in are both complete. A negative visible
    // count is accepted as the whole line being shown.
    backend.StepFrames(26);
    EXPECT_TRUE(line->VisibleCharacters() < 0 || line->VisibleCharacters() >= line->CharacterCount());
    EXPECT_FLOAT_EQ(image->Alpha(), 1);
    const float stageX = image->GetRectTransform().AnchoredPosition().x;
    EXPECT_NEAR(stageX, 0.25f * 1920, 0.01f);

    // 0.5 s later it leaves; the frame fades with it as nobody else waits.
    backend.StepFrames(20);
    EXPECT_FLOAT_EQ(image->GetRectTransform().AnchoredPosition().x, stageX) << "waiting";
    EXPECT_FALSE(talk->CanEnter());
    backend.StepFrames(10);
    EXPECT_TRUE(talk->CanEnter());
    EXPECT_LT(image->GetRectTransform().AnchoredPosition().x, stageX);
    EXPECT_TRUE(abnormals->ActiveAbnormals().empty()) << "handed over only once it has left";
    // The end comes in two stages: first the frame goes and the match resumes, and later the
    // character is destroyed and its state handed over. That is why there are two separate waits.
    ASSERT_TRUE(backend.RunUntil([&] { return !talk->IsTalkShown(); }, 100));
    EXPECT_EQ(SvScene_MainGame::TimeScale, 1);
    EXPECT_TRUE(match->canPicking());
    EXPECT_LT(image->GetRectTransform().AnchoredPosition().x, -0.125f * 1920) << "off to the far side";

    ASSERT_TRUE(backend.RunUntil([&] { return !character; }, 100));
    EXPECT_EQ(abnormals->ActiveAbnormals().size(), 1u);
    EXPECT_EQ(abnormals->ActiveAbnormals().count(handed), 1u) << "the very record, kept past its character";
    // One stack of a state with factor 2 gives a rate of 2.
    EXPECT_FLOAT_EQ(match->StageInfo.ScoreRate, 2);
}

TEST_F(SvTalkTest, TwoCharactersBackToBackKeepTheFrameUpAndTheMatchStoppedUntilTheSecondHasLeft) {
    Play();
    talk->AddCharacter(0);
    talk->AddCharacter(1);
    Handle<Node> first(Left()->Child(0));
    Handle<Node> second(Right()->Child(0));
    Image* secondImage = second->GetComponent<SvCharacterData>()->CharacterImage.Get();

    backend.Step();
    // The first character has been taken off the queue by this step, leaving the second.
    EXPECT_EQ(talk->QueuedCount(), 1u) << "one character per turn";
    bool secondEnteredWhileFirstLeft = false;
    int frames = 0;
    // Ends when the frame disappears, with 400 frames as a bound so that a stuck talk fails
    // instead of hanging. The loop condition also keeps secondImage valid, since it belongs to the
    // second character's node.
    while (second && frames++ < 400) {
        if (!talk->IsTalkShown()) break;
        EXPECT_EQ(SvScene_MainGame::TimeScale, 0);
        // Records the overlap: the second is already fading in while the first still exists. The
        // stopped match is checked in the same frames, so a brief resume between the two talks
        // would be caught.
        if (first && secondImage->Alpha() > 0) secondEnteredWhileFirstLeft = true;
        backend.Step();
    }
    EXPECT_TRUE(secondEnteredWhileFirstLeft);
    EXPECT_FALSE(first) << "the first had left before the frame went";
    EXPECT_TRUE(second) << "the frame goes as the last character leaves";
    EXPECT_FALSE(talk->IsTalkShown());
    EXPECT_EQ(SvScene_MainGame::TimeScale, 1);

    // The score state came from the first character and the timer state from the second. Both are
    // in force together, as states of different kinds do not replace one another.
    ASSERT_TRUE(backend.RunUntil([&] { return !second; }, 100));
    EXPECT_FLOAT_EQ(match->StageInfo.ScoreRate, 2);
    EXPECT_EQ(SvScene_MainGame::TimerTimeScale, 0);
}

TEST_F(SvTalkTest, CharactersThatCannotComeAreRefusedQuietlyOrWithALogLine) {
    struct Case {
        const char* what;
        int character;
        bool clearTemplate;
        const char* logged; // nullptr: nothing logged
    };
    // Three templates make 0 to 2 the valid numbers, so -1 and 3 are the nearest values outside.
    // An empty slot inside the range is refused silently, unlike a number out of range.
    const std::vector<Case> cases = {
        {"no template", 1, true, nullptr},
        {"below the characters", -1, false, "SvTalkManager::AddCharacter - there is no character -1"},
        {"past the characters", 3, false, "SvTalkManager::AddCharacter - there is no character 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy of the list keeps the cleared template alive, so it can be put back for the next
        // case.
        auto kept = talk->Setting.CharacterTemplates;
        if (c.clearTemplate) talk->Setting.CharacterTemplates[1].reset();
        // Created anew for each case, so that the count does not include lines logged by an
        // earlier one.
        LogCapture log;
        talk->AddCharacter(c.character);
        if (c.logged) {
            EXPECT_EQ(log.Count(LogLevel::Error, c.logged), 1);
        } else {
            EXPECT_TRUE(log.Entries().empty());
        }
        EXPECT_EQ(talk->QueuedCount(), 0u);
        EXPECT_EQ(Left()->ChildCount() + Right()->ChildCount(), 0u);
        talk->Setting.CharacterTemplates = kept;
    }

    // A template without character data is placed but never talks.
    talk->Setting.CharacterTemplates[2] = NodeTemplate::FromJson(R"({"name": "Extra"})", "Extra.template");
    // The node is placed on the left although nothing joins the queue, so the number of children
    // alone does not tell whether someone is waiting.
    talk->AddCharacter(2);
    EXPECT_EQ(Left()->ChildCount(), 1u);
    EXPECT_EQ(talk->QueuedCount(), 0u);
    backend.StepFrames(5);
    EXPECT_FALSE(talk->IsTalkShown());
}

// ---- the abnormal manager ----

TEST_F(SvTalkTest, ScoreStatesStackUpToTheirLimitAndTheRateReturnsToOneWhenTheyExpire) {
    Play();
    // The rate is the factor times the stack count: 2×1, 2×2, 2×3, and then 6 again because the
    // fourth state meets the limit of three.
    const std::vector<float> rates = {2, 4, 6, 6};
    std::shared_ptr<SvAbnormal> first;
    for (float rate : rates) {
        auto state = State(eAbnormalType::Score, 1, 3, 2);
        if (!first) first = state;
        Hand(state);
        EXPECT_FLOAT_EQ(match->StageInfo.ScoreRate, rate);
    }
    ASSERT_EQ(abnormals->ActiveAbnormals().size(), 1u);
    EXPECT_EQ(*abnormals->ActiveAbnormals().begin(), first) << "repeats refresh the first record";
    EXPECT_EQ(first->CurrentStackCount, 3);

    // The states last 1 s, so after 1.1 s the rate must be back at one. The further step gives the
    // manager time to clear the expired record from both of its sets.
    backend.RunSeconds(1.1f);
    EXPECT_FLOAT_EQ(match->StageInfo.ScoreRate, 1);
    backend.Step();
    EXPECT_TRUE(abnormals->ActiveAbnormals().empty());
    EXPECT_TRUE(abnormals->RemoveAbnormals().empty());
}

TEST_F(SvTalkTest, ARepeatKeepsTheLongerDurationAndDurationsRunOnGameTime) {
    Play();
    auto first = State(eAbnormalType::Score, 2, 3, 2);
    // No frame runs between the three calls, so the durations can be compared exactly: the longer
    // of 2 and 1 is 2, then the longer of 2 and 3 is 3.
    Hand(first);
    Hand(State(eAbnormalType::Score, 1, 3, 2));
    EXPECT_FLOAT_EQ(first->Duration, 2) << "a shorter repeat does not shorten it";
    Hand(State(eAbnormalType::Score, 3, 3, 2));
    EXPECT_FLOAT_EQ(first->Duration, 3) << "a longer one extends it";

    // Stopped: the duration stands still while the engine runs on.
    SvScene_MainGame::SetTimeScale(0);
    // Five engine seconds would be more than enough to end a 3 s state if it ran on engine time.
    backend.RunSeconds(5);
    EXPECT_NEAR(first->Duration, 3, 2 * kFrame);
    SvScene_MainGame::SetTimeScale(1);
    // About 0.1 s is left here, so all three stacks still count and the rate is 2×3 = 6. The next
    // 0.2 s passes the end, and the whole stack goes at once rather than one layer at a time.
    backend.RunSeconds(2.9f);
    EXPECT_FLOAT_EQ(match->StageInfo.ScoreRate, 6);
    backend.RunSeconds(0.2f);
    EXPECT_FLOAT_EQ(match->StageInfo.ScoreRate, 1);
}

TEST_F(SvTalkTest, ATimerStateStopsTheCountdownButNotTheHintTimer) {
    Play();
    backend.StepFrames(2);
    Hand(State(eAbnormalType::Timer, 2));
    // TimerTimeScale holds back just the countdown. TimeScale, which a talk sets to 0, stops the
    // match's game time and with it the durations of states.
    EXPECT_EQ(SvScene_MainGame::TimerTimeScale, 0);
    // The reference values are read one frame after the state arrives, so the comparison starts
    // with the countdown already stopped.
    backend.Step();
    const float time = match->StageInfo.Time;
    const float hint = match->StageInfo.HintDelay;
    backend.RunSeconds(1.5f);
    EXPECT_FLOAT_EQ(match->StageInfo.Time, time);
    // HintDelay counts up with game time, so its growth also measures how long the state has
    // lasted.
    EXPECT_NEAR(match->StageInfo.HintDelay - hint, 1.5f, 2 * kFrame);

    ASSERT_TRUE(backend.RunUntil([] { return SvScene_MainGame::TimerTimeScale == 1; }, 100));
    EXPECT_NEAR(match->StageInfo.HintDelay - hint, 2, 3 * kFrame) << "it lasted 2 s of game time";
    const float resumed = match->StageInfo.Time;
    backend.RunSeconds(1);
    // Time counts down, hence the earlier value minus the later one.
    EXPECT_NEAR(resumed - match->StageInfo.Time, 1, 2 * kFrame);
}

TEST_F(SvTalkTest, EachBombStateReceivedMakesOneBombAndABoardOfEmptyCellsMakesNone) {
    Play();
    ASSERT_EQ(Bombs(), 0);
    // The kind is passed as a float. A fraction must not stop it from being read: 1.7 has to give
    // a horizontal bomb.
    Hand(State(eAbnormalType::Bomb, 5, 1, 1.7f));
    EXPECT_EQ(Bombs(), 1);
    for (SvBlock* block : level->Blocks()) {
        if (block && block->IsBombBlock()) {
            EXPECT_EQ(block->BombType(), eBombType::Horizontal);
        }
    }
    // With a stack limit of one the repeat adds no record, yet the bomb is still made. For bombs
    // the effect belongs to each state received, not to the stack count.
    Hand(State(eAbnormalType::Bomb, 5, 1, 1));
    EXPECT_EQ(abnormals->ActiveAbnormals().size(), 1u) << "stacked, not kept";
    EXPECT_EQ(Bombs(), 2) << "stacked, yet one more bomb";

    // Every cell empty: 101 draws find nothing, and nothing breaks.
    for (SvBlock* block : level->Blocks())
        if (block) engine.DestroyImmediate(&block->GetNode());
    // The list keeps its 36 entries after the blocks are destroyed, so the draw below really does
    // run over empty cells and not over an empty list.
    ASSERT_EQ(level->Blocks().size(), 36u);
    Hand(State(eAbnormalType::Bomb, 5, 1, 1));
    EXPECT_EQ(Bombs(), 0);

    LogCapture log;
    // Called directly, past the event and the stacking, to reach the branch for a kind number that
    // has no bomb.
    abnormals->applyAbnormal(true, *State(eAbnormalType::Bomb, 5, 1, 7));
    EXPECT_TRUE(log.Contains("SvAbnormalManager::applyAbnormal - there is no bomb kind 7"));
}

TEST_F(SvTalkTest, AStateOfAKindThatJustExpiredStartsAfreshInsteadOfReviving) {
    Play();
    // Half a frame long, so it expires in the first frame of game time that passes.
    Hand(State(eAbnormalType::Timer, kFrame / 2));
    // Stops in the short interval where the effect has been undone but the record still waits for
    // removal. A state of the same kind arriving now must not be stacked onto that dying record.
    ASSERT_TRUE(backend.RunUntil([&] { return !abnormals->RemoveAbnormals().empty(); }, 5));
    EXPECT_EQ(SvScene_MainGame::TimerTimeScale, 1);

    auto fresh = State(eAbnormalType::Timer, 1);
    Hand(fresh);
    EXPECT_EQ(SvScene_MainGame::TimerTimeScale, 0);
    // This step carries out the pending removal. If the new state had been merged into the old
    // record it would vanish here, and the countdown could stay stopped with nothing left to
    // restart it.
    backend.Step();
    ASSERT_EQ(abnormals->ActiveAbnormals().size(), 1u);
    EXPECT_EQ(*abnormals->ActiveAbnormals().begin(), fresh);
    EXPECT_EQ(SvScene_MainGame::TimerTimeScale, 0);
    backend.RunSeconds(1.1f);
    EXPECT_EQ(SvScene_MainGame::TimerTimeScale, 1) << "the countdown is not frozen for good";
}

TEST_F(SvTalkTest, AnEventWithoutAStateIsLoggedAndAStateOfNoKindChangesNothing) {
    Play();
    LogCapture log;
    // A null record has to be reported and dropped without being read.
    Hand(nullptr);
    EXPECT_TRUE(log.Contains("SvAbnormalManager::OnActiveAbnormal - there is no abnormal state"));
    Hand(State(eAbnormalType::None, 1));
    EXPECT_FLOAT_EQ(match->StageInfo.ScoreRate, 1);
    EXPECT_EQ(SvScene_MainGame::TimerTimeScale, 1);

    // Disabled, the manager no longer listens.
    abnormals->GetNode().SetActive(false);
    Hand(State(eAbnormalType::Score, 5, 1, 3));
    EXPECT_FLOAT_EQ(match->StageInfo.ScoreRate, 1);
}

} // namespace Kavro::Sorvane::Tests

namespace Kavro::Sorvane::Tests {

// The badges beside the score and the clock: each shows its own kind while it runs, with the
// factor in force and the whole seconds left, follows stacking and game time, and hides when
// the state expires; a bomb has no badge.
TEST_F(SvTalkTest, BonusBadgesShowTheRunningBonusAndItsSecondsLeft) {
    // The badge sits on the outer node and hides its inner panel. The outer node therefore stays
    // active while nothing is shown, and the badge can bring the panel back when a state arrives.
    auto makeBadge = [&](const char* name, eAbnormalType kind) {
        Node* node = engine.CreateNode(name);
        node->SetActive(false);
        auto* badge = node->AddComponent<SvBonusBadge>();
        badge->abnormalType = kind;
        Node* panel = engine.CreateNode("Panel", node);
        badge->Panel = Handle<Node>(panel);
        badge->Label = engine.CreateNode("Label", panel)->AddComponent<Text>();
        badge->Seconds = engine.CreateNode("Seconds", panel)->AddComponent<Text>();
        node->SetActive(true);
        return badge;
    };
    SvBonusBadge* score = makeBadge("ScoreBadge", eAbnormalType::Score);
    SvBonusBadge* clock = makeBadge("TimerBadge", eAbnormalType::Timer);
    // Turns a badge into one string, so the table below can compare visibility, label and seconds
    // in a single check.
    auto shown = [](SvBonusBadge* b) {
        return b->Panel->ActiveSelf() ? b->Label->text + " " + b->Seconds->text : std::string("hidden");
    };
    Play();
    backend.Step();
    EXPECT_EQ(shown(score), "hidden");
    EXPECT_EQ(shown(clock), "hidden");

    // One row of a running story. Time adds up from row to row, so rows cannot be reordered or
    // removed without working out the later seconds again.
    struct Step {
        const char* what;
        std::shared_ptr<SvAbnormal> handed; // null: none
        float seconds;                      // of game time run after it
        std::string score, clock;
    };
    // Seconds are rounded up. The score state starts at 12 s: after 0.1 s 11.9 shows as 12, after
    // 1.1 s 10.9 shows as 11. The shorter repeat raises the factor to 4 but leaves the time alone.
    // After 9.4 s in all 2.6 shows as 3, and after 12.4 s the badge is hidden.
    const Step steps[] = {
        {"a score bonus", State(eAbnormalType::Score, 12, 3, 2), 0.1f, "점수 ×2 12초", "hidden"},
        {"a second later", nullptr, 1.0f, "점수 ×2 11초", "hidden"},
        {"stacked", State(eAbnormalType::Score, 5, 3, 2), 0.1f, "점수 ×4 11초", "hidden"},
        {"the clock stops too", State(eAbnormalType::Timer, 8), 0.1f, "점수 ×4 11초", "시계 멈춤 8초"},
        {"a bomb shows no badge", State(eAbnormalType::Bomb, 1, 1, 0), 0.1f, "점수 ×4 11초", "시계 멈춤 8초"},
        {"the clock runs again", nullptr, 8.0f, "점수 ×4 3초", "hidden"},
        {"the score bonus is over", nullptr, 3.0f, "hidden", "hidden"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.handed) Hand(s.handed);
        backend.RunSeconds(s.seconds);
        EXPECT_EQ(shown(score), s.score);
        EXPECT_EQ(shown(clock), s.clock);
    }

    // While the match stands still (a character talks), so do the seconds.
    Hand(State(eAbnormalType::Timer, 8));
    backend.RunSeconds(0.1f);
    SvScene_MainGame::SetTimeScale(0);
    // 7.9 s are left when the match stops, shown as 8. If the badge followed engine time, these
    // three seconds would bring it down to 5.
    backend.RunSeconds(3);
    EXPECT_EQ(shown(clock), "시계 멈춤 8초");
    // The scale is static, so it is set back to running before the test ends.
    SvScene_MainGame::SetTimeScale(1);

    // A fractional factor keeps its decimal, while whole ones appear above without any, as in ×2.
    EXPECT_EQ(SvBonusBadge::LabelFor(*State(eAbnormalType::Score, 1, 1, 1.5f)), "점수 ×1.5");
    // Rounding up keeps the badge at 1 until the time is really over, and a duration below zero
    // shows as 0 rather than as a negative number.
    EXPECT_EQ(SvBonusBadge::SecondsFor(0.01f), "1초");
    EXPECT_EQ(SvBonusBadge::SecondsFor(-0.5f), "0초");
}

} // namespace Kavro::Sorvane::Tests
