#pragma once

#include <QString>
#include <QStringList>

class TQVStrfn {
public:
    TQVStrfn() = delete;

    // Index of the first item equal to AText, or -1.
    static int IndexOfStr(const QString& AText, const QStringList& AItems, bool ACaseSensitive);
};
