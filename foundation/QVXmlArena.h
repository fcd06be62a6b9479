#pragma once

// Internal to the XML model: the arena that parsed elements live in, and the parser.

#include "QVXmlUtils.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

// Elements, attributes and item arrays of one parse, placed by bumping a pointer through aligned
// blocks. A parsed tree that nobody changed is released with the blocks, without visiting it.
class TXmlArena {
public:
    static constexpr size_t BlockSize = 256 * 1024;

    TXmlArena() = default;
    TXmlArena(const TXmlArena&) = delete;
    TXmlArena& operator=(const TXmlArena&) = delete;
    ~TXmlArena();

    void* Allocate(size_t ASize);

    template <typename T> T* New()
    {
        T* Result = new (Allocate(sizeof(T))) T();
        Result->FInArena = true;
        return Result;
    }

    // Something inside the arena took memory of its own (a value set, a list grown): the tree
    // must then be freed element by element.
    static void MarkDirty(const void* AInside)
    {
        const auto Block = reinterpret_cast<std::uintptr_t>(AInside) & ~std::uintptr_t(BlockSize - 1);
        reinterpret_cast<THeader*>(Block)->Owner->FDirty = true;
    }
    bool Dirty() const { return FDirty; }

private:
    struct alignas(16) THeader {
        TXmlArena* Owner;
    };

    std::vector<void*> FBlocks;
    std::vector<void*> FLarge; // arrays too big for a block; never hold elements
    char* FNext = nullptr;
    char* FEnd = nullptr;
    bool FDirty = false;
};

class TXmlParser {
public:
    TXmlParser(TXmlDocument& ADocument, TXmlArena& AArena) : FDocument(ADocument), FArena(AArena) {}

    void Run(const char* ABuffer, qsizetype ALength);

private:
    struct TOpen {
        TXmlNode* Node;
        size_t FirstChild;
    };

    TXmlNode* Current() const { return FOpen.empty() ? nullptr : FOpen.back().Node; }
    void Scan(const char* P, const char* End);
    const char* ReadCData(const char* P, const char* End);
    void OpenElement(const char* S, const char* E);
    void ReadAttributes(TXmlNode* ANode, const char* Q, const char* E);
    void CloseCurrent();
    void CloseAll();
    TXmlKey** ArenaArray(TXmlKey* const* AItems, size_t ACount);

    TXmlDocument& FDocument;
    TXmlArena& FArena;
    std::vector<TOpen> FOpen;
    std::vector<TXmlKey*> FChildren; // children of the open elements, in text order
    std::vector<TXmlKey*> FAttributes;
};
