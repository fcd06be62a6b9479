#pragma once

// Internal to the XML model: the reader that builds a parsed tree in an arena.

#include "QVXmlArena.h"
#include "QVXmlNodes.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

// A stack of plain items that keeps its first N inside itself, so that reading a small document
// takes no heap for it.
template <typename T, size_t N> class TXmlScratch {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    TXmlScratch() = default;
    TXmlScratch(const TXmlScratch&) = delete;
    TXmlScratch& operator=(const TXmlScratch&) = delete;
    ~TXmlScratch()
    {
        if (FData != FInline)
            std::free(FData);
    }

    bool empty() const { return FSize == 0; }
    size_t size() const { return FSize; }
    T* data() { return FData; }
    T& back() { return FData[FSize - 1]; }
    const T& back() const { return FData[FSize - 1]; }
    void push_back(const T& AItem)
    {
        if (FSize == FCapacity)
            Grow();
        FData[FSize++] = AItem;
    }
    void pop_back() { --FSize; }
    // Shrinks only.
    void resize(size_t ASize) { FSize = ASize; }
    void clear() { FSize = 0; }

private:
    void Grow()
    {
        auto* Items = static_cast<T*>(std::malloc(sizeof(T) * FCapacity * 2));
        if (!Items)
            throw std::bad_alloc();
        std::memcpy(Items, FData, sizeof(T) * FSize);
        if (FData != FInline)
            std::free(FData);
        FData = Items;
        FCapacity *= 2;
    }

    T* FData = FInline;
    size_t FSize = 0;
    size_t FCapacity = N;
    T FInline[N];
};

class TXmlParser {
public:
    // The top element read replaces ARoot (a document's root).
    TXmlParser(TXmlNode*& ARoot, TXmlArena& AArena) : FRoot(ARoot), FArena(AArena) {}

    // False when the text ended with elements still open (they are closed all the same).
    bool Run(const char* ABuffer, qsizetype ALength);

private:
    struct TOpen {
        TXmlNode* Node;
        size_t FirstChild;
    };

    TXmlNode* Current() const { return FOpen.empty() ? nullptr : FOpen.back().Node; }
    void Scan(const char* P, const char* End);
    const char* ReadShortElement(const char* P);
    const char* ReadCData(const char* P, const char* End);
    void OpenElement(const char* S, const char* E);
    void ReadAttributes(TXmlNode* ANode, const char* Q, const char* E);
    void CloseCurrent();
    void CloseAll();
    TXmlKey** ArenaArray(TXmlKey* const* AItems, size_t ACount);

    TXmlNode*& FRoot;
    TXmlArena& FArena;
    const char* FReadEnd = nullptr; // end of the document: searches may read ahead up to here
    TXmlScratch<TOpen, 32> FOpen;
    TXmlScratch<TXmlKey*, 64> FChildren; // children of the open elements, in text order
    TXmlScratch<TXmlKey*, 16> FAttributes;
};
