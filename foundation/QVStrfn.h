#pragma once

#include <QString>
#include <QStringList>

class TQVStrfn {
public:
    TQVStrfn() = delete;

    // Index of the first item equal to AText, or -1.
    static int IndexOfStr(const QString& AText, const QStringList& AItems, bool ACaseSensitive);
    // The format with its first %<AConversion> replaced by AValue and every %% by %. Formats may come from
    // a translation, so they are never handed to printf.
    static QString FormatOne(const QString& AFormat, QChar AConversion, const QString& AValue);
};
