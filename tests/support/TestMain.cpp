// Test entry point: engine log lines stay out of the output unless SORVANE_TEST_LOG is set;
// tests that check log lines open a LogCapture. Caches the code keeps for the user (rasterised
// sprites) go to a folder of the tests' own under the temporary folder, never the user's; so
// does what the game keeps on the device (a folder per test process, removed at the end).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/core/Log.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::string cache =
        (std::filesystem::temp_directory_path() / ("sorvane-test-cache-" + std::to_string(::getuid())))
            .string();
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("sorvane-test-data-" + std::to_string(::getpid()));
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    Kavro::Log::SetEchoToStderr(std::getenv("SORVANE_TEST_LOG") != nullptr);
    int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(data, ignored);
    return result;
}
