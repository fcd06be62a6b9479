#pragma once

#include <QString>
#include <QStringList>

class TQVStrfn {
public:
    TQVStrfn() = delete;

    // Index of the first item equal to AText, or -1.
    static int IndexOfStr(const QString& AText, const QStringList& AItems, bool ACaseSensitive);
    // Without the spaces and control characters (up to U+0020) at either end.
    static QString Trim(QStringView AText);
};
