// map_watch: starts a program and waits, without polling, until the X server maps its window
// with the given title. It prints the seconds that took, can leave a screenshot of the
// window, and then either ends the program or waits for it.
//
// It listens to the X server's events (windows created, mapped, renamed) and to the
// program's end (SIGCHLD through a pipe), so a program that dies is noticed at once and the
// time limit is the only timer.
#include "Png.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const char* const Usage =
    "usage: map_watch [--title TITLE] [--timeout SECONDS] [--screenshot FILE] [--keep] "
    "[--quiet] -- PROGRAM [ARGUMENT...]\n"
    "Starts PROGRAM and prints the seconds until its window titled TITLE (\"Form1\") is\n"
    "mapped (after the screenshot, if one is asked for). --screenshot saves the window as PNG\n"
    "once shown; --keep waits for PROGRAM to end instead of ending it; --quiet sends\n"
    "PROGRAM's output to /dev/null. Ctrl-C or SIGTERM ends PROGRAM too.\n"
    "Exit status: 0 shown, 1 PROGRAM ended first, 2 usage, 3 time limit, 4 no display,\n"
    "130 interrupted; with --keep, PROGRAM's own.\n";

// The signal handlers only write a byte to this pipe, which the main loop watches.
int Wakeup[2] = {-1, -1};
volatile sig_atomic_t Interrupted = 0;

void OnChild(int) {
    const int Saved = errno;
    const char Byte = 0;
    [[maybe_unused]] const ssize_t Ignored = ::write(Wakeup[1], &Byte, 1);
    errno = Saved;
}

void OnInterrupt(int) {
    Interrupted = 1;
    OnChild(0);
}

// Ends the program and everything it started (its process group): asked first, killed after
// two seconds.
void EndProgram(pid_t Child) {
    int WaitStatus = 0;
    ::kill(-Child, SIGTERM);
    for (int Wait = 0; Wait < 200 && ::waitpid(Child, &WaitStatus, WNOHANG) == 0; ++Wait)
        ::usleep(10000);
    ::kill(-Child, SIGKILL);
    ::waitpid(Child, &WaitStatus, WNOHANG);
}

double Now() {
    timespec T{};
    clock_gettime(CLOCK_MONOTONIC, &T);
    return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) / 1e9;
}

std::string TitleOf(Display* X, Window W) {
    const Atom NetName = XInternAtom(X, "_NET_WM_NAME", False);
    const Atom Utf8 = XInternAtom(X, "UTF8_STRING", False);
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    std::string Title;
    if (XGetWindowProperty(X, W, NetName, 0, 1024, False, Utf8, &Type, &Format, &Count, &After,
                           &Data) == Success &&
        Data != nullptr) {
        Title.assign(reinterpret_cast<char*>(Data), Count);
        XFree(Data);
        return Title;
    }
    char* Name = nullptr;
    if (XFetchName(X, W, &Name) && Name != nullptr) {
        Title = Name;
        XFree(Name);
    }
    return Title;
}

bool SaveScreenshot(Display* X, Window W, const char* Path) {
    XWindowAttributes A{};
    if (!XGetWindowAttributes(X, W, &A)) return false;
    XImage* Image = XGetImage(X, W, 0, 0, static_cast<unsigned>(A.width),
                              static_cast<unsigned>(A.height), AllPlanes, ZPixmap);
    if (Image == nullptr) return false;
    bool Ok = Image->bits_per_pixel == 32;
    if (Ok) {
        std::vector<std::uint8_t> Pixels;
        for (int Y = 0; Y < A.height; ++Y) {
            const auto* Row = reinterpret_cast<const std::uint8_t*>(Image->data) +
                              static_cast<std::ptrdiff_t>(Y) * Image->bytes_per_line;
            Pixels.insert(Pixels.end(), Row, Row + 4 * A.width);
        }
        std::ofstream Out(Path, std::ios::binary);
        Out << PngFromBgra(A.width, A.height, Pixels.data());
        Ok = static_cast<bool>(Out);
    }
    XDestroyImage(Image);
    return Ok;
}

int ExitStatus(int WaitStatus) {
    return WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : 128 + WTERMSIG(WaitStatus);
}

} // namespace

int main(int argc, char** argv) {
    std::string Title = "Form1";
    double Timeout = 60;
    const char* Screenshot = nullptr;
    bool Keep = false, Quiet = false;
    int I = 1;
    for (; I < argc; ++I) {
        const std::string A = argv[I];
        if (A == "--") {
            ++I;
            break;
        }
        if (A == "--keep") {
            Keep = true;
        } else if (A == "--quiet") {
            Quiet = true;
        } else if ((A == "--title" || A == "--timeout" || A == "--screenshot") && I + 1 < argc) {
            const char* Value = argv[++I];
            if (A == "--title") Title = Value;
            if (A == "--screenshot") Screenshot = Value;
            if (A == "--timeout") Timeout = std::atof(Value);
        } else {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    if (I >= argc || Timeout <= 0) {
        std::fputs(Usage, stderr);
        return 2;
    }

    Display* X = XOpenDisplay(nullptr);
    if (X == nullptr) {
        std::fprintf(stderr, "map_watch: cannot open display \"%s\"\n", XDisplayName(nullptr));
        return 4;
    }
    const Window Root = DefaultRootWindow(X);
    XSelectInput(X, Root, SubstructureNotifyMask);
    XSync(X, False);

    if (::pipe2(Wakeup, O_CLOEXEC | O_NONBLOCK) != 0) return 4;
    struct sigaction Action {};
    Action.sa_handler = OnChild;
    Action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &Action, nullptr);
    Action.sa_handler = OnInterrupt;
    Action.sa_flags = 0; // a blocking wait returns, so the program can be ended
    sigaction(SIGINT, &Action, nullptr);
    sigaction(SIGTERM, &Action, nullptr);

    posix_spawnattr_t Attributes;
    posix_spawnattr_init(&Attributes);
    // Its own process group, so that ending it ends whatever it started too.
    posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&Attributes, 0);
    posix_spawn_file_actions_t Files;
    posix_spawn_file_actions_init(&Files);
    if (Quiet) {
        posix_spawn_file_actions_addopen(&Files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&Files, 2, "/dev/null", O_WRONLY, 0);
    }
    const double Start = Now();
    pid_t Child = 0;
    const int Error = posix_spawnp(&Child, argv[I], &Files, &Attributes, argv + I, environ);
    posix_spawn_file_actions_destroy(&Files);
    posix_spawnattr_destroy(&Attributes);
    if (Error != 0) {
        std::fprintf(stderr, "map_watch: cannot start %s: %s\n", argv[I], std::strerror(Error));
        return 1;
    }

    // Windows are watched from their creation, since a title may come before or after the map.
    std::set<Window> Mapped;
    Window Shown = None;
    int Result = 0;
    int WaitStatus = 0;
    bool Ended = false;
    while (Shown == None) {
        while (XPending(X) > 0 && Shown == None) {
            XEvent E;
            XNextEvent(X, &E);
            Window W = None;
            if (E.type == CreateNotify) {
                XSelectInput(X, E.xcreatewindow.window, PropertyChangeMask);
            } else if (E.type == MapNotify) {
                W = E.xmap.window;
                Mapped.insert(W);
            } else if (E.type == PropertyNotify && Mapped.count(E.xproperty.window) > 0) {
                W = E.xproperty.window;
            }
            if (W != None && Mapped.count(W) > 0 && TitleOf(X, W) == Title) Shown = W;
        }
        if (Shown != None) break;
        const double Left = Start + Timeout - Now();
        if (Left <= 0) {
            std::fprintf(stderr, "map_watch: no window \"%s\" within %g s\n", Title.c_str(),
                         Timeout);
            Result = 3;
            break;
        }
        pollfd Waits[2] = {{ConnectionNumber(X), POLLIN, 0}, {Wakeup[0], POLLIN, 0}};
        ::poll(Waits, 2, static_cast<int>(Left * 1000) + 1);
        if (Interrupted) {
            Result = 130;
            break;
        }
        if (::waitpid(Child, &WaitStatus, WNOHANG) == Child) {
            Ended = true;
            std::fprintf(stderr, "map_watch: %s ended (status %d) before its window appeared\n",
                         argv[I], ExitStatus(WaitStatus));
            Result = 1;
            break;
        }
    }
    if (Shown != None) {
        const double Seconds = Now() - Start;
        if (Screenshot != nullptr) {
            // Mapped is not yet drawn: give the program a moment to paint.
            ::usleep(700000);
            if (!SaveScreenshot(X, Shown, Screenshot)) {
                std::fprintf(stderr, "map_watch: no screenshot written to %s\n", Screenshot);
            }
        }
        std::printf("%.4f\n", Seconds);
        std::fflush(stdout);
    }
    XCloseDisplay(X);
    if (!Ended && Keep && Result == 0) {
        while (::waitpid(Child, &WaitStatus, 0) < 0) {
            if (errno != EINTR) break;
            if (Interrupted) {
                EndProgram(Child);
                return 130;
            }
        }
        return ExitStatus(WaitStatus);
    }
    if (!Ended) EndProgram(Child);
    return Result;
}
