#include "QVHandOver.h"

#include <QPointer>

void TQVHandOver::Post(std::function<void()> AProc)
{
    // Detach takes this lock, so the receiver is alive while the call is posted.
    QMutexLocker Locker(&FLock);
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
    QMutexLocker Locker(&FLock);
    FReceiver = nullptr;
}

bool TQVHandOver::Detached() const
{
    QMutexLocker Locker(&FLock);
    return !FReceiver;
}
