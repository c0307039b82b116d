// The window functions over X11 (Xlib). Each call opens its own connection to the display in
// DISPLAY, so nothing is shared between threads or left open; X protocol errors (a window that
// went away meanwhile) are caught and make the call fail instead of ending the program.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/util/KLogger.h"
#include "framework/util/desktop/KUtilDesktop.h"

// Last: Xlib's macros (Bool, None, Status) would clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Kavro::KUtil {

// Carries the match out of EnumProcessWindowsProc, whose bool can only say go on or stop.
// WindowHandleByProcessID zeroes it before searching, so 0 afterwards means no window was found.
WindowHandle SelectedProcessWindowHandle = 0;

namespace {

// Xlib has one error handler for the whole process, so an XConnection holds this from installing
// RecordError until the previous handler is back. The mutex is not recursive: a thread must not
// open a second XConnection while its first is alive.
std::mutex g_errorMutex;
// Xlib runs the handler on the thread that is reading from the display, so a flag per thread
// belongs to the call that caused the error.
thread_local bool t_xError = false;

// Xlib ignores the returned value. What matters is that the handler returns at all, since the
// default one ends the program.
int RecordError(Display*, XErrorEvent*) {
    t_xError = true;
    return 0;
}

// One connection for the length of a call, with X errors recorded rather than fatal.
class XConnection {
public:
    explicit XConnection(const char* operation) {
        display_ = XOpenDisplay(nullptr);
        if (!display_) {
            const char* name = std::getenv("DISPLAY");
            KLogger::WriteError("KUtil.{0}: no X display to talk to (DISPLAY={1}).", std::string(operation),
                                std::string(name && *name ? name : "unset"));
            // Neither the lock nor the handler has been taken yet; the destructor tells this case
            // by the null display_.
            return;
        }
        lock_ = std::unique_lock(g_errorMutex);
        previous_ = XSetErrorHandler(RecordError);
        t_xError = false;
    }
    ~XConnection() {
        if (!display_) return;
        // Errors arrive late. Without this round trip, one from the last requests could reach the
        // restored handler, which may be the fatal default.
        XSync(display_, False);
        XSetErrorHandler(previous_);
        XCloseDisplay(display_);
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* get() const { return display_; }
    explicit operator bool() const { return display_ != nullptr; }
    // Whether a request since the last check failed (the round trip makes errors arrive).
    bool Failed() {
        XSync(display_, False);
        bool failed = t_xError;
        // Clearing the flag lets one connection be checked again and again, so in FindWindow a
        // window that vanished spoils only its own turn.
        t_xError = false;
        return failed;
    }

private:
    Display* display_ = nullptr;
    // Unlocks after the destructor's body has run, so the previous handler is restored before
    // another thread can install its own.
    std::unique_lock<std::mutex> lock_;
    XErrorHandler previous_ = nullptr;
};

Atom Intern(Display* d, const char* name) {
    return XInternAtom(d, name, False);
}

// A 32-bit-format property as a list of values; empty when missing.
std::vector<unsigned long> CardinalList(Display* d, Window w, Atom property, Atom type) {
    std::vector<unsigned long> values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 65536 values are read. A property of another type
    // than asked for still gives Success, but with a count of 0, and so an empty list.
    if (XGetWindowProperty(d, w, property, 0, 1 << 16, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
        // Xlib hands out format 32 items as longs, 8 bytes each on 64-bit Linux; reading them as
        // 32-bit integers would split every value in two.
        auto* items = reinterpret_cast<unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data) XFree(data);
    return values;
}

std::vector<Window> TopLevelWindows(Display* d) {
    Window root = DefaultRootWindow(d);
    std::vector<Window> windows;
    for (unsigned long w : CardinalList(d, root, Intern(d, "_NET_CLIENT_LIST"), XA_WINDOW))
        windows.push_back(w);
    if (!windows.empty()) return windows;
    // No window manager keeps a client list: the root's children, bottom to top.
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, root, &rootReturn, &parent, &children, &count) && children)
        windows.assign(children, children + count);
    if (children) XFree(children);
    return windows;
}

std::uint32_t WindowPid(Display* d, Window w) {
    // The property is set by the client itself and may be absent; 0 then stands for an unknown
    // process.
    auto values = CardinalList(d, w, Intern(d, "_NET_WM_PID"), XA_CARDINAL);
    return values.empty() ? 0 : static_cast<std::uint32_t>(values.front());
}

bool Viewable(Display* d, Window w) {
    XWindowAttributes a;
    // IsViewable also requires every ancestor to be mapped, so a mapped window inside an unmapped
    // frame does not count.
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

std::string Title(Display* d, Window w) {
    Atom utf8 = Intern(d, "UTF8_STRING");
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // 1024 units of 4 bytes: a title is cut at 4096 bytes.
    if (XGetWindowProperty(d, w, Intern(d, "_NET_WM_NAME"), 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 8)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    // Older clients set only WM_NAME, which XFetchName reads.
    if (!title.empty()) return title;
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) title = name;
    if (name) XFree(name);
    return title;
}

bool ClassMatches(Display* d, Window w, const std::string& className) {
    if (className.empty()) return true;
    XClassHint hint{};
    if (!XGetClassHint(d, w, &hint)) return false;
    // WM_CLASS holds an instance name and a class name, such as "xterm" and "XTerm"; either may
    // match, with case mattering.
    bool match =
        (hint.res_name && className == hint.res_name) || (hint.res_class && className == hint.res_class);
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return match;
}

// The window's outermost ancestor below the root (its frame, when a window manager framed it).
Window Frame(Display* d, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    while (XQueryTree(d, w, &root, &parent, &children, &count)) {
        if (children) XFree(children);
        children = nullptr;
        // A parent of 0 means w is the root itself. If a query fails on the way up, the last
        // window reached is returned.
        if (parent == root || parent == 0) return w;
        w = parent;
    }
    return w;
}

bool ReadRect(Display* d, Window w, WinRect& rect) {
    Window frame = Frame(d, w);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, frame, &a)) return false;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(d, frame, DefaultRootWindow(d), 0, 0, &x, &y, &child)) return false;
    // The translated point lies inside the border, so the border is taken off to get the outer
    // corner. With the inside at (102, 52), a border of 2 and a size of 300 x 200, the rectangle
    // is 100, 50, 404, 254.
    x -= a.border_width, y -= a.border_width;
    rect = {x, y, x + a.width + 2 * a.border_width, y + a.height + 2 * a.border_width};
    return true;
}

} // namespace

// Expects the process ID in lParam and stops at the first visible window that carries it. Both
// calls open connections of their own, so no XConnection may be alive on this thread here.
WindowEnumProc EnumProcessWindowsProc = [](WindowHandle hwnd, std::intptr_t lParam) {
    std::uint32_t pid = 0;
    GetWindowThreadProcessId(hwnd, pid);
    if (pid == static_cast<std::uint32_t>(lParam) && IsWindowVisible(hwnd)) {
        SelectedProcessWindowHandle = hwnd;
        return false;
    }
    return true;
};

bool EnumWindows(const WindowEnumProc& lpEnumFunc, std::intptr_t lParam) {
    std::vector<Window> windows;
    {
        XConnection x("EnumWindows");
        if (!x) return false;
        windows = TopLevelWindows(x.get());
    }
    // The connection is closed first: the callback makes window calls of its own.
    for (Window w : windows)
        if (lpEnumFunc && !lpEnumFunc(w, lParam)) break;
    // Stopping early is still success; false is kept for a missing display, which
    // WindowHandleByProcessID relies on to give up at once.
    return true;
}

// The result is 0 on every path, as X knows no thread for a window; the answer is processId, which
// stays 0 on failure.
std::uint32_t GetWindowThreadProcessId(WindowHandle hwnd, std::uint32_t& processId) {
    processId = 0;
    XConnection x("GetWindowThreadProcessId");
    if (!x || hwnd == 0) return 0;
    std::uint32_t pid = WindowPid(x.get(), hwnd);
    if (!x.Failed()) processId = pid;
    return 0;
}

bool IsWindowVisible(WindowHandle hwnd) {
    XConnection x("IsWindowVisible");
    if (!x || hwnd == 0) return false;
    bool viewable = Viewable(x.get(), hwnd);
    return !x.Failed() && viewable;
}

WindowHandle FindWindow(const std::string& strClassName, const std::string& strWindowName) {
    XConnection x("FindWindow");
    if (!x) return 0;
    for (Window w : TopLevelWindows(x.get())) {
        bool match = ClassMatches(x.get(), w, strClassName) &&
                     (strWindowName.empty() || Title(x.get(), w) == strWindowName);
        // Failed() comes first so that it runs for every window, matching or not, and clears the
        // flag before the next one.
        if (!x.Failed() && match) return w;
    }
    return 0;
}

bool GetWindowRect(WindowHandle hwnd, WinRect& rectangle) {
    XConnection x("GetWindowRect");
    if (!x || hwnd == 0) return false;
    // Read into a local first, so the caller's rectangle is unchanged when the call fails.
    WinRect r;
    bool ok = ReadRect(x.get(), hwnd, r);
    if (x.Failed() || !ok) {
        KLogger::WriteWarning("KUtil.GetWindowRect: window {0} cannot be read.",
                              static_cast<std::uint64_t>(hwnd));
        return false;
    }
    rectangle = r;
    return true;
}

bool SetWindowPos(WindowHandle hWnd, WindowHandle hWndInsertAfter, int X, int Y, int cx, int cy,
                  std::uint32_t uFlags) {
    XConnection x("SetWindowPos");
    if (!x || hWnd == 0) return false;
    Display* d = x.get();
    XWindowChanges changes{};
    unsigned int mask = 0;
    if (!(uFlags & SWP_NOMOVE)) {
        changes.x = X, changes.y = Y;
        mask |= CWX | CWY;
    }
    if (!(uFlags & SWP_NOSIZE)) {
        // Refused before any request is sent, so a bad size also leaves the position as it was.
        if (cx <= 0 || cy <= 0) {
            KLogger::WriteWarning("KUtil.SetWindowPos: a window cannot be {0} x {1} pixels.", cx, cy);
            return false;
        }
        changes.width = cx, changes.height = cy;
        mask |= CWWidth | CWHeight;
    }
    if (mask) XConfigureWindow(d, hWnd, mask, &changes);
    if (!(uFlags & SWP_NOZORDER)) {
        // Any other hWndInsertAfter leaves the stacking order alone.
        if (hWndInsertAfter == HWND_TOP)
            XRaiseWindow(d, hWnd);
        else if (hWndInsertAfter == HWND_BOTTOM)
            XLowerWindow(d, hWnd);
    }
    if (x.Failed()) {
        KLogger::WriteWarning("KUtil.SetWindowPos: window {0} cannot be moved.",
                              static_cast<std::uint64_t>(hWnd));
        return false;
    }
    return true;
}

WindowHandle WindowHandleByProcessID(int pid) {
    SelectedProcessWindowHandle = 0;
    // The window of a program just started may take a while to appear: 1000 tries with 10 ms
    // pauses wait about 10 seconds or more.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (!EnumWindows(EnumProcessWindowsProc, pid)) return 0; // no display: retrying cannot help
        if (SelectedProcessWindowHandle != 0) return SelectedProcessWindowHandle;
        // Checked after the search, so a window found is returned without this test.
        // IsRunningProcess also collects a finished child, which would otherwise look alive until
        // the tries ran out.
        if (!IsRunningProcess(pid)) {
            KLogger::WriteWarning("KUtil.WindowHandleByProcessID: process {0} has ended without a window.",
                                  pid);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return SelectedProcessWindowHandle;
}

WindowHandle GetWinHandle(int pid) {
    return WindowHandleByProcessID(pid);
}

WinRect GetWindowRect(int processId) {
    WinRect rect;
    WindowHandle hwnd = WindowHandleByProcessID(processId);
    // Without a window, or if reading it fails, the result keeps its zeros.
    if (hwnd != 0) GetWindowRect(hwnd, rect);
    return rect;
}

bool SetWindowRect(int processId, int X, int Y, int cx, int cy) {
    WindowHandle hwnd = WindowHandleByProcessID(processId);
    if (hwnd == 0) return false;
    // SWP_NOZORDER makes the 0 for hWndInsertAfter irrelevant.
    return SetWindowPos(hwnd, 0, X, Y, cx, cy, SWP_NOZORDER);
}

} // namespace Kavro::KUtil
