#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>

// The foreign windows the ring has seen in front, the most recent on top, each at most once.
class TWindowStack {
public:
    using TIsWindow = std::function<bool(quint32 AWindow)>;

    // AIsWindow tells closed windows, which a push drops; without it nothing is dropped.
    explicit TWindowStack(TIsWindow AIsWindow = {}) : FIsWindow(std::move(AIsWindow)) {}

    // The top handle; 0 when empty.
    quint32 Peek() const;
    // Removes and returns the top handle; 0 when empty.
    quint32 Pop();
    // Moves the handle to the top, or puts it there. The windows it covers that were closed meanwhile
    // go, so the stack stays as small as the desktop over a long lesson.
    void Push(quint32 AHandle);
    int Count() const { return int(FItems.size()); }
    // Bottom to top.
    const QList<quint32>& Items() const { return FItems; }

private:
    TIsWindow FIsWindow;
    QList<quint32> FItems;
};
