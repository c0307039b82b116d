// The toolbox's desktop services (Linux desktop builds only; the kavro_desktop library, which a
// browser build leaves out): starting, finding and ending processes, the window functions over
// X11, and sending one e-mail through an SMTP server. Where the machine lacks a service (no X
// display, no SMTP host set, the program missing) the operation fails with one log line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/util/desktop/WinRect.h"

namespace Kavro::KUtil {

// An X11 window id; 0 is none.
using WindowHandle = std::uint64_t;
// Called per top-level window; returning false stops the enumeration.
using WindowEnumProc = std::function<bool(WindowHandle hwnd, std::intptr_t lParam)>;

// ---- desktop window search state ----
// The window the last search by process id found (0 = none).
extern WindowHandle SelectedProcessWindowHandle;
// Records in SelectedProcessWindowHandle the first visible window whose owning process is
// lParam, and stops there.
extern WindowEnumProc EnumProcessWindowsProc;

// ---- processes ----
// When `check_duplicate_run`, first ends every running process of that name; then starts the
// program file "{0}/{1}" (path and name; no ".exe" on this platform) in the folder `path`, with
// `arguments` split at spaces (double quotes group; no shell is involved). `window_style` is the
// desktop's show mode and has no meaning here. The new process id, or -1 (with a log line).
int ExecuteProcess(const std::string& path, const std::string& program_name, bool check_duplicate_run,
                   const std::string& arguments = {}, int window_style = 0);
// No process of that name: false. Otherwise true when `duplicate_running`; else ends every
// process of that name and gives false.
bool IsRunningProcess(const std::string& program_name, bool duplicate_running);
// Whether a process with that id exists (a finished child of ours is collected and does not).
bool IsRunningProcess(int processId);
// Ends every process of that name (never this one); how many were asked to end.
int KillProcess(const std::string& program_name);
// The ids of running processes of that name (its program file's name or its command name).
std::vector<int> FindProcesses(const std::string& program_name);

// ---- window functions, over X11 ----
// The first top-level window whose class (WM_CLASS, either part; empty: any) and title
// (empty: any) match; 0 when none.
WindowHandle FindWindow(const std::string& strClassName, const std::string& strWindowName);
// The window's rectangle in root coordinates (its frame's, when a window manager framed it).
bool GetWindowRect(WindowHandle hwnd, WinRect& rectangle);
// Flags: SWP_NOSIZE keeps the size, SWP_NOMOVE the position, SWP_NOZORDER the stacking; without
// SWP_NOZORDER, HWND_TOP raises the window and HWND_BOTTOM lowers it.
inline constexpr std::uint32_t SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004;
inline constexpr WindowHandle HWND_TOP = 0, HWND_BOTTOM = 1;
bool SetWindowPos(WindowHandle hWnd, WindowHandle hWndInsertAfter, int X, int Y, int cx, int cy,
                  std::uint32_t uFlags);
// Top-level windows: the window manager's _NET_CLIENT_LIST, or the root's children when no
// window manager keeps one. False when there is no X display.
bool EnumWindows(const WindowEnumProc& lpEnumFunc, std::intptr_t lParam);
// The owning process (from _NET_WM_PID; 0 when the window does not say). X11 knows no thread
// of a window: the result is 0.
std::uint32_t GetWindowThreadProcessId(WindowHandle hwnd, std::uint32_t& processId);
bool IsWindowVisible(WindowHandle hwnd);

// Up to 1000 times, 10 ms apart, enumerates the top-level windows with EnumProcessWindowsProc;
// the handle found, or 0. Gives up at once when there is no X display or the process has ended.
WindowHandle WindowHandleByProcessID(int pid);
WindowHandle GetWinHandle(int pid);
// The rectangle of that process's window (all zero when none was found).
WinRect GetWindowRect(int processId);
// Moves and sizes that process's window; no z-order change. False when none was found.
bool SetWindowRect(int processId, int X, int Y, int cx, int cy);

// ---- e-mail ----
// The SMTP server: "host", "host:port" or "smtp://host:port" (a setting with no default).
extern std::string SmtpHost;
// Sends one plain UTF-8 message. False, with a log line, when no host is set, an address or
// the subject would break the message's header lines, or the server cannot be reached or refuses.
bool SendEMail(const std::string& mail_sender, const std::string& mail_receiver, const std::string& subject,
               const std::string& body);

} // namespace Kavro::KUtil
