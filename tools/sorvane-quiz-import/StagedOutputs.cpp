/*
 * Replaces a set of files through renames. Stage calls fill a list of outputs, Commit works
 * through it in order, and the destructor deletes the temporary file of each entry still listed.
 */
#include "tools/sorvane-quiz-import/StagedOutputs.h"

#include <unistd.h>

#include <system_error>

namespace {

// Staying in the same folder lets a rename do the move without copying; with process id 42,
// data.bin gives data.bin.tmp-42.
std::filesystem::path Beside(const std::filesystem::path& path, const char* what) {
    std::filesystem::path other = path;
    other += std::string(".") + what + "-" + std::to_string(::getpid());
    return other;
}

} // namespace

StagedOutputs::~StagedOutputs() {
    std::error_code ec;
    for (const Output& output : outputs_)
        std::filesystem::remove(output.temporary, ec);
}

void StagedOutputs::Stage(const std::filesystem::path& path, const Write& write) {
    if (std::filesystem::is_directory(path))
        throw std::filesystem::filesystem_error("is a folder, not a file", path,
                                                std::make_error_code(std::errc::is_a_directory));
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    // Listed before writing, so the destructor also removes a half-written file when write throws.
    outputs_.push_back({path, Beside(path, "tmp"), {}});
    write(outputs_.back().temporary);
}

void StagedOutputs::Commit() {
    std::size_t moved = 0;
    try {
        for (; moved < outputs_.size(); ++moved) {
            Output& output = outputs_[moved];
            if (std::filesystem::exists(output.path)) {
                output.backup = Beside(output.path, "old");
                std::filesystem::rename(output.path, output.backup);
            }
            std::filesystem::rename(output.temporary, output.path);
        }
    } catch (...) {
        // Back to the earlier files: the one that failed may have been set aside already.
        std::error_code ec;
        // With moved = 2, entry 2 only gets its backup returned; 1 and 0 first go back to their
        // temporary names, where the destructor finds them.
        for (std::size_t i = moved + 1; i-- > 0;) {
            Output& output = outputs_[i];
            if (i < moved) std::filesystem::rename(output.path, output.temporary, ec);
            if (!output.backup.empty()) std::filesystem::rename(output.backup, output.path, ec);
        }
        throw;
    }
    std::error_code ec;
    for (const Output& output : outputs_)
        if (!output.backup.empty()) std::filesystem::remove(output.backup, ec);
    // Leaves the destructor nothing to remove.
    outputs_.clear();
}
