// Restarts itself once through TQVWinfn::RestartApp; the restarted child writes its raw arguments, its
// working folder and the restart mark as JSON into the file named by its first argument.
#include "QVWinfn.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

int main(int argc, char* argv[])
{
    // Before Qt takes out the options it understands.
    QJsonArray Arguments;
    for (int I = 1; I < argc; ++I)
        Arguments.append(QString::fromLocal8Bit(argv[I]));
    QGuiApplication App(argc, argv);
    if (!TQVWinfn::WasRestarted())
        return TQVWinfn::RestartApp() ? 0 : 3;

    const QJsonObject Report{{"arguments", Arguments},
                             {"folder", QDir::currentPath()},
                             {"restarted", qEnvironmentVariable("VELORA_RESTARTED")}};
    QSaveFile Out(Arguments.first().toString());
    if (!Out.open(QIODevice::WriteOnly))
        return 4;
    Out.write(QJsonDocument(Report).toJson());
    return Out.commit() ? 0 : 4;
}
