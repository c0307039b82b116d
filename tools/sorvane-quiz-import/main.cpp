// sorvane-quiz-import: builds the game's quiz data file from the quiz spreadsheet.
//
//     sorvane-quiz-import [--strict] <QuizTable.xlsx> <out data file> [--dump <dump.tsv>]
//
// Reads the workbook with the framework's sheet reader and SvDataInfoManager::ImportExcelDatas,
// prints the import's log lines (sheet row counts, rejected rows, the summary per grade), and
// stores the manager with KUtil::SerializeBinary. --dump also writes the table as readable
// tab-separated text (one quiz per line, by grade and main stage). Every output is written beside
// its final name first (the data file also read back), and all are renamed over the old ones only
// once every one was written, so a failed run leaves each earlier output as it was. --strict (the build's
// mode) fails, writing nothing, when a row is rejected as "Not Valid Data" or a question is repeated.
//
// Exit status: 0 done, 1 the import failed (the message names the file and the problem), 2 usage.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/SvDataInfoManager.h"
#include "data/SvQuizTableDump.h"
#include "framework/data/KUtilSerialization.h"
#include "platform/core/Log.h"
#include "platform/io/XlsxError.h"
#include "tools/sorvane-quiz-import/StagedOutputs.h"

namespace {

using Kavro::Sorvane::SvDataInfoManager;

constexpr const char* kTool = "sorvane-quiz-import";

struct Options {
    std::string workbook;
    std::string output;
    std::optional<std::string> dump;
    bool strict = false;
};

// A failure whose message already names the file it is about.
struct ImportFailure {
    std::string message;
};

std::optional<Options> ParseArguments(int argc, char** argv) {
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--strict") {
            options.strict = true;
        } else if (arg == "--dump") {
            if (++i >= argc) return std::nullopt;
            options.dump = argv[i];
        } else if (arg.starts_with("--")) {
            return std::nullopt;
        } else {
            positional.emplace_back(arg);
        }
    }
    if (positional.size() != 2) return std::nullopt;
    options.workbook = positional[0];
    options.output = positional[1];
    return options;
}

// The log line without the colour tag around it.
std::string_view PlainText(std::string_view text) {
    if (text.starts_with("<color=")) {
        std::size_t close = text.find('>');
        if (close != std::string_view::npos) text.remove_prefix(close + 1);
        if (text.ends_with("</color>")) text.remove_suffix(8);
    }
    return text;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw ImportFailure{path.string() + ": cannot create the file"};
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) throw ImportFailure{path.string() + ": cannot write the file"};
}

int Run(const Options& options) {
    using namespace Kavro;

    Log::SetEchoToStderr(false);
    LogCapture log;
    std::shared_ptr<SvDataInfoManager> manager;
    try {
        XlsxWorkbook workbook = KDataInfoManager::LoadExcel(options.workbook);
        manager = KDataInfoManager::Create<SvDataInfoManager>();
        manager->ImportExcelDatas(workbook);
    } catch (const XlsxError& e) {
        throw ImportFailure{options.workbook + ": " + e.what()};
    }

    int invalidRows = 0;
    for (const LogEntry& entry : log.Entries()) {
        std::string_view text = PlainText(entry.text);
        std::fprintf(entry.level == LogLevel::Error ? stderr : stdout, "%.*s\n",
                     static_cast<int>(text.size()), text.data());
        if (entry.level == LogLevel::Warning && text.find("[Not Valid Data [") != std::string_view::npos)
            ++invalidRows;
    }
    const auto& overlaps = manager->OverlapQuizCount();
    int repeated = std::accumulate(overlaps.begin(), overlaps.end(), 0);
    std::size_t quizzes = 0;
    for (const auto& [grade, list] : manager->Quizzes())
        quizzes += list.size();

    if (options.strict && (invalidRows > 0 || repeated > 0))
        throw ImportFailure{options.workbook + ": " + std::to_string(invalidRows) +
                            " row(s) rejected as \"Not Valid Data\" and " + std::to_string(repeated) +
                            " repeated question(s); fix the spreadsheet (nothing was written)"};

    // Every output is written and checked before any replaces its earlier version.
    StagedOutputs outputs;
    outputs.Stage(options.output, [&](const std::filesystem::path& path) {
        try {
            KUtil::SerializeBinary(path.string(), *manager);
        } catch (const std::exception& e) {
            throw ImportFailure{options.output + ": the data file cannot be written: " + e.what()};
        }
        // The file the game will load, read back as the game reads it.
        std::shared_ptr<SvDataInfoManager> back;
        try {
            back = KUtil::DeserializeBinary<SvDataInfoManager>(path.string());
        } catch (const std::exception& e) {
            throw ImportFailure{options.output + ": the data file written does not read back: " + e.what()};
        }
        std::size_t backCount = 0;
        if (back)
            for (const auto& [grade, list] : back->Quizzes())
                backCount += list.size();
        if (backCount != quizzes)
            throw ImportFailure{options.output + ": the data file written reads back with " +
                                std::to_string(backCount) + " quizzes instead of " + std::to_string(quizzes)};
    });
    if (options.dump) {
        std::string text = Sorvane::SvQuizTableDump::ToText(manager->Quizzes());
        outputs.Stage(*options.dump, [&](const std::filesystem::path& path) {
            try {
                WriteText(path, text);
            } catch (const ImportFailure& failure) {
                throw ImportFailure{*options.dump + ": the dump cannot be written (" + failure.message + ")"};
            }
        });
    }
    outputs.Commit();
    std::printf("%s: wrote %s (%zu quizzes, %ju bytes)\n", kTool, options.output.c_str(), quizzes,
                static_cast<std::uintmax_t>(std::filesystem::file_size(options.output)));
    if (options.dump) std::printf("%s: wrote %s\n", kTool, options.dump->c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<Options> options = ParseArguments(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: %s [--strict] <QuizTable.xlsx> <out data file> [--dump <dump.tsv>]\n",
                     kTool);
        return 2;
    }
    try {
        return Run(*options);
    } catch (const ImportFailure& failure) {
        std::fprintf(stderr, "%s: %s\n", kTool, failure.message.c_str());
    } catch (const std::filesystem::filesystem_error& e) {
        std::fprintf(stderr, "%s: %s: %s\n", kTool, e.path1().string().c_str(), e.code().message().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s: %s\n", kTool, options->workbook.c_str(), e.what());
    }
    return 1;
}
