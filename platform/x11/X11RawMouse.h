#pragma once

#include <QList>
#include <QObject>
#include <QPoint>

struct xcb_connection_t;
class QSocketNotifier;

// One press or release of a physical pointer button (1 left, 2 middle, 3 right, 4 to 7 the wheel).
struct TX11ButtonEvent {
    int Button = 1;
    bool Press = true;
    bool operator==(const TX11ButtonEvent&) const = default;
};

// Watches the pointer buttons of the whole desktop: XInput2 raw button events on the root window, read on
// a connection of our own. Raw events carry the physical button, before the pointer mapping, and no
// position. Input that this object makes (Synthesize) is not reported back by it.
class TX11RawMouse : public QObject {
    Q_OBJECT

public:
    explicit TX11RawMouse(QObject* AParent = nullptr);
    ~TX11RawMouse() override;

    // False without a display or when the server has no XInput 2.1 or later.
    bool Watching() const { return FNotifier != nullptr; }
    // The pointer's root position, asked from the server.
    bool QueryPointer(QPoint& APosition);
    // The logical button that a physical one gives through the pointer mapping (swapped buttons and the
    // like); the physical one when the mapping cannot be read.
    int LogicalButton(int APhysical);
    // Presses and releases of physical buttons through XTest, in order, where the pointer is.
    bool Synthesize(const QList<TX11ButtonEvent>& AEvents);

signals:
    void ButtonChanged(const TX11ButtonEvent& AEvent);

private:
    void ReadEvents();
    void ReadQueuedEvents();
    // Events that come in while we wait for a reply stay in xcb's queue, where the socket's notifier cannot
    // see them: they are read on the next turn of the event loop.
    void ReadQueuedLater();
    // An xcb event.
    void HandleEvent(const void* AEvent);

    xcb_connection_t* FConnection = nullptr;
    quint8 FInputOpcode = 0;
    QSocketNotifier* FNotifier = nullptr;
    // What our own synthesis will send back, in order.
    QList<TX11ButtonEvent> FOwnEvents;
};
