// Times a program's first paint from outside: reads the screen's middle row and middle column
// from the X server, starts the program, and polls those pixels every millisecond until one of
// them changes; that moment, counted from just before the program was started, is its first
// pixel on the screen. A window mapped with no background (as SDL maps its windows) changes no
// pixel until the program draws, so the first change is the first presented frame reaching the
// server. Then it waits for the program, passing SIGTERM and SIGINT on, and exits with its status.
//
//   first-pixel <figures file> <program> [arguments...]
//
// The figures file gets "pid N" once the program is started and "first_pixel_ms T" (or
// "first_pixel_ms -" when nothing changed within a minute or the program ended first).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

volatile sig_atomic_t g_child = 0;

void PassOn(int signal) {
    if (g_child > 0) kill(g_child, signal);
}

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The middle row and the middle column of the root window, as raw pixel bytes.
std::vector<char> Sample(Display* display, Window root, int width, int height) {
    std::vector<char> out;
    for (int i = 0; i < 2; ++i) {
        XImage* image = i == 0 ? XGetImage(display, root, 0, height / 2, width, 1, AllPlanes, ZPixmap)
                               : XGetImage(display, root, width / 2, 0, 1, height, AllPlanes, ZPixmap);
        if (!image) continue;
        std::size_t bytes =
            static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height);
        out.insert(out.end(), image->data, image->data + bytes);
        XDestroyImage(image);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <figures file> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    FILE* figures = std::fopen(argv[1], "w");
    if (!figures) {
        std::perror(argv[1]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first-pixel: no X display\n");
        return 2;
    }
    Window root = DefaultRootWindow(display);
    int width = DisplayWidth(display, DefaultScreen(display));
    int height = DisplayHeight(display, DefaultScreen(display));
    const std::vector<char> before = Sample(display, root, width, height);

    struct sigaction pass {};
    pass.sa_handler = PassOn;
    sigaction(SIGTERM, &pass, nullptr);
    sigaction(SIGINT, &pass, nullptr);

    const double start = NowMs();
    pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    g_child = child;
    std::fprintf(figures, "pid %d\n", static_cast<int>(child));
    std::fflush(figures);

    int status = 0;
    bool ended = false;
    double firstPixel = -1;
    while (NowMs() - start < 60000) {
        if (waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            break;
        }
        if (Sample(display, root, width, height) != before) {
            firstPixel = NowMs() - start;
            break;
        }
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    if (firstPixel >= 0)
        std::fprintf(figures, "first_pixel_ms %.1f\n", firstPixel);
    else
        std::fprintf(figures, "first_pixel_ms -\n");
    std::fclose(figures);
    XCloseDisplay(display);

    while (!ended) {
        pid_t got = waitpid(child, &status, 0);
        if (got == child)
            ended = true;
        else if (got < 0 && errno != EINTR)
            break;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}
