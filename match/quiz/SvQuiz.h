// The quiz board of a match: slides down over the board every fifth combo, asks one question of
// the current grade and main stage, takes one answer, marks it, counts it, and slides away.
// A right answer sends a character on stage. The slide runs on engine time.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "app/SvBaseObject.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
class Image;
class KScheduledEvent;
class Node;
class RectTransform;
class Text;
} // namespace Kavro

namespace Kavro::Sorvane {

class SvDataInfo_Quiz;

class SvQuiz : public SvBaseObject {
public:
    struct NSetting {
        // Anchored y at which the board is out of sight (0: fully shown).
        static constexpr float HideHeight = 850;

        Handle<Text> QuestionText;
        // The board panel, moved by its anchored y.
        Handle<RectTransform> QuestionRoot;
        // 0: the four text answers, 1: the O and X picture answers.
        std::array<Handle<Node>, 2> AnswerRoots{};
        std::array<Handle<Text>, 4> AnswerType1Texts{};
        std::array<Handle<Image>, 2> AnswerType2Images{};
        // 0: the "right" mark (a filled image), 1: the "wrong" mark.
        std::array<Handle<Image>, 2> OXImage{};

        // Empty texts, both answer groups and marks hidden, the panel out of sight.
        void Init();
    };

    NSetting Setting;
    // A frame drawn around the right choice after a wrong answer, for as long as the wrong mark
    // shows, so that the pupil sees the word that was meant. Nothing without it.
    Handle<RectTransform> RightChoiceMark;

    bool Active() const { return _active; }
    bool IsSelect() const { return _isSelect; }
    bool UseScroll() const { return _useScroll; }
    // 1-based number of the right answer as laid out on the board.
    int AnswerIdx() const { return _answerIdx; }
    const std::shared_ptr<SvDataInfo_Quiz>& QuizData() const { return _quizData; }
    const std::vector<std::shared_ptr<SvDataInfo_Quiz>>& TempQuizDatas() const { return _tempQuizDatas; }

    // Builds the match's pool from the current grade and main stage.
    void Init();
    // Opens the next quiz of the pool (none with an empty pool).
    void MakeQuiz();
    // An answer button: 1..4 for the text answers, 1..2 for O and X.
    void OnClick_Answer(int answerNumber);

    static void Reflect(TypeBuilder<SvQuiz>& type);

protected:
    void OnEnable() override;
    void OnUpdate() override;

private:
    // Frames the right choice (RightChoiceMark) while the wrong mark shows.
    void ShowRightChoice();
    // Puts the wrong mark where it is drawn: on a text answer's button under its text, so the
    // chosen text stays readable over the mark; elsewhere back under its own parent, on top.
    void PlaceWrongMark(Image& mark, int answerNumber);
    // Combo texts still rising over the board go when the board comes down over them.
    void ClearComboTexts();
    using KScheduledEventPtr = std::shared_ptr<KScheduledEvent>;

    void OnDisable() override;
    // The right mark has filled: a character after 1 s, the slide-out after 2.5 s.
    void AfterRightMark();
    // Hides mark `markIndex` and slides the board out, 2.5 s from now.
    void ScheduleSlideOut(int markIndex);
    void ScheduleStep(float delay, std::function<void()> step);

    std::shared_ptr<SvDataInfo_Quiz> _quizData;
    std::vector<std::shared_ptr<SvDataInfo_Quiz>> _tempQuizDatas;
    std::deque<std::shared_ptr<SvDataInfo_Quiz>> _quizDatas;
    std::deque<std::shared_ptr<SvDataInfo_Quiz>> _wrongQuizs;
    int _answerIdx = 0;
    bool _active = false;
    bool _isSelect = false;
    float _delay = 0;
    bool _useScroll = false;
    // The wrong mark's parent in the scene, kept the first time it is moved onto a button.
    Handle<Node> wrongMarkHome_;
    // Timed steps of the marked quiz, cancelled when the board's node is disabled.
    std::vector<KScheduledEventPtr> pendingSteps_;
};

} // namespace Kavro::Sorvane
