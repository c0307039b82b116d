// Test entry point: engine log lines stay out of the output unless SORVANE_TEST_LOG is set;
// tests that check log lines open a LogCapture.
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/core/Log.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    Kavro::Log::SetEchoToStderr(std::getenv("SORVANE_TEST_LOG") != nullptr);
    return RUN_ALL_TESTS();
}
