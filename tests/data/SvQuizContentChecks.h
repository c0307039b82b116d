// Checks of the quiz content that a pupil could game or a teacher would find repeated: how often
// the longest choice is the right one, how often the answer is O, questions that hold their own
// answer, and quizzes of a higher grade that ask one of a lower grade again. Each check returns
// the faults it found as readable lines (empty: none), so the content test runs the same checks
// on the shipped table and on small tables with planted faults.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/SvDataInfo_Quiz.h"

namespace Kavro::Tests {

using QuizRows = std::vector<std::shared_ptr<Sorvane::SvDataInfo_Quiz>>;

// A pupil who always taps a longest choice scores at most this share of a grade's PICK quizzes.
constexpr double kMaxLongestChoiceScore = 0.30;
// The share of O answers among OX quizzes: per grade, and per grade and main stage.
constexpr double kMinOShareOfGrade = 0.45;
constexpr double kMaxOShareOfGrade = 0.55;
constexpr double kMinOShareOfStage = 0.35;
constexpr double kMaxOShareOfStage = 0.65;

// The question as a reader takes it in: without spaces, quotes, brackets and punctuation, so a
// question that differs from another only in those counts as the same question.
std::string ReadAs(const std::string& question);

// What always tapping a longest choice, or always pressing O, scores on some quizzes.
struct GiveawayFigures {
    int pick = 0;            // PICK quizzes
    double longestScore = 0; // expected right answers of a pupil who taps a longest choice
    int ox = 0;              // OX quizzes
    int o = 0;               // of them answered O
    double LongestShare() const { return pick ? longestScore / pick : 0; }
    double OShare() const { return ox ? static_cast<double>(o) / ox : 0; }
};

// Lengths count characters as shown (code points, spaces included). Among k longest choices of
// which one is the answer, the quiz counts 1/k.
GiveawayFigures MeasureGiveaways(const QuizRows& quizzes);
// "longest choice 24.2 % of 120 PICK, O 50.0 % of 60 OX"
std::string DescribeFigures(const GiveawayFigures& figures);

// The longest-choice score of the grade's quizzes over the limit, the O share of the grade or
// of one of its main stages outside its limits.
std::vector<std::string> GiveawayFaults(const QuizRows& gradeQuizzes);
// PICK quizzes whose question holds the right answer as written but not every wrong choice (a
// quiz that asks for one word of the sentence it quotes holds them all).
std::vector<std::string> QuestionsHoldingTheirAnswer(const QuizRows& quizzes);
// Quizzes of `higher` that repeat one of `lower` (quizzes of other grades): the same question
// read without spaces and punctuation, or PICK quizzes with the same answer and three or more of
// the same choices.
std::vector<std::string> RepeatsAcrossGrades(const QuizRows& lower, const QuizRows& higher);

} // namespace Kavro::Tests
