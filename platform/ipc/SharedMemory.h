#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>

// How a named block came to its object.
enum TShareState : quint8 { ssCreated = 0, ssExisted = 1, ssFailed = 2 };

// A named block of shared memory among the processes of one user: a POSIX shared-memory object (mode
// 0600) and an flock'ed lock file of the same name in the runtime folder. The process holding the lock
// made the block and keeps the lock for the block's life; everyone else opens the block it made. The
// kernel drops the lock of a process that dies, so the next process becomes the maker and starts from a
// zeroed block instead of trusting what a crashed one left behind.
class TSharedMemory {
public:
    TSharedMemory(const QString& AName, qsizetype ASize);
    TSharedMemory(const TSharedMemory&) = delete;
    TSharedMemory& operator=(const TSharedMemory&) = delete;
    // The maker also removes the name, so the block lives on only in processes that still map it.
    ~TSharedMemory();

    TShareState State() const { return FState; }
    // The shared-memory descriptor; -1 when there is none.
    int Handle() const { return FHandle; }
    // The whole block mapped for reading and writing; null when there is none.
    void* Memory() const { return FMemory; }
    qsizetype Size() const { return FSize; }
    QString ErrorString() const { return FErrorString; }

    // $XDG_RUNTIME_DIR when it is a folder of ours that nobody else may write, else /tmp/velora-<uid>
    // under the same condition (made when missing); empty when neither can be had.
    static QString RuntimeDir();
    // The object's name: the user id, the name's plain characters and a digest of the whole name.
    static QByteArray ObjectName(const QString& AName);

private:
    bool Make();
    bool Open();
    bool Map();
    // AError is the system's error number; 0 when the failure is ours alone.
    bool Fail(const QString& AWhat, int AError = errno);
    void Release();

    QByteArray FObjectName;
    int FLockHandle = -1;
    int FHandle = -1;
    void* FMemory = nullptr;
    qsizetype FSize = 0;
    TShareState FState = ssFailed;
    QString FErrorString;
};
