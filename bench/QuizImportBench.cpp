// The quiz table's two paths: importing a 10,000-row quiz spreadsheet (2,500 rows on each grade
// sheet, shared strings and compressed parts as spreadsheet programs write them), and loading a
// data file of 10,000 quizzes at start-up.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/SvDataInfoManager.h"
#include "framework/data/KSerialization.h"
#include "platform/core/Log.h"
#include "platform/io/XlsxWorkbook.h"

namespace {

using Kavro::KDataInfoManager;
using Kavro::XlsxWorkbook;
using Kavro::Sorvane::SvDataInfoManager;

// Used both to build the sheets and to check the results: 4 * 2,500 = 10,000 quizzes are expected
// after an import or a load.
constexpr int kRowsPerSheet = 2500;

// Makes text fit for an XML element. Quotes stay as they are, so the result is not meant for
// attribute values. Going byte by byte is right for the Korean text too, because no byte of a
// multi-byte UTF-8 character equals one of the three ASCII characters tested.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// A zip archive in memory with the given parts, deflated.
std::vector<std::uint8_t> Zip(const std::vector<std::pair<std::string, std::string>>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    // A buffer source with no initial data: libzip writes the finished archive into memory that
    // the source owns.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    // The archive takes over one reference to the source and drops it when it closes. This extra
    // one keeps the buffer alive for reading afterwards, and zip_source_free below gives it back.
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, nullptr);
    // The final 0 tells libzip not to free the text, which it only borrows. The parts are read
    // when the archive is closed, so they must stay alive and unchanged until then.
    for (const auto& [name, text] : parts)
        zip_file_add(archive, name.c_str(), zip_source_buffer(archive, text.data(), text.size(), 0),
                     ZIP_FL_OVERWRITE);
    std::vector<std::uint8_t> bytes;
    // Closing is what compresses the parts and writes the archive, so the source can be read only
    // after it. If closing or reopening fails, the result is an empty vector.
    if (zip_close(archive) == 0 && zip_source_open(target) == 0) {
        std::uint8_t chunk[65536];
        zip_int64_t n;
        // A read gives 0 at the end and a negative number on failure; either one ends the loop.
        while ((n = zip_source_read(target, chunk, sizeof chunk)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        zip_source_close(target);
    }
    zip_source_free(target);
    return bytes;
}

// The quiz spreadsheet's shape with 4 x 2,500 quizzes, every question different.
const std::vector<std::uint8_t>& LargeQuizTable() {
    // Built on the first call and kept for the whole run. The benchmarks call this before their
    // loops, so building the table is not timed.
    static const std::vector<std::uint8_t> bytes = [] {
        static const char* const words[] = {"사과", "나무", "하늘", "바다", "구름", "학교", "친구", "연필"};
        std::vector<std::string> strings;
        std::unordered_map<std::string, int> index;
        // Gives a text its index in the shared string table, adding it only when new. The first
        // header, "Key", gets 0; when the second sheet asks for it again, emplace finds the old
        // entry and 0 comes back.
        auto shared = [&](const std::string& text) {
            auto [it, added] = index.emplace(text, static_cast<int>(strings.size()));
            if (added) strings.push_back(text);
            return it->second;
        };
        // A cell marked t="s" holds an index into the shared strings, not the text itself: "Key"
        // in A1 is stored as the value 0.
        auto textCell = [&](char column, int row, const std::string& text) {
            return std::string("<c r=\"") + column + std::to_string(row) + "\" t=\"s\"><v>" +
                   std::to_string(shared(text)) + "</v></c>";
        };
        auto numberCell = [](char column, int row, int value) {
            return std::string("<c r=\"") + column + std::to_string(row) + "\"><v>" + std::to_string(value) +
                   "</v></c>";
        };
        // The order fixes columns A to M, and the letters in the rows below must follow it: H, the
        // eighth, is Question.
        const char* header[] = {"Key",          "QuizType",     "Grade",       "Stage",  "SubStage",
                                "RewardGold",   "RewardScore",  "Question",    "Answer", "CustomParam1",
                                "CustomParam2", "CustomParam3", "CustomParam4"};
        std::vector<std::pair<std::string, std::string>> parts;
        std::string workbook, rels;
        for (int sheet = 0; sheet < 4; ++sheet) {
            // The four sheets carry grades 3 to 6, which also name them, Grade3 to Grade6.
            int grade = 3 + sheet;
            std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                              "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                              "main\"><sheetData><row r=\"1\">";
            for (int c = 0; c < 13; ++c)
                xml += textCell(static_cast<char>('A' + c), 1, header[c]);
            xml += "</row>";
            for (int i = 0; i < kRowsPerSheet; ++i) {
                // Row 1 is the header, so data starts at row 2. Keys run from 30000 to 62499 and
                // cannot meet across sheets, since 2,500 rows stay well below the step of 10,000.
                int row = i + 2, key = grade * 10000 + i;
                bool ox = i % 3 == 0;
                std::string w = words[i % 8];
                // The key inside the question makes all 10,000 questions distinct. With 13
                // headers, two quiz types, eight words, "O" and "X", the shared table ends up with
                // 10,025 strings.
                xml += "<row r=\"" + std::to_string(row) + "\">" + numberCell('A', row, key) +
                       textCell('B', row, ox ? "OX" : "PICK") + numberCell('C', row, grade) +
                       numberCell('D', row, 1 + i % 6) + numberCell('E', row, 1 + i % 5) +
                       numberCell('F', row, 10) + numberCell('G', row, 100) +
                       textCell('H', row,
                                "다음 중 '" + w + "'와 뜻이 비슷한 낱말은 무엇일까요? (" +
                                    std::to_string(key) + ")");
                // Every third row is an OX quiz with two choices, and its L and M cells are left
                // out altogether, not written empty.
                if (ox) {
                    xml += textCell('I', row, "O") + textCell('J', row, "O") + textCell('K', row, "X");
                } else {
                    // The answer is repeated as the second choice, in K. For i = 1 the choices are
                    // words 2, 1, 3 and 4, all different because the offsets stay below eight.
                    xml += textCell('I', row, w) + textCell('J', row, words[(i + 1) % 8]) +
                           textCell('K', row, w) + textCell('L', row, words[(i + 2) % 8]) +
                           textCell('M', row, words[(i + 3) % 8]);
                }
                xml += "</row>";
            }
            xml += "</sheetData></worksheet>";
            parts.emplace_back("xl/worksheets/sheet" + std::to_string(sheet + 1) + ".xml", std::move(xml));
            // A sheet's name leads to its part through the r:id, which must match the Id of the
            // relationship added next: Grade3 is rId1, and rId1 is sheet1.xml.
            workbook += "<sheet name=\"Grade" + std::to_string(grade) + "\" sheetId=\"" +
                        std::to_string(sheet + 1) + "\" r:id=\"rId" + std::to_string(sheet + 1) + "\"/>";
            rels +=
                "<Relationship Id=\"rId" + std::to_string(sheet + 1) +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet" +
                std::to_string(sheet + 1) + ".xml\"/>";
        }
        // Written after all the sheets because their cells are what fill the table. The entries
        // have no numbers of their own; position is the index, so the order must be kept.
        std::string sst = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
                          "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        for (const std::string& s : strings)
            sst += "<si><t>" + Escape(s) + "</t></si>";
        sst += "</sst>";
        // The sheets use rId1 to rId4, so rId9 does not collide with them.
        rels += "<Relationship Id=\"rId9\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
                "Target=\"sharedStrings.xml\"/>";
        parts.emplace_back("xl/sharedStrings.xml", std::move(sst));
        parts.emplace_back(
            "xl/workbook.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>" +
                workbook + "</sheets></workbook>");
        parts.emplace_back("xl/_rels/workbook.xml.rels",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                               rels + "</Relationships>");
        // The package's entry point, from which a reader finds the workbook part.
        parts.emplace_back(
            "_rels/.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
            "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
        parts.emplace_back("[Content_Types].xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
                           "Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
        return Zip(parts);
    }();
    return bytes;
}

// Quizzes are grouped by grade, so the total is the sum of the lists' lengths.
std::size_t QuizCount(const SvDataInfoManager& manager) {
    std::size_t n = 0;
    for (const auto& [grade, list] : manager.Quizzes())
        n += list.size();
    return n;
}

// Spreadsheet bytes -> workbook -> the import of the four sheets.
void BM_QuizImport_10000RowSpreadsheet(benchmark::State& state) {
    Kavro::Log::SetEchoToStderr(false);
    const std::vector<std::uint8_t>& bytes = LargeQuizTable();
    std::size_t quizzes = 0;
    for (auto _ : state) {
        XlsxWorkbook book = XlsxWorkbook::FromBytes(bytes);
        // A new manager for each iteration, so quizzes do not pile up and the check below sees one
        // import's count.
        SvDataInfoManager manager;
        manager.ImportExcelDatas(book);
        quizzes = QuizCount(manager);
        benchmark::DoNotOptimize(quizzes);
    }
    if (quizzes != 4 * kRowsPerSheet) state.SkipWithError("the import did not accept every row");
    state.counters["rows"] = static_cast<double>(quizzes);
    // The rate is over the compressed spreadsheet's size, not the XML inside it.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    Kavro::Log::SetEchoToStderr(true);
}
BENCHMARK(BM_QuizImport_10000RowSpreadsheet)->Unit(benchmark::kMillisecond);

// The import alone, from a workbook already read.
void BM_QuizImport_10000RowSheetsOnly(benchmark::State& state) {
    Kavro::Log::SetEchoToStderr(false);
    // Read once, outside the loop; the gap to the benchmark above is about the cost of unzipping
    // and parsing.
    XlsxWorkbook book = XlsxWorkbook::FromBytes(LargeQuizTable());
    for (auto _ : state) {
        SvDataInfoManager manager;
        manager.ImportExcelDatas(book);
        benchmark::DoNotOptimize(manager.Quizzes().size());
    }
    Kavro::Log::SetEchoToStderr(true);
}
BENCHMARK(BM_QuizImport_10000RowSheetsOnly)->Unit(benchmark::kMillisecond);

// Start-up: the data file of 10,000 quizzes loaded into the current manager.
void BM_QuizLoad_10000QuizDataFile(benchmark::State& state) {
    Kavro::Log::SetEchoToStderr(false);
    SvDataInfoManager imported;
    imported.ImportExcelDatas(XlsxWorkbook::FromBytes(LargeQuizTable()));
    // The input comes from a real import written out again, all before timing starts.
    const std::vector<std::uint8_t> data = Kavro::KSerialization::Serialize(imported);
    KDataInfoManager::ResetInstance();
    bool loaded = true;
    for (auto _ : state) {
        // The call stands before the && so that a load is still made in each iteration after one
        // has failed.
        loaded = SvDataInfoManager::LoadAll(data) && loaded;
        benchmark::DoNotOptimize(SvDataInfoManager::QuizDatas().size());
    }
    // The instance is dereferenced only if every load succeeded.
    if (!loaded || QuizCount(*SvDataInfoManager::Instance()) != 4 * kRowsPerSheet)
        state.SkipWithError("the data file did not load");
    state.counters["bytes"] = static_cast<double>(data.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    // Leaves the manager loaded here out of whatever runs next in this process.
    KDataInfoManager::ResetInstance();
    Kavro::Log::SetEchoToStderr(true);
}
BENCHMARK(BM_QuizLoad_10000QuizDataFile)->Unit(benchmark::kMillisecond);

} // namespace
