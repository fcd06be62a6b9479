#include "QVHandOver.h"

#include <QPointer>

void TQVHandOver::Post(std::function<void()> AProc)
{
    // Detach takes this lock, so the receiver is alive while the call is posted.
    const std::lock_guard Locker(FLock);
    if (!FReceiver)
        return;
    QMetaObject::invokeMethod(
        FReceiver,
        [Receiver = QPointer<QObject>(FReceiver), AProc = std::move(AProc)] {
            if (Receiver)
                AProc();
        },
        Qt::QueuedConnection);
}

void TQVHandOver::Detach()
{
    const std::lock_guard Locker(FLock);
    FReceiver = nullptr;
}

bool TQVHandOver::Detached() const
{
    const std::lock_guard Locker(FLock);
    return !FReceiver;
}
