#pragma once

// Internal to the XML model: the memory that parsed elements live in.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// Elements, attributes and item arrays of one parse, placed by bumping a pointer through aligned
// blocks. A parsed tree that nobody changed is released with the blocks, without visiting it.
// Blocks start at one granule and double up to MaxBlock, so a settings part or a service reply costs
// one small heap block while a board still gets big ones. Each granule starts with a header naming
// the arena, and nothing straddles a granule, so anything inside finds its arena from its address.
// The arena itself lives in its first granule, behind the header: a small document costs one heap
// block in all.
class TXmlArena {
public:
    static constexpr size_t Granule = 4096;
    static constexpr size_t MaxBlock = 2 * 1024 * 1024;

    static TXmlArena* Create();
    static void Destroy(TXmlArena* AArena);
    TXmlArena(const TXmlArena&) = delete;
    TXmlArena& operator=(const TXmlArena&) = delete;

    // Forgets everything placed but keeps the blocks for the next parse into the same document,
    // so that reading a document again does not map its memory again.
    void Reset();

    void* Allocate(size_t ASize)
    {
        ASize = (ASize + 7) & ~size_t(7);
        if (size_t(FEnd - FNext) < ASize)
            return AllocateSlow(ASize);
        void* Result = FNext;
        FNext += ASize;
        return Result;
    }

    template <typename T> T* New()
    {
        static_assert(sizeof(T) <= Granule / 2);
        T* Result = new (Allocate(sizeof(T))) T();
        Result->FInArena = true;
        return Result;
    }

    // Something inside the arena took memory of its own (a value set, a list grown): the tree
    // must then be freed element by element.
    static void MarkDirty(const void* AInside)
    {
        const auto Start = reinterpret_cast<std::uintptr_t>(AInside) & ~std::uintptr_t(Granule - 1);
        reinterpret_cast<THeader*>(Start)->Owner->FDirty = true;
    }
    bool Dirty() const { return FDirty; }

private:
    struct alignas(16) THeader {
        TXmlArena* Owner;
    };

    TXmlArena() { Reset(); }
    ~TXmlArena();
    char* First() { return reinterpret_cast<char*>(this) - sizeof(THeader); }
    void* AllocateSlow(size_t ASize);

    std::vector<void*> FBlocks;
    std::vector<void*> FLarge; // arrays too big for a granule; never hold elements
    char* FNext = nullptr;
    char* FEnd = nullptr; // end of the current granule
    char* FBlockEnd = nullptr;
    size_t FNextBlock = 0; // size of the block after the current one
    size_t FBlock = 0;     // index of the current block in FBlocks; size_t(-1) for the first granule
    bool FDirty = false;
};
