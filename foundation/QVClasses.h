#pragma once

#include "SharedMemory.h"

#include <QString>

// A named block of shared memory: processes that make it under the same name see the same bytes. Each
// user of a block defines its layout and who writes which bytes; the block itself does no locking.
class TQVShareMem {
public:
    // Backslashes in AName do not count. AGlobal only puts the name in a namespace of its own: blocks
    // are per user on this system.
    TQVShareMem(const QString& AName, bool AGlobal, qsizetype ASize);
    TQVShareMem(const TQVShareMem&) = delete;
    TQVShareMem& operator=(const TQVShareMem&) = delete;
    virtual ~TQVShareMem() = default;

    // The block's descriptor; -1 when creation failed.
    int Handle() const { return FBlock.Handle(); }
    // Null when mapping failed.
    void* Memory() const { return FBlock.Memory(); }
    // 0 when this object made the block, 1 when it already existed, 2 when creation or mapping failed.
    quint8 State() const { return quint8(FBlock.State()); }

private:
    static QString BlockName(const QString& AName, bool AGlobal);

    TSharedMemory FBlock;
};
