#pragma once

#include <QPoint>
#include <QString>
#include <QtGlobal>

// What the desktop's accessibility service (AT-SPI, on its own D-Bus bus) says lies under a point of the
// screen in a window of another process. Toolkits that publish their widgets there (GTK, and Qt with
// accessibility on) give each widget a role; a program that publishes nothing gives no answer. Every
// question has a short time-out, so a hung program cannot hold the caller up for long.
class TAccessibleAt {
public:
    // AT-SPI's role numbers that the program asks for.
    enum TAccessibleRole : quint32 { arInvalid = 0, arScrollBar = 48 };

    // The role of the innermost published object at APoint (root coordinates) in the windows of process
    // APid, and the roles of its parents up to the window; empty when nothing answers.
    static QList<quint32> RolesAt(QPoint APoint, qint64 APid);
    static bool IsScrollBarAt(QPoint APoint, qint64 APid);
};
