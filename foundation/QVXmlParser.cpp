#include "QVXmlParser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool TXmlParser::Run(const char* ABuffer, qsizetype ALength)
{
    FReadEnd = ABuffer + ALength;
    try {
        Scan(ABuffer, ABuffer + ALength);
    } catch (...) {
        CloseAll();
        throw;
    }
    const bool Closed = FOpen.empty();
    CloseAll();
    return Closed;
}

void TXmlParser::Scan(const char* P, const char* End)
{
    while (P < End) {
        if (*P != '<') {
            const char* Lt = FindByte(P, End, '<', End);
            if (!Lt)
                Lt = End;
            if (TXmlNode* Node = Current())
                Node->Borrow(TXmlKey::ValueBytes, P, Lt - P);
            P = Lt;
            if (P == End)
                break;
        }
#if defined(__SSE2__)
        // End tags, comments, CDATA and declarations take the general way.
        if (End - P >= 64 && P[1] != '/' && P[1] != '!' && P[1] != '?') {
            if (const char* Next = ReadShortElement(P)) {
                P = Next;
                continue;
            }
        }
#endif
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

#if defined(__SSE2__)
namespace {

// The 64 bytes at a tag, and where given bytes lie in them, one bit per byte.
struct TBlock {
    explicit TBlock(const char* P)
        : A(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P))),
          B(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16))),
          C(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 32))),
          D(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 48)))
    {
    }
    std::uint64_t Mask(char AByte) const
    {
        const __m128i Needle = _mm_set1_epi8(AByte);
        const auto Bits = [Needle](__m128i AVector) {
            return std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(AVector, Needle))));
        };
        return Bits(A) | Bits(B) << 16 | Bits(C) << 32 | Bits(D) << 48;
    }
    __m128i A, B, C, D;
};

// Bits at and above AIndex (below 64).
inline std::uint64_t From(std::uint64_t AMask, unsigned AIndex)
{
    return AMask & (~std::uint64_t(0) << AIndex);
}

inline unsigned Lowest(std::uint64_t AMask)
{
    return unsigned(__builtin_ctzll(AMask));
}

// Trims only where an end is blank, which names seldom are.
inline void TrimName(const char*& AStart, const char*& AEnd)
{
    if (AStart == AEnd || static_cast<unsigned char>(*AStart) <= ' ' || static_cast<unsigned char>(AEnd[-1]) <= ' ')
        Trim(AStart, AEnd);
}

} // namespace

// A start tag that ends within the 64 bytes at P and quotes every value in double quotes right after
// its '=': the common case, read from bit masks of those bytes instead of one search per name and
// value, each waiting for the one before. Gives the byte after the tag, or nullptr (having changed
// nothing) for the general reader to take the tag. Reads what the general reader reads.
const char* TXmlParser::ReadShortElement(const char* P)
{
    const TBlock Block(P);
    const std::uint64_t GtMask = Block.Mask('>');
    // The general reader raises at too deep a level, after adding the element.
    if (!GtMask || FOpen.size() >= size_t(XmlMaxDepth))
        return nullptr;
    const unsigned Gt = Lowest(GtMask);
    const std::uint64_t Before = (std::uint64_t(1) << Gt) - 1;
    const std::uint64_t Spaces = Block.Mask(' ') & Before;
    const bool SelfClosing = P[Gt - 1] == '/';
    const unsigned End = Gt - unsigned(SelfClosing);
    const unsigned NameEnd = Spaces ? Lowest(Spaces) : End;

    // First the attributes are counted and checked, then made.
    std::uint64_t Equals = 0;
    std::uint64_t Quotes = 0;
    unsigned Count = 0;
    if (NameEnd < End) {
        Equals = Block.Mask('=') & Before;
        Quotes = Block.Mask('"') & Before;
        for (std::uint64_t Next = From(Equals, NameEnd); Next; ++Count) {
            const unsigned Eq = Lowest(Next);
            // With a quote after it, the '=' lies two bytes or more before the '>'.
            if (!(Quotes >> (Eq + 1) & 1))
                return nullptr;
            const std::uint64_t Close = From(Quotes, Eq + 2);
            if (!Close)
                return nullptr;
            Next = From(Equals, Lowest(Close) + 1);
        }
    }

    // The element, its attribute array and its attributes in one piece of the arena; within 64 bytes
    // a tag holds too few attributes for the piece to outgrow a granule.
    static_assert(sizeof(TXmlNode) + 22 * (sizeof(TXmlKey*) + sizeof(TXmlAttribute)) <= TXmlArena::Granule / 2);
    char* Memory = static_cast<char*>(
        FArena.Allocate(sizeof(TXmlNode) + Count * (sizeof(TXmlKey*) + sizeof(TXmlAttribute))));
    auto** Items = reinterpret_cast<TXmlKey**>(Memory + sizeof(TXmlNode));
    auto* Attr = reinterpret_cast<TXmlAttribute*>(Items + Count);
    unsigned Q = NameEnd;
    for (unsigned I = 0; I < Count; ++I, ++Attr) {
        const unsigned Eq = Lowest(From(Equals, Q));
        const unsigned Close = Lowest(From(Quotes, Eq + 2));
        const char* AttrName = P + Q;
        const char* AttrNameEnd = P + Eq;
        TrimName(AttrName, AttrNameEnd);
        Items[I] = new (Attr) TXmlAttribute(AttrName, quint32(AttrNameEnd - AttrName), P + Eq + 2, Close - Eq - 2);
        Q = Close + 1;
    }
    const char* Name = P + 1;
    const char* NameStop = P + NameEnd;
    TrimName(Name, NameStop);
    TXmlNode* Parent = Current();
    auto* Node = new (Memory) TXmlNode(Parent, Name, quint32(NameStop - Name), Count ? Items : nullptr, int(Count));
    if (Parent) {
        FChildren.push_back(Node);
    } else {
        TXmlKey::Free(FRoot);
        FRoot = Node;
    }
    if (!SelfClosing)
        FOpen.push_back({Node, FChildren.size()});
    return P + Gt + 1;
}
#endif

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
        TXmlKey::Free(FRoot);
        FRoot = Node;
    }
    FOpen.push_back({Node, FChildren.size()});
    if (FOpen.size() > size_t(XmlMaxDepth))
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
