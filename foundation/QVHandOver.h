#pragma once

#include <QObject>

#include <functional>
#include <mutex>

// A worker's way to its receiver's thread: calls are posted as queued calls until the receiver detaches,
// which it does before it goes; a call still waiting when it goes is dropped with it.
class TQVHandOver {
public:
    explicit TQVHandOver(QObject* AReceiver) : FReceiver(AReceiver) {}
    TQVHandOver(const TQVHandOver&) = delete;
    TQVHandOver& operator=(const TQVHandOver&) = delete;

    // From any thread; nothing happens once detached.
    void Post(std::function<void()> AProc);
    // Returns once no call is being posted; none is posted afterwards.
    void Detach();
    bool Detached() const;

private:
    mutable std::mutex FLock;
    QObject* FReceiver;
};
