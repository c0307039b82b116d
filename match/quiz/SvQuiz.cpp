/*
 * Runs the quiz board from drawing a question to sliding away. Init fills the pool for the current
 * grade and stage; MakeQuiz takes the next quiz from the queue and starts the slide in, and
 * OnUpdate moves the board and opens it for answers once it has arrived. OnClick_Answer closes it
 * to further taps, counts the answer and animates a mark, whose completion schedules the slide
 * out. Both slides share _delay, _active and _useScroll, so _delay must be 0 when a slide begins.
 * Init has to run before MakeQuiz, which otherwise finds nothing to ask.
 */
#include "match/quiz/SvQuiz.h"

#include <cstddef>
#include <string>
#include <utility>

#include "app/SvBase.h"
#include "data/SvDataInfoManager.h"
#include "data/SvDataInfo_Quiz.h"
#include "data/SvNetDataCenter.h"
#include "framework/core/KScheduler.h"
#include "framework/presentation/KSoundManager.h"
#include "framework/util/KLogger.h"
#include "framework/util/KUtilEase.h"
#include "framework/util/KUtilRandom.h"
#include "match/SvScene_MainGame.h"
#include "match/talk/SvTalkEnums.h"
#include "match/talk/SvTalkManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvQuiz::NSetting, "Kavro.Sorvane.SvQuiz.NSetting")
    .Field("QuestionText", &SvQuiz::NSetting::QuestionText)
    .Field("QuestionRoot", &SvQuiz::NSetting::QuestionRoot)
    .Field("AnswerRoots", &SvQuiz::NSetting::AnswerRoots)
    .Field("AnswerType1Texts", &SvQuiz::NSetting::AnswerType1Texts)
    .Field("AnswerType2Images", &SvQuiz::NSetting::AnswerType2Images)
    .Field("OXImage", &SvQuiz::NSetting::OXImage);
KAVRO_REGISTER_TYPE(SvQuiz, "Kavro.Sorvane.SvQuiz");

namespace {

constexpr float kBoardVolume = 1.5f;
constexpr float kMarkVolume = 0.9f;
constexpr float kFillSeconds = 0.75f;
constexpr float kCharacterDelay = 1.0f;
constexpr float kMarkedSeconds = 2.5f;
constexpr float kShakeSeconds = 0.2f;
constexpr float kShakeStrength = 15.0f;
constexpr int kShakeVibrato = 30;
constexpr float kShakeRandomness = 90.0f;
constexpr int kCharacterCount = static_cast<int>(eCharacter::Max);

void PlayEffect(const char* name, float volume) {
    if (KSoundManager* sound = KSoundManager::Instance()) sound->PlayEffectSync(name, volume, 0);
}

// Reference pixels the right-choice frame reaches beyond the choice on each axis.
constexpr float kRightChoiceMargin = 40.0f;
constexpr float kPictureMarkScale = 1.25f;

void ShowNode(Component* component, bool active) {
    if (component) component->GetNode().SetActive(active);
}

// The grade's enumeration name (Es3 ...), or its number when it has none.
std::string GradeName(eGrade grade) {
    const TypeInfo* info = TypeRegistry::Find<eGrade>();
    const EnumMember* member = info ? info->FindEnumMember(static_cast<std::int64_t>(grade)) : nullptr;
    return member ? member->name : std::to_string(static_cast<int>(grade));
}

// Questions are written on one line in the sheet; backslash-n marks the breaks.
std::string WithLineBreaks(const std::string& question) {
    std::string out;
    out.reserve(question.size());
    for (std::size_t i = 0; i < question.size(); ++i) {
        // The bound is tested before the next character is read, so a backslash at the very end is
        // copied as it is. The eight characters one\ntwo come out as seven.
        if (question[i] == '\\' && i + 1 < question.size() && question[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += question[i];
        }
    }
    return out;
}

} // namespace

void SvQuiz::Reflect(TypeBuilder<SvQuiz>& type) {
    type.Base<SvBaseObject>()
        .Field("Setting", &SvQuiz::Setting)
        .Field("RightChoiceMark", &SvQuiz::RightChoiceMark)
        .Field("_quizData", &SvQuiz::_quizData)
        .Field("_tempQuizDatas", &SvQuiz::_tempQuizDatas)
        .Field("_answerIdx", &SvQuiz::_answerIdx)
        .Field("_active", &SvQuiz::_active)
        .Field("_isSelect", &SvQuiz::_isSelect)
        .Field("_delay", &SvQuiz::_delay)
        .Field("_useScroll", &SvQuiz::_useScroll)
        .Method("Init", &SvQuiz::Init)
        .Method("MakeQuiz", &SvQuiz::MakeQuiz)
        .Method("OnClick_Answer", &SvQuiz::OnClick_Answer);
}

void SvQuiz::NSetting::Init() {
    if (Text* question = QuestionText.Get()) question->SetText("");
    for (const Handle<Text>& answer : AnswerType1Texts)
        if (Text* text = answer.Get()) text->SetText("");
    for (const Handle<Node>& root : AnswerRoots)
        if (Node* node = root.Get()) node->SetActive(false);
    for (const Handle<Image>& mark : OXImage)
        ShowNode(mark.Get(), false);
    // Only y changes, here and in OnUpdate, so the panel keeps the x it has in the scene.
    if (RectTransform* rect = QuestionRoot.Get())
        rect->SetAnchoredPosition({rect->AnchoredPosition().x, HideHeight});
}

void SvQuiz::OnEnable() {
    _active = false;
    Setting.Init();
    ShowNode(RightChoiceMark.Get(), false);
}

void SvQuiz::OnDisable() {
    // Steps of a quiz marked in the match being left must not reach the next match.
    for (KScheduledEventPtr& step : pendingSteps_)
        KScheduler::Cancel(step);
    pendingSteps_.clear();
}

void SvQuiz::Init() {
    _tempQuizDatas.clear();
    const eGrade grade = SvNetDataCenter::Grade;
    const SvDataInfoManager::QuizMap& quizzes = SvDataInfoManager::QuizDatas();
    // The map's keys are one above the enumeration value: grade value 2 looks up key 3. The stage
    // number below is shifted in the same way.
    auto it = quizzes.find(static_cast<std::int32_t>(grade) + 1);
    if (it == quizzes.end()) {
        KLogger::WriteError("{0} is not valid !", GradeName(grade));
        // Both lists are empty now, so MakeQuiz opens nothing instead of going on with quizzes of
        // an earlier grade.
        _quizDatas.clear();
        return;
    }
    const std::int32_t stage = static_cast<std::int32_t>(SvNetDataCenter::MainStage) + 1;
    for (const std::shared_ptr<SvDataInfo_Quiz>& quiz : it->second)
        if (quiz && quiz->Stage == stage) _tempQuizDatas.push_back(quiz);
    // _tempQuizDatas keeps the whole stage for later rounds, while _quizDatas is the queue that
    // MakeQuiz uses up, so no entry comes round again until the queue is empty.
    KUtil::Shuffle(_tempQuizDatas);
    _quizDatas.assign(_tempQuizDatas.begin(), _tempQuizDatas.end());
    KLogger::Write("SvQuiz::Init - Grade [{0}]", GradeName(grade));
}

void SvQuiz::MakeQuiz() {
    if (_quizDatas.empty()) {
        // Every quiz of the stage has been asked: the next round in a new order.
        KUtil::Shuffle(_tempQuizDatas);
        _quizDatas.assign(_tempQuizDatas.begin(), _tempQuizDatas.end());
    }
    // Still empty after the refill means that the stage has no quizzes; the board's state is left
    // untouched.
    if (_quizDatas.empty()) return;

    _quizData = _quizDatas.front();
    _quizDatas.pop_front();
    _delay = 0;
    _active = true;
    _useScroll = true;

    const SvDataInfo_Quiz& quiz = *_quizData;
    if (Text* question = Setting.QuestionText.Get()) question->SetText(WithLineBreaks(quiz.Question));

    // Final for O and X, whose answers keep their places; for text answers the shuffle below
    // replaces it.
    _answerIdx = quiz.AnswerIndex;
    for (const Handle<Node>& root : Setting.AnswerRoots)
        if (Node* node = root.Get()) node->SetActive(false);
    const int type = static_cast<int>(quiz.QuizType);
    if (type >= 0 && type < static_cast<int>(Setting.AnswerRoots.size())) {
        if (Node* node = Setting.AnswerRoots[type].Get()) node->SetActive(true);
    } else {
        KLogger::WriteError("SvQuiz::MakeQuiz - quiz {0} has the unknown quiz type {1}", quiz.Key, type);
    }

    if (quiz.QuizType == eQuizType::PICK) {
        std::vector<std::string> answers = {quiz.CustomParam1, quiz.CustomParam2, quiz.CustomParam3,
                                            quiz.CustomParam4};
        if (quiz.AnswerIndex < 1 || quiz.AnswerIndex > static_cast<int>(answers.size())) {
            KLogger::WriteError("SvQuiz::MakeQuiz - quiz {0} has no answer number {1}", quiz.Key,
                                quiz.AnswerIndex);
        } else {
            // A copy, because the shuffle rearranges the strings. With answers A, B, C, D and
            // AnswerIndex 2, right is B; if the shuffle gives C, A, D, B, the match is at i = 3
            // and _answerIdx becomes 4.
            const std::string right = answers[static_cast<std::size_t>(quiz.AnswerIndex - 1)];
            KUtil::Shuffle(answers);
            for (std::size_t i = 0; i < answers.size(); ++i) {
                if (Text* text = Setting.AnswerType1Texts[i].Get()) text->SetText(answers[i]);
                if (answers[i] == right) _answerIdx = static_cast<int>(i) + 1;
            }
        }
    }

    ClearComboTexts();
    PlayEffect(SvBase::QuizBoardSound1, kBoardVolume);
}

void SvQuiz::ClearComboTexts() {
    SvScene_MainGame* match = SvScene_MainGame::FromRoot();
    Node* root = match ? match->Setting.ComboRoot.Get() : nullptr;
    if (!root) return;
    for (Node* text : root->Children())
        GetEngine().Destroy(text);
}

void SvQuiz::OnUpdate() {
    // While the board rests _delay does not grow, so the 0 set by the tap is still there when the
    // scheduled slide out begins.
    if (!_useScroll) return;
    // Engine time: the board slides on while the match is stopped. Either slide takes one
    // second (the eased curve reaches its end at 1).
    _delay += GetEngine().GetTime().deltaTime;
    // e rises from 0 to 1 for both directions, and _active decides what it means: at e = 0.8 the
    // board stands at 0.2 * 850 = 170 on the way in and at 0.8 * 850 = 680 on the way out.
    const float e = KUtil::GetEaseCurveValue(eEaseCurveType::EaseOutCirc, _delay, 1, 0);
    float y = 0;
    if (_active) {
        y = (1 - e) * NSetting::HideHeight;
        if (1 - e <= 0) {
            // Sets the exact end position whatever the length of the last frame.
            y = 0;
            _useScroll = false;
            _isSelect = true;
        }
    } else {
        y = e * NSetting::HideHeight;
        if (e >= 1) {
            y = NSetting::HideHeight;
            _useScroll = false;
            _isSelect = true;
        }
    }
    if (RectTransform* rect = Setting.QuestionRoot.Get())
        rect->SetAnchoredPosition({rect->AnchoredPosition().x, y});
}

void SvQuiz::OnClick_Answer(int answerNumber) {
    // Turns away taps during a slide, after an accepted answer and before the first quiz.
    if (!_isSelect || _useScroll || !_quizData) return;

    Vector3 position{};
    // Answers count from 1, the arrays from 0. Number 0 turns into the largest size_t, which the
    // range checks in the two cases refuse.
    const std::size_t index = static_cast<std::size_t>(answerNumber - 1);
    switch (_quizData->QuizType) {
    case eQuizType::PICK:
        if (answerNumber < 1 || index >= Setting.AnswerType1Texts.size()) {
            KLogger::WriteError("SvQuiz::OnClick_Answer - there is no answer {0} of four", answerNumber);
            return;
        }
        if (Text* text = Setting.AnswerType1Texts[index].Get()) position = text->GetTransform().Position();
        break;
    case eQuizType::OX:
        if (answerNumber < 1 || index >= Setting.AnswerType2Images.size()) {
            KLogger::WriteError("SvQuiz::OnClick_Answer - there is no answer {0} of two", answerNumber);
            return;
        }
        if (Image* image = Setting.AnswerType2Images[index].Get())
            position = image->GetTransform().Position();
        break;
    default:
        break;
    }

    SvScene_MainGame* match = SvScene_MainGame::FromRoot();
    // Cleared before the mark is animated, so a second tap cannot count the same quiz twice.
    _isSelect = false;
    _delay = 0;
    // OnDisable cancels the scheduled steps but not the tweens, so their callbacks may run after
    // the board is gone. The handle then gives null, where a captured this would dangle.
    Handle<SvQuiz> self(this);

    if (answerNumber == _answerIdx) {
        PlayEffect(SvBase::CorrectAnswerSound1, kMarkVolume);
        if (match) ++match->StageInfo.CorrectAnswer;
        Image* mark = Setting.OXImage[0].Get();
        // The marks outlive the board's node; a match left meanwhile takes no further steps.
        auto filled = [self] {
            if (SvQuiz* quiz = self.Get(); quiz && quiz->IsActiveAndEnabled()) quiz->AfterRightMark();
        };
        // Without the image there is no tween to complete, so the follow-up is called directly and
        // the board still slides away.
        if (!mark) {
            filled();
            return;
        }
        mark->GetTransform().SetPosition(position);
        mark->GetNode().SetActive(true);
        // Emptied each time, because the previous right answer left the image full and the fill
        // would have nothing to show.
        mark->SetFillAmount(0);
        Tweens::Fill(mark, 1, kFillSeconds)->OnComplete(filled);
    } else {
        PlayEffect(SvBase::WrongAnswerSound1, kMarkVolume);
        if (match) ++match->StageInfo.Wrong;
        _wrongQuizs.push_back(_quizData);
        Image* mark = Setting.OXImage[1].Get();
        auto shaken = [self] {
            if (SvQuiz* quiz = self.Get(); quiz && quiz->IsActiveAndEnabled()) quiz->ScheduleSlideOut(1);
        };
        if (!mark) {
            shaken();
            return;
        }
        ShowRightChoice();
        // The mark gets its parent and scale first and its position afterwards, so it ends up on
        // the chosen answer under either parent, and the shake starts from there.
        PlaceWrongMark(*mark, answerNumber);
        mark->GetTransform().SetPosition(position);
        mark->GetNode().SetActive(true);
        Tweens::ShakePosition(&mark->GetNode(), kShakeSeconds, kShakeStrength, kShakeVibrato,
                              kShakeRandomness, false, true)
            ->OnComplete(shaken);
    }
}

void SvQuiz::PlaceWrongMark(Image& mark, int answerNumber) {
    Node& node = mark.GetNode();
    // Taken only once: after a wrong text answer the mark's parent can be a button, which is not
    // where it belongs for O and X.
    if (!wrongMarkHome_) wrongMarkHome_ = Handle<Node>(node.Parent());
    const std::size_t index = static_cast<std::size_t>(answerNumber - 1);
    Text* text =
        _quizData && _quizData->QuizType == eQuizType::PICK && index < Setting.AnswerType1Texts.size()
            ? Setting.AnswerType1Texts[index].Get()
            : nullptr;
    Node* button = text ? text->GetNode().Parent() : nullptr;
    if (button) {
        node.SetParent(button, true);
        node.SetSiblingIndex(text->GetNode().SiblingIndex());
        // One mark serves both kinds of question, so each branch sets the scale; otherwise the
        // enlarged picture size would carry over to a text answer.
        node.GetTransform().SetLocalScale({1, 1, 1});
    } else if (Node* home = wrongMarkHome_.Get()) {
        node.SetParent(home, true);
        node.SetAsLastSibling();
        // Larger than the picture under it, so the mark reaches past the X answer's own X.
        node.GetTransform().SetLocalScale({kPictureMarkScale, kPictureMarkScale, 1});
    }
}

void SvQuiz::ShowRightChoice() {
    RectTransform* frame = RightChoiceMark.Get();
    // _answerIdx is the place after the shuffle, so the frame goes to the answer as shown on the
    // board, not to its number in the sheet. Below 1 there is no such place.
    if (!frame || !_quizData || _answerIdx < 1) return;
    const std::size_t index = static_cast<std::size_t>(_answerIdx - 1);
    // The right choice's button: the button holding its text for the four text answers (the text
    // itself when there is none), the picture itself for O and X.
    Node* choice = nullptr;
    if (_quizData->QuizType == eQuizType::PICK && index < Setting.AnswerType1Texts.size()) {
        if (Text* text = Setting.AnswerType1Texts[index].Get()) {
            Button* button = text->GetNode().GetComponentInParent<Button>(true);
            choice = button ? &button->GetNode() : &text->GetNode();
        }
    } else if (_quizData->QuizType == eQuizType::OX && index < Setting.AnswerType2Images.size()) {
        if (Image* image = Setting.AnswerType2Images[index].Get()) choice = &image->GetNode();
    }
    const RectTransform* target = choice ? choice->GetComponent<RectTransform>() : nullptr;
    if (!target) return;
    // Centred on the choice (both have centred pivots), a little larger so the frame shows
    // around its edges.
    frame->GetTransform().SetPosition(target->GetTransform().Position());
    // The margin is the total for an axis: a choice of 200 by 80 gives a frame of 240 by 120,
    // which is 20 more on every side.
    frame->SetSizeDelta(target->Size() + Vector2{kRightChoiceMargin, kRightChoiceMargin});
    frame->GetNode().SetActive(true);
}

// Timed work of the board goes through here and not straight to the scheduler, since OnDisable can
// cancel only the events kept in pendingSteps_.
void SvQuiz::ScheduleStep(float delay, std::function<void()> step) {
    // Steps that have run are paused one-shots; they need no cancelling any more.
    std::erase_if(pendingSteps_, [](const KScheduledEventPtr& e) { return !e || e->IsPause(); });
    pendingSteps_.push_back(KScheduler::Instance()->Schedule(delay, std::move(step)));
}

// Both steps are timed from this moment, not one after the other: the character comes after 1
// second and the board leaves after 2.5, so 1.5 seconds lie between them.
void SvQuiz::AfterRightMark() {
    ScheduleStep(kCharacterDelay, [] {
        if (SvTalkManager* talk = SvTalkManager::Instance())
            talk->AddCharacter(KUtil::RandomRange(0, kCharacterCount));
    });
    ScheduleSlideOut(0);
}

void SvQuiz::ScheduleSlideOut(int markIndex) {
    Handle<SvQuiz> self(this);
    ScheduleStep(kMarkedSeconds, [self, markIndex] {
        SvQuiz* quiz = self.Get();
        if (!quiz) return;
        ShowNode(quiz->Setting.OXImage[static_cast<std::size_t>(markIndex)].Get(), false);
        // Hidden after either kind of answer; only a wrong one has shown it.
        ShowNode(quiz->RightChoiceMark.Get(), false);
        quiz->_active = false;
        quiz->_useScroll = true;
        PlayEffect(SvBase::QuizBoardSound1, kBoardVolume);
    });
}

} // namespace Kavro::Sorvane
