// quiz-sheet-from-tsv: writes the quiz spreadsheet (sheets Grade3 to Grade6, columns A to M as
// the quiz import reads them) from tab-separated quiz files, for authors who write questions as
// text. Each input starts with a header line naming its columns (Key, QuizType, Grade, Stage,
// SubStage, RewardGold, RewardScore, Question, Answer, CustomParam1 to CustomParam4, in any
// order; other columns such as AnswerIndex are ignored), so the table dump that
// sorvane-quiz-import writes is an input too. A quiz goes to the sheet of its Grade, in input
// order. The file is the same byte for byte for the same input.
//
//     quiz-sheet-from-tsv <out QuizTable.xlsx> <quizzes.tsv>...
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::array<const char*, 13> kColumns = {
    "Key",      "QuizType", "Grade",        "Stage",        "SubStage",     "RewardGold",  "RewardScore",
    "Question", "Answer",   "CustomParam1", "CustomParam2", "CustomParam3", "CustomParam4"};
// Columns written as numbers: Key, Grade, Stage, SubStage, RewardGold, RewardScore.
constexpr std::array<bool, 13> kNumeric = {true,  false, true,  true,  true,  true, true,
                                           false, false, false, false, false, false};
constexpr int kFirstGrade = 3;
constexpr int kLastGrade = 6;
// 2026-01-01 00:00:00 UTC: a fixed creation time keeps the output the same for the same input.
constexpr time_t kCreated = 1767225600;

using Row = std::array<std::string, kColumns.size()>;

std::vector<std::string> SplitTabs(std::string_view line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = line.find('\t', start);
        parts.emplace_back(
            line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

std::optional<long> WholeNumber(std::string_view text) {
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The quizzes of one file, by grade.
void ReadQuizzes(const std::string& path, std::map<int, std::vector<Row>>& sheets) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open the file");
    std::string line;
    int lineNumber = 0;
    std::array<int, kColumns.size()> at{};
    bool header = true;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (header && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (line.empty()) continue;
        std::vector<std::string> parts = SplitTabs(line);
        if (header) {
            for (std::size_t c = 0; c < kColumns.size(); ++c) {
                auto it = std::find(parts.begin(), parts.end(), kColumns[c]);
                if (it == parts.end())
                    throw std::runtime_error(path + ": the header has no column " + kColumns[c]);
                at[c] = static_cast<int>(it - parts.begin());
            }
            header = false;
            continue;
        }
        Row row;
        for (std::size_t c = 0; c < kColumns.size(); ++c)
            if (static_cast<std::size_t>(at[c]) < parts.size())
                row[c] = parts[static_cast<std::size_t>(at[c])];
        std::optional<long> grade = WholeNumber(row[2]);
        if (!grade || *grade < kFirstGrade || *grade > kLastGrade)
            throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": the grade '" + row[2] +
                                     "' is not 3 to 6");
        sheets[static_cast<int>(*grade)].push_back(std::move(row));
    }
    if (header) throw std::runtime_error(path + ": the file has no header line");
}

void Check(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR) throw std::runtime_error(std::string(what) + ": " + lxw_strerror(error));
}

void WriteWorkbook(const std::string& path, const std::map<int, std::vector<Row>>& sheets) {
    lxw_workbook* workbook = workbook_new(path.c_str());
    if (!workbook) throw std::runtime_error(path + ": cannot create the spreadsheet");
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>("Sorvane quiz table");
    properties.created = kCreated;
    workbook_set_properties(workbook, &properties);

    lxw_format* headerFormat = workbook_add_format(workbook);
    format_set_bold(headerFormat);
    format_set_bg_color(headerFormat, 0xDDEBF7);
    lxw_format* textFormat = workbook_add_format(workbook);
    format_set_text_wrap(textFormat);
    format_set_align(textFormat, LXW_ALIGN_VERTICAL_TOP);
    // Unused cells (the third and fourth choice of an OX quiz) are shaded. A style of their own
    // also keeps them in the file when a spreadsheet program saves it, so every row stays as long
    // as the header and the import reads an empty text rather than a missing cell.
    lxw_format* unusedFormat = workbook_add_format(workbook);
    format_set_bg_color(unusedFormat, 0xEEEEEE);

    for (int grade = kFirstGrade; grade <= kLastGrade; ++grade) {
        std::string name = "Grade" + std::to_string(grade);
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
        if (!sheet) throw std::runtime_error(path + ": cannot add the sheet " + name);
        worksheet_set_column(sheet, 0, 6, 9, nullptr);
        worksheet_set_column(sheet, 7, 7, 60, textFormat);
        worksheet_set_column(sheet, 8, 12, 16, textFormat);
        worksheet_freeze_panes(sheet, 1, 0);
        for (std::size_t c = 0; c < kColumns.size(); ++c)
            Check(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), kColumns[c], headerFormat),
                  "header");

        auto it = sheets.find(grade);
        const std::vector<Row> none;
        const std::vector<Row>& rows = it == sheets.end() ? none : it->second;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            auto sheetRow = static_cast<lxw_row_t>(r + 1);
            for (std::size_t c = 0; c < kColumns.size(); ++c) {
                const std::string& text = rows[r][c];
                auto column = static_cast<lxw_col_t>(c);
                std::optional<long> number = kNumeric[c] ? WholeNumber(text) : std::nullopt;
                if (number)
                    Check(worksheet_write_number(sheet, sheetRow, column, static_cast<double>(*number),
                                                 nullptr),
                          "number");
                else if (text.empty())
                    Check(worksheet_write_blank(sheet, sheetRow, column, unusedFormat), "blank");
                else
                    Check(worksheet_write_string(sheet, sheetRow, column, text.c_str(), nullptr), "text");
            }
        }
    }
    Check(workbook_close(workbook), path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: quiz-sheet-from-tsv <out QuizTable.xlsx> <quizzes.tsv>...\n");
        return 2;
    }
    try {
        std::map<int, std::vector<Row>> sheets;
        for (int i = 2; i < argc; ++i)
            ReadQuizzes(argv[i], sheets);
        WriteWorkbook(argv[1], sheets);
        std::size_t total = 0;
        for (const auto& [grade, rows] : sheets)
            total += rows.size();
        std::printf("quiz-sheet-from-tsv: wrote %s with %zu quizzes\n", argv[1], total);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quiz-sheet-from-tsv: %s\n", e.what());
        return 1;
    }
}
