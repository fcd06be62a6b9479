#pragma once

#include "QVXmlPersistent.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <csignal>
#include <sys/resource.h>

// Small file and text helpers the tests share.

// The object's XML text as SaveToStream writes it.
inline QByteArray SaveText(const TXmlBaseObject& AObject)
{
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    AObject.SaveToStream(&Buffer);
    return Buffer.data();
}

// Writes a fixture file plainly (not the way the program saves), making its folder.
inline bool WriteFile(const QString& AFileName, const QByteArray& ABytes)
{
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    QFile File(AFileName);
    return File.open(QIODevice::WriteOnly) && File.write(ABytes) == ABytes.size();
}

// The file's bytes; empty when it cannot be read.
inline QByteArray ReadFile(const QString& AFileName)
{
    QFile File(AFileName);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// Lets files grow to at most ABytes while it lives, as a full disk would.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t ABytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit Limit = FOld;
        Limit.rlim_cur = ABytes;
        setrlimit(RLIMIT_FSIZE, &Limit);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, SIG_DFL);
    }

private:
    rlimit FOld{};
};
