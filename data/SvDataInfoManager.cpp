/*
 * Fills the quiz table by two routes and hands it out by grade. An import walks the grade sheets,
 * checks each row, works out where its answer stands among the choices and files it unless that
 * grade already has the question. At run time both LoadAll overloads empty the current manager
 * first, then pass the bytes to LoadInto, which turns an exception into an error line and an empty
 * table. Readers reach the result through the current manager.
 */
#include "data/SvDataInfoManager.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <typeinfo>
#include <unordered_set>

#include "framework/util/KLogger.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/UnicodeText.h"
#include "platform/resources/TextAsset.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvDataInfoManager, "Kavro.Sorvane.SvDataInfoManager");

const std::string SvDataInfoManager::_excelPath = "Resources/DataInfo/QuizTable.xlsx";
const std::string SvDataInfoManager::_jsonPath = "Resources/DataInfo/QuizTable.txt";

namespace {

constexpr std::int32_t kFirstGrade = 3;
constexpr std::int32_t kLastGrade = 6;

// The questions of each grade's list, for finding repeats without walking the list.
using QuestionIndex = std::map<std::int32_t, std::unordered_set<std::string_view>>;

bool LoadInto(const std::shared_ptr<KDataInfoManager>& manager, std::span<const std::uint8_t> data,
              std::string_view source) {
    try {
        manager->ReadAllBinaryDataInfos(data);
        return true;
    } catch (const std::exception& e) {
        // Whatever a failing step took over is let go: the game runs on an empty table.
        manager->Clear();
        KLogger::WriteError("SvDataInfoManager::LoadAll - the quiz table cannot be loaded from {0}: {1}",
                            source, e.what());
        return false;
    }
}

// Keeps a manager that already exists, even one of another class; LoadAll then works on it through
// the base interface and QuizDatas returns its empty table.
const std::shared_ptr<KDataInfoManager>& CurrentOrNew() {
    if (!KDataInfoManager::Instance()) KDataInfoManager::Create<SvDataInfoManager>();
    return KDataInfoManager::Instance();
}

} // namespace

void SvDataInfoManager::Reflect(TypeBuilder<SvDataInfoManager>& type) {
    type.Base<KDataInfoManager>()
        .Field("_quizDatas", &SvDataInfoManager::_quizDatas)
        .Field("_overlapQuizCount", &SvDataInfoManager::_overlapQuizCount);
}

std::shared_ptr<SvDataInfoManager> SvDataInfoManager::Instance() {
    return std::dynamic_pointer_cast<SvDataInfoManager>(KDataInfoManager::Instance());
}

const SvDataInfoManager::QuizMap& SvDataInfoManager::QuizDatas() {
    static const QuizMap empty;
    // The returned reference points into the manager without keeping it alive, and a later load or
    // clear changes the table under a caller who holds on to it.
    auto* manager = dynamic_cast<SvDataInfoManager*>(KDataInfoManager::Instance().get());
    return manager ? manager->_quizDatas : empty;
}

bool SvDataInfoManager::LoadAll(std::span<const std::uint8_t> jsonText) {
    const std::shared_ptr<KDataInfoManager>& manager = CurrentOrNew();
    manager->Clear();
    return LoadInto(manager, jsonText, "the data file's bytes");
}

bool SvDataInfoManager::LoadAll(const TextAsset* jsonText) {
    const std::shared_ptr<KDataInfoManager>& manager = CurrentOrNew();
    // Emptied before the null test, because that early return never reaches LoadInto and its own
    // clear; quizzes from an earlier load would otherwise stay.
    manager->Clear();
    if (!jsonText) {
        KLogger::WriteError("SvDataInfoManager::LoadAll - there is no data file; the quiz table stays empty");
        return false;
    }
    std::string source =
        jsonText->Path().empty() ? std::string("the data file") : "'" + jsonText->Path() + "'";
    return LoadInto(manager, jsonText->Bytes(), source);
}

void SvDataInfoManager::Clear() {
    KDataInfoManager::Clear();
    _quizDatas.clear();
}

void SvDataInfoManager::ImportExcelDatas(const XlsxWorkbook& workBook) {
    // Holds views of the question texts, not copies. They stay valid because _quizDatas keeps the
    // indexed records alive and a growing list moves only its shared pointers. Quizzes already
    // filed go in first, so importing the same rows again without a clear counts them as repeats.
    QuestionIndex questions;
    for (const auto& [grade, quizzes] : _quizDatas)
        for (const std::shared_ptr<SvDataInfo_Quiz>& quiz : quizzes)
            if (quiz) questions[grade].insert(quiz->Question);

    for (const char* sheetName : {"Grade3", "Grade4", "Grade5", "Grade6"}) {
        for (const std::shared_ptr<SvDataInfo_Quiz>& quiz :
             LoadExcelSheet<SvDataInfo_Quiz>(workBook, sheetName)) {
            // An empty answer would match an empty choice, so it is skipped first. The range test
            // keeps Grade - kFirstGrade within 0 to 3, the bounds of _overlapQuizCount. The row's
            // own Grade decides where it is filed, not the sheet: Grade 5 on sheet "Grade3" lands
            // under 5.
            if (quiz->Answer.empty() || quiz->Grade < kFirstGrade || quiz->Grade > kLastGrade) continue;

            const std::string* choices[4] = {&quiz->CustomParam1, &quiz->CustomParam2, &quiz->CustomParam3,
                                             &quiz->CustomParam4};
            // Limits the search to the choices the type uses, so text in CustomParam3 of an OX row
            // cannot match. Another type gets 0 choices and is therefore rejected below.
            int choiceCount = quiz->QuizType == eQuizType::PICK ? 4 : quiz->QuizType == eQuizType::OX ? 2 : 0;
            // Canonically equivalent texts are one answer: a syllable typed precomposed matches
            // the same syllable stored as separate jamo. Case still counts.
            auto match = std::find_if(choices, choices + choiceCount, [&](const std::string* choice) {
                return Unicode::CanonicallyEqual(*choice, quiz->Answer);
            });
            if (match == choices + choiceCount) {
                KLogger::WriteWarning(
                    "SvDataInfoManager::ImportExcelDatas - [Not Valid Data [QuizType:{0} Grade:{1} Key:{2}]]",
                    quiz->QuizType, quiz->Grade, quiz->Key);
                continue;
            }
            // The pointer distance is 0-based: an answer equal to CustomParam3 gives 2 and is
            // stored as 3.
            quiz->AnswerIndex = static_cast<std::int32_t>(match - choices) + 1;

            QuizList& list = _quizDatas[quiz->Grade];
            // The insert fails for a question already known in this grade, so the first one wins;
            // the same question in another grade is kept. Three equal questions in grade 4 leave
            // one quiz and raise _overlapQuizCount[1] by 2.
            if (!questions[quiz->Grade].insert(quiz->Question).second) {
                ++_overlapQuizCount[static_cast<std::size_t>(quiz->Grade - kFirstGrade)];
                continue;
            }
            list.push_back(quiz);
        }
    }

    for (std::int32_t grade = kFirstGrade; grade <= kLastGrade; ++grade) {
        // Uses find because operator[] would add an empty list for a grade without quizzes.
        auto it = _quizDatas.find(grade);
        std::size_t count = it == _quizDatas.end() ? 0 : it->second.size();
        KLogger::WriteWarning(
            "SvDataInfoManager::ImportExcelDatas - [Grade {0}]: TotalQuizCount: {1} | Overlap QuizCount: {2}",
            grade, count, _overlapQuizCount[static_cast<std::size_t>(grade - kFirstGrade)]);
    }
}

void SvDataInfoManager::OnLoad() {
    for (const auto& [grade, quizzes] : _quizDatas)
        for (const std::shared_ptr<SvDataInfo_Quiz>& quiz : quizzes)
            if (quiz) quiz->OnDeserialized();
}

void SvDataInfoManager::CloneDataInfos(const KDataInfoManager& src) {
    const auto* other = dynamic_cast<const SvDataInfoManager*>(&src);
    if (!other) {
        const TypeInfo* type = TypeRegistry::Find(typeid(src));
        throw std::invalid_argument("SvDataInfoManager::CloneDataInfos - the loaded manager is a " +
                                    (type ? type->FullName() : std::string(typeid(src).name())) +
                                    ", not an SvDataInfoManager");
    }
    // The records are shared with `src`; only empty ones, which a damaged data file can hold,
    // are left behind.
    QuizMap quizzes;
    std::size_t dropped = 0;
    for (const auto& [grade, list] : other->_quizDatas) {
        QuizList& copy = quizzes[grade];
        copy.reserve(list.size());
        for (const std::shared_ptr<SvDataInfo_Quiz>& quiz : list) {
            if (quiz)
                copy.push_back(quiz);
            else
                ++dropped;
        }
    }
    // Replaced only once the copy is complete, so an exception while copying leaves the old table
    // whole, and cloning a manager from itself works.
    _quizDatas = std::move(quizzes);
    if (dropped > 0)
        KLogger::WriteWarning("SvDataInfoManager::CloneDataInfos - {0} empty quiz records were left out",
                              dropped);
}

} // namespace Kavro::Sorvane
