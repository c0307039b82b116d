/*
 * Measures quiz rows for patterns that give answers away and turns what breaks a limit into
 * readable fault lines. MeasureGiveaways does the counting, and GiveawayFaults applies it first to
 * the whole grade and then to each main stage. The other two checks compare texts: a question with
 * its own choices, and quizzes of one list with those of another. The rows are only read and must
 * not be null, since they are dereferenced unchecked.
 */
#include "tests/data/SvQuizContentChecks.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string_view>

#include "platform/core/Utf8.h"

namespace Kavro::Tests {
namespace {

using Sorvane::eQuizType;
using Sorvane::SvDataInfo_Quiz;

// Points into the quiz's own strings, so the result is valid only while the quiz lives. Empty
// choices are included, and callers deal with them.
std::array<const std::string*, 4> Choices(const SvDataInfo_Quiz& quiz) {
    return {&quiz.CustomParam1, &quiz.CustomParam2, &quiz.CustomParam3, &quiz.CustomParam4};
}

std::string Percent(double share) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f %%", share * 100);
    return text;
}

std::string Name(const SvDataInfo_Quiz& quiz) {
    return "key " + std::to_string(quiz.Key) + " (grade " + std::to_string(quiz.Grade) + ")";
}

} // namespace

// Works on code points because the typographic marks take several bytes in UTF-8. "3 + 4 = ?"
// becomes "3+4=": operators, digits and letters stay.
std::string ReadAs(const std::string& question) {
    // Quotes, brackets and marks in ASCII and their typographic forms (‘ ’ “ ” · …).
    static const std::vector<char32_t> skipped = {U' ', U'\t', U'\'', U'"', U'(', U')', U'.', U',',
                                                  U'?', U'!',  U':',  U';', U'~', U'-', U'[', U']',
                                                  U'‘', U'’',  U'“',  U'”', U'·', U'…'};
    std::string out;
    for (char32_t c : Utf8::Decode(question))
        if (std::find(skipped.begin(), skipped.end(), c) == skipped.end()) Utf8::Append(out, c);
    return out;
}

GiveawayFigures MeasureGiveaways(const QuizRows& quizzes) {
    GiveawayFigures figures;
    for (const auto& quiz : quizzes) {
        // OX rows are settled here; every other row counts as PICK.
        if (quiz->QuizType == eQuizType::OX) {
            ++figures.ox;
            figures.o += quiz->Answer == "O";
            continue;
        }
        ++figures.pick;
        // Two passes: the first finds the greatest length, the second counts the choices that
        // reach it. With lengths 2, 5, 5, 3 and the answer among the fives, tied is 2 and the quiz
        // adds 0.5; four equal lengths add 0.25, the same as guessing.
        std::size_t longest = 0;
        for (const std::string* choice : Choices(*quiz))
            longest = std::max(longest, Utf8::Length(*choice));
        int tied = 0;
        bool answerLongest = false;
        for (const std::string* choice : Choices(*quiz)) {
            if (Utf8::Length(*choice) != longest) continue;
            ++tied;
            // The answer is matched by its text, so one that differs from its choice in even a
            // space scores nothing.
            answerLongest = answerLongest || *choice == quiz->Answer;
        }
        if (answerLongest) figures.longestScore += 1.0 / tied;
    }
    return figures;
}

std::string DescribeFigures(const GiveawayFigures& figures) {
    return "longest choice " + Percent(figures.LongestShare()) + " of " + std::to_string(figures.pick) +
           " PICK, O " + Percent(figures.OShare()) + " of " + std::to_string(figures.ox) + " OX";
}

std::vector<std::string> GiveawayFaults(const QuizRows& gradeQuizzes) {
    std::vector<std::string> faults;
    const GiveawayFigures grade = MeasureGiveaways(gradeQuizzes);
    if (grade.LongestShare() > kMaxLongestChoiceScore)
        faults.push_back("always tapping a longest choice scores " + Percent(grade.LongestShare()) +
                         " of the grade's PICK quizzes (at most " + Percent(kMaxLongestChoiceScore) + ")");
    // Both limits are allowed values: of 20 OX quizzes, 9 to 11 may be answered O. Without OX
    // quizzes the share is 0, which is below the minimum and gets reported.
    if (grade.OShare() < kMinOShareOfGrade || grade.OShare() > kMaxOShareOfGrade)
        faults.push_back("O answers " + Percent(grade.OShare()) + " of the grade's OX quizzes (" +
                         Percent(kMinOShareOfGrade) + " to " + Percent(kMaxOShareOfGrade) + ")");
    // The map is ordered by stage number, so the faults come out in that order too.
    std::map<int, QuizRows> stages;
    for (const auto& quiz : gradeQuizzes)
        stages[quiz->Stage].push_back(quiz);
    for (const auto& [stage, quizzes] : stages) {
        const GiveawayFigures figures = MeasureGiveaways(quizzes);
        // The wider limits suit smaller groups: of 10 OX quizzes in a stage, 4 to 6 may be O.
        if (figures.OShare() < kMinOShareOfStage || figures.OShare() > kMaxOShareOfStage)
            faults.push_back("O answers " + Percent(figures.OShare()) + " of main stage " +
                             std::to_string(stage) + "'s OX quizzes (" + Percent(kMinOShareOfStage) + " to " +
                             Percent(kMaxOShareOfStage) + ")");
    }
    return faults;
}

std::vector<std::string> QuestionsHoldingTheirAnswer(const QuizRows& quizzes) {
    std::vector<std::string> faults;
    for (const auto& quiz : quizzes) {
        if (quiz->QuizType != eQuizType::PICK) continue;
        auto held = [&](const std::string& choice) {
            // Searching for an empty string succeeds at position 0, so without the first test a
            // blank choice would count as held.
            return !choice.empty() && quiz->Question.find(choice) != std::string::npos;
        };
        // A quiz that asks for one word of a sentence it quotes holds every choice: that tells
        // nothing. Holding the answer and not some wrong choice does.
        bool everyChoiceHeld = true;
        for (const std::string* choice : Choices(*quiz))
            everyChoiceHeld = everyChoiceHeld && held(*choice);
        if (held(quiz->Answer) && !everyChoiceHeld)
            faults.push_back(Name(*quiz) + ": the question holds its answer '" + quiz->Answer + "'");
    }
    return faults;
}

std::vector<std::string> RepeatsAcrossGrades(const QuizRows& lower, const QuizRows& higher) {
    std::vector<std::string> faults;
    for (const auto& later : higher) {
        const std::string question = ReadAs(later->Question);
        // Blank choices are left out, otherwise two quizzes with unused choices would seem to
        // share them.
        std::set<std::string> laterChoices;
        for (const std::string* choice : Choices(*later))
            if (!choice->empty()) laterChoices.insert(*choice);
        for (const auto& earlier : lower) {
            // Rows of the same grade are passed over, so a quiz is never matched with itself even
            // if both lists hold it.
            if (earlier->Grade == later->Grade) continue;
            // Applies to quizzes of any type. The pair is then finished, so it isn't reported a
            // second time for its choices.
            if (ReadAs(earlier->Question) == question) {
                faults.push_back(Name(*later) + " asks the question of " + Name(*earlier) + " again");
                continue;
            }
            if (later->QuizType != eQuizType::PICK || earlier->QuizType != eQuizType::PICK ||
                later->Answer != earlier->Answer)
                continue;
            // The right answer is normally one of the shared choices: 2, 3, 4, 5 against 3, 4, 5,
            // 6 with answer 4 share three and are reported, though only two wrong choices match.
            int shared = 0;
            for (const std::string* choice : Choices(*earlier))
                shared += laterChoices.count(*choice) ? 1 : 0;
            if (shared >= 3)
                faults.push_back(Name(*later) + " has the answer and " + std::to_string(shared) +
                                 " of the choices of " + Name(*earlier));
        }
    }
    return faults;
}

} // namespace Kavro::Tests
