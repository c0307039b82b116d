// A fresh temporary folder per test, used as the application's data and persistent data
// folders while the test runs.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/Application.h"

namespace Kavro::Tests {

// SetUp gives each test a randomly named directory and points both application paths at it;
// TearDown puts the paths back before deleting it. The helpers let a test inspect or replace a
// file without going through the code under test.
class DataTestFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        _folder = std::filesystem::temp_directory_path() / ("kavro-data-test-" + std::to_string(rd()));
        std::filesystem::create_directories(_folder);
        Application::SetDataPath(_folder.string());
        Application::SetPersistentDataPath(_folder.string());
    }
    void TearDown() override {
        Application::ResetToDefaults();
        // With an error_code, a failed removal does not throw out of teardown.
        std::error_code ec;
        std::filesystem::remove_all(_folder, ec);
    }

    std::string Path(const std::string& name) const { return (_folder / name).string(); }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Put(const std::string& path, const std::string& text) {
        // The temporary stream closes when this statement ends, so the text is in the file for the
        // next reader.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    std::filesystem::path _folder;
};

} // namespace Kavro::Tests
