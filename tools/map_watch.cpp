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
#include <optional>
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

struct TOptions {
    std::string Title = "Form1";
    double Timeout = 60;
    const char* Screenshot = nullptr;
    bool Keep = false;
    bool Quiet = false;
    char** Program = nullptr; // the program and its arguments, null-terminated
};

// The options, or nothing when they are not understood.
std::optional<TOptions> ParseOptions(int argc, char** argv) {
    TOptions O;
    int I = 1;
    for (; I < argc; ++I) {
        const std::string A = argv[I];
        if (A == "--") {
            ++I;
            break;
        }
        if (A == "--keep") {
            O.Keep = true;
        } else if (A == "--quiet") {
            O.Quiet = true;
        } else if ((A == "--title" || A == "--timeout" || A == "--screenshot") && I + 1 < argc) {
            const char* Value = argv[++I];
            if (A == "--title") O.Title = Value;
            if (A == "--screenshot") O.Screenshot = Value;
            if (A == "--timeout") O.Timeout = std::atof(Value);
        } else {
            return std::nullopt;
        }
    }
    if (I >= argc || O.Timeout <= 0) return std::nullopt;
    O.Program = argv + I;
    return O;
}

// The signals that wake the wait: the program's end, and Ctrl-C or SIGTERM.
bool CatchSignals() {
    if (::pipe2(Wakeup, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction Action {};
    Action.sa_handler = OnChild;
    Action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &Action, nullptr);
    Action.sa_handler = OnInterrupt;
    Action.sa_flags = 0; // a blocking wait returns, so the program can be ended
    sigaction(SIGINT, &Action, nullptr);
    sigaction(SIGTERM, &Action, nullptr);
    return true;
}

// Starts the program in a process group of its own, so that ending it ends whatever it
// started too; 0 when it cannot be started (said on standard error).
pid_t StartProgram(const TOptions& O) {
    posix_spawnattr_t Attributes;
    posix_spawnattr_init(&Attributes);
    posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&Attributes, 0);
    posix_spawn_file_actions_t Files;
    posix_spawn_file_actions_init(&Files);
    if (O.Quiet) {
        posix_spawn_file_actions_addopen(&Files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&Files, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t Child = 0;
    const int Error = posix_spawnp(&Child, O.Program[0], &Files, &Attributes, O.Program, environ);
    posix_spawn_file_actions_destroy(&Files);
    posix_spawnattr_destroy(&Attributes);
    if (Error == 0) return Child;
    std::fprintf(stderr, "map_watch: cannot start %s: %s\n", O.Program[0], std::strerror(Error));
    return 0;
}

// How the wait for the window ended.
struct TWaited {
    Window Shown = None; // the window, when it was shown
    int Result = 0;      // the exit status otherwise
    bool Ended = false;  // the program ended (WaitStatus is its status)
    int WaitStatus = 0;
};

// Waits for a mapped window with the title; windows are watched from their creation, since a
// title may come before or after the map.
TWaited WaitForWindow(Display* X, const TOptions& O, pid_t Child, double Start) {
    TWaited W;
    std::set<Window> Mapped;
    while (W.Shown == None) {
        while (XPending(X) > 0 && W.Shown == None) {
            XEvent E;
            XNextEvent(X, &E);
            Window Candidate = None;
            if (E.type == CreateNotify) {
                XSelectInput(X, E.xcreatewindow.window, PropertyChangeMask);
            } else if (E.type == MapNotify) {
                Candidate = E.xmap.window;
                Mapped.insert(Candidate);
            } else if (E.type == PropertyNotify && Mapped.count(E.xproperty.window) > 0) {
                Candidate = E.xproperty.window;
            }
            if (Candidate != None && Mapped.count(Candidate) > 0 &&
                TitleOf(X, Candidate) == O.Title)
                W.Shown = Candidate;
        }
        if (W.Shown != None) break;
        const double Left = Start + O.Timeout - Now();
        if (Left <= 0) {
            std::fprintf(stderr, "map_watch: no window \"%s\" within %g s\n", O.Title.c_str(),
                         O.Timeout);
            W.Result = 3;
            break;
        }
        pollfd Waits[2] = {{ConnectionNumber(X), POLLIN, 0}, {Wakeup[0], POLLIN, 0}};
        ::poll(Waits, 2, static_cast<int>(Left * 1000) + 1);
        if (Interrupted) {
            W.Result = 130;
            break;
        }
        if (::waitpid(Child, &W.WaitStatus, WNOHANG) == Child) {
            W.Ended = true;
            std::fprintf(stderr, "map_watch: %s ended (status %d) before its window appeared\n",
                         O.Program[0], ExitStatus(W.WaitStatus));
            W.Result = 1;
            break;
        }
    }
    return W;
}

// The program's end: waited for (--keep, once its window showed) or brought about.
int Finish(const TOptions& O, pid_t Child, TWaited W) {
    if (!W.Ended && O.Keep && W.Result == 0) {
        while (::waitpid(Child, &W.WaitStatus, 0) < 0) {
            if (errno != EINTR) break;
            if (Interrupted) {
                EndProgram(Child);
                return 130;
            }
        }
        return ExitStatus(W.WaitStatus);
    }
    if (!W.Ended) EndProgram(Child);
    return W.Result;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<TOptions> Options = ParseOptions(argc, argv);
    if (!Options) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const TOptions& O = *Options;
    Display* X = XOpenDisplay(nullptr);
    if (X == nullptr) {
        std::fprintf(stderr, "map_watch: cannot open display \"%s\"\n", XDisplayName(nullptr));
        return 4;
    }
    XSelectInput(X, DefaultRootWindow(X), SubstructureNotifyMask);
    XSync(X, False);
    if (!CatchSignals()) return 4;

    const double Start = Now();
    const pid_t Child = StartProgram(O);
    if (Child == 0) return 1;
    const TWaited Waited = WaitForWindow(X, O, Child, Start);
    if (Waited.Shown != None) {
        const double Seconds = Now() - Start;
        if (O.Screenshot != nullptr) {
            // Mapped is not yet drawn: give the program a moment to paint.
            ::usleep(700000);
            if (!SaveScreenshot(X, Waited.Shown, O.Screenshot)) {
                std::fprintf(stderr, "map_watch: no screenshot written to %s\n", O.Screenshot);
            }
        }
        std::printf("%.4f\n", Seconds);
        std::fflush(stdout);
    }
    XCloseDisplay(X);
    return Finish(O, Child, Waited);
}
