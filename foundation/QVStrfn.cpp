#include "QVStrfn.h"

int TQVStrfn::IndexOfStr(const QString& AText, const QStringList& AItems, bool ACaseSensitive)
{
    const Qt::CaseSensitivity Sensitivity = ACaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype I = 0; I < AItems.size(); ++I) {
        if (AItems[I].compare(AText, Sensitivity) == 0)
            return int(I);
    }
    return -1;
}

QString TQVStrfn::FormatOne(const QString& AFormat, QChar AConversion, const QString& AValue)
{
    QString Result;
    bool Done = false;
    for (qsizetype I = 0; I < AFormat.size(); ++I) {
        if (AFormat[I] == u'%' && I + 1 < AFormat.size()) {
            if (AFormat[I + 1] == u'%') {
                Result += u'%';
                ++I;
                continue;
            }
            if (AFormat[I + 1] == AConversion && !Done) {
                Result += AValue;
                Done = true;
                ++I;
                continue;
            }
        }
        Result += AFormat[I];
    }
    return Result;
}
