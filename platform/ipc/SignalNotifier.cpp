/*
 * Moves process signals into the event loop. The constructor makes a nonblocking socket pair and
 * publishes its write end in a process-wide atomic for OnSignal. It watches the read end with a
 * QSocketNotifier and installs OnSignal for each signal, keeping the former action. OnSignal
 * writes one byte per delivery, and ReadSignals drains the socket and calls the handler once per
 * byte. The destructor puts the saved actions back before it clears and closes the write end.
 */
#include "SignalNotifier.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// -1 while no notifier exists. A constructor that finds it set gives up, which is what limits a
// process to one notifier.
std::atomic<int> WriteHandle{-1};

// Async-signal-safe: one write, errno kept for the code it interrupted. A full socket drops the signal,
// which is then already waiting to be read many times over.
void OnSignal(int ASignal)
{
    const int SavedErrno = errno;
    // One byte carries the number, so the reader gets back exactly the signal that was raised.
    const unsigned char Number = static_cast<unsigned char>(ASignal);
    const int Handle = WriteHandle.load();
    const ssize_t Written = Handle >= 0 ? ::write(Handle, &Number, 1) : 0;
    Q_UNUSED(Written);
    errno = SavedErrno;
}

} // namespace

TSignalNotifier::TSignalNotifier(const QList<int>& ASignals, std::function<void(int)> AHandler)
    : FHandler(std::move(AHandler))
{
    int Handles[2];
    // A second notifier, or a failed socket pair, returns here with FActive false and no handler
    // touched.
    if (WriteHandle.load() >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, Handles) != 0)
        return;
    FReadHandle = Handles[0];
    WriteHandle.store(Handles[1]);
    FNotifier = std::make_unique<QSocketNotifier>(FReadHandle, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { ReadSignals(); });
    struct sigaction Action = {};
    Action.sa_handler = OnSignal;
    sigemptyset(&Action.sa_mask);
    // Lets system calls that the signal interrupts elsewhere resume rather than fail with EINTR.
    Action.sa_flags = SA_RESTART;
    FActive = true;
    for (const int Signal : ASignals) {
        struct sigaction Old;
        if (::sigaction(Signal, &Action, &Old) != 0) {
            // One refused signal marks the whole notifier inactive. The signals already installed
            // stay, and the destructor restores them.
            FActive = false;
            continue;
        }
        FSignals.append(Signal);
        FOldActions.append(Old);
    }
}

TSignalNotifier::~TSignalNotifier()
{
    for (qsizetype I = 0; I < FSignals.size(); ++I)
        ::sigaction(FSignals[I], &FOldActions[I], nullptr);
    FNotifier.reset();
    if (FReadHandle < 0)
        return;
    ::close(WriteHandle.exchange(-1));
    ::close(FReadHandle);
}

void TSignalNotifier::ReadSignals()
{
    unsigned char Numbers[64];
    ssize_t Count;
    // Reads until the nonblocking socket is empty or fails; a read cut short by a signal is tried
    // again.
    while ((Count = ::read(FReadHandle, Numbers, sizeof Numbers)) > 0 || (Count < 0 && errno == EINTR)) {
        for (ssize_t I = 0; I < Count; ++I)
            FHandler(Numbers[I]);
    }
}
