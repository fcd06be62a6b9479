#pragma once

#include "RegistryStore.h"
#include "VeloraService.h"

#include <QString>

// Points the web service of the program at AUrl (a loopback server of the test), through the setting
// that a user would change.
inline void SetServiceSetting(const char* AName, const QString& AValue)
{
    TRegistryStore Store;
    Store.OpenKey(QLatin1String(VeloraSupportKey), true);
    Store.WriteString(QLatin1String(AName), AValue);
}

// The value of a query key in a request's target, decoded.
inline QString QueryValue(const QByteArray& ATarget, const QByteArray& AKey)
{
    const QByteArray Query = ATarget.mid(ATarget.indexOf('?') + 1);
    for (const QByteArray& Pair : Query.split('&')) {
        if (Pair.startsWith(AKey + '='))
            return QString::fromUtf8(QByteArray::fromPercentEncoding(Pair.mid(AKey.size() + 1)));
    }
    return QString();
}
