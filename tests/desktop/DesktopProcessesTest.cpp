// Processes: a program started in its own folder with quoted arguments and no shell, found by
// name and by id, ended (also as the duplicate of a new start), and the bad cases: a name that
// no process has and a program that does not exist.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "framework/util/desktop/KUtilDesktop.h"
#include "platform/core/Log.h"

namespace Kavro {
namespace {

namespace fs = std::filesystem;

class DesktopProcessesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("sorvane-processes-" + std::to_string(getpid()));
        fs::create_directories(dir);
        // A copy of sleep under a name no other process has.
        fs::copy_file("/bin/sleep", dir / sleeper, fs::copy_options::overwrite_existing);
        std::ofstream(dir / "sorvane-args")
            << "#!/bin/sh\nprintf '%s|%s|%s' \"$PWD\" \"$1\" \"$2\" > seen.txt\n";
        fs::permissions(dir / "sorvane-args", fs::perms::owner_all);
    }
    void TearDown() override {
        KUtil::KillProcess(sleeper);
        fs::remove_all(dir);
    }
    bool WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 300; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    fs::path dir;
    // Longer than the 15 characters Linux keeps as a process's short name, so the id at its end
    // counts only if the whole name is compared.
    const std::string sleeper = "sorvane-sleeper-" + std::to_string(getpid());
    LogCapture log;
};

TEST_F(DesktopProcessesTest, AStartedProgramIsFoundByNameAndIdAndEnded) {
    // Sleeps for 30 seconds: longer than the test needs, yet it ends by itself if it is never
    // killed.
    int pid = KUtil::ExecuteProcess(dir.string(), sleeper, false, "30");
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(KUtil::IsRunningProcess(pid));
    ASSERT_TRUE(WaitFor([&] { return !KUtil::FindProcesses(sleeper).empty(); }));
    EXPECT_EQ(KUtil::FindProcesses(sleeper), (std::vector<int>{pid}));
    EXPECT_TRUE(KUtil::IsRunningProcess(sleeper, true)) << "asked whether it runs: it does, and stays";
    EXPECT_TRUE(KUtil::IsRunningProcess(pid));

    EXPECT_FALSE(KUtil::IsRunningProcess(sleeper, false)) << "not a duplicate run: it is ended";
    // Checked without waiting, so the call above must not return before the process is gone.
    EXPECT_FALSE(KUtil::IsRunningProcess(pid));
    EXPECT_TRUE(KUtil::FindProcesses(sleeper).empty());
}

TEST_F(DesktopProcessesTest, StartingWithTheDuplicateCheckEndsTheOneBefore) {
    int first = KUtil::ExecuteProcess(dir.string(), sleeper, false, "30");
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitFor([&] { return !KUtil::FindProcesses(sleeper).empty(); }));
    int second = KUtil::ExecuteProcess(dir.string(), sleeper, true, "30");
    ASSERT_GT(second, 0);
    EXPECT_FALSE(KUtil::IsRunningProcess(first));
    EXPECT_TRUE(KUtil::IsRunningProcess(second));
    // A count of 1 shows that the first process had already ended and only the second was left.
    EXPECT_EQ(KUtil::KillProcess(sleeper), 1);
    EXPECT_FALSE(KUtil::IsRunningProcess(second));
}

TEST_F(DesktopProcessesTest, TheProgramRunsInItsFolderWithItsArgumentsAndNoShell) {
    int pid = KUtil::ExecuteProcess(dir.string(), "sorvane-args", false, "\"two words\" $(touch\\ pwned)");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitFor([&] { return !KUtil::IsRunningProcess(pid); }));
    std::ifstream seen(dir / "seen.txt");
    std::string text((std::istreambuf_iterator<char>(seen)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, dir.string() + "|two words|$(touch\\");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST_F(DesktopProcessesTest, UnknownNamesAndMissingProgramsFailPlainly) {
    EXPECT_FALSE(KUtil::IsRunningProcess("sorvane-no-such-program", true));
    EXPECT_FALSE(KUtil::IsRunningProcess("sorvane-no-such-program", false));
    EXPECT_EQ(KUtil::KillProcess("sorvane-no-such-program"), 0);
    EXPECT_EQ(KUtil::KillProcess(""), 0);
    // To POSIX kill, 0 and most negative ids mean process groups, so they must not be taken for a
    // running process.
    EXPECT_FALSE(KUtil::IsRunningProcess(0));
    EXPECT_FALSE(KUtil::IsRunningProcess(-5));
    // Failure to start is -1, which the pid > 0 checks in the other tests tell from a real process
    // id.
    EXPECT_EQ(KUtil::ExecuteProcess(dir.string(), "sorvane-no-such-program", false), -1);
    EXPECT_TRUE(log.Contains("KUtil.ExecuteProcess: there is no program \"" + dir.string() +
                             "/sorvane-no-such-program\" to start."));
}

} // namespace
} // namespace Kavro
