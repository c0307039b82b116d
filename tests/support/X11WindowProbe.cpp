// A tiny X11 program for the window-function tests: maps one window ("Sorvane probe", class
// "SorvaneProbe") at 50, 60, 200 x 120, says who owns it (_NET_WM_PID), prints "mapped" once the
// server has it, and then waits until it is ended.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>

int main() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "x11-window-probe: no display\n");
        return 1;
    }
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 50, 60, 200, 120, 0, 0, 0xffffff);
    XStoreName(d, w, "Sorvane probe");
    XClassHint hint;
    char name[] = "sorvane-probe", cls[] = "SorvaneProbe";
    hint.res_name = name;
    hint.res_class = cls;
    XSetClassHint(d, w, &hint);
    unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XSelectInput(d, w, StructureNotifyMask);
    XMapWindow(d, w);
    for (XEvent e;;) {
        XNextEvent(d, &e);
        if (e.type == MapNotify) break;
    }
    std::printf("mapped\n");
    std::fflush(stdout);
    for (XEvent e;;)
        XNextEvent(d, &e);
}
