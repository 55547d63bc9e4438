// Starts a program and prints how many milliseconds passed until it mapped a top-level window
// of the given title on the X display, then ends it: the time a person waits for that window.
// scripts/startup-bench.sh runs it on a display with no window manager, where every top-level
// window is a child of the root window.
//
//   keppora_time_to_window TITLE PROGRAM [ARGUMENT...]
//
// Exit 0 with the milliseconds on stdout; 1 when the program ended, or 20 s passed, first.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(20);

// _NET_WM_NAME, which Qt sets in UTF-8 before it maps the window.
std::string TitleOf(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* bytes = nullptr;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &items,
                           &left, &bytes) != Success ||
        bytes == nullptr) {
        return {};
    }
    std::string title(reinterpret_cast<const char*>(bytes), items);
    XFree(bytes);
    return title;
}

bool Ended(pid_t program) {
    int status = 0;
    return waitpid(program, &status, WNOHANG) == program;
}

void End(pid_t program) {
    kill(program, SIGTERM);
    int status = 0;
    waitpid(program, &status, 0);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TITLE PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const std::string wanted = argv[1];
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "%s: no X display\n", argv[0]);
        return 1;
    }
    // Listening before the program starts, so no map can be missed.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const Clock::time_point started = Clock::now();
    const pid_t program = fork();
    if (program == 0) {
        close(ConnectionNumber(display));
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    while (Clock::now() - started < kPatience) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && TitleOf(display, event.xmap.window) == wanted) {
                const std::chrono::duration<double, std::milli> waited = Clock::now() - started;
                std::printf("%.1f\n", waited.count());
                End(program);
                XCloseDisplay(display);
                return 0;
            }
        }
        if (Ended(program)) {
            std::fprintf(stderr, "%s: %s ended without showing \"%s\"\n", argv[0], argv[2],
                         wanted.c_str());
            return 1;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 5);
    }
    std::fprintf(stderr, "%s: no \"%s\" within 20 s\n", argv[0], wanted.c_str());
    End(program);
    return 1;
}
