#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <memory>

class QSaveFile;

// The one way every file of ours is written: a temporary file in the same folder, written unbuffered
// with each byte count checked, then renamed over the old file. QSaveFile alone renames a file that a
// buffered short write cut off, so it is only used underneath with its buffer off. A write also
// clears the temporaries that killed writes of the same file left behind.
class TAtomicFile {
public:
    TAtomicFile() = delete;

    // Makes missing folders. On failure the old file is intact, AError says why and false returns;
    // anything but a regular file under the name (a pipe, a link to a device) is a failure too. The
    // system's error number of a failure goes to ASystemError when given (0 where none is known).
    static bool Write(const QString& AFileName, QByteArrayView ABytes, QString& AError,
                      QFileDevice::Permissions APermissions = {}, int* ASystemError = nullptr);
};

// The same for a file written piece by piece: nothing is under the name until Commit, and a stream
// dropped without Commit leaves the old file as it was.
class TAtomicFileStream {
public:
    TAtomicFileStream();
    ~TAtomicFileStream();
    TAtomicFileStream(const TAtomicFileStream&) = delete;
    TAtomicFileStream& operator=(const TAtomicFileStream&) = delete;

    bool Open(const QString& AFileName, QString& AError, QFileDevice::Permissions APermissions = {});
    bool Write(QByteArrayView ABytes, QString& AError);
    bool Commit(QString& AError);
    void Cancel();
    // The system's error number of the last failure (ENOSPC for a full disk), 0 where none is known.
    int SystemError() const { return FSystemError; }

private:
    bool Failed(QString& AError, int ACode, const QString& AMessage);

    class TLock;
    QString FFileName;
    std::unique_ptr<QSaveFile> FFile;
    std::unique_ptr<TLock> FLock;
    int FSystemError = 0;
};
