/*
 * A linear scan returns the first matching index under the chosen case sensitivity, or -1.
 */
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
