#include "X11fn.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Time from launch to a visible window: the program (its ring) against a bare Qt window of the same kind
// and size (start_bench_window), launched in turn on a private desktop, Xvfb with openbox
// (scripts/x11-test-env). A launch counts until the window manager maps the window (MapNotify on the
// root window); then the process is killed, so the next start of the program is a first instance again.
//   start_bench [RUNS [PROGRAM]]   RUNS launches of each (default 11); the medians are compared. PROGRAM
//                                  (default the build's own) compares another build of the program.

namespace {

using TClock = std::chrono::steady_clock;

constexpr int LaunchTimeoutMs = 30000;

double MillisecondsSince(TClock::time_point AStart, TClock::time_point AEnd)
{
    return std::chrono::duration<double, std::milli>(AEnd - AStart).count();
}

// The windows that appear on the desktop, seen through the root window's substructure events.
class TDesktopWatch {
public:
    TDesktopWatch() : FConnection(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* Screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
        const uint32_t Mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(FConnection, Screen->root, XCB_CW_EVENT_MASK, &Mask);
        std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    }
    ~TDesktopWatch() { xcb_disconnect(FConnection); }

    bool Valid() const { return !xcb_connection_has_error(FConnection); }

    // The time at which a window of the process was mapped; false when none was within the time.
    bool WaitForWindowOf(pid_t APid, TClock::time_point& AMapped)
    {
        const auto Deadline = TClock::now() + std::chrono::milliseconds(LaunchTimeoutMs);
        while (TClock::now() < Deadline) {
            xcb_generic_event_t* Event = NextEvent(Deadline);
            if (!Event)
                continue;
            const bool Mapped = (Event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const quint32 Window = Mapped ? reinterpret_cast<xcb_map_notify_event_t*>(Event)->window : 0;
            std::free(Event);
            if (!Mapped)
                continue;
            AMapped = TClock::now();
            // A window that bypasses the window manager is its own; a frame's client is listed soon.
            if (TX11fn::WindowPid(Window) == APid)
                return true;
            const auto Listed = AMapped + std::chrono::seconds(1);
            while (TClock::now() < Listed) {
                if (HasWindow(APid))
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return false;
    }

    // Waits until the window manager has let go of the process's windows, and forgets the events so far.
    void WaitUntilGone(pid_t APid)
    {
        const auto Deadline = TClock::now() + std::chrono::seconds(5);
        while (HasWindow(APid) && TClock::now() < Deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        while (xcb_generic_event_t* Event = xcb_poll_for_event(FConnection))
            std::free(Event);
    }

private:
    static bool HasWindow(pid_t APid)
    {
        const QList<quint32> Clients = TX11fn::ClientList();
        return std::any_of(Clients.begin(), Clients.end(),
                           [APid](quint32 AWindow) { return TX11fn::WindowPid(AWindow) == APid; });
    }

    xcb_generic_event_t* NextEvent(TClock::time_point ADeadline)
    {
        if (xcb_generic_event_t* Event = xcb_poll_for_event(FConnection))
            return Event;
        pollfd Fd{xcb_get_file_descriptor(FConnection), POLLIN, 0};
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(ADeadline - TClock::now());
        poll(&Fd, 1, int(std::max<qint64>(0, Left.count())));
        return xcb_poll_for_event(FConnection);
    }

    xcb_connection_t* FConnection;
};

// Launches a program with the environment, its output thrown away; 0 when it cannot start.
pid_t Launch(const char* AProgram, const QProcessEnvironment& AEnvironment)
{
    QByteArrayList Variables;
    for (const QString& Variable : AEnvironment.toStringList())
        Variables << Variable.toLocal8Bit();
    std::vector<char*> Environment;
    for (QByteArray& Variable : Variables)
        Environment.push_back(Variable.data());
    Environment.push_back(nullptr);
    char* Arguments[] = {const_cast<char*>(AProgram), nullptr};
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t Pid = 0;
    const int Error = posix_spawn(&Pid, AProgram, &Actions, nullptr, Arguments, Environment.data());
    posix_spawn_file_actions_destroy(&Actions);
    return Error == 0 ? Pid : 0;
}

// Milliseconds from launch to the mapped window, then the process is ended; below 0 when it failed.
double TimeToWindow(TDesktopWatch& AWatch, const char* AProgram, const QProcessEnvironment& AEnvironment)
{
    const auto Start = TClock::now();
    const pid_t Pid = Launch(AProgram, AEnvironment);
    if (!Pid)
        return -1;
    TClock::time_point Mapped;
    const bool Shown = AWatch.WaitForWindowOf(Pid, Mapped);
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
    AWatch.WaitUntilGone(Pid);
    return Shown ? MillisecondsSince(Start, Mapped) : -1;
}

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    const size_t Middle = AValues.size() / 2;
    return AValues.size() % 2 ? AValues[Middle] : (AValues[Middle - 1] + AValues[Middle]) / 2;
}

// Settings, registry store and runtime folder of its own, so that no instance of the user's answers.
QProcessEnvironment PrivateEnvironment(const QTemporaryDir& AFolder)
{
    QProcessEnvironment Result = QProcessEnvironment::systemEnvironment();
    for (const char* Sub : {"run", "config", "data"})
        QDir(AFolder.path()).mkpath(QString::fromLatin1(Sub));
    QFile::setPermissions(AFolder.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Result.insert(QStringLiteral("XDG_RUNTIME_DIR"), AFolder.filePath(QStringLiteral("run")));
    Result.insert(QStringLiteral("XDG_CONFIG_HOME"), AFolder.filePath(QStringLiteral("config")));
    Result.insert(QStringLiteral("XDG_DATA_HOME"), AFolder.filePath(QStringLiteral("data")));
    Result.insert(QStringLiteral("VELORA_REGISTRY_FILE"), AFolder.filePath(QStringLiteral("registry.json")));
    Result.remove(QStringLiteral("VELORA_RESTARTED"));
    return Result;
}

int Compare(int ARuns, const char* AProgram)
{
    TDesktopWatch Watch;
    if (!Watch.Valid()) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    QTemporaryDir Folder;
    const QProcessEnvironment Environment = PrivateEnvironment(Folder);
    // The first start writes the compatibility flag; as a restarted process it does not start again. It
    // also brings both programs into the file cache.
    QProcessEnvironment FirstStart = Environment;
    FirstStart.insert(QStringLiteral("VELORA_RESTARTED"), QStringLiteral("1"));
    if (TimeToWindow(Watch, AProgram, FirstStart) < 0 ||
        TimeToWindow(Watch, START_BENCH_WINDOW, Environment) < 0) {
        std::fprintf(stderr, "a program showed no window\n");
        return 1;
    }

    std::vector<double> Ours, Bare;
    for (int Run = 0; Run < ARuns; ++Run) {
        // Alternating the order cancels what the machine does differently over time.
        double A, B;
        if (Run % 2 == 0) {
            A = TimeToWindow(Watch, AProgram, Environment);
            B = TimeToWindow(Watch, START_BENCH_WINDOW, Environment);
        } else {
            B = TimeToWindow(Watch, START_BENCH_WINDOW, Environment);
            A = TimeToWindow(Watch, AProgram, Environment);
        }
        if (A < 0 || B < 0) {
            std::fprintf(stderr, "run %d: a program showed no window\n", Run + 1);
            return 1;
        }
        std::printf("run %d: velora %.1f ms, bare Qt window %.1f ms\n", Run + 1, A, B);
        std::fflush(stdout);
        Ours.push_back(A);
        Bare.push_back(B);
    }
    const double OurMedian = Median(Ours), BareMedian = Median(Bare);
    std::printf("median of %d launches each: velora %.1f ms, bare Qt window %.1f ms\n", ARuns, OurMedian,
                BareMedian);
    std::printf("start ratio vs bare Qt window: %.2f\n", OurMedian / BareMedian);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Outside the private desktop, start it and come back inside it.
    if (argc < 2 || QByteArray(argv[1]) != "--inner") {
        std::vector<char*> Arguments = {const_cast<char*>("sh"), const_cast<char*>(VELORA_DESKTOP_SCRIPT),
                                        argv[0], const_cast<char*>("--inner")};
        for (int I = 1; I < argc; ++I)
            Arguments.push_back(argv[I]);
        Arguments.push_back(nullptr);
        execvp("sh", Arguments.data());
        std::perror("sh");
        return 1;
    }
    const int Runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
    return Compare(Runs, argc > 3 ? argv[3] : VELORA_EXECUTABLE);
}
