#include "AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

bool TAtomicFile::Write(const QString& AFileName, QByteArrayView ABytes, QString& AError,
                        QFileDevice::Permissions APermissions)
{
    if (!QDir().mkpath(QFileInfo(AFileName).absolutePath())) {
        AError = QStringLiteral("the folder of %1 cannot be made").arg(AFileName);
        return false;
    }
    QSaveFile File(AFileName);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        AError = QStringLiteral("cannot create %1: %2").arg(AFileName, File.errorString());
        return false;
    }
    if (APermissions && !File.setPermissions(APermissions)) {
        AError = QStringLiteral("cannot protect %1: %2").arg(AFileName, File.errorString());
        File.cancelWriting();
        return false;
    }
    qint64 Done = 0;
    while (Done < ABytes.size()) {
        const qint64 Written = File.write(ABytes.data() + Done, ABytes.size() - Done);
        if (Written <= 0) {
            AError = QStringLiteral("cannot write %1 (%2 of %3 bytes written): %4")
                         .arg(AFileName)
                         .arg(Done)
                         .arg(ABytes.size())
                         .arg(File.errorString());
            File.cancelWriting();
            return false;
        }
        Done += Written;
    }
    if (!File.commit()) {
        AError = QStringLiteral("cannot save %1: %2").arg(AFileName, File.errorString());
        return false;
    }
    return true;
}
