#pragma once

#include <QList>

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

// Hands process signals to the main thread: the handler only writes the signal's number into a socket
// pair, and AHandler runs from the event loop when it is read. One at a time per process; the signals'
// former handling comes back when it goes. Needs the application object.
class TSignalNotifier {
public:
    TSignalNotifier(const QList<int>& ASignals, std::function<void(int)> AHandler);
    TSignalNotifier(const TSignalNotifier&) = delete;
    TSignalNotifier& operator=(const TSignalNotifier&) = delete;
    ~TSignalNotifier();

    // False when the socket pair or a handler could not be set up; the signals keep their handling then.
    bool IsActive() const { return FActive; }

private:
    void ReadSignals();

    std::function<void(int)> FHandler;
    QList<int> FSignals;
    QList<struct sigaction> FOldActions;
    int FReadHandle = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
    bool FActive = false;
};
