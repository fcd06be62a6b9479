#include "QVXmlUtils.h"

#include "QVSystem.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

EXmlException::EXmlException() : Exception(QStringLiteral(u"XML 标签不匹配")) {}

// ---------------------------------------------------------------------------------------------
// Escaping

namespace {

const char* EntityFor(unsigned char AByte)
{
    switch (AByte) {
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '"': return "&quot;";
    case '\t': return "&#x09;";
    case '\n': return "&#x0A;";
    case '\r': return "&#x0D;";
    default: return nullptr;
    }
}

bool SameTextAscii(QByteArrayView A, QByteArrayView B)
{
    if (A.size() != B.size())
        return false;
    for (qsizetype I = 0; I < A.size(); ++I) {
        unsigned char X = A[I], Y = B[I];
        if (X != Y && ((X | 0x20) != (Y | 0x20) || (X | 0x20) < 'a' || (X | 0x20) > 'z'))
            return false;
    }
    return true;
}

void AppendCodePoint(QString& AResult, QByteArrayView ADigits)
{
    int Base = 10;
    if (!ADigits.isEmpty() && (ADigits[0] == 'x' || ADigits[0] == 'X')) {
        Base = 16;
        ADigits = ADigits.sliced(1);
    }
    quint32 Code = 0;
    const char* First = ADigits.data();
    const char* Last = First + ADigits.size();
    auto [Ptr, Err] = std::from_chars(First, Last, Code, Base);
    if (ADigits.isEmpty() || Err != std::errc() || Ptr != Last || Code > 0x10FFFF)
        throw EXmlException();
    if (Code == 0)
        return; // a NUL would end the text for every later conversion
    if (Code > 0xFFFF) {
        const char32_t Wide = Code;
        AResult.append(QString::fromUcs4(&Wide, 1));
    } else {
        AResult.append(QChar(char16_t(Code)));
    }
}

} // namespace

QByteArray XmlEncode(QStringView AText)
{
    const QByteArray Utf8 = WideToUtf8(AText);
    qsizetype Length = 0;
    for (unsigned char C : Utf8) {
        const char* Entity = EntityFor(C);
        Length += Entity ? qsizetype(std::strlen(Entity)) : 1;
    }
    if (Length == Utf8.size())
        return Utf8;
    QByteArray Result(Length, Qt::Uninitialized);
    char* Out = Result.data();
    for (unsigned char C : Utf8) {
        if (const char* Entity = EntityFor(C)) {
            const size_t N = std::strlen(Entity);
            std::memcpy(Out, Entity, N);
            Out += N;
        } else {
            *Out++ = char(C);
        }
    }
    return Result;
}

QString XmlDecode(QByteArrayView AText)
{
    qsizetype Amp = AText.indexOf('&');
    if (Amp < 0)
        return Utf8ToWide(AText);
    QString Result;
    qsizetype Pos = 0;
    while (Amp >= 0) {
        Result.append(Utf8ToWide(AText.sliced(Pos, Amp - Pos)));
        const qsizetype Semi = AText.indexOf(';', Amp + 1);
        if (Semi < 0)
            throw EXmlException();
        const QByteArrayView Ref = AText.sliced(Amp + 1, Semi - Amp - 1);
        if (!Ref.isEmpty() && Ref[0] == '#') {
            AppendCodePoint(Result, Ref.sliced(1));
        } else if (SameTextAscii(Ref, "lt")) {
            Result.append(u'<');
        } else if (SameTextAscii(Ref, "gt")) {
            Result.append(u'>');
        } else if (SameTextAscii(Ref, "amp")) {
            Result.append(u'&');
        } else if (SameTextAscii(Ref, "quot")) {
            Result.append(u'"');
        } else if (SameTextAscii(Ref, "apos")) {
            Result.append(u'\'');
        }
        Pos = Semi + 1;
        Amp = AText.indexOf('&', Pos);
    }
    Result.append(Utf8ToWide(AText.sliced(Pos)));
    return Result;
}

// ---------------------------------------------------------------------------------------------
// Float text

QByteArray FloatToXmlText(double AValue)
{
    if (std::isnan(AValue))
        return "NAN";
    if (std::isinf(AValue))
        return AValue < 0 ? "-INF" : "INF";
    if (AValue == 0)
        return "0";
    // 15 significant digits, correctly rounded: d.dddddddddddddde[+-]x
    char Buf[40];
    std::snprintf(Buf, sizeof Buf, "%.14e", AValue);
    const char* P = Buf;
    bool Negative = false;
    if (*P == '-') {
        Negative = true;
        ++P;
    }
    char Digits[16];
    int NDigits = 0;
    for (; *P && *P != 'e'; ++P)
        if (*P >= '0' && *P <= '9')
            Digits[NDigits++] = *P;
    const int Exponent = std::atoi(P + 1);
    while (NDigits > 1 && Digits[NDigits - 1] == '0')
        --NDigits;

    QByteArray Out;
    Out.reserve(24);
    if (Negative)
        Out += '-';
    if (Exponent >= -4 && Exponent < 15) {
        if (Exponent < 0) {
            Out += "0.";
            Out.append(-Exponent - 1, '0');
            Out.append(Digits, NDigits);
        } else {
            const int IntDigits = Exponent + 1;
            for (int I = 0; I < IntDigits; ++I)
                Out += I < NDigits ? Digits[I] : '0';
            if (NDigits > IntDigits) {
                Out += '.';
                Out.append(Digits + IntDigits, NDigits - IntDigits);
            }
        }
    } else {
        Out += Digits[0];
        if (NDigits > 1) {
            Out += '.';
            Out.append(Digits + 1, NDigits - 1);
        }
        Out += 'E';
        Out += QByteArray::number(Exponent);
    }
    return Out;
}

bool TryXmlTextToFloat(QStringView AText, double& AValue)
{
    AText = AText.trimmed();
    // Optional sign, digits, one separator ('.' or ','), digits, optional exponent after E.
    std::string Norm;
    Norm.reserve(size_t(AText.size()));
    qsizetype I = 0;
    const qsizetype N = AText.size();
    if (I < N && (AText[I] == u'+' || AText[I] == u'-')) {
        if (AText[I] == u'-')
            Norm += '-';
        ++I;
    }
    int Mantissa = 0;
    while (I < N && AText[I].isDigit() && AText[I].unicode() < 128) {
        Norm += char(AText[I++].unicode());
        ++Mantissa;
    }
    if (I < N && (AText[I] == u'.' || AText[I] == u',')) {
        Norm += '.';
        ++I;
        while (I < N && AText[I].unicode() >= '0' && AText[I].unicode() <= '9') {
            Norm += char(AText[I++].unicode());
            ++Mantissa;
        }
    }
    if (Mantissa == 0)
        return false;
    if (I < N && (AText[I] == u'e' || AText[I] == u'E')) {
        Norm += 'e';
        ++I;
        if (I < N && (AText[I] == u'+' || AText[I] == u'-'))
            Norm += char(AText[I++].unicode());
        int ExpDigits = 0;
        while (I < N && AText[I].unicode() >= '0' && AText[I].unicode() <= '9') {
            Norm += char(AText[I++].unicode());
            ++ExpDigits;
        }
        if (ExpDigits == 0)
            return false;
    }
    if (I != N)
        return false;
    double Value = 0;
    const auto [Ptr, Err] = std::from_chars(Norm.data(), Norm.data() + Norm.size(), Value);
    if (Err != std::errc() || Ptr != Norm.data() + Norm.size())
        return false;
    AValue = Value;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Arena: the parser places elements, attributes and item arrays here in one sweep.

class TXmlArena {
public:
    TXmlArena() = default;
    TXmlArena(const TXmlArena&) = delete;
    TXmlArena& operator=(const TXmlArena&) = delete;
    ~TXmlArena()
    {
        for (void* Block : FBlocks)
            std::free(Block);
    }

    void* Allocate(size_t ASize)
    {
        ASize = (ASize + 15) & ~size_t(15);
        if (size_t(FEnd - FNext) < ASize) {
            const size_t BlockSize = std::max(ASize, FNextBlockSize);
            FNextBlockSize = std::min<size_t>(FNextBlockSize * 2, 1 << 22);
            char* Block = static_cast<char*>(std::malloc(BlockSize));
            if (!Block)
                throw std::bad_alloc();
            FBlocks.push_back(Block);
            FNext = Block;
            FEnd = Block + BlockSize;
        }
        void* Result = FNext;
        FNext += ASize;
        return Result;
    }

    template <typename T> T* New()
    {
        T* Result = new (Allocate(sizeof(T))) T();
        Result->FInArena = true;
        return Result;
    }

private:
    std::vector<void*> FBlocks;
    char* FNext = nullptr;
    char* FEnd = nullptr;
    size_t FNextBlockSize = 64 * 1024;
};

// ---------------------------------------------------------------------------------------------
// Keys

void TXmlBytes::Release()
{
    if (FOwned)
        std::free(const_cast<char*>(FData));
    FData = nullptr;
    FLength = 0;
    FOwned = false;
}

void TXmlBytes::Borrow(const char* AData, qsizetype ALength)
{
    Release();
    FData = AData;
    FLength = ALength;
}

void TXmlBytes::Assign(QByteArrayView ABytes)
{
    char* Copy = nullptr;
    if (!ABytes.isEmpty()) {
        Copy = static_cast<char*>(std::malloc(size_t(ABytes.size())));
        if (!Copy)
            throw std::bad_alloc();
        std::memcpy(Copy, ABytes.data(), size_t(ABytes.size()));
    }
    Release();
    FData = Copy;
    FLength = ABytes.size();
    FOwned = Copy != nullptr;
}

QString TXmlKey::GetName() const
{
    return XmlDecode(Name());
}

void TXmlKey::SetName(QStringView AName)
{
    FName.Assign(XmlEncode(AName));
}

QString TXmlKey::GetValue() const
{
    return IsCData ? Utf8ToWide(Value()) : XmlDecode(Value());
}

void TXmlKey::SetValue(const QString& AValue)
{
    FValue.Assign(IsCData ? WideToUtf8(AValue) : XmlEncode(AValue));
}

void TXmlKey::SetValue(qint64 AValue)
{
    FValue.Assign(QByteArray::number(AValue));
    IsCData = false;
}

void TXmlKey::SetValue(double AValue)
{
    FValue.Assign(FloatToXmlText(AValue));
    IsCData = false;
}

// ---------------------------------------------------------------------------------------------
// Key lists

TXmlKeyList::~TXmlKeyList()
{
    Clear();
}

void TXmlKeyList::Clear()
{
    for (int I = 0; I < FCount; ++I)
        TXmlKey::Free(FItems[I]);
    if (!FArenaStorage)
        std::free(FItems);
    FItems = nullptr;
    FCount = FCapacity = 0;
    FArenaStorage = false;
}

TXmlKey* TXmlKeyList::Items(int AIndex) const
{
    if (AIndex < 0 || AIndex >= FCount)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return FItems[AIndex];
}

int TXmlKeyList::Add(TXmlKey* AKey)
{
    if (FCount == FCapacity) {
        const int NewCapacity = FCapacity < 4 ? 4 : FCapacity * 2;
        auto** NewItems = static_cast<TXmlKey**>(std::malloc(sizeof(TXmlKey*) * size_t(NewCapacity)));
        if (!NewItems)
            throw std::bad_alloc();
        if (FCount)
            std::memcpy(NewItems, FItems, sizeof(TXmlKey*) * size_t(FCount));
        if (!FArenaStorage)
            std::free(FItems);
        FItems = NewItems;
        FCapacity = NewCapacity;
        FArenaStorage = false;
    }
    FItems[FCount] = AKey;
    return FCount++;
}

int TXmlKeyList::IndexOfEncoded(QByteArrayView AEncodedName) const
{
    for (int I = 0; I < FCount; ++I)
        if (SameTextAscii(FItems[I]->Name(), AEncodedName))
            return I;
    return -1;
}

int TXmlKeyList::IndexOfName(QStringView AName) const
{
    // Plain ASCII names encode to themselves; skip the conversion for them.
    bool Plain = AName.size() <= 64;
    char Buf[64];
    for (qsizetype I = 0; Plain && I < AName.size(); ++I) {
        const char16_t C = AName[I].unicode();
        if (C == 0 || C >= 0x80 || EntityFor(static_cast<unsigned char>(C)))
            Plain = false;
        else
            Buf[I] = char(C);
    }
    if (Plain)
        return IndexOfEncoded(QByteArrayView(Buf, AName.size()));
    return IndexOfEncoded(XmlEncode(AName));
}

TXmlKey* TXmlKeyList::FindByName(QStringView AName) const
{
    const int Index = IndexOfName(AName);
    return Index < 0 ? nullptr : FItems[Index];
}

TXmlAttribute* TXmlAttributeList::FindOrAdd(QStringView AName)
{
    if (TXmlAttribute* Found = FindByName(AName))
        return Found;
    auto* Attr = new TXmlAttribute;
    Attr->SetName(AName);
    Add(Attr);
    return Attr;
}

TXmlNode* TXmlNodeList::FindOrAdd(QStringView AName, TXmlNode* AParent)
{
    if (TXmlNode* Found = FindByName(AName))
        return Found;
    auto* Node = new TXmlNode(AParent);
    Node->SetName(AName);
    Add(Node);
    return Node;
}

// ---------------------------------------------------------------------------------------------
// Elements

void TXmlKey::Free(TXmlKey* AKey)
{
    if (!AKey)
        return;
    if (AKey->FInArena)
        AKey->~TXmlKey();
    else
        delete AKey;
}

// ---------------------------------------------------------------------------------------------
// Elements

TXmlNode::~TXmlNode()
{
    if (Nodes.FCount == 0)
        return;
    // Free the subtree without recursion so deep trees cannot exhaust the stack.
    std::vector<TXmlKey*> Pending;
    auto TakeChildren = [&Pending](TXmlNodeList& AList) {
        Pending.insert(Pending.end(), AList.FItems, AList.FItems + AList.FCount);
        AList.FCount = 0;
        AList.Clear();
    };
    TakeChildren(Nodes);
    while (!Pending.empty()) {
        auto* Node = static_cast<TXmlNode*>(Pending.back());
        Pending.pop_back();
        if (Node->Nodes.FCount)
            TakeChildren(Node->Nodes);
        TXmlKey::Free(Node);
    }
}

TXmlNode* TXmlNode::AddNode(QStringView AName)
{
    auto* Node = new TXmlNode(this);
    Node->SetName(AName);
    Nodes.Add(Node);
    return Node;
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

const char* FindByte(const char* AFrom, const char* AEnd, char AByte)
{
    return AFrom < AEnd ? static_cast<const char*>(std::memchr(AFrom, AByte, size_t(AEnd - AFrom))) : nullptr;
}

void Trim(const char*& AStart, const char*& AEnd)
{
    while (AStart < AEnd && static_cast<unsigned char>(*AStart) <= ' ')
        ++AStart;
    while (AEnd > AStart && static_cast<unsigned char>(AEnd[-1]) <= ' ')
        --AEnd;
}

} // namespace

class TXmlParser {
public:
    TXmlParser(TXmlDocument& ADocument, TXmlArena& AArena) : FDocument(ADocument), FArena(AArena) {}

    void Run(const char* ABuffer, qsizetype ALength)
    {
        try {
            Scan(ABuffer, ABuffer + ALength);
        } catch (...) {
            CloseAll();
            throw;
        }
        CloseAll();
    }

private:
    struct TOpen {
        TXmlNode* Node;
        size_t FirstChild;
    };

    TXmlNode* Current() const { return FOpen.empty() ? nullptr : FOpen.back().Node; }

    void Scan(const char* P, const char* End)
    {
        while (P < End) {
            const char* Lt = FindByte(P, End, '<');
            if (!Lt)
                Lt = End;
            if (Lt > P) {
                if (TXmlNode* Node = Current())
                    Node->FValue.Borrow(P, Lt - P);
                P = Lt;
                continue;
            }
            if (End - P >= 9 && std::memcmp(P, "<![CDATA[", 9) == 0) {
                P = ReadCData(P, End);
                continue;
            }
            const char* Gt = FindByte(P + 1, End, '>');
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

    const char* ReadCData(const char* P, const char* End)
    {
        const char* Start = P + 9;
        const char* Stop = FindBytes(Start, End, "]]>");
        if (!Stop)
            throw EXmlException();
        TXmlNode* Node = Current();
        if (Node && Stop > Start) {
            if (Node == FLastCDataNode && P == FLastCDataEnd) {
                // Back-to-back sections carry one value that held "]]>".
                QByteArray Joined = Node->Value().toByteArray();
                Joined.append(Start, Stop - Start);
                Node->FValue.Assign(Joined);
            } else {
                Node->FValue.Borrow(Start, Stop - Start);
            }
            Node->IsCData = true;
            FLastCDataNode = Node;
            FLastCDataEnd = Stop + 3;
        }
        return Stop + 3;
    }

    void OpenElement(const char* S, const char* E)
    {
        auto* Node = FArena.New<TXmlNode>();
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

        const char* NameEnd = FindByte(S, E, ' ');
        if (!NameEnd)
            NameEnd = E;
        const char* NameStart = S;
        Trim(NameStart, NameEnd);
        Node->FName.Borrow(NameStart, NameEnd - NameStart);
        ReadAttributes(Node, NameEnd, E);
    }

    void ReadAttributes(TXmlNode* ANode, const char* Q, const char* E)
    {
        const int MaxCount = int(std::count(Q, E, '='));
        if (MaxCount == 0)
            return;
        TXmlAttributeList& List = ANode->Attributes;
        List.FItems = static_cast<TXmlKey**>(FArena.Allocate(sizeof(TXmlKey*) * size_t(MaxCount)));
        List.FCapacity = MaxCount;
        List.FArenaStorage = true;
        while (const char* Eq = FindByte(Q, E, '=')) {
            const char* NameStart = Q;
            const char* NameEnd = Eq;
            Trim(NameStart, NameEnd);
            const char* VS;
            const char* VE;
            char Quote = FindByte(Eq + 1, E, '"') ? '"' : '\'';
            if (const char* Open = FindByte(Eq + 1, E, Quote)) {
                VS = Open + 1;
                const char* Close = FindByte(VS, E, Quote);
                VE = Close ? Close : E;
                Q = Close ? Close + 1 : E;
            } else {
                // No quotes at all: the value runs to the next blank.
                VS = Eq + 1;
                while (VS < E && *VS == ' ')
                    ++VS;
                VE = FindByte(VS, E, ' ');
                if (!VE)
                    VE = E;
                Q = VE;
            }
            auto* Attr = FArena.New<TXmlAttribute>();
            Attr->FName.Borrow(NameStart, NameEnd - NameStart);
            Attr->FValue.Borrow(VS, VE - VS);
            List.FItems[List.FCount++] = Attr;
        }
    }

    void CloseCurrent()
    {
        if (FOpen.empty())
            throw EXmlException();
        const TOpen Open = FOpen.back();
        FOpen.pop_back();
        const size_t Count = FChildren.size() - Open.FirstChild;
        if (Count == 0)
            return;
        TXmlNodeList& List = Open.Node->Nodes;
        List.FItems = static_cast<TXmlKey**>(FArena.Allocate(sizeof(TXmlKey*) * Count));
        std::memcpy(List.FItems, FChildren.data() + Open.FirstChild, sizeof(TXmlKey*) * Count);
        List.FCount = List.FCapacity = int(Count);
        List.FArenaStorage = true;
        FChildren.resize(Open.FirstChild);
    }

    void CloseAll()
    {
        while (!FOpen.empty())
            CloseCurrent();
    }

    TXmlDocument& FDocument;
    TXmlArena& FArena;
    std::vector<TOpen> FOpen;
    std::vector<TXmlNode*> FChildren; // children of the open elements, in text order
    const TXmlNode* FLastCDataNode = nullptr;
    const char* FLastCDataEnd = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Writer: one pass counts, one pass copies.

namespace {

struct TCountSink {
    qsizetype Size = 0;
    void Put(const char*, qsizetype N) { Size += N; }
    void Put(QByteArrayView A) { Size += A.size(); }
    void Fill(char, qsizetype N) { Size += N; }
};

struct TCopySink {
    char* Out;
    void Put(const char* P, qsizetype N)
    {
        if (N <= 0)
            return; // an empty view may carry a null pointer
        std::memcpy(Out, P, size_t(N));
        Out += N;
    }
    void Put(QByteArrayView A) { Put(A.data(), A.size()); }
    void Fill(char C, qsizetype N)
    {
        std::memset(Out, C, size_t(N));
        Out += N;
    }
};

template <typename TSink> class TXmlWriter {
public:
    TXmlWriter(TSink& ASink, bool AFormatted) : FSink(ASink), FFormatted(AFormatted) {}

    void Write(const TXmlNode* ARoot, bool ADeclaration)
    {
        if (ADeclaration) {
            FSink.Put("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
            EndLine();
        }
        if (!ARoot)
            return;
        struct TFrame {
            const TXmlNode* Node;
            int Next;
        };
        std::vector<TFrame> Stack;
        if (Enter(ARoot, 0))
            Stack.push_back({ARoot, 0});
        while (!Stack.empty()) {
            TFrame& Top = Stack.back();
            if (Top.Next < Top.Node->Nodes.Count()) {
                const TXmlNode* Child = Top.Node->Nodes.Items(Top.Next++);
                if (Enter(Child, int(Stack.size())))
                    Stack.push_back({Child, 0});
            } else {
                Indent(int(Stack.size()) - 1);
                FSink.Put("</");
                FSink.Put(Top.Node->Name());
                FSink.Put(">");
                EndLine();
                Stack.pop_back();
            }
        }
    }

private:
    // Writes the element's first line; true when its children and end tag follow.
    bool Enter(const TXmlNode* ANode, int ADepth)
    {
        Indent(ADepth);
        FSink.Put("<");
        FSink.Put(ANode->Name());
        for (int I = 0; I < ANode->Attributes.Count(); ++I) {
            const TXmlAttribute* Attr = ANode->Attributes.Items(I);
            FSink.Put(" ");
            FSink.Put(Attr->Name());
            FSink.Put("=\"");
            FSink.Put(Attr->Value());
            FSink.Put("\"");
        }
        const bool HasChildren = ANode->Nodes.Count() > 0;
        if (!HasChildren && !ANode->IsCData && ANode->Value().isEmpty()) {
            FSink.Put("/>");
            EndLine();
            return false;
        }
        FSink.Put(">");
        PutValue(ANode);
        if (HasChildren) {
            EndLine();
            return true;
        }
        FSink.Put("</");
        FSink.Put(ANode->Name());
        FSink.Put(">");
        EndLine();
        return false;
    }

    void PutValue(const TXmlNode* ANode)
    {
        if (!ANode->IsCData) {
            FSink.Put(ANode->Value());
            return;
        }
        // "]]>" inside the value is split over two sections so that it reads back the same.
        QByteArrayView Rest = ANode->Value();
        FSink.Put("<![CDATA[");
        for (qsizetype Pos = Rest.indexOf("]]>"); Pos >= 0; Pos = Rest.indexOf("]]>")) {
            FSink.Put(Rest.first(Pos + 2));
            FSink.Put("]]><![CDATA[");
            Rest = Rest.sliced(Pos + 2);
        }
        FSink.Put(Rest);
        FSink.Put("]]>");
    }

    void Indent(int ADepth)
    {
        if (FFormatted)
            FSink.Fill(' ', qsizetype(ADepth) * 4);
    }

    void EndLine()
    {
        if (FFormatted)
            FSink.Put("\r\n");
    }

    TSink& FSink;
    bool FFormatted;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Document

TXmlDocument::TXmlDocument() : FRoot(new TXmlNode) {}

TXmlDocument::TXmlDocument(QStringView ARootName) : TXmlDocument()
{
    FRoot->SetName(ARootName);
}

TXmlDocument::~TXmlDocument()
{
    Clear();
}

void TXmlDocument::Clear()
{
    TXmlKey::Free(FRoot);
    FRoot = nullptr;
    delete FArena;
    FArena = nullptr;
    FSource.clear();
}

void TXmlDocument::SetRoot(TXmlNode* ARoot)
{
    if (ARoot == FRoot)
        return;
    TXmlKey::Free(FRoot);
    FRoot = ARoot;
}

void TXmlDocument::LoadFromUtf8(const QByteArray& AText)
{
    Clear();
    FSource = AText;
    // Raw data wraps memory we do not own; keep our own copy of it.
    if (!FSource.isEmpty() && !FSource.data_ptr().d_ptr())
        FSource.detach();
    FArena = new TXmlArena;
    TXmlParser Parser(*this, *FArena);
    Parser.Run(FSource.constData(), FSource.size());
}

void TXmlDocument::LoadFromStream(QIODevice* AStream)
{
    if (auto* Buffer = qobject_cast<QBuffer*>(AStream); Buffer && Buffer->pos() == 0) {
        const QByteArray Data = Buffer->data();
        Buffer->seek(Data.size());
        LoadFromUtf8(Data);
        return;
    }
    if (!AStream->isReadable())
        throw EReadError(QStringLiteral("Stream read error"));
    LoadFromUtf8(AStream->readAll());
}

QByteArray TXmlDocument::SaveToUtf8() const
{
    TCountSink Counter;
    TXmlWriter<TCountSink>(Counter, Formatted).Write(FRoot, WriteDeclaration);
    QByteArray Result(Counter.Size, Qt::Uninitialized);
    TCopySink Copier{Result.data()};
    TXmlWriter<TCopySink>(Copier, Formatted).Write(FRoot, WriteDeclaration);
    return Result;
}

QString TXmlDocument::SaveToWideString() const
{
    return Utf8ToWide(SaveToUtf8());
}

void TXmlDocument::SaveToStream(QIODevice* AStream) const
{
    const QByteArray Text = SaveToUtf8();
    if (AStream->write(Text) != Text.size())
        throw EWriteError(QStringLiteral("Stream write error"));
}
