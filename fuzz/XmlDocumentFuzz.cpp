#include "QVExceptions.h"
#include "QVXmlUtils.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

template <typename TVisit> void ForEachNode(const TXmlNode* ARoot, TVisit AVisit)
{
    std::vector<const TXmlNode*> Pending{ARoot};
    while (!Pending.empty()) {
        const TXmlNode* Node = Pending.back();
        Pending.pop_back();
        AVisit(Node);
        for (int I = 0; I < Node->Nodes.Count(); ++I)
            Pending.push_back(Node->Nodes.Items(I));
    }
}

QByteArray Escaped(QByteArrayView ABytes)
{
    QByteArray Result;
    for (const char C : ABytes) {
        const auto Byte = static_cast<unsigned char>(C);
        if (Byte >= 0x20 && Byte < 0x7F && Byte != '\\')
            Result += C;
        else
            Result += "\\x" + QByteArray::number(Byte, 16).rightJustified(2, '0');
    }
    return Result;
}

[[noreturn]] void Fail(const char* AWhat, QByteArrayView AExpected, QByteArrayView AActual)
{
    std::fprintf(stderr, "%s\n  expected: \"%s\"\n  actual:   \"%s\"\n", AWhat,
                 Escaped(AExpected).constData(), Escaped(AActual).constData());
    std::abort();
}

// A reference that does not decode raises; the walk goes on, as a reader of the tree would.
template <typename TRead> void TryDecode(TRead ARead)
{
    try {
        (void)ARead();
    } catch (const EXmlException&) {
    }
}

void DecodeTree(const TXmlNode* ARoot)
{
    ForEachNode(ARoot, [](const TXmlNode* ANode) {
        TryDecode([ANode] { return ANode->GetValue(); });
        TryDecode([ANode] { return ANode->Parent ? ANode->Parent->FindNode(ANode->GetName()) : nullptr; });
        for (int I = 0; I < ANode->Attributes.Count(); ++I) {
            const TXmlAttribute* Attr = ANode->Attributes.Items(I);
            TryDecode([ANode, Attr] { return ANode->FindAttribute(Attr->GetName()); });
            TryDecode([Attr] { return Attr->GetValue(); });
        }
        for (int I = 0; I < ANode->Nodes.Count(); ++I)
            if (ANode->Nodes.Items(I)->Parent != ANode)
                Fail("a parsed element does not point at its parent", ANode->Name(),
                     ANode->Nodes.Items(I)->Name());
    });
}

// The parser takes a start tag whose name is empty, begins with '/', '!' or '?', or ends with '/' for
// something else, so the writer's form of such a name cannot read back; the round trip leaves them out.
bool NamesReadBack(const TXmlNode* ARoot)
{
    bool Result = true;
    ForEachNode(ARoot, [&Result](const TXmlNode* ANode) {
        const QByteArrayView Name = ANode->Name();
        if (Name.isEmpty() || Name[0] == '/' || Name[0] == '!' || Name[0] == '?' || Name.back() == '/')
            Result = false;
    });
    return Result;
}

QByteArray Rewrite(const QByteArray& AText, bool AFormatted)
{
    TXmlDocument Document;
    Document.Formatted = AFormatted;
    try {
        Document.LoadFromUtf8(AText);
    } catch (const Exception& E) {
        Fail("the writer's output does not parse", AText, E.what());
    }
    return Document.SaveToUtf8();
}

void CheckRoundTrip(TXmlDocument& ADocument)
{
    ADocument.Formatted = false;
    const QByteArray Plain = ADocument.SaveToUtf8();
    const QByteArray PlainAgain = Rewrite(Plain, false);
    if (PlainAgain != Plain)
        Fail("unformatted output does not write back the same", Plain, PlainAgain);

    // Formatted output reads back with the line break and indentation before an end tag as the element's
    // value, so only the second generation is stable.
    ADocument.Formatted = true;
    const QByteArray Settled = Rewrite(ADocument.SaveToUtf8(), true);
    const QByteArray SettledAgain = Rewrite(Settled, true);
    if (SettledAgain != Settled)
        Fail("formatted output does not settle after one reload", Settled, SettledAgain);
}

// Edits mix heap keys and heap arrays into the parsed tree; freeing and writing must cope with both.
void EditTree(TXmlDocument& ADocument)
{
    std::vector<TXmlNode*> Nodes;
    ForEachNode(ADocument.Root(),
                [&Nodes](const TXmlNode* ANode) { Nodes.push_back(const_cast<TXmlNode*>(ANode)); });
    for (size_t I = 0; I < Nodes.size(); ++I) {
        switch (I % 4) {
        case 0:
            Nodes[I]->AttributeByName(u"Edited")->SetValue(qint64(I));
            break;
        case 1:
            Nodes[I]->SetValue(QStringLiteral("<&>"));
            break;
        case 2:
            Nodes[I]->AddNode(u"Added")->AttributeByName(u"a")->SetValue(0.5);
            break;
        default:
            break;
        }
    }
    const QByteArray Written = ADocument.SaveToUtf8();
    try {
        ADocument.LoadFromUtf8(Written);
    } catch (const Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    TXmlDocument Document;
    bool Parsed = true;
    try {
        Document.LoadFromUtf8(QByteArray(reinterpret_cast<const char*>(AData), qsizetype(ASize)));
    } catch (const Exception&) {
        Parsed = false; // what was read up to the error stays; it must still be a sound tree
    }
    if (Document.Root())
        DecodeTree(Document.Root());
    if (Parsed && (!Document.Root() || NamesReadBack(Document.Root())))
        CheckRoundTrip(Document);
    if (Document.Root())
        EditTree(Document);
    return 0;
}
