#include "QVXmlUtils.h"

#include "QVSystem.h"
#include "QVXmlArena.h"
#include "QVXmlParser.h"

#include <QBuffer>
#include <QIODevice>

#include <cstring>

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

// The empty root lives in the arena too, so that a document made to be read costs one heap block.
TXmlDocument::TXmlDocument() : FArena(TXmlArena::Create())
{
    // As a parsed element: whatever is added to it or set on it later marks the arena, and the tree
    // is then freed element by element.
    FRoot = new (FArena->Allocate(sizeof(TXmlNode))) TXmlNode(nullptr, nullptr, 0, nullptr, 0);
}

TXmlDocument::TXmlDocument(QStringView ARootName) : TXmlDocument()
{
    FRoot->SetName(ARootName);
}

TXmlDocument::~TXmlDocument()
{
    Clear();
}

void TXmlDocument::FreeTree()
{
    // A parsed tree that kept no memory of its own goes away with its arena.
    if (!(FRoot && FRoot->FInArena && FArena && !FArena->Dirty()))
        TXmlKey::Free(FRoot);
    FRoot = nullptr;
}

void TXmlDocument::Clear()
{
    FreeTree();
    TXmlArena::Destroy(FArena);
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
    Parse(AText);
}

void TXmlDocument::LoadWholeUtf8(const QByteArray& AText)
{
    if (!Parse(AText))
        throw EXmlException();
}

// False when the text ended with elements still open.
bool TXmlDocument::Parse(const QByteArray& AText)
{
    // The old tree goes, but its arena's memory serves the new one.
    FreeTree();
    if (FArena)
        FArena->Reset();
    else
        FArena = TXmlArena::Create();
    FSource = AText;
    // Raw data wraps memory we do not own; keep our own copy of it.
    if (!FSource.isEmpty() && !FSource.data_ptr().d_ptr())
        FSource.detach();
    TXmlParser Parser(FRoot, *FArena);
    return Parser.Run(FSource.constData(), FSource.size());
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
