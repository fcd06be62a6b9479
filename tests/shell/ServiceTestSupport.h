#pragma once

#include "RegistryStore.h"
#include "VeloraService.h"

#include <QString>
#include <QTemporaryDir>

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

// While it lives, the program reads a registry store of its own that holds nothing: every setting has
// its built-in default.
class TDefaultServiceSettings {
public:
    TDefaultServiceSettings() : FPrevious(qgetenv("VELORA_REGISTRY_FILE"))
    {
        qputenv("VELORA_REGISTRY_FILE", FDir.filePath(QStringLiteral("registry.json")).toUtf8());
    }
    ~TDefaultServiceSettings() { qputenv("VELORA_REGISTRY_FILE", FPrevious); }
    TDefaultServiceSettings(const TDefaultServiceSettings&) = delete;
    TDefaultServiceSettings& operator=(const TDefaultServiceSettings&) = delete;

private:
    QByteArray FPrevious;
    QTemporaryDir FDir;
};
