// The quiz board on a real match scene: the pool of the grade and main stage, its rounds, the
// layout of PICK and OX quizzes, the slide in and out on engine time (also while the match is
// stopped), answering right and wrong with their marks, counts, sounds and the character a
// right answer sends, and the presses that must be ignored.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SvRoot.h"
#include "data/SvDataInfoManager.h"
#include "data/SvNetDataCenter.h"
#include "framework/data/KDataInfoManager.h"
#include "framework/presentation/KSoundManager.h"
#include "match/SvScene_MainGame.h"
#include "match/quiz/SvQuiz.h"
#include "match/talk/SvTalkManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/RecordingAudioDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/NodeTemplate.h"
#include "platform/scene/SceneFile.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/platform/audio/TestSounds.h"

namespace Kavro::Sorvane::Tests {

namespace {

// Runs the quiz board on a match scene built in code, from choosing the pool to the board sliding
// away. StartMatch fills the quiz table and activates the match node, which makes SvQuiz build its
// pool; MakeQuiz then opens a quiz, the board slides down, and OnClick_Answer marks the choice and
// updates the match's StageInfo. Tests advance time themselves in frames of 0.02 s, so a limit of
// 100 frames is 2 s. Grade, main stage, data table and resource roots are shared statics, so SetUp
// sets them before the scene is built and TearDown restores or resets them.
constexpr float kFrame = 0.02f;

// Builds a quiz with four text answers; answerIndex counts from 1, as the answer buttons do.
std::shared_ptr<SvDataInfo_Quiz> Pick(int key, int stage, std::string question,
                                      std::vector<std::string> answers, int answerIndex) {
    auto quiz = std::make_shared<SvDataInfo_Quiz>();
    quiz->Key = key;
    quiz->QuizType = eQuizType::PICK;
    quiz->Stage = stage;
    quiz->Question = std::move(question);
    // Fills up a shorter list with empty texts, so the four reads below are valid for the two
    // answers of an OX quiz too.
    answers.resize(4);
    quiz->CustomParam1 = answers[0];
    quiz->CustomParam2 = answers[1];
    quiz->CustomParam3 = answers[2];
    quiz->CustomParam4 = answers[3];
    quiz->AnswerIndex = answerIndex;
    return quiz;
}

// The right text is the first one given, "가". The board shuffles the answers, so tests look for
// the button showing that text instead of pressing button 1.
std::shared_ptr<SvDataInfo_Quiz> Simple(int key, int stage) {
    return Pick(key, stage, "질문 " + std::to_string(key), {"가", "나", "다", "라"}, 1);
}

// Reuses Pick and then changes the type. The right answer is 1 for O and 2 for X.
std::shared_ptr<SvDataInfo_Quiz> OX(int key, int answerIndex) {
    auto quiz = Pick(key, 1, "맞으면 O", {"O", "X"}, answerIndex);
    quiz->QuizType = eQuizType::OX;
    return quiz;
}

// A character that shows up and says one word.
const char* kCharacterTemplate = R"({"name": "Character", "components": [
    {"type": "Kavro.Sorvane.SvCharacterData", "fields": {
       "MoveRate": [0.25, 0], "CharacterImage": {"node": "Image", "component": "Kavro.Image"}, "Talk": "좋아!"}}],
  "children": [{"name": "Image", "components": [{"type": "Kavro.Image"}]}]})";

// Owns an engine with a headless backend, a quiz board, a talk stage and an inactive match node.
// Each test decides when the match starts, because the pool depends on what the table and the
// stage hold at that moment.
class SvQuizTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep tests that run in parallel out of each other's
        // folder; anything left by an earlier run under the same name is removed first.
        resourceRoot = std::filesystem::temp_directory_path() /
                       ("svquiz-" + std::to_string(::getpid()) + "-" + test->name());
        std::filesystem::remove_all(resourceRoot);
        for (const char* sound : {"18. QuizBoard", "18. CorrectAnswer", "18. WrongAnswer"})
            WriteWav(sound);
        // Roots and data manager are set before the nodes are made, since the root's start-up
        // already loads data through them.
        Resources::SetRoots({resourceRoot});
        KDataInfoManager::ResetInstance();
        // Both are statics that outlive the test, so the old values are kept for TearDown.
        savedGrade = SvNetDataCenter::Grade;
        savedStage = SvNetDataCenter::MainStage;
        SvNetDataCenter::Grade = eGrade::Es3;
        SvNetDataCenter::MainStage = eMainStage::Stage1;

        // The audio system has to be installed before its device can be fetched. The recording
        // device gives the tests the clip path and volume of each play.
        HeadlessBackend::InstallSystems(engine);
        device = dynamic_cast<RecordingAudioDevice*>(AudioSystem::Of(engine)->Device());
        backend.Step();

        engine.CreateNode("Sound")->AddComponent<KSoundManager>();
        root = engine.CreateNode("Root")->AddComponent<SvRoot>();
        // The root's start-up loads the (absent) data file; the quizzes are put in afterwards.
        table = SvDataInfoManager::Instance();

        Node* canvas = engine.CreateNode("Canvas");
        canvas->AddComponent<Canvas>();
        BuildBoard(canvas);
        BuildTalk(canvas);

        matchNode = engine.CreateNode("Match");
        // Made inactive before its components are added, so the quiz doesn't start until
        // StartMatch activates the node with the settings and the table in place.
        matchNode->SetActive(false);
        match = matchNode->AddComponent<SvScene_MainGame>();
        quiz = matchNode->AddComponent<SvQuiz>();
        // The test keeps its own copy of the settings, whose handles lead to the same nodes, so it
        // can read the board without going through the quiz.
        quiz->Setting = setting;
        quiz->RightChoiceMark = rightChoice;
        root->Manager.MainGame = Handle<KScene>(match);
    }

    void TearDown() override {
        SvNetDataCenter::Grade = savedGrade;
        SvNetDataCenter::MainStage = savedStage;
        KDataInfoManager::ResetInstance();
        // Reads still running may have files of the folder open, so they finish before the roots
        // are dropped and the folder is deleted.
        Resources::WaitForPendingReads();
        Resources::SetRoots({});
        std::filesystem::remove_all(resourceRoot);
    }

    void WriteWav(const std::string& name) {
        TestSounds::WriteSineWav(resourceRoot / "Sound" / "Etc" / (name + ".wav"), 0.1);
    }

    static RectTransform* Placed(Node* node, Vector2 at) {
        // Takes the RectTransform the node already has, if any, and adds one only when it is
        // missing, so a node never ends up with two.
        auto* rect = node->GetComponent<RectTransform>();
        if (!rect) rect = node->AddComponent<RectTransform>();
        rect->SetAnchoredPosition(at);
        return rect;
    }

    void BuildBoard(Node* canvas) {
        Node* board = engine.CreateNode("Board", canvas);
        // The x of 40 has no part in the slide; it lets a test see that only y changes.
        setting.QuestionRoot = Placed(board, {40, 0});
        Node* question = engine.CreateNode("Question", board);
        setting.QuestionText = question->AddComponent<Text>();
        Node* texts = engine.CreateNode("Texts", board);
        Node* pictures = engine.CreateNode("Pictures", board);
        // The order matters: entry 0 holds the text answers of a PICK quiz and entry 1 the
        // pictures of an OX quiz.
        setting.AnswerRoots = {Handle<Node>(texts), Handle<Node>(pictures)};
        for (int i = 0; i < 4; ++i) {
            Node* answer = engine.CreateNode("Answer" + std::to_string(i + 1), texts);
            setting.AnswerType1Texts[i] = answer->AddComponent<Text>();
            // Gives x values of -300, -100, 100 and 300, so each button has its own place and a
            // mark put on the wrong one is noticed.
            Placed(answer, {-300.0f + 200.0f * static_cast<float>(i), -200});
        }
        for (int i = 0; i < 2; ++i) {
            Node* answer = engine.CreateNode(i == 0 ? "O" : "X", pictures);
            setting.AnswerType2Images[i] = answer->AddComponent<Image>();
            Placed(answer, {i == 0 ? -150.0f : 150.0f, -100});
        }
        for (int i = 0; i < 2; ++i) {
            Node* mark = engine.CreateNode(i == 0 ? "RightMark" : "WrongMark", board);
            Image* image = mark->AddComponent<Image>();
            // The right mark is revealed through its fill amount, which an image only uses for
            // drawing in this type.
            image->type = Image::Type::Filled;
            // Entry 0 is the right mark and entry 1 the wrong one; RightMark and WrongMark read
            // them by these positions.
            setting.OXImage[i] = image;
        }
        Node* frame = engine.CreateNode("RightChoice", board);
        frame->AddComponent<Image>();
        rightChoice = Handle<RectTransform>(Placed(frame, {0, 0}));
    }

    void BuildTalk(Node* canvas) {
        Node* stage = engine.CreateNode("Talk", canvas);
        // The stage is kept inactive while its settings are filled and activated at the end, so
        // the manager doesn't start with half of them.
        stage->SetActive(false);
        talk = stage->AddComponent<SvTalkManager>();
        talk->Setting.Root = {Handle<Node>(engine.CreateNode("Left", stage)),
                              Handle<Node>(engine.CreateNode("Middle", stage)),
                              Handle<Node>(engine.CreateNode("Right", stage))};
        talk->Setting.TextFrameImage = engine.CreateNode("Frame", stage)->AddComponent<Image>();
        talk->Setting.TalkText = engine.CreateNode("Line", stage)->AddComponent<Text>();
        characterTemplate = NodeTemplate::FromJson(kCharacterTemplate, "Character.template");
        // The same template fills all three places, so whichever is picked, the same character
        // appears.
        talk->Setting.CharacterTemplates = {characterTemplate, characterTemplate, characterTemplate};
        stage->SetActive(true);
    }

    // Files the quizzes of grade 3 and opens a match on `stage`.
    void StartMatch(std::map<int, SvDataInfoManager::QuizList> quizzes,
                    eMainStage stage = eMainStage::Stage1) {
        // Must come before the activation below, which is when the quiz picks its pool from the
        // table and the main stage. To start a second match, a test first sets the node inactive;
        // activating an active node would start nothing.
        table->Quizzes() = std::move(quizzes);
        SvNetDataCenter::MainStage = stage;
        matchNode->SetActive(true);
    }

    float BoardY() const { return setting.QuestionRoot->AnchoredPosition().y; }
    Image* RightMark() const { return setting.OXImage[0].Get(); }
    Image* WrongMark() const { return setting.OXImage[1].Get(); }

    // Opens the next quiz and waits until the board has come down.
    void OpenAndWait() {
        quiz->MakeQuiz();
        // Waits for both conditions, since a quiz accepts answers only once the slide is over. The
        // limit of 200 frames is 4 s for a slide of one second. A failed ASSERT here ends this
        // helper but not the test that called it.
        ASSERT_TRUE(backend.RunUntil([&] { return quiz->IsSelect() && !quiz->UseScroll(); }, 200));
    }

    // The text button that shows `text` (1-based), 0 when none does.
    int ButtonShowing(const std::string& text) const {
        // Returns the first match, so with a text shown twice it gives the lower button number.
        for (int i = 0; i < 4; ++i)
            if (setting.AnswerType1Texts[i]->GetText() == text) return i + 1;
        return 0;
    }

    // Volumes at which `clip` was played, in order (the audio layer caps them at 1).
    std::vector<float> Plays(const std::string& clip) const {
        std::vector<float> volumes;
        // Clips are recorded with their resource path, so the folder is put in front of the short
        // name.
        for (const auto& e : device->EventsOf(RecordingAudioDevice::EventKind::Play))
            if (e.clipPath == "Sound/Etc/" + clip) volumes.push_back(e.volume);
        return volumes;
    }

    // Waits for a marked quiz to slide away again.
    void WaitUntilHidden() {
        // The limit is 8 s, enough for the mark to fill, the wait of 2.5 s after it and the slide
        // out.
        ASSERT_TRUE(backend.RunUntil([&] { return !quiz->Active() && !quiz->UseScroll(); }, 400));
    }

    std::filesystem::path resourceRoot;
    Handle<RectTransform> rightChoice;
    eGrade savedGrade{};
    eMainStage savedStage{};
    Engine engine;
    // Declared after the engine it refers to, so it is also destroyed before it.
    HeadlessBackend backend{engine, kFrame};
    RecordingAudioDevice* device = nullptr;
    SvRoot* root = nullptr;
    std::shared_ptr<SvDataInfoManager> table;
    SvQuiz::NSetting setting;
    SvTalkManager* talk = nullptr;
    std::shared_ptr<NodeTemplate> characterTemplate;
    Node* matchNode = nullptr;
    SvScene_MainGame* match = nullptr;
    SvQuiz* quiz = nullptr;
};

// Reads each entry without a null check, so it also relies on the pool having dropped empty table
// entries.
std::set<int> Keys(const std::vector<std::shared_ptr<SvDataInfo_Quiz>>& quizzes) {
    std::set<int> keys;
    for (const auto& q : quizzes)
        keys.insert(q->Key);
    return keys;
}

} // namespace

// ---- the pool ----

TEST_F(SvQuizTest, TwoMatchesOnDifferentMainStagesAskOnlyTheQuizzesOfTheStagePlayed) {
    std::map<int, SvDataInfoManager::QuizList> quizzes;
    // Stage 1 owns keys 1 and 3, stage 2 keys 2, 4 and 5. The null entry must be skipped, and the
    // quizzes of grade 4 must not appear although their stages match.
    quizzes[3] = {Simple(1, 1), Simple(2, 2), Simple(3, 1), Simple(4, 2), Simple(5, 2), nullptr};
    quizzes[4] = {Simple(41, 1), Simple(42, 2)};
    LogCapture log;
    StartMatch(quizzes, eMainStage::Stage1);
    EXPECT_EQ(log.Count(LogLevel::Info, "SvQuiz::Init - Grade [Es3]"), 1);
    EXPECT_EQ(Keys(quiz->TempQuizDatas()), (std::set<int>{1, 3}));
    // Four draws from a pool of two force a second round, so refilling the pool must respect the
    // stage as well.
    for (int i = 0; i < 4; ++i) {
        quiz->MakeQuiz();
        ASSERT_NE(quiz->QuizData(), nullptr);
        EXPECT_TRUE(quiz->QuizData()->Key == 1 || quiz->QuizData()->Key == 3) << quiz->QuizData()->Key;
    }

    // Leaving and entering again is what makes the quiz build a new pool; changing the static
    // stage alone would not show that.
    matchNode->SetActive(false);
    StartMatch(quizzes, eMainStage::Stage2);
    EXPECT_FALSE(quiz->Active()) << "a new match starts without a quiz";
    EXPECT_EQ(Keys(quiz->TempQuizDatas()), (std::set<int>{2, 4, 5}));
    for (int i = 0; i < 6; ++i) {
        quiz->MakeQuiz();
        const int key = quiz->QuizData()->Key;
        EXPECT_TRUE(key == 2 || key == 4 || key == 5) << "quiz " << key << " is not of the second stage";
    }
}

TEST_F(SvQuizTest, EveryQuizOfThePoolIsAskedOnceBeforeAnyIsAskedAgain) {
    StartMatch({{3, {Simple(1, 1), Simple(2, 1), Simple(3, 1)}}});
    std::vector<int> asked;
    // Nine draws from three quizzes make three rounds. Each MakeQuiz moves on to the next quiz
    // without waiting for an answer.
    for (int i = 0; i < 9; ++i) {
        quiz->MakeQuiz();
        asked.push_back(quiz->QuizData()->Key);
    }
    for (int round = 0; round < 3; ++round) {
        // Takes the draws in threes, for round 1 those at 3, 4 and 5. A set drops repeats, so it
        // equals {1, 2, 3} only if no key came twice; the order within a round is free.
        std::set<int> keys(asked.begin() + round * 3, asked.begin() + round * 3 + 3);
        EXPECT_EQ(keys, (std::set<int>{1, 2, 3})) << "round " << round;
    }
}

TEST_F(SvQuizTest, WithoutQuizzesForTheGradeOrTheStageNoQuizOpens) {
    struct Case {
        const char* what;
        std::map<int, SvDataInfoManager::QuizList> quizzes;
        eGrade grade;
        const char* error; // nullptr: none expected
    };
    // An error is expected only when the table has no list for the grade. A list that has quizzes,
    // but none of the stage, just leaves the pool empty.
    const std::vector<Case> cases = {
        {"no list for the grade", {{3, {Simple(1, 1)}}}, eGrade::Es4, "Es4 is not valid !"},
        {"an empty table", {}, eGrade::Es6, "Es6 is not valid !"},
        {"no quiz of the stage", {{3, {Simple(1, 2)}}}, eGrade::Es3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ends the match of the case before, so that StartMatch really starts a new one with this
        // grade.
        matchNode->SetActive(false);
        SvNetDataCenter::Grade = c.grade;
        LogCapture log;
        StartMatch(c.quizzes);
        if (c.error) {
            EXPECT_EQ(log.Count(LogLevel::Error, c.error), 1);
        }
        EXPECT_TRUE(quiz->TempQuizDatas().empty());
        quiz->MakeQuiz();
        EXPECT_FALSE(quiz->Active());
        EXPECT_EQ(quiz->QuizData(), nullptr);
        // 60 frames are 1.2 s, longer than a whole slide, so a board that had started to move
        // would be seen away from its hidden height.
        backend.StepFrames(60);
        EXPECT_FLOAT_EQ(BoardY(), SvQuiz::NSetting::HideHeight);
    }
}

// ---- what a quiz shows ----

TEST_F(SvQuizTest, APickQuizIsMarkedRightOnTheButtonThatShowsTheRightTextWhereverTheShuffleMovedIt) {
    struct Case {
        const char* what;
        std::vector<std::string> answers;
        int answerIndex;
    };
    // The last case has two equal right texts. If the shuffle puts them on buttons 2 and 4, the
    // expected answer number is 4, because the last button showing the text counts.
    const std::vector<Case> cases = {
        {"third of four", {"사과", "배", "정답", "감"}, 3},
        {"first of four", {"정답", "배", "사과", "감"}, 1},
        {"the right text twice", {"정답", "배", "정답", "감"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        matchNode->SetActive(false);
        StartMatch({{3, {Pick(7, 1, "어느 것?", c.answers, c.answerIndex)}}});
        // The pool holds one quiz, so the same one is asked six times, and each opening can put
        // the answers in another order.
        for (int round = 0; round < 6; ++round) {
            OpenAndWait();
            // The four texts are the four answers, in some order.
            std::multiset<std::string> shown, given(c.answers.begin(), c.answers.end());
            for (const auto& text : setting.AnswerType1Texts)
                shown.insert(text->GetText());
            // Multisets keep repeated texts, so losing one of two equal answers in the shuffle
            // would be noticed.
            EXPECT_EQ(shown, given);
            int last = 0;
            // Doesn't stop at the first hit: a later button overwrites the earlier one, which
            // gives the last position.
            for (int i = 0; i < 4; ++i)
                if (setting.AnswerType1Texts[i]->GetText() == "정답") last = i + 1;
            EXPECT_EQ(quiz->AnswerIdx(), last) << "the last button showing the right text";

            quiz->OnClick_Answer(last);
            // The count grows across the rounds of one match and begins at 0 again in the next
            // case, because a new match was started.
            EXPECT_EQ(match->StageInfo.CorrectAnswer, round + 1);
            EXPECT_EQ(match->StageInfo.Wrong, 0);
            WaitUntilHidden();
        }
    }
    EXPECT_TRUE(setting.AnswerRoots[0]->ActiveSelf());
    EXPECT_FALSE(setting.AnswerRoots[1]->ActiveSelf());
}

TEST_F(SvQuizTest, AnOXQuizKeepsItsPictureButtonsAndItsAnswerNumber) {
    StartMatch({{3, {OX(1, 2)}}});
    OpenAndWait();
    EXPECT_FALSE(setting.AnswerRoots[0]->ActiveSelf());
    EXPECT_TRUE(setting.AnswerRoots[1]->ActiveSelf());
    // The pictures stay where they are, so the number must be the one given in the data, unlike in
    // a PICK quiz.
    EXPECT_EQ(quiz->AnswerIdx(), 2);
    // The texts O and X in the quiz data must not show up on the text buttons, which are hidden
    // for this type.
    for (const auto& text : setting.AnswerType1Texts)
        EXPECT_EQ(text->GetText(), "");

    quiz->OnClick_Answer(2);
    EXPECT_EQ(match->StageInfo.CorrectAnswer, 1);
    // The mark is compared with the second picture, as answer 2 is X. The two are under different
    // parents, so world positions are used rather than anchored ones.
    Vector3 mark = RightMark()->GetTransform().Position();
    Vector3 x = setting.AnswerType2Images[1]->GetTransform().Position();
    EXPECT_NEAR(mark.x, x.x, 1e-3);
    EXPECT_NEAR(mark.y, x.y, 1e-3);
}

TEST_F(SvQuizTest, BackslashNInAQuestionBreaksTheLine) {
    struct Case {
        std::string question;
        std::string shown;
    };
    // In the source "\\n" is two characters, a backslash and an n, and the board must turn them
    // into one line break. The third case ends in a single backslash, which must stay as it is and
    // not be read past the end.
    const std::vector<Case> cases = {
        {"다음 중\\n맞춤법이 바른 것은?", "다음 중\n맞춤법이 바른 것은?"},
        {"한 줄\\n두 줄\\n세 줄", "한 줄\n두 줄\n세 줄"},
        {"끝에 역슬래시\\", "끝에 역슬래시\\"},
        {"줄바꿈 없음", "줄바꿈 없음"},
    };
    for (const Case& c : cases) {
        matchNode->SetActive(false);
        StartMatch({{3, {Pick(1, 1, c.question, {"가", "나", "다", "라"}, 1)}}});
        quiz->MakeQuiz();
        EXPECT_EQ(setting.QuestionText->GetText(), c.shown) << c.question;
    }
}

// ---- sliding and answering ----

TEST_F(SvQuizTest, TheBoardSlidesInOverOneSecondOfEngineTimeWhileTheMatchIsStopped) {
    StartMatch({{3, {Simple(1, 1)}}});
    // Game time stands still from the start of the match, so the slide can finish only if it runs
    // on engine time.
    ASSERT_EQ(SvScene_MainGame::TimeScale, 0) << "before the start popup is confirmed";
    EXPECT_FLOAT_EQ(BoardY(), SvQuiz::NSetting::HideHeight);

    device->ClearEvents();
    quiz->MakeQuiz();
    EXPECT_TRUE(quiz->Active());
    EXPECT_EQ(Plays("18. QuizBoard"), (std::vector<float>{1.0f}));
    // The checkpoints lie at 0.3, 0.7 and 1.05 s. The first two find the board on its way down,
    // the last one just after the second is over, with y at 0 and answers accepted.
    backend.RunSeconds(0.3f);
    const float early = BoardY();
    EXPECT_LT(early, SvQuiz::NSetting::HideHeight);
    EXPECT_GT(early, 0);
    EXPECT_FALSE(quiz->IsSelect());
    backend.RunSeconds(0.4f);
    EXPECT_LT(BoardY(), early);
    backend.RunSeconds(0.35f);
    EXPECT_FLOAT_EQ(BoardY(), 0);
    EXPECT_TRUE(quiz->IsSelect());
    EXPECT_FALSE(quiz->UseScroll());
    EXPECT_FLOAT_EQ(setting.QuestionRoot->AnchoredPosition().x, 40) << "only y moves";
}

TEST_F(SvQuizTest, PressesWhileSlidingInAndAfterTheFirstAnswerAreIgnored) {
    StartMatch({{3, {Simple(1, 1)}}});
    quiz->MakeQuiz();
    // Half of the slide, so both presses fall in the time when no answer is accepted. They must
    // not be remembered and applied later either.
    backend.RunSeconds(0.5f);
    quiz->OnClick_Answer(1);
    quiz->OnClick_Answer(2);
    EXPECT_EQ(match->StageInfo.CorrectAnswer + match->StageInfo.Wrong, 0);
    EXPECT_FALSE(RightMark()->GetNode().ActiveSelf());
    EXPECT_FALSE(WrongMark()->GetNode().ActiveSelf());

    ASSERT_TRUE(backend.RunUntil([&] { return quiz->IsSelect(); }, 100));
    const int right = ButtonShowing("가");
    // Picks the next button and wraps around at the end: 1 gives 2, and 4 gives 4 % 4 + 1 = 1.
    const int wrong = right % 4 + 1;
    quiz->OnClick_Answer(wrong);
    EXPECT_EQ(match->StageInfo.Wrong, 1);
    // Tries the right button and the same wrong one again, so neither a correction nor a double
    // count gets through.
    for (int press : {right, wrong})
        quiz->OnClick_Answer(press);
    // One second later the wrong mark is still showing, and the quiz must go on refusing presses
    // until it has left.
    backend.RunSeconds(1.0f);
    quiz->OnClick_Answer(right);
    EXPECT_EQ(match->StageInfo.Wrong, 1);
    EXPECT_EQ(match->StageInfo.CorrectAnswer, 0);
}

TEST_F(SvQuizTest, AnswerNumbersWithoutAButtonAreRefusedWithALogLine) {
    StartMatch({{3, {Simple(1, 1)}}});
    OpenAndWait();
    LogCapture log;
    // 0 and 5 lie just outside the valid range of 1 to 4, and -1 would be a bad index into the
    // answers.
    for (int press : {0, 5, -1})
        quiz->OnClick_Answer(press);
    EXPECT_TRUE(log.Contains("SvQuiz::OnClick_Answer - there is no answer 5 of four"));
    EXPECT_EQ(match->StageInfo.CorrectAnswer + match->StageInfo.Wrong, 0);
    EXPECT_TRUE(quiz->IsSelect()) << "the quiz still waits for an answer";
}

TEST_F(SvQuizTest, ARightAnswerFillsTheMarkSendsACharacterOneSecondLaterAndSlidesAwayWhileItTalks) {
    StartMatch({{3, {Simple(1, 1)}}});
    OpenAndWait();
    // Drops the sound of the opening, so the single board sound found at the end belongs to the
    // slide out.
    device->ClearEvents();
    const int right = ButtonShowing("가");
    quiz->OnClick_Answer(right);

    EXPECT_EQ(match->StageInfo.CorrectAnswer, 1);
    EXPECT_EQ(Plays("18. CorrectAnswer"), (std::vector<float>{0.9f}));
    ASSERT_TRUE(RightMark()->GetNode().ActiveSelf());
    EXPECT_FALSE(WrongMark()->GetNode().ActiveSelf());
    // The mark is shown with nothing filled and then grows, so it is active before any of it can
    // be seen.
    EXPECT_FLOAT_EQ(RightMark()->FillAmount(), 0);
    Vector3 at = RightMark()->GetTransform().Position();
    Vector3 button = setting.AnswerType1Texts[right - 1]->GetTransform().Position();
    EXPECT_NEAR(at.x, button.x, 1e-3);
    EXPECT_NEAR(at.y, button.y, 1e-3);

    ASSERT_TRUE(backend.RunUntil([&] { return RightMark()->FillAmount() >= 1; }, 100));
    // Later times are measured from the end of the fill on the unscaled clock, because the scaled
    // one stops when the character appears.
    const double filled = engine.GetTime().unscaledTime;
    Node* left = talk->Setting.Root[0].Get();
    ASSERT_TRUE(backend.RunUntil([&] { return left->ChildCount() > 0; }, 100));
    // The tolerance is 2.5 frames, 0.05 s, since a step can only be noticed at the end of a frame.
    EXPECT_NEAR(engine.GetTime().unscaledTime - filled, 1.0, 2.5 * kFrame);
    EXPECT_TRUE(quiz->Active()) << "the board is still shown";
    EXPECT_FLOAT_EQ(BoardY(), 0);

    // The character stops the match; the board still leaves 2.5 s after the fill.
    backend.StepFrames(2);
    EXPECT_TRUE(talk->IsTalkShown());
    EXPECT_EQ(SvScene_MainGame::TimeScale, 0);
    ASSERT_TRUE(backend.RunUntil([&] { return !quiz->Active(); }, 200));
    // The 2.5 s count from the fill, not from the character: it came at 1.0 s and stopped game
    // time, and the board still leaves on schedule.
    EXPECT_NEAR(engine.GetTime().unscaledTime - filled, 2.5, 2.5 * kFrame);
    EXPECT_FALSE(RightMark()->GetNode().ActiveSelf());
    EXPECT_EQ(Plays("18. QuizBoard"), (std::vector<float>{1.0f}));
    // Inactive already, but 0.3 s into the slide the board is between 0 and the hidden height.
    // WaitUntilHidden therefore looks at UseScroll as well.
    backend.RunSeconds(0.3f);
    EXPECT_EQ(SvScene_MainGame::TimeScale, 0) << "the character still talks";
    EXPECT_GT(BoardY(), 0);
    EXPECT_LT(BoardY(), SvQuiz::NSetting::HideHeight);
    WaitUntilHidden();
    EXPECT_FLOAT_EQ(BoardY(), SvQuiz::NSetting::HideHeight);
}

TEST_F(SvQuizTest, AWrongAnswerShakesTheWrongMarkCountsItAndSendsNoCharacter) {
    StartMatch({{3, {Simple(1, 1)}}});
    OpenAndWait();
    device->ClearEvents();
    const int wrong = ButtonShowing("다");
    quiz->OnClick_Answer(wrong);

    EXPECT_EQ(match->StageInfo.Wrong, 1);
    EXPECT_EQ(match->StageInfo.CorrectAnswer, 0);
    EXPECT_EQ(Plays("18. WrongAnswer"), (std::vector<float>{0.9f}));
    ASSERT_TRUE(WrongMark()->GetNode().ActiveSelf());
    EXPECT_FALSE(RightMark()->GetNode().ActiveSelf());
    const Vector3 at = WrongMark()->GetTransform().Position();
    const Vector3 button = setting.AnswerType1Texts[wrong - 1]->GetTransform().Position();
    EXPECT_NEAR(at.x, button.x, 1e-3);
    EXPECT_NEAR(at.y, button.y, 1e-3);

    // The largest distance from the starting point is kept, because a single frame could catch the
    // mark near its centre.
    float furthest = 0;
    for (int i = 0; i < 10; ++i) {
        backend.Step();
        const Vector3 now = WrongMark()->GetTransform().Position();
        furthest = std::max(furthest, std::hypot(now.x - at.x, now.y - at.y));
        // The shake stays within 15 units; the extra 0.01 allows for float rounding.
        EXPECT_LE(std::hypot(now.x - at.x, now.y - at.y), 15.01f);
    }
    EXPECT_GT(furthest, 1.0f) << "the mark shook";
    // About 0.3 s after the press the shake is over, and the mark must be back where it began and
    // not left at its last offset.
    backend.RunSeconds(0.1f);
    const Vector3 after = WrongMark()->GetTransform().Position();
    EXPECT_NEAR(after.x, at.x, 1e-3);
    EXPECT_NEAR(after.y, at.y, 1e-3);

    // Adds up to 2.6 s since the press, when the quiz is still up. The next 0.2 s reach 2.8 s, by
    // which time both the quiz and its mark are gone.
    backend.RunSeconds(2.3f);
    EXPECT_TRUE(quiz->Active());
    backend.RunSeconds(0.2f);
    EXPECT_FALSE(quiz->Active());
    EXPECT_FALSE(WrongMark()->GetNode().ActiveSelf());
    EXPECT_EQ(Plays("18. QuizBoard"), (std::vector<float>{1.0f}));
    WaitUntilHidden();
    EXPECT_EQ(talk->Setting.Root[0]->ChildCount() + talk->Setting.Root[2]->ChildCount(), 0u);
    EXPECT_FALSE(talk->IsTalkShown());
}

// The wrong mark on a text answer is drawn just before that text (the chosen text stays
// readable over it); on a picture it is drawn over the board's answers again, larger than the
// picture so it reaches past the X answer's own X.
TEST_F(SvQuizTest, TheWrongMarkSitsUnderTheChosenTextAndOverAPicture) {
    // A pool of two is asked once through before any repeat, so two rounds cover both kinds, in
    // either order.
    StartMatch({{3, {Simple(1, 1), OX(2, 2)}}});
    // Read before the first answer, since a text answer moves the mark to another parent. When the
    // OX quiz comes second, the mark has to return to the board.
    Node* board = WrongMark()->GetNode().Parent();
    for (int round = 0; round < 2; ++round) {
        OpenAndWait();
        const bool ox = quiz->QuizData()->QuizType == eQuizType::OX;
        SCOPED_TRACE(ox ? "O and X" : "four text answers");
        // For the OX quiz the right answer is 2, so 1 is wrong. For the texts it is button 1, or 2
        // when the shuffle put the right text on 1.
        const int wrong = ox ? 1 : (quiz->AnswerIdx() == 1 ? 2 : 1);
        quiz->OnClick_Answer(wrong);
        Node& mark = WrongMark()->GetNode();
        ASSERT_TRUE(mark.ActiveSelf());
        if (ox) {
            EXPECT_EQ(mark.Parent(), board);
            EXPECT_EQ(mark.SiblingIndex(), static_cast<int>(board->ChildCount()) - 1) << "drawn last";
            EXPECT_GT(mark.GetTransform().LocalScale().x, 1.0f);
        } else {
            Node& text = setting.AnswerType1Texts[wrong - 1]->GetNode();
            EXPECT_EQ(mark.Parent(), text.Parent());
            // Siblings are drawn in order, so the place directly before the text puts the mark
            // under it. The scale of 1 also shows that the enlargement for a picture is undone
            // when the texts come second.
            EXPECT_EQ(mark.SiblingIndex() + 1, text.SiblingIndex()) << "the text is drawn after the mark";
            EXPECT_FLOAT_EQ(mark.GetTransform().LocalScale().x, 1.0f);
        }
        const Vector3 at = mark.GetTransform().Position();
        const Vector3 pressed = ox ? setting.AnswerType2Images[wrong - 1]->GetTransform().Position()
                                   : setting.AnswerType1Texts[wrong - 1]->GetTransform().Position();
        // A wide tolerance, because the mark is already shaking and may be up to 15 units away
        // from the answer.
        EXPECT_NEAR(at.x, pressed.x, 20);
        EXPECT_NEAR(at.y, pressed.y, 20);
        ASSERT_TRUE(backend.RunUntil([&] { return !mark.ActiveSelf(); }, 200));
        WaitUntilHidden();
    }
}

// After a wrong answer the right choice is framed for as long as the wrong mark shows; a right
// answer frames nothing.
TEST_F(SvQuizTest, AWrongAnswerFramesTheRightChoiceWhileTheWrongMarkShows) {
    struct Case {
        const char* what;
        bool ox;
    };
    for (const Case& c : {Case{"four text answers", false}, Case{"O and X", true}}) {
        SCOPED_TRACE(c.what);
        StartMatch({{3, {c.ox ? OX(1, 2) : Simple(1, 1)}}});
        OpenAndWait();
        RectTransform* frame = quiz->RightChoiceMark.Get();
        ASSERT_NE(frame, nullptr);
        EXPECT_FALSE(frame->GetNode().ActiveSelf());
        const int right = quiz->AnswerIdx();
        // Picks a wrong answer for both types: O for the OX quiz, whose right answer is 2, and
        // button 1 or 2 for the texts.
        const int wrong = c.ox ? 1 : (right == 1 ? 2 : 1);
        // The frame must land on the right choice, not on the one that was pressed, so the target
        // is taken from the answer number before the press.
        Node& choice = c.ox ? setting.AnswerType2Images[right - 1]->GetNode()
                            : setting.AnswerType1Texts[right - 1]->GetNode();
        quiz->OnClick_Answer(wrong);
        ASSERT_TRUE(WrongMark()->GetNode().ActiveSelf());
        ASSERT_TRUE(frame->GetNode().ActiveSelf());
        const Vector3 at = frame->GetTransform().Position(), target = choice.GetTransform().Position();
        EXPECT_NEAR(at.x, target.x, 1e-3);
        EXPECT_NEAR(at.y, target.y, 1e-3);
        const Vector2 size = choice.GetComponent<RectTransform>()->Size();
        // Larger than the answer in both directions, so the frame surrounds it instead of covering
        // it.
        EXPECT_GT(frame->Size().x, size.x);
        EXPECT_GT(frame->Size().y, size.y);

        // It goes with the wrong mark, not before.
        backend.RunSeconds(2.6f);
        EXPECT_TRUE(WrongMark()->GetNode().ActiveSelf());
        EXPECT_TRUE(frame->GetNode().ActiveSelf());
        // Stops in the first frame without the wrong mark, so the check below demands that the
        // frame disappears in that same frame.
        ASSERT_TRUE(backend.RunUntil([&] { return !WrongMark()->GetNode().ActiveSelf(); }, 60));
        EXPECT_FALSE(frame->GetNode().ActiveSelf());
        WaitUntilHidden();

        // The next quiz answered right frames nothing.
        quiz->MakeQuiz();
        ASSERT_TRUE(backend.RunUntil([&] { return quiz->IsSelect() && !quiz->UseScroll(); }, 200));
        // The pool has only this quiz, so it is asked again, and the frame used a moment ago must
        // stay hidden this time.
        quiz->OnClick_Answer(quiz->AnswerIdx());
        EXPECT_FALSE(frame->GetNode().ActiveSelf());
        WaitUntilHidden();
        EXPECT_FALSE(frame->GetNode().ActiveSelf());
        // Leaving the match must not bring the frame back; it also lets the next case start a new
        // match.
        matchNode->SetActive(false);
        backend.Step();
        EXPECT_FALSE(frame->GetNode().ActiveSelf());
    }
}

TEST_F(SvQuizTest, LeavingTheMatchWhileAQuizIsMarkedDropsItsPendingSteps) {
    struct Case {
        const char* what;
        // A condition instead of a fixed time, so the match is left at a known point of the
        // marking whatever the fill takes.
        std::function<bool()> leaveWhen;
    };
    // The first case interrupts the fill itself, the second the waits after it, when the character
    // and the slide out are still to come.
    const std::vector<Case> cases = {
        {"while the mark fills", [&] { return RightMark()->FillAmount() >= 0.5f; }},
        {"after the mark filled", [&] { return RightMark()->FillAmount() >= 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        matchNode->SetActive(false);
        StartMatch({{3, {Simple(1, 1)}}});
        OpenAndWait();
        quiz->OnClick_Answer(ButtonShowing("가"));
        ASSERT_TRUE(backend.RunUntil(c.leaveWhen, 100));
        matchNode->SetActive(false);
        // Longer than the 1.0 s until the character and the 2.5 s until the board leaves, so any
        // step that survived would have run by now.
        backend.RunSeconds(3.0f);
        EXPECT_EQ(talk->Setting.Root[0]->ChildCount(), 0u) << "no character for a match that was left";

        StartMatch({{3, {Simple(1, 1)}}});
        // Waits again in the new match, because a step that was only paused while the node was
        // inactive could resume here. Board, mark and texts must look unused.
        backend.RunSeconds(3.0f);
        EXPECT_FALSE(quiz->Active());
        EXPECT_FALSE(RightMark()->GetNode().ActiveSelf());
        EXPECT_FLOAT_EQ(BoardY(), SvQuiz::NSetting::HideHeight);
        EXPECT_EQ(setting.QuestionText->GetText(), "");
        for (const auto& text : setting.AnswerType1Texts)
            EXPECT_EQ(text->GetText(), "");
        EXPECT_EQ(talk->Setting.Root[0]->ChildCount(), 0u);
    }
}

// ---- set up by a scene ----

TEST_F(SvQuizTest, TheBoardTheStageAndTheAnswerButtonsAreSetUpByASceneFile) {
    // Builds the JSON of one answer button, whose click calls OnClick_Answer on the match node
    // with its own number: button 3 passes 3.
    auto answer = [](int n) {
        return R"({"name": "Answer)" + std::to_string(n) + R"(", "components": [{"type": "Kavro.Text"},
            {"type": "Kavro.Button", "fields": {"onClick": [{"target": "Match", "component": "Kavro.Sorvane.SvQuiz",
             "method": "OnClick_Answer", "args": [)" +
               std::to_string(n) + "]}]}}]}";
    };
    // The match node is inactive in the file, so instantiating connects its fields but doesn't
    // start the quiz before the table is filled.
    const std::string text = R"({"roots": [
      {"name": "UI", "components": [{"type": "Kavro.Canvas"}], "children": [
        {"name": "Board", "rect": {"position": [0, 850]}, "children": [
          {"name": "Question", "components": [{"type": "Kavro.Text"}]},
          {"name": "Texts", "children": [)" +
                             answer(1) + "," + answer(2) + "," + answer(3) + "," + answer(4) + R"(]},
          {"name": "Pictures", "children": [
            {"name": "O", "components": [{"type": "Kavro.Image"}]}, {"name": "X", "components": [{"type": "Kavro.Image"}]}]},
          {"name": "Right", "components": [{"type": "Kavro.Image", "fields": {"type": "Filled"}}]},
          {"name": "Wrong", "components": [{"type": "Kavro.Image"}]}]},
        {"name": "Stage", "components": [{"type": "Kavro.Sorvane.SvTalkManager", "fields": {"Setting": {
            "CharacterTemplates": [null, null, null],
            "Root": [{"node": "UI/Stage/L"}, {"node": "UI/Stage/M"}, {"node": "UI/Stage/R"}],
            "TextFrameImage": {"node": "UI/Stage/Frame", "component": "Kavro.Image"},
            "TalkText": {"node": "UI/Stage/Line", "component": "Kavro.Text"}}}}],
         "children": [{"name": "L"}, {"name": "M"}, {"name": "R"},
                      {"name": "Frame", "components": [{"type": "Kavro.Image"}]},
                      {"name": "Line", "components": [{"type": "Kavro.Text"}]}]}]},
      {"name": "Match", "active": false, "components": [{"type": "Kavro.Sorvane.SvScene_MainGame"},
        {"type": "Kavro.Sorvane.SvQuiz", "fields": {"Setting": {
          "QuestionText": {"node": "UI/Board/Question", "component": "Kavro.Text"},
          "QuestionRoot": {"node": "UI/Board", "component": "Kavro.RectTransform"},
          "AnswerRoots": [{"node": "UI/Board/Texts"}, {"node": "UI/Board/Pictures"}],
          "AnswerType1Texts": [{"node": "UI/Board/Texts/Answer1", "component": "Kavro.Text"},
                               {"node": "UI/Board/Texts/Answer2", "component": "Kavro.Text"},
                               {"node": "UI/Board/Texts/Answer3", "component": "Kavro.Text"},
                               {"node": "UI/Board/Texts/Answer4", "component": "Kavro.Text"}],
          "AnswerType2Images": [{"node": "UI/Board/Pictures/O", "component": "Kavro.Image"},
                                {"node": "UI/Board/Pictures/X", "component": "Kavro.Image"}],
          "OXImage": [{"node": "UI/Board/Right", "component": "Kavro.Image"},
                      {"node": "UI/Board/Wrong", "component": "Kavro.Image"}]}}}]}]})";
    // Started before the file is parsed, so errors from reading and from instantiating are both
    // caught by the loop below.
    LogCapture log;
    std::shared_ptr<SceneFile> scene = SceneFile::FromJson(text, "Quiz.scene");
    ASSERT_NE(scene, nullptr);
    std::vector<Node*> built = scene->Instantiate(engine);
    // The roots come back in file order: built[0] is the UI and built[1] the match.
    ASSERT_EQ(built.size(), 2u);
    for (const LogEntry& e : log.Entries())
        EXPECT_NE(e.level, LogLevel::Error) << e.text;

    SvQuiz* sceneQuiz = built[1]->GetComponent<SvQuiz>();
    ASSERT_NE(sceneQuiz, nullptr);
    Node* texts = built[0]->Find("Board/Texts");
    EXPECT_EQ(sceneQuiz->Setting.AnswerRoots[0].Get(), texts);
    EXPECT_EQ(sceneQuiz->Setting.OXImage[1].Get(), built[0]->Find("Board/Wrong")->GetComponent<Image>());
    auto* sceneTalk = built[0]->Find("Stage")->GetComponent<SvTalkManager>();
    EXPECT_EQ(sceneTalk->Setting.Root[2].Get(), built[0]->Find("Stage/R"));
    EXPECT_EQ(sceneTalk->Setting.TalkText.Get(), built[0]->Find("Stage/Line")->GetComponent<Text>());

    // Replaces the fixture's own match, which stays inactive in this test, so the scene's match is
    // the current one.
    root->Manager.MainGame = Handle<KScene>(built[1]->GetComponent<SvScene_MainGame>());
    // Filled before the activation on the next line, for the same reason as in StartMatch.
    table->Quizzes() = {{3, {Simple(1, 1)}}};
    built[1]->SetActive(true);
    sceneQuiz->MakeQuiz();
    ASSERT_TRUE(backend.RunUntil([&] { return sceneQuiz->IsSelect(); }, 100));
    Node* right = nullptr;
    // The shuffle moves the texts and not the buttons, so the button is found by the text it
    // shows.
    for (Node* button : texts->Children())
        if (button->GetComponent<Text>()->GetText() == "가") right = button;
    ASSERT_NE(right, nullptr);
    // Clicks the button instead of calling the quiz, so the count below proves that the target,
    // method and argument from the file were connected.
    EXPECT_TRUE(right->GetComponent<Button>()->Click());
    auto* sceneMatch = built[1]->GetComponent<SvScene_MainGame>();
    EXPECT_EQ(sceneMatch->StageInfo.CorrectAnswer, 1);
}

} // namespace Kavro::Sorvane::Tests
