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
// zeroed block instead of trusting what a crashed one left behind. A guard file beside the lock file
// serialises making, opening and removing; it stays.
class TSharedMemory {
public:
    TSharedMemory(const QString& AName, qsizetype ASize);
    TSharedMemory(const TSharedMemory&) = delete;
    TSharedMemory& operator=(const TSharedMemory&) = delete;
    // The maker also removes the name and its lock file, so the block lives on only in processes that
    // still map it.
    ~TSharedMemory();

    TShareState State() const { return FState; }
    // The shared-memory descriptor; -1 when there is none.
    int Handle() const { return FHandle; }
    // The whole block mapped for reading and writing; null when there is none.
    void* Memory() const { return FMemory; }
    qsizetype Size() const { return FSize; }
    QString ErrorString() const { return FErrorString; }

    // Where the lock files are, from the user id alone: /run/user/<uid> when it is a folder of ours that
    // nobody else may write, else /tmp/velora-<uid> (made when missing), ours with mode 0700; empty when
    // neither can be had. $VELORA_TEST_RUNTIME_DIR (tests only) names a private folder to use instead.
    static QString RuntimeDir();
    // The object's name: the user id, the name's plain characters and a digest of the whole name (and of
    // the tests' runtime folder, when one is named).
    static QByteArray ObjectName(const QString& AName);

private:
    bool Make();
    bool Open();
    bool Map();
    // AError is the system's error number; 0 when the failure is ours alone.
    bool Fail(const QString& AWhat, int AError = errno);
    // The guard file's descriptor, locked; -1 when it cannot be had.
    int LockGuard() const;
    // AGuarded: this process holds the guard, so the maker may remove its lock file too.
    void Release(bool AGuarded);

    QByteArray FObjectName;
    // The runtime folder and the object's name: the guard and lock files add their endings.
    QByteArray FBase;
    int FLockHandle = -1;
    int FHandle = -1;
    void* FMemory = nullptr;
    qsizetype FSize = 0;
    TShareState FState = ssFailed;
    QString FErrorString;
};
