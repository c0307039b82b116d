// The game's data table manager: the quiz table, filed by grade. The import reads it from the
// quiz spreadsheet (sheets "Grade3" to "Grade6") and the manager is stored as the binary data
// file; at start-up LoadAll reads that data file back. The game never reads the spreadsheet.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/SvDataInfo_Quiz.h"
#include "framework/data/KDataInfoManager.h"

namespace Kavro {
class TextAsset;
}

namespace Kavro::Sorvane {

class SvDataInfoManager : public KDataInfoManager {
public:
    using QuizList = std::vector<std::shared_ptr<SvDataInfo_Quiz>>;
    using QuizMap = std::map<std::int32_t, QuizList>;

    // Where the spreadsheet and the data file lie within the application's resources.
    static const std::string _excelPath;
    static const std::string _jsonPath;

    // The current data table manager when it is an SvDataInfoManager; null otherwise.
    static std::shared_ptr<SvDataInfoManager> Instance();
    // The quiz table of Instance(): grade number -> that grade's quizzes in the order they were
    // accepted. An empty table when there is no such manager.
    static const QuizMap& QuizDatas();

    // The run-time load: makes an SvDataInfoManager current when no manager is, empties the
    // current manager and loads the data file's bytes into it. Returns false, with an error
    // line, when the bytes cannot be loaded (empty, truncated or broken data, or a manager of
    // another class); the current manager's quiz table is then empty, so the game can run on
    // without quizzes.
    static bool LoadAll(std::span<const std::uint8_t> jsonText);
    // The same from the packed data file; a missing asset (null) is a failed load too.
    static bool LoadAll(const TextAsset* jsonText);

    // The framework's clear, then the quiz table is emptied; the repeat counters stay.
    void Clear() override;
    // Reads the sheets "Grade3" to "Grade6", checks each quiz, works out its AnswerIndex, drops
    // repeated questions and files the quizzes by grade; then one summary warning per grade. A
    // missing sheet is an XlsxError; bad rows are logged and skipped.
    void ImportExcelDatas(const XlsxWorkbook& workBook) override;
    // Calls OnDeserialized on every quiz.
    void OnLoad() override;
    // Takes the quiz table of `src` over, sharing its records. `src` must be an
    // SvDataInfoManager (std::invalid_argument otherwise); empty records in it are dropped.
    void CloneDataInfos(const KDataInfoManager& src) override;

    // The quiz table of this manager.
    QuizMap& Quizzes() { return _quizDatas; }
    const QuizMap& Quizzes() const { return _quizDatas; }
    // Questions dropped as repeats by the imports so far, for grades 3 to 6.
    const std::array<std::int32_t, 4>& OverlapQuizCount() const { return _overlapQuizCount; }

    // Registers the stored fields (called by the type registry).
    static void Reflect(TypeBuilder<SvDataInfoManager>& type);

private:
    // Checks one record of a sheet and files it (or drops it).
    void AddQuiz(const std::shared_ptr<SvDataInfo_Quiz>& quiz);

    QuizMap _quizDatas;
    std::array<std::int32_t, 4> _overlapQuizCount{};
};

} // namespace Kavro::Sorvane
