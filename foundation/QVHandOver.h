#pragma once

#include <QObject>

#include <functional>
#include <memory>

struct TQVHandOverState;

// A worker's way to its receiver's thread. Calls wait in a locked mailbox, and one queued call at a time
// tells the receiver's thread to run them; so every hand-over goes through a lock that thread checkers
// see. Nothing runs once the handover is detached or the receiver is gone.
class TQVHandOver {
public:
    // Made on the receiver's thread.
    explicit TQVHandOver(QObject* AReceiver);
    ~TQVHandOver();
    TQVHandOver(const TQVHandOver&) = delete;
    TQVHandOver& operator=(const TQVHandOver&) = delete;

    // From any thread.
    void Post(std::function<void()> AProc);
    // Drops the calls still waiting; none is taken afterwards.
    void Detach();

private:
    std::shared_ptr<TQVHandOverState> FState;
};

// The handover's receiving end: a child of the receiver, so it goes with it.
class TQVHandOverMailbox : public QObject {
    Q_OBJECT

public:
    TQVHandOverMailbox(std::shared_ptr<TQVHandOverState> AState, QObject* AReceiver);
    ~TQVHandOverMailbox() override;

    Q_INVOKABLE void Deliver();

private:
    std::shared_ptr<TQVHandOverState> FState;
};
