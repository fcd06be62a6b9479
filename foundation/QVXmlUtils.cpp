#include "QVXmlUtils.h"

#include "QVSystem.h"
#include "QVXmlArena.h"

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
// Keys

namespace {

quint32 CheckedLength(qsizetype ALength)
{
    if (ALength < 0 || quint64(ALength) > 0xFFFFFFFFu)
        throw EXmlException();
    return quint32(ALength);
}

} // namespace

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
    const quint32 Length = CheckedLength(ALength);
    Release();
    FData = AData;
    FLength = Length;
}

void TXmlBytes::Assign(QByteArrayView ABytes)
{
    const quint32 Length = CheckedLength(ABytes.size());
    char* Copy = nullptr;
    if (Length) {
        Copy = static_cast<char*>(std::malloc(Length));
        if (!Copy)
            throw std::bad_alloc();
        std::memcpy(Copy, ABytes.data(), Length);
    }
    Release();
    FData = Copy;
    FLength = Length;
    FOwned = Copy != nullptr;
}

void TXmlKey::Touch()
{
    if (FInArena)
        TXmlArena::MarkDirty(this);
}

void TXmlKey::SetRawName(QByteArrayView AName)
{
    Touch();
    FName.Assign(AName);
}

void TXmlKey::SetRawValue(QByteArrayView AValue)
{
    Touch();
    FValue.Assign(AValue);
}

QString TXmlKey::GetName() const
{
    return XmlDecode(Name());
}

void TXmlKey::SetName(QStringView AName)
{
    SetRawName(XmlEncode(AName));
}

QString TXmlKey::GetValue() const
{
    return IsCData ? Utf8ToWide(Value()) : XmlDecode(Value());
}

void TXmlKey::SetValue(const QString& AValue)
{
    SetRawValue(IsCData ? WideToUtf8(AValue) : XmlEncode(AValue));
}

void TXmlKey::SetValue(qint64 AValue)
{
    SetRawValue(QByteArray::number(AValue));
    IsCData = false;
}

void TXmlKey::SetValue(double AValue)
{
    SetRawValue(FloatToXmlText(AValue));
    IsCData = false;
}

void TXmlKey::Free(TXmlKey* AKey)
{
    if (!AKey)
        return;
    if (AKey->FInArena) {
        if (AKey->FIsNode)
            static_cast<TXmlNode*>(AKey)->~TXmlNode();
        else
            static_cast<TXmlAttribute*>(AKey)->~TXmlAttribute();
    } else if (AKey->FIsNode) {
        delete static_cast<TXmlNode*>(AKey);
    } else {
        delete static_cast<TXmlAttribute*>(AKey);
    }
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
    FCount = 0;
    FCapacity = 0;
    FArenaStorage = 0;
}

void TXmlKeyList::RaiseIndexError(int AIndex)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
}

int TXmlKeyList::Add(TXmlKey* AKey)
{
    if (quint32(FCount) == FCapacity) {
        if (FInArenaKey)
            TXmlArena::MarkDirty(this);
        const quint32 NewCapacity = FCapacity < 4 ? 4 : FCapacity * 2;
        if (NewCapacity >= (1u << 30))
            throw std::bad_alloc();
        auto** NewItems = static_cast<TXmlKey**>(std::malloc(sizeof(TXmlKey*) * NewCapacity));
        if (!NewItems)
            throw std::bad_alloc();
        if (FCount)
            std::memcpy(NewItems, FItems, sizeof(TXmlKey*) * size_t(FCount));
        if (!FArenaStorage)
            std::free(FItems);
        FItems = NewItems;
        FCapacity = NewCapacity;
        FArenaStorage = 0;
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
// Writer

namespace {

// A growing output buffer; each element reserves its first line at once, then copies unchecked.
class TXmlOutput {
public:
    explicit TXmlOutput(qsizetype AEstimate) : FBuffer(std::max<qsizetype>(AEstimate, 256), Qt::Uninitialized)
    {
        FOut = FBuffer.data();
        FEnd = FOut + FBuffer.size();
    }

    void Reserve(qsizetype ASize)
    {
        if (FEnd - FOut < ASize)
            Grow(ASize);
    }

    // Small pieces are the common case (names, numbers); copy them without a library call.
    void Put(const char* AData, qsizetype ASize)
    {
        char* Out = FOut;
        if (ASize <= 16) {
            if (ASize >= 8) {
                std::memcpy(Out, AData, 8);
                std::memcpy(Out + ASize - 8, AData + ASize - 8, 8);
            } else if (ASize >= 4) {
                std::memcpy(Out, AData, 4);
                std::memcpy(Out + ASize - 4, AData + ASize - 4, 4);
            } else {
                for (qsizetype I = 0; I < ASize; ++I)
                    Out[I] = AData[I];
            }
        } else {
            std::memcpy(Out, AData, size_t(ASize));
        }
        FOut = Out + ASize;
    }
    void Put(QByteArrayView AText) { Put(AText.data(), AText.size()); }
    template <size_t N> void PutLiteral(const char (&AText)[N])
    {
        std::memcpy(FOut, AText, N - 1);
        FOut += N - 1;
    }
    void Fill(char AChar, qsizetype ACount)
    {
        std::memset(FOut, AChar, size_t(ACount));
        FOut += ACount;
    }

    QByteArray Take()
    {
        FBuffer.truncate(FOut - FBuffer.data());
        if (FBuffer.capacity() > 2 * FBuffer.size() + 4096)
            FBuffer.squeeze();
        return std::move(FBuffer);
    }

private:
    void Grow(qsizetype ASize)
    {
        const qsizetype Used = FOut - FBuffer.data();
        FBuffer.resize(std::max(FBuffer.size() * 2, Used + ASize + 4096));
        FOut = FBuffer.data() + Used;
        FEnd = FBuffer.data() + FBuffer.size();
    }

    QByteArray FBuffer;
    char* FOut;
    char* FEnd;
};

} // namespace

class TXmlWriter {
public:
    TXmlWriter(TXmlOutput& AOutput, bool AFormatted) : FOut(AOutput), FFormatted(AFormatted) {}

    void Write(const TXmlNode* ARoot, bool ADeclaration)
    {
        if (ADeclaration) {
            FOut.Reserve(64);
            FOut.PutLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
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
            const TXmlNodeList& Children = Top.Node->Nodes;
            if (Top.Next < Children.FCount) {
                const auto* Child = static_cast<const TXmlNode*>(Children.FItems[Top.Next++]);
                if (Enter(Child, int(Stack.size())))
                    Stack.push_back({Child, 0});
            } else {
                const qsizetype Depth = qsizetype(Stack.size()) - 1;
                FOut.Reserve(IndentOf(Depth) + Top.Node->Name().size() + 5);
                Indent(Depth);
                FOut.PutLiteral("</");
                FOut.Put(Top.Node->Name());
                FOut.PutLiteral(">");
                EndLine();
                Stack.pop_back();
            }
        }
    }

private:
    // Writes the element's first line; true when its children and end tag follow.
    bool Enter(const TXmlNode* ANode, qsizetype ADepth)
    {
        const QByteArrayView Name = ANode->Name();
        const TXmlAttributeList& Attributes = ANode->Attributes;
        qsizetype Size = IndentOf(ADepth) + 2 * Name.size() + 8;
        for (int I = 0; I < Attributes.FCount; ++I)
            Size += Attributes.FItems[I]->Name().size() + Attributes.FItems[I]->Value().size() + 4;
        FOut.Reserve(Size);

        Indent(ADepth);
        FOut.PutLiteral("<");
        FOut.Put(Name);
        for (int I = 0; I < Attributes.FCount; ++I) {
            const TXmlKey* Attr = Attributes.FItems[I];
            FOut.PutLiteral(" ");
            FOut.Put(Attr->Name());
            FOut.PutLiteral("=\"");
            FOut.Put(Attr->Value());
            FOut.PutLiteral("\"");
        }
        const bool HasChildren = ANode->Nodes.FCount > 0;
        if (!HasChildren && !ANode->IsCData && ANode->Value().isEmpty()) {
            FOut.PutLiteral("/>");
            EndLine();
            return false;
        }
        FOut.PutLiteral(">");
        PutValue(ANode);
        if (HasChildren) {
            EndLine();
            return true;
        }
        FOut.Reserve(Name.size() + 5);
        FOut.PutLiteral("</");
        FOut.Put(Name);
        FOut.PutLiteral(">");
        EndLine();
        return false;
    }

    void PutValue(const TXmlNode* ANode)
    {
        QByteArrayView Rest = ANode->Value();
        if (!ANode->IsCData) {
            FOut.Reserve(Rest.size() + 2);
            FOut.Put(Rest);
            return;
        }
        // "]]>" inside the value is split over two sections so that it reads back the same.
        FOut.Reserve(Rest.size() + 24);
        FOut.PutLiteral("<![CDATA[");
        for (qsizetype Pos = Rest.indexOf("]]>"); Pos >= 0; Pos = Rest.indexOf("]]>")) {
            FOut.Reserve(Rest.size() + 24);
            FOut.Put(Rest.first(Pos + 2));
            FOut.PutLiteral("]]><![CDATA[");
            Rest = Rest.sliced(Pos + 2);
        }
        FOut.Put(Rest);
        FOut.PutLiteral("]]>");
    }

    qsizetype IndentOf(qsizetype ADepth) const { return FFormatted ? ADepth * 4 + 2 : 0; }

    void Indent(qsizetype ADepth)
    {
        if (FFormatted)
            FOut.Fill(' ', ADepth * 4);
    }

    // Every reservation leaves room for the line end.
    void EndLine()
    {
        if (FFormatted)
            FOut.PutLiteral("\r\n");
    }

    TXmlOutput& FOut;
    bool FFormatted;
};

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
    // A parsed tree that kept no memory of its own goes away with its arena.
    if (!(FRoot && FRoot->FInArena && FArena && !FArena->Dirty()))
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
    // A parsed document writes back to about the size it was read from.
    TXmlOutput Output(FSource.size() + FSource.size() / 8 + 4096);
    TXmlWriter(Output, Formatted).Write(FRoot, WriteDeclaration);
    return Output.Take();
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
