#include "QVXmlArena.h"

#include <algorithm>
#include <sys/mman.h>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---------------------------------------------------------------------------------------------
// Arena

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
    FNext = FEnd = FBlockEnd = nullptr;
    FBlock = size_t(-1);
    FNextBlock = Granule;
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

// ---------------------------------------------------------------------------------------------
// Reader

namespace {

const char* FindBytes(const char* AFrom, const char* AEnd, std::string_view AWhat)
{
    if (AFrom >= AEnd)
        return nullptr;
    const std::string_view Hay(AFrom, size_t(AEnd - AFrom));
    const size_t Pos = Hay.find(AWhat);
    return Pos == std::string_view::npos ? nullptr : AFrom + Pos;
}

// Names, values and the blanks between tags are mostly a few bytes long: a library call per search
// cost more than the search itself, so spans are scanned here, 16 bytes at a time. Bytes up to
// AReadEnd may be read (the rest of the document), so a short span needs no byte-by-byte tail.
inline const char* FindByte(const char* AFrom, const char* AEnd, char AByte, const char* AReadEnd)
{
#if defined(__SSE2__)
    const __m128i Needle = _mm_set1_epi8(AByte);
    // Two loads per step: most names and values end within 32 bytes, so one step finds them.
    while (AFrom < AEnd && AReadEnd - AFrom >= 32) {
        const __m128i Low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AFrom));
        const __m128i High = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AFrom + 16));
        const unsigned Mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(Low, Needle))) |
                              unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(High, Needle))) << 16;
        if (Mask) {
            const char* Found = AFrom + __builtin_ctz(Mask);
            return Found < AEnd ? Found : nullptr;
        }
        AFrom += 32;
    }
    while (AFrom < AEnd && AReadEnd - AFrom >= 16) {
        const __m128i Chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AFrom));
        const unsigned Mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(Chunk, Needle)));
        if (Mask) {
            const char* Found = AFrom + __builtin_ctz(Mask);
            return Found < AEnd ? Found : nullptr;
        }
        AFrom += 16;
    }
    for (; AFrom < AEnd; ++AFrom)
        if (*AFrom == AByte)
            return AFrom;
    return nullptr;
#else
    (void)AReadEnd;
    return AFrom < AEnd ? static_cast<const char*>(std::memchr(AFrom, AByte, size_t(AEnd - AFrom))) : nullptr;
#endif
}

inline void Trim(const char*& AStart, const char*& AEnd)
{
    while (AStart < AEnd && static_cast<unsigned char>(*AStart) <= ' ')
        ++AStart;
    while (AEnd > AStart && static_cast<unsigned char>(AEnd[-1]) <= ' ')
        --AEnd;
}

} // namespace

void TXmlParser::Run(const char* ABuffer, qsizetype ALength)
{
    FReadEnd = ABuffer + ALength;
    try {
        Scan(ABuffer, ABuffer + ALength);
    } catch (...) {
        CloseAll();
        throw;
    }
    CloseAll();
}

void TXmlParser::Scan(const char* P, const char* End)
{
    while (P < End) {
        const char* Lt = FindByte(P, End, '<', End);
        if (!Lt)
            Lt = End;
        if (Lt > P) {
            if (TXmlNode* Node = Current())
                Node->Borrow(TXmlKey::ValueBytes, P, Lt - P);
            P = Lt;
            continue;
        }
        if (End - P >= 9 && std::memcmp(P, "<![CDATA[", 9) == 0) {
            P = ReadCData(P, End);
            continue;
        }
        const char* Gt = FindByte(P + 1, End, '>', End);
        if (!Gt)
            throw EXmlException();
        if (P[1] == '!') {
            const char* CommentEnd = FindBytes(P, End, "-->");
            if (!CommentEnd)
                throw EXmlException();
            P = CommentEnd + 3;
            continue;
        }
        if (P[1] == '/') {
            CloseCurrent();
        } else if (P[1] != '?') {
            OpenElement(P + 1, Gt[-1] == '/' && Gt - 1 > P + 1 ? Gt - 1 : Gt);
        }
        if (Gt[-1] == '/')
            CloseCurrent();
        P = Gt + 1;
    }
}

const char* TXmlParser::ReadCData(const char* P, const char* End)
{
    const char* Start = P + 9;
    const char* Stop = FindBytes(Start, End, "]]>");
    if (!Stop)
        throw EXmlException();
    TXmlNode* Node = Current();
    const char* Next = Stop + 3;
    // Back-to-back sections carry one value that held "]]>": gather them in one go.
    QByteArray Joined;
    while (End - Next >= 9 && std::memcmp(Next, "<![CDATA[", 9) == 0) {
        const char* MoreStop = FindBytes(Next + 9, End, "]]>");
        if (!MoreStop)
            throw EXmlException();
        if (Node) {
            if (Joined.isEmpty())
                Joined.append(Start, Stop - Start);
            Joined.append(Next + 9, MoreStop - Next - 9);
        }
        Next = MoreStop + 3;
    }
    if (Node && !Joined.isEmpty()) {
        Node->SetRawValue(Joined);
        Node->IsCData = true;
    } else if (Node && Stop > Start) {
        Node->Borrow(TXmlKey::ValueBytes, Start, Stop - Start);
        Node->IsCData = true;
    }
    return Next;
}

void TXmlParser::OpenElement(const char* S, const char* E)
{
    auto* Node = FArena.New<TXmlNode>();
    Node->Attributes.FInArenaKey = 1;
    Node->Nodes.FInArenaKey = 1;
    TXmlNode* Parent = Current();
    Node->Parent = Parent;
    if (Parent) {
        FChildren.push_back(Node);
    } else {
        TXmlKey::Free(FDocument.FRoot);
        FDocument.FRoot = Node;
    }
    FOpen.push_back({Node, FChildren.size()});
    if (FOpen.size() > size_t(TXmlDocument::MaxDepth))
        throw EXmlException();

    const char* NameEnd = FindByte(S, E, ' ', FReadEnd);
    if (!NameEnd)
        NameEnd = E;
    const char* NameStart = S;
    Trim(NameStart, NameEnd);
    Node->Borrow(TXmlKey::NameBytes, NameStart, NameEnd - NameStart);
    if (NameEnd < E)
        ReadAttributes(Node, NameEnd, E);
}

void TXmlParser::ReadAttributes(TXmlNode* ANode, const char* Q, const char* E)
{
    FAttributes.clear();
    // Where the next double and single quotes lie; each is searched again only once passed, so a
    // long tag is scanned once.
    const char* NextDouble = Q;
    const char* NextSingle = Q;
    auto Next = [E, ReadEnd = FReadEnd](const char*& ACached, const char* AFrom, char AQuote) {
        if (ACached && ACached < AFrom)
            ACached = FindByte(AFrom, E, AQuote, ReadEnd);
        return ACached;
    };
    while (const char* Eq = FindByte(Q, E, '=', FReadEnd)) {
        const char* NameStart = Q;
        const char* NameEnd = Eq;
        Trim(NameStart, NameEnd);
        // A double quote anywhere after '=' decides the quoting; single quotes only without one.
        char Quote = '"';
        const char* Open = Next(NextDouble, Eq + 1, '"');
        if (!Open) {
            Quote = '\'';
            Open = Next(NextSingle, Eq + 1, '\'');
        }
        const char* VS;
        const char* VE;
        if (Open) {
            VS = Open + 1;
            const char* Close = FindByte(VS, E, Quote, FReadEnd);
            VE = Close ? Close : E;
            Q = Close ? Close + 1 : E;
        } else {
            // No quotes at all: the value runs to the next blank.
            VS = Eq + 1;
            while (VS < E && *VS == ' ')
                ++VS;
            VE = FindByte(VS, E, ' ', FReadEnd);
            if (!VE)
                VE = E;
            Q = VE;
        }
        auto* Attr = FArena.New<TXmlAttribute>();
        Attr->Borrow(TXmlKey::NameBytes, NameStart, NameEnd - NameStart);
        Attr->Borrow(TXmlKey::ValueBytes, VS, VE - VS);
        FAttributes.push_back(Attr);
    }
    if (FAttributes.empty())
        return;
    TXmlAttributeList& List = ANode->Attributes;
    List.FItems = ArenaArray(FAttributes.data(), FAttributes.size());
    List.FCount = int(FAttributes.size());
    List.FCapacity = quint32(FAttributes.size());
    List.FArenaStorage = 1;
}

TXmlKey** TXmlParser::ArenaArray(TXmlKey* const* AItems, size_t ACount)
{
    auto** Items = static_cast<TXmlKey**>(FArena.Allocate(sizeof(TXmlKey*) * ACount));
    // Most elements have one to three items: a library call would cost more than the copy.
    if (ACount <= 4) {
        for (size_t I = 0; I < ACount; ++I)
            Items[I] = AItems[I];
    } else {
        std::memcpy(Items, AItems, sizeof(TXmlKey*) * ACount);
    }
    return Items;
}

void TXmlParser::CloseCurrent()
{
    if (FOpen.empty())
        throw EXmlException();
    const TOpen Open = FOpen.back();
    FOpen.pop_back();
    const size_t Count = FChildren.size() - Open.FirstChild;
    if (Count == 0)
        return;
    TXmlNodeList& List = Open.Node->Nodes;
    List.FItems = ArenaArray(FChildren.data() + Open.FirstChild, Count);
    List.FCount = int(Count);
    List.FCapacity = quint32(Count);
    List.FArenaStorage = 1;
    FChildren.resize(Open.FirstChild);
}

void TXmlParser::CloseAll()
{
    while (!FOpen.empty())
        CloseCurrent();
}
