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

QString TQVStrfn::Trim(QStringView AText)
{
    while (!AText.isEmpty() && AText.front() <= u' ')
        AText = AText.mid(1);
    while (!AText.isEmpty() && AText.back() <= u' ')
        AText.chop(1);
    return AText.toString();
}
