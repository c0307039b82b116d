/*
 * Turns the quiz table into tab-separated text. The map's key order gives the grades, a sort on
 * borrowed pointers gives the stages, and the table itself stays unchanged. An empty table yields
 * just the header line, whose column order must match the order in which the loop appends the
 * values.
 */
#include "data/SvQuizTableDump.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/core/TypeRegistry.h"

namespace Kavro::Sorvane {

namespace {

// Works byte by byte, which suits UTF-8 too: no byte of a multi-byte character equals a tab or
// line break.
void AppendText(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

std::string QuizTypeName(eQuizType type) {
    const TypeInfo* info = TypeRegistry::Find<eQuizType>();
    // A type that is not registered, or a value without a member, is printed as its number, so 7
    // becomes "7".
    const EnumMember* member = info ? info->FindEnumMember(static_cast<std::int64_t>(type)) : nullptr;
    return member ? member->name : std::to_string(static_cast<std::int32_t>(type));
}

} // namespace

std::string SvQuizTableDump::ToText(const SvDataInfoManager::QuizMap& quizDatas) {
    std::string out = "Key\tQuizType\tGrade\tStage\tSubStage\tRewardGold\tRewardScore\tQuestion\tAnswer\t"
                      "CustomParam1\tCustomParam2\tCustomParam3\tCustomParam4\tAnswerIndex\n";
    for (const auto& [grade, list] : quizDatas) {
        std::vector<const SvDataInfo_Quiz*> quizzes;
        for (const auto& quiz : list)
            if (quiz) quizzes.push_back(quiz.get());
        // Stability keeps table order within a stage: keys 10, 11, 12 with stages 2, 1, 2 come out
        // as 11, 10, 12.
        std::stable_sort(
            quizzes.begin(), quizzes.end(),
            [](const SvDataInfo_Quiz* a, const SvDataInfo_Quiz* b) { return a->Stage < b->Stage; });
        for (const SvDataInfo_Quiz* q : quizzes) {
            out += std::to_string(q->Key) + '\t' + QuizTypeName(q->QuizType) + '\t' +
                   std::to_string(q->Grade) + '\t' + std::to_string(q->Stage) + '\t' +
                   std::to_string(q->SubStage) + '\t' + std::to_string(q->RewardGold) + '\t' +
                   std::to_string(q->RewardScore) + '\t';
            for (const std::string* text : {&q->Question, &q->Answer, &q->CustomParam1, &q->CustomParam2,
                                            &q->CustomParam3, &q->CustomParam4}) {
                AppendText(out, *text);
                // Each text ends with a tab, so AnswerIndex follows directly as the last column.
                out += '\t';
            }
            out += std::to_string(q->AnswerIndex) + '\n';
        }
    }
    return out;
}

} // namespace Kavro::Sorvane
