#include "QVXmlArena.h"

#include <algorithm>
#include <cstdlib>
#include <sys/mman.h>

TXmlArena* TXmlArena::Create()
{
    void* Raw = std::aligned_alloc(Granule, Granule);
    if (!Raw)
        throw std::bad_alloc();
    auto* Header = new (Raw) THeader{nullptr};
    Header->Owner = new (static_cast<char*>(Raw) + sizeof(THeader)) TXmlArena();
    return Header->Owner;
}

void TXmlArena::Destroy(TXmlArena* AArena)
{
    if (!AArena)
        return;
    char* Raw = AArena->First();
    AArena->~TXmlArena();
    std::free(Raw);
}

TXmlArena::~TXmlArena()
{
    for (void* Block : FBlocks)
        std::free(Block);
    for (void* Block : FLarge)
        std::free(Block);
}

void TXmlArena::Reset()
{
    for (void* Block : FLarge)
        std::free(Block);
    FLarge.clear();
    // On in the first granule, behind the arena itself.
    const size_t Used = (sizeof(THeader) + sizeof(TXmlArena) + 15) & ~size_t(15);
    FNext = First() + Used;
    FEnd = FBlockEnd = First() + Granule;
    FBlock = size_t(-1);
    FNextBlock = 2 * Granule;
    FDirty = false;
}

void* TXmlArena::AllocateSlow(size_t ASize)
{
    if (ASize > Granule - sizeof(THeader)) {
        void* Large = std::malloc(ASize);
        if (!Large)
            throw std::bad_alloc();
        FLarge.push_back(Large);
        return Large;
    }
    if (FEnd == FBlockEnd && FBlock + 1 < FBlocks.size()) {
        // A block kept from before the last Reset: already mapped.
        ++FBlock;
        FEnd = static_cast<char*>(FBlocks[FBlock]);
        FBlockEnd = FEnd + FNextBlock;
        FNextBlock = std::min(FNextBlock * 2, MaxBlock);
    } else if (FEnd == FBlockEnd) {
        char* Block = static_cast<char*>(std::aligned_alloc(Granule, FNextBlock));
        if (!Block)
            throw std::bad_alloc();
        FBlocks.push_back(Block);
        FBlock = FBlocks.size() - 1;
#ifdef MADV_HUGEPAGE
        // A big document fills many such blocks: one fault per huge page, where the system has
        // them, instead of one per 4 KB page.
        if (FNextBlock == MaxBlock)
            madvise(Block, FNextBlock, MADV_HUGEPAGE);
#endif
        FEnd = Block;
        FBlockEnd = Block + FNextBlock;
        FNextBlock = std::min(FNextBlock * 2, MaxBlock);
    }
    // The rest of the granule stays unused: nothing may straddle the next header.
    new (FEnd) THeader{this};
    FNext = FEnd + sizeof(THeader);
    FEnd += Granule;
    void* Result = FNext;
    FNext += ASize;
    return Result;
}
