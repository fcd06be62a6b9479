/*
 * Finds the accessibility roles under a screen point in the windows of one process by asking the
 * AT-SPI tree over D-Bus. RolesAt connects to the accessibility bus and walks the desktop's
 * applications to the one whose connection belongs to the given pid. It takes the first of that
 * application's windows that contains the point, then descends with GetAccessibleAtPoint,
 * prepending each role so the innermost object comes first. Every question goes through
 * TAccessibilityBus::Call, which blocks with a short timeout and answers empty once the lookup's
 * time is spent, so an absent or slow service gives an empty list instead of a hang.
 */
#include "AccessibleAt.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>

namespace {

// Milliseconds for one question, and for one whole lookup.
const int CallTimeout = 150;
// Each TAccessibilityBus starts its clock when it is built, so one lookup takes at most about 550
// ms: a question starts only before 400 ms have passed and waits at most 150 ms.
const int LookupBudget = 400;
// Deeper than any real widget tree; a cycle in a broken tree ends here.
const int MaxDepth = 32;
// Sent as the coordinate type with Contains and GetAccessibleAtPoint, so the point is read in
// screen coordinates.
const quint32 ScreenCoordinates = 0;

// The connection to the accessibility bus is registered with Qt under this name, so later lookups
// find and reuse it.
const QString BusName = QStringLiteral("velora-accessibility");
const QLatin1String AccessibleInterface("org.a11y.atspi.Accessible");
const QLatin1String ComponentInterface("org.a11y.atspi.Component");

// An object of the tree: the bus name of its program and its path there.
struct TAccessibleRef {
    QString Service;
    QString Path;

    // A path ending in "/null" counts as no object, the same as an empty service or path; such a
    // ref skips an application or window and ends the descent.
    bool IsNull() const { return Service.isEmpty() || Path.isEmpty() || Path.endsWith(QLatin1String("/null")); }
};

TAccessibleRef RefFrom(const QDBusArgument& AArgument)
{
    TAccessibleRef Ref;
    QDBusObjectPath Path;
    // Each object arrives as a structure of bus name and object path; the path is read as a
    // QDBusObjectPath and stored as its string.
    AArgument.beginStructure();
    AArgument >> Ref.Service >> Path;
    AArgument.endStructure();
    Ref.Path = Path.path();
    return Ref;
}

class TAccessibilityBus {
public:
    TAccessibilityBus() : FBus(Connect()) { FClock.start(); }

    bool IsConnected() const { return FBus.isConnected(); }

    QList<QVariant> Call(const QString& AService, const QString& APath, QLatin1String AInterface,
                         const char* AMethod, const QList<QVariant>& AArguments = {}) const
    {
        // Once the budget is spent, every question answers empty. Callers read that as no
        // children, no object, not contained or an invalid role, so the lookup winds down without
        // more bus traffic.
        if (FClock.elapsed() > LookupBudget)
            return {};
        QDBusMessage Question =
            QDBusMessage::createMethodCall(AService, APath, AInterface, QLatin1String(AMethod));
        Question.setArguments(AArguments);
        // Never start a service for a question: on a desktop without accessibility, nothing answers.
        Question.setAutoStartService(false);
        const QDBusMessage Answer = FBus.call(Question, QDBus::Block, CallTimeout);
        // Errors and timeouts give an empty list here rather than throwing.
        return Answer.type() == QDBusMessage::ReplyMessage ? Answer.arguments() : QList<QVariant>();
    }

    QList<TAccessibleRef> Children(const TAccessibleRef& AOf) const
    {
        QList<TAccessibleRef> Result;
        const QList<QVariant> Answer = Call(AOf.Service, AOf.Path, AccessibleInterface, "GetChildren");
        if (Answer.isEmpty() || !Answer.first().canConvert<QDBusArgument>())
            return Result;
        const QDBusArgument List = Answer.first().value<QDBusArgument>();
        List.beginArray();
        while (!List.atEnd())
            Result.append(RefFrom(List));
        List.endArray();
        return Result;
    }

    TAccessibleRef ChildAt(const TAccessibleRef& AOf, QPoint APoint) const
    {
        const QList<QVariant> Answer =
            Call(AOf.Service, AOf.Path, ComponentInterface, "GetAccessibleAtPoint",
                 {APoint.x(), APoint.y(), QVariant::fromValue(ScreenCoordinates)});
        if (Answer.isEmpty() || !Answer.first().canConvert<QDBusArgument>())
            return {};
        return RefFrom(Answer.first().value<QDBusArgument>());
    }

    bool Contains(const TAccessibleRef& AOf, QPoint APoint) const
    {
        const QList<QVariant> Answer = Call(AOf.Service, AOf.Path, ComponentInterface, "Contains",
                                            {APoint.x(), APoint.y(), QVariant::fromValue(ScreenCoordinates)});
        return !Answer.isEmpty() && Answer.first().toBool();
    }

    quint32 Role(const TAccessibleRef& AOf) const
    {
        const QList<QVariant> Answer = Call(AOf.Service, AOf.Path, AccessibleInterface, "GetRole");
        // A missing answer gives arInvalid, so the role list still has one entry per object
        // visited.
        return Answer.isEmpty() ? TAccessibleAt::arInvalid : Answer.first().toUInt();
    }

    qint64 Pid(const QString& AService) const
    {
        const QList<QVariant> Answer =
            Call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QLatin1String("org.freedesktop.DBus"), "GetConnectionUnixProcessID", {AService});
        // The accessibility bus's daemon is asked which process owns the connection; without an
        // answer the result is -1, which never equals a positive pid.
        return Answer.isEmpty() ? -1 : qint64(Answer.first().toUInt());
    }

private:
    // The accessibility bus's address comes from the session bus; the connection is kept for later lookups.
    static QDBusConnection Connect()
    {
        // A connection made earlier in this process under the same name is reused while it is
        // still connected.
        QDBusConnection Existing(BusName);
        if (Existing.isConnected())
            return Existing;
        // Removes a stale, disconnected entry under the name before a new connection takes it.
        QDBusConnection::disconnectFromBus(BusName);
        QDBusMessage Question = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
            QStringLiteral("GetAddress"));
        Question.setAutoStartService(false);
        const QDBusMessage Answer = QDBusConnection::sessionBus().call(Question, QDBus::Block, CallTimeout);
        if (Answer.type() != QDBusMessage::ReplyMessage || Answer.arguments().isEmpty())
            return QDBusConnection(BusName);
        return QDBusConnection::connectToBus(Answer.arguments().first().toString(), BusName);
    }

    QDBusConnection FBus;
    QElapsedTimer FClock;
};

} // namespace

QList<quint32> TAccessibleAt::RolesAt(QPoint APoint, qint64 APid)
{
    const TAccessibilityBus Bus;
    // A pid of zero or less cannot match any owner, so no questions are asked.
    if (!Bus.IsConnected() || APid <= 0)
        return {};
    const TAccessibleRef Desktop{QStringLiteral("org.a11y.atspi.Registry"),
                                 QStringLiteral("/org/a11y/atspi/accessible/root")};
    for (const TAccessibleRef& Application : Bus.Children(Desktop)) {
        if (Application.IsNull() || Bus.Pid(Application.Service) != APid)
            continue;
        for (const TAccessibleRef& Window : Bus.Children(Application)) {
            if (Window.IsNull() || !Bus.Contains(Window, APoint))
                continue;
            // Down from the window to the innermost object at the point.
            QList<quint32> Roles = {Bus.Role(Window)};
            TAccessibleRef At = Window;
            for (int Depth = 0; Depth < MaxDepth; ++Depth) {
                const TAccessibleRef Child = Bus.ChildAt(At, APoint);
                // Stops when nothing is at the point or when the object names itself, which would
                // otherwise repeat until MaxDepth. Example: window W holds button B, and asking B
                // gives B again, so the roles are [role of B, role of W].
                if (Child.IsNull() || (Child.Service == At.Service && Child.Path == At.Path))
                    break;
                At = Child;
                Roles.prepend(Bus.Role(At));
            }
            // Returns after the first window that contains the point, even when nothing was found
            // below it; later windows are never asked.
            return Roles;
        }
    }
    return {};
}

bool TAccessibleAt::IsScrollBarAt(QPoint APoint, qint64 APid)
{
    // True when any object from the window down to the innermost one has the scroll-bar role.
    return RolesAt(APoint, APid).contains(arScrollBar);
}
