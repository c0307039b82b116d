// The output files of one run, made all together or not at all. Each file is written under a
// temporary name beside its final one; Commit renames them into place only once every one was
// written and checked, and puts the earlier files back when a rename fails on the way. Files that
// were staged but not committed are removed when the object goes, so a failed run leaves every
// earlier output as it was and no temporary file behind.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class StagedOutputs {
public:
    using Write = std::function<void(const std::filesystem::path& temporary)>;

    StagedOutputs() = default;
    ~StagedOutputs();
    StagedOutputs(const StagedOutputs&) = delete;
    StagedOutputs& operator=(const StagedOutputs&) = delete;

    // Writes the file meant for `path` under a temporary name; `write` throws when it cannot.
    // A `path` that is a folder fails here, before anything is replaced.
    void Stage(const std::filesystem::path& path, const Write& write);
    // Renames every staged file over its final name; throws std::filesystem::filesystem_error
    // when one cannot be moved, after the files already moved were put back.
    void Commit();

private:
    struct Output {
        std::filesystem::path path;
        std::filesystem::path temporary;
        std::filesystem::path backup; // the previous file while Commit runs; empty when there was none
    };
    std::vector<Output> outputs_;
};
