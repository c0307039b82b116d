// The window functions against real windows: the test starts its own Xvfb (which picks a free
// display number), starts a small X11 program that maps a window and names its process, finds
// that window by process id, reads its rectangle, moves it and reads it back; with no window
// manager (the root's children) and with a client list on the root; and without any display.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "framework/util/desktop/KUtilDesktop.h"
#include "platform/core/Log.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace Kavro {
namespace {

namespace fs = std::filesystem;

// An Xvfb of our own on the display number it chooses; DISPLAY points at it while it runs.
class OwnXServer {
public:
    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1), dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            // -noreset: the server would otherwise reset whenever its last client leaves, and a
            // client connecting during the reset is refused.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "800x600x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) return false;
        if (const char* old = std::getenv("DISPLAY")) previous_ = old;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        // Xvfb names its display a moment before it takes connections.
        for (int i = 0; i < 500; ++i) {
            if (Display* d = XOpenDisplay(nullptr)) {
                XCloseDisplay(d);
                return true;
            }
            usleep(10000);
        }
        return false;
    }
    ~OwnXServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (previous_)
            setenv("DISPLAY", previous_->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

private:
    pid_t pid_ = -1;
    std::optional<std::string> previous_;
};

class DesktopWindowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new OwnXServer;
        if (!server_->Start()) {
            delete server_;
            server_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_) GTEST_SKIP() << "Xvfb did not start (is it installed?)";
    }
    void TearDown() override {
        if (probe_ > 0) {
            kill(probe_, SIGTERM);
            waitpid(probe_, nullptr, 0);
        }
    }
    int StartProbe() {
        fs::path probe(SORVANE_X11_PROBE);
        probe_ = KUtil::ExecuteProcess(probe.parent_path().string(), probe.filename().string(), false);
        return probe_;
    }

    std::string Logged() const {
        std::string all = "log:";
        for (const LogEntry& e : log.Entries())
            all += " [" + e.text + "]";
        return all;
    }

    static inline OwnXServer* server_ = nullptr;
    int probe_ = -1;
    LogCapture log;
};

TEST_F(DesktopWindowsTest, AProcessWindowIsFoundMovedAndReadBackWithoutAWindowManager) {
    int pid = StartProbe();
    ASSERT_GT(pid, 0);
    KUtil::WindowHandle hwnd = KUtil::WindowHandleByProcessID(pid);
    ASSERT_NE(hwnd, 0u) << "the probe's window was not found; " << Logged();
    EXPECT_EQ(KUtil::SelectedProcessWindowHandle, hwnd);
    EXPECT_EQ(KUtil::GetWinHandle(pid), hwnd);

    std::uint32_t owner = 0;
    EXPECT_EQ(KUtil::GetWindowThreadProcessId(hwnd, owner), 0u);
    EXPECT_EQ(owner, static_cast<std::uint32_t>(pid));
    EXPECT_TRUE(KUtil::IsWindowVisible(hwnd));
    EXPECT_EQ(KUtil::FindWindow("SorvaneProbe", "Sorvane probe"), hwnd);
    EXPECT_EQ(KUtil::FindWindow("sorvane-probe", ""), hwnd);
    EXPECT_EQ(KUtil::FindWindow("NoSuchClass", ""), 0u);

    EXPECT_EQ(KUtil::GetWindowRect(pid), (WinRect{50, 60, 250, 180}));
    ASSERT_TRUE(KUtil::SetWindowRect(pid, 120, 90, 300, 200));
    EXPECT_EQ(KUtil::GetWindowRect(pid), (WinRect{120, 90, 420, 290}));

    // Only the position; the size stays.
    ASSERT_TRUE(KUtil::SetWindowPos(hwnd, KUtil::HWND_TOP, 10, 20, 0, 0, KUtil::SWP_NOSIZE));
    WinRect rect;
    ASSERT_TRUE(KUtil::GetWindowRect(hwnd, rect));
    EXPECT_EQ(rect, (WinRect{10, 20, 310, 220}));
}

TEST_F(DesktopWindowsTest, TheWindowManagersClientListIsTheListOfTopLevelWindows) {
    int pid = StartProbe();
    ASSERT_GT(pid, 0);
    KUtil::WindowHandle hwnd = KUtil::WindowHandleByProcessID(pid);
    ASSERT_NE(hwnd, 0u) << Logged();

    // Stand in for a window manager: a client list naming the probe and one window that is gone.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Atom list = XInternAtom(d, "_NET_CLIENT_LIST", False);
    unsigned long clients[] = {0x5a5a5a, hwnd};
    XChangeProperty(d, DefaultRootWindow(d), list, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(clients), 2);
    XSync(d, False);

    std::vector<KUtil::WindowHandle> seen;
    EXPECT_TRUE(KUtil::EnumWindows(
        [&](KUtil::WindowHandle w, std::intptr_t) {
            seen.push_back(w);
            return true;
        },
        0));
    EXPECT_EQ(seen, (std::vector<KUtil::WindowHandle>{0x5a5a5a, hwnd}));
    // The vanished window answers nothing and breaks nothing.
    EXPECT_FALSE(KUtil::IsWindowVisible(0x5a5a5a));
    EXPECT_EQ(KUtil::WindowHandleByProcessID(pid), hwnd);

    XDeleteProperty(d, DefaultRootWindow(d), list);
    XCloseDisplay(d);
}

TEST_F(DesktopWindowsTest, AProcessThatEndsWithoutAWindowGivesNoneAtOnce) {
    int pid = KUtil::ExecuteProcess("/bin", "true", false);
    ASSERT_GT(pid, 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KUtil::WindowHandleByProcessID(pid), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(KUtil::GetWindowRect(pid), WinRect{});
    EXPECT_FALSE(KUtil::SetWindowRect(pid, 0, 0, 10, 10));
    EXPECT_TRUE(log.Contains("has ended without a window"));
}

TEST(DesktopWithoutDisplayTest, EveryWindowFunctionFailsWithALogLine) {
    std::optional<std::string> previous;
    if (const char* d = std::getenv("DISPLAY")) previous = d;
    setenv("DISPLAY", "", 1);
    LogCapture log;
    EXPECT_EQ(KUtil::FindWindow("", ""), 0u);
    EXPECT_FALSE(KUtil::EnumWindows([](KUtil::WindowHandle, std::intptr_t) { return true; }, 0));
    EXPECT_EQ(KUtil::WindowHandleByProcessID(static_cast<int>(getpid())), 0u);
    WinRect r{1, 2, 3, 4};
    EXPECT_FALSE(KUtil::GetWindowRect(42, r));
    EXPECT_EQ(r, (WinRect{1, 2, 3, 4}));
    EXPECT_FALSE(KUtil::SetWindowPos(42, 0, 0, 0, 10, 10, 0));
    EXPECT_TRUE(log.Contains("KUtil.FindWindow: no X display to talk to (DISPLAY=unset)."));
    if (previous)
        setenv("DISPLAY", previous->c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace
} // namespace Kavro
