#include "QVHandOver.h"

#include <mutex>
#include <vector>

struct TQVHandOverState {
    std::mutex Lock;
    std::vector<std::function<void()>> Calls;
    // Null once detached; cleared by the mailbox itself when the receiver takes it along.
    QObject* Mailbox = nullptr;
    bool WakePending = false;
};

TQVHandOverMailbox::TQVHandOverMailbox(std::shared_ptr<TQVHandOverState> AState, QObject* AReceiver)
    : QObject(AReceiver), FState(std::move(AState))
{
}

TQVHandOverMailbox::~TQVHandOverMailbox()
{
    const std::lock_guard Locker(FState->Lock);
    FState->Mailbox = nullptr;
    FState->Calls.clear();
}

void TQVHandOverMailbox::Deliver()
{
    // A call may take the receiver, and this mailbox with it, along.
    const std::shared_ptr<TQVHandOverState> State = FState;
    std::vector<std::function<void()>> Calls;
    {
        const std::lock_guard Locker(State->Lock);
        Calls.swap(State->Calls);
        State->WakePending = false;
    }
    for (const std::function<void()>& Call : Calls) {
        {
            const std::lock_guard Locker(State->Lock);
            if (!State->Mailbox)
                return;
        }
        Call();
    }
}

TQVHandOver::TQVHandOver(QObject* AReceiver) : FState(std::make_shared<TQVHandOverState>())
{
    FState->Mailbox = new TQVHandOverMailbox(FState, AReceiver);
}

TQVHandOver::~TQVHandOver()
{
    Detach();
}

void TQVHandOver::Post(std::function<void()> AProc)
{
    const std::lock_guard Locker(FState->Lock);
    if (!FState->Mailbox)
        return;
    FState->Calls.push_back(std::move(AProc));
    if (FState->WakePending)
        return;
    FState->WakePending = true;
    // By name: the queued call carries no data of ours past the lock.
    QMetaObject::invokeMethod(FState->Mailbox, "Deliver", Qt::QueuedConnection);
}

void TQVHandOver::Detach()
{
    std::vector<std::function<void()>> Dropped;
    const std::lock_guard Locker(FState->Lock);
    if (FState->Mailbox)
        FState->Mailbox->deleteLater();
    FState->Mailbox = nullptr;
    Dropped.swap(FState->Calls);
}
