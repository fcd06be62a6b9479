/*
 * Checks the XML document classes through their public calls: writing a built tree to UTF-8 text,
 * converting between UTF-8 and wide strings, reading text back into a tree, and editing and
 * looking up nodes. Most tests either build a document in code or parse bytes with the local Parse
 * helper, then compare the saved text or walk Root(), Nodes and Attributes. The reader tests pin
 * down a lenient grammar: unclosed or mismatched elements are accepted, while a fixed set of
 * malformed inputs must raise EXmlException. Several tests reparse, edit or destroy documents so
 * that the sanitizer build can report leaks or stray writes, and one measures heap use through
 * glibc's mallinfo2.
 */
#include "QVSystem.h"
#include "QVXmlUtils.h"
#include "XmlTestSupport.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <functional>
#include <malloc.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Returns an owning pointer so that a test can reset it to destroy the document at a chosen point.
// Any EXmlException from LoadFromUtf8 propagates to the caller, which the malformed-input tests
// rely on.
std::unique_ptr<TXmlDocument> Parse(const QByteArray& AText)
{
    auto Document = std::make_unique<TXmlDocument>();
    Document->LoadFromUtf8(AText);
    return Document;
}

// The caller owns the returned pointer. The writer tests expect this tree to save as root A with
// attribute b="1" and one empty child written as <C/>.
TXmlDocument* SampleDocument()
{
    auto* Document = new TXmlDocument(u"A");
    // AttributeByName creates the attribute when it is missing, as FindOrCreateVersusAppend shows
    // with one attribute after two look-ups.
    Document->Root()->AttributeByName(u"b")->SetValue(1);
    Document->Root()->AddNode(u"C");
    return Document;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Writer

TEST(XmlWriterTest, FormattedDocumentIsFourCrLfLines)
{
    // Formatted output is the default: the declaration comes first, every line ends in CRLF,
    // children are indented by four spaces, and an element with no value or children becomes a
    // self-closing tag.
    std::unique_ptr<TXmlDocument> Document(SampleDocument());
    EXPECT_EQ(Document->SaveToUtf8(), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                                 "<A b=\"1\">\r\n"
                                                 "    <C/>\r\n"
                                                 "</A>\r\n"));
}

TEST(XmlWriterTest, UnformattedDocumentIsOneRun)
{
    std::unique_ptr<TXmlDocument> Document(SampleDocument());
    // Clearing Formatted drops both the line breaks and the indentation. WriteDeclaration is a
    // separate switch, so the second save loses only the declaration.
    Document->Formatted = false;
    EXPECT_EQ(Document->SaveToUtf8(), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><A b=\"1\"><C/></A>"));
    Document->WriteDeclaration = false;
    EXPECT_EQ(Document->SaveToUtf8(), QByteArray("<A b=\"1\"><C/></A>"));
}

TEST(XmlWriterTest, LeafForms)
{
    TXmlDocument Document(u"R");
    Document.WriteDeclaration = false;
    TXmlNode* Empty = Document.Root()->AddNode(u"E");
    TXmlNode* EmptyCData = Document.Root()->AddNode(u"D");
    // An empty element marked as CData still writes an empty section instead of a self-closing
    // tag, unlike E.
    EmptyCData->IsCData = true;
    TXmlNode* Text = Document.Root()->AddNode(u"T");
    // Plain text escapes <, & and double quotes as entities, while the CData text below is written
    // verbatim inside its section.
    Text->SetValue(QStringLiteral("a<b & \"c\""));
    TXmlNode* CData = Document.Root()->AddNode(u"K");
    CData->IsCData = true;
    CData->SetValue(QStringLiteral("x<y>&"));
    // A value follows the start tag of an element with children.
    Document.Root()->SetValue(QStringLiteral("v"));
    // E is only named here, to give an element with no value and no children; it must write as
    // <E/>.
    Q_UNUSED(Empty);
    // The root's value "v" sits directly after <R>, unindented, ahead of the children's lines.
    EXPECT_EQ(Document.SaveToUtf8(), QByteArray("<R>v\r\n"
                                                "    <E/>\r\n"
                                                "    <D><![CDATA[]]></D>\r\n"
                                                "    <T>a&lt;b &amp; &quot;c&quot;</T>\r\n"
                                                "    <K><![CDATA[x<y>&]]></K>\r\n"
                                                "</R>\r\n"));
}

TEST(XmlWriterTest, CDataHoldingItsOwnEndReadsBackTheSame)
{
    // Each value contains ]]>, which cannot appear inside a single CDATA section. The test only
    // requires the saved text to parse back to the same value with IsCData set. The third value
    // covers repeated markers and a trailing partial one.
    for (const QString& Value : {QStringLiteral("a]]>b"), QStringLiteral("]]>"), QStringLiteral("x]]>]]>y]]")}) {
        TXmlDocument Document(u"R");
        Document.Root()->IsCData = true;
        Document.Root()->SetValue(Value);
        const std::unique_ptr<TXmlDocument> Back = Parse(Document.SaveToUtf8());
        EXPECT_TRUE(Back->Root()->IsCData);
        EXPECT_EQ(Back->Root()->GetValue(), Value);
    }
}

TEST(XmlWriterTest, DeepTreesWriteAndFreeWithoutRecursion)
{
    auto* Document = new TXmlDocument(u"R");
    TXmlNode* Node = Document->Root();
    const int Depth = 200000;
    // Nests 200000 elements below the root, each new node being the previous node's only child.
    for (int I = 0; I < Depth; ++I)
        Node = Node->AddNode(u"n");
    Document->Formatted = false;
    Document->WriteDeclaration = false;
    const QByteArray Text = Document->SaveToUtf8();
    // Worked size: <R> and </R> give 3 + 4 = 7 bytes. Each of the Depth - 1 inner n elements adds
    // <n> and </n>, 7 bytes. The innermost one is <n/>, 4 bytes.
    EXPECT_EQ(Text.size(), 7 + qsizetype(Depth - 1) * 7 + 4);
    EXPECT_TRUE(Text.startsWith("<R><n><n>"));
    EXPECT_TRUE(Text.endsWith("</n></n></R>"));
    // Only the deepest element has no children, so only it is self-closing.
    EXPECT_EQ(Text.count("<n/>"), 1);
    // A raw delete makes the deep tree's destruction happen inside this test's body.
    delete Document;
}

// ---------------------------------------------------------------------------------------------
// Escaping

TEST(XmlEscapeTest, Utf8ConversionsStopAtNul)
{
    // The wide string holds three code units with an embedded NUL, but conversion stops there and
    // gives only "a". The reverse direction behaves the same way, and the invalid byte 0xFF
    // decodes to the replacement character U+FFFD.
    EXPECT_EQ(WideToUtf8(QString::fromUtf16(u"a\0b", 3)), QByteArray("a"));
    EXPECT_EQ(Utf8ToWide(QByteArray("x\0y", 3)), QStringLiteral("x"));
    EXPECT_EQ(Utf8ToWide(QByteArray("\xff")), QString(QChar(0xFFFD)));
    EXPECT_TRUE(WideToUtf8(QString()).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Reader

TEST(XmlReaderTest, FormattedTextGivesContainersTheirWhiteSpace)
{
    const auto Document = Parse("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                "<A b=\"1\">\r\n"
                                "    <C>text</C>\r\n"
                                "    <D/>\r\n"
                                "</A>\r\n");
    TXmlNode* Root = Document->Root();
    ASSERT_NE(Root, nullptr);
    EXPECT_EQ(Raw(Root->Name()), "A");
    // A container's value is its last character run, here the CRLF before </A>. D has no content,
    // so its value is empty.
    EXPECT_EQ(Raw(Root->Value()), "\r\n");
    ASSERT_EQ(Root->Nodes.Count(), 2);
    EXPECT_EQ(Root->Nodes.Items(0)->GetValue(), QStringLiteral("text"));
    EXPECT_EQ(Raw(Root->Nodes.Items(1)->Value()), "");
    EXPECT_EQ(Root->Nodes.Items(1)->Parent, Root);
    // Attribute look-up ignores case, so "B" finds b.
    EXPECT_EQ(Root->FindAttribute(u"B")->GetValue(), QStringLiteral("1"));
}

TEST(XmlReaderTest, ForgivingStructure)
{
    // Unclosed elements close at the end; a mismatched closing name is accepted.
    auto Document = Parse("<a><b/>");
    ASSERT_EQ(Document->Root()->Nodes.Count(), 1);
    EXPECT_EQ(Raw(Document->Root()->Nodes.Items(0)->Name()), "b");

    // </c> closes b despite the mismatched name, so d becomes a's second child rather than b's,
    // and b stays empty.
    Document = Parse("<a><b></c><d/></a>");
    ASSERT_EQ(Document->Root()->Nodes.Count(), 2);
    EXPECT_EQ(Document->Root()->Nodes.Items(0)->Nodes.Count(), 0);

    // The last top-level element is the root; text outside the root is dropped.
    Document = Parse("\xEF\xBB\xBFjunk<first/>between<second x=\"1\"/>tail");
    EXPECT_EQ(Raw(Document->Root()->Name()), "second");
    EXPECT_EQ(Raw(Document->Root()->Value()), "");

    // A comment closes nothing, even with a slash before its end, and is never a value.
    Document = Parse("<a>v<!-- x/ --><b/><!--/--></a>");
    EXPECT_EQ(Raw(Document->Root()->Value()), "v");
    EXPECT_EQ(Document->Root()->Nodes.Count(), 1);

    // The last character run wins.
    Document = Parse("<a>one<b/>two</a>");
    EXPECT_EQ(Raw(Document->Root()->Value()), "two");

    // With no element at all, whether the text is empty or holds only a declaration and a comment,
    // Root() is null.
    EXPECT_EQ(Parse("")->Root(), nullptr);
    EXPECT_EQ(Parse("<?xml version=\"1.0\"?><!-- only -->")->Root(), nullptr);
}

TEST(XmlReaderTest, MalformedTextRaises)
{
    // Each input fails differently: a closing tag with nothing open, an extra closing tag after
    // the root ends, a cut-off tag, an unterminated CDATA section or comment, a processing
    // instruction without its end, text ending in '<', and a closing tag after a self-closed root.
    for (const char* Text : {"</a>", "<a></a></b>", "<a", "<a><![CDATA[x</a>", "<a><!-- x </a>", "<?pi/>",
                             "<a>x<", "<a/></a>"}) {
        EXPECT_THROW(Parse(Text), EXmlException) << Text;
    }
}

TEST(XmlReaderTest, FailedParseKeepsWhatWasBuilt)
{
    TXmlDocument Document;
    // The parse throws at the cut-off <c. Root a and its completed child b stay in the document,
    // and no node for c is added.
    EXPECT_THROW(Document.LoadFromUtf8("<a><b/><c"), EXmlException);
    ASSERT_NE(Document.Root(), nullptr);
    EXPECT_EQ(Raw(Document.Root()->Name()), "a");
    EXPECT_EQ(Document.Root()->Nodes.Count(), 1);
}

TEST(XmlReaderTest, DepthIsCapped)
{
    const int Limit = TXmlDocument::MaxDepth;
    // Limit open tags nest exactly MaxDepth levels and are accepted, being closed at the end; one
    // more level must throw.
    EXPECT_NO_THROW(Parse(QByteArray("<a>").repeated(Limit)));
    EXPECT_THROW(Parse(QByteArray("<a>").repeated(Limit + 1)), EXmlException);
    // An empty element counts too, with or without text after it.
    EXPECT_THROW(Parse(QByteArray("<a>").repeated(Limit) + "<b/>"), EXmlException);
    // The 64 trailing spaces keep <b/> away from the end of the text, so the depth cap is checked
    // on the other path a tag can take through the reader too.
    EXPECT_THROW(Parse(QByteArray("<a>").repeated(Limit) + "<b/>" + QByteArray(64, ' ')), EXmlException);
}

TEST(XmlReaderTest, StartTags)
{
    // Each case gives the expected root name and its attributes in order. Several rows pin down
    // lenient readings, not XML rules. "< a  k = ..." has an empty name and one attribute named "a
    // k". A '>' inside quotes still ends the tag, so x="1>2" reads as 1. Entities in values stay
    // unescaped. An attribute without '=' is dropped.
    const struct {
        const char* Text;
        const char* Name;
        std::vector<std::pair<const char*, const char*>> Attributes;
    } Cases[] = {
        {"<a x=\"1\" y='2'/>", "a", {{"x", "1"}, {"y", "2"}}},
        {"<a x='1' y=\"2\"/>", "a", {{"x", "2"}}},
        {"<a\tb x=\"\"/>", "a\tb", {{"x", ""}}},
        {"< a  k = \"v w\" />", "", {{"a  k", "v w"}}},
        {"<a x=1 y=2/>", "a", {{"x", "1"}, {"y", "2"}}},
        {"<a x=\"open/>", "a", {{"x", "open"}}},
        {"<a x=\"a&amp;b\"/>", "a", {{"x", "a&amp;b"}}},
        {"<a x=\"1=2\" z=\"3\"/>", "a", {{"x", "1=2"}, {"z", "3"}}},
        {"<a x/>", "a", {}},
        {"<>", "", {}},
        {"<a=b x=\"1\"/>", "a=b", {{"x", "1"}}},
        {"<a/ x=\"1\">", "a/", {{"x", "1"}}},
        {"<a\r\n x=\"1\"\r\n\ty=\"2\"/>", "a", {{"x", "1"}, {"y", "2"}}},
        {"<a x=\"1\"y=\"\"z=\"3\"/>", "a", {{"x", "1"}, {"y", ""}, {"z", "3"}}},
        {"<a x=\"it's\" y=\"2\"/>", "a", {{"x", "it's"}, {"y", "2"}}},
        {"<a x='1\"2' y=\"3\"/>", "a", {{"x", "2' y="}}},
        {"<a x= \"1\" y=\"2\"/>", "a", {{"x", "1"}, {"y", "2"}}},
        {"<a b=c=\"d\"/>", "a", {{"b", "d"}}},
        {"<a x=\"1>2\"/>", "a", {{"x", "1"}}},
        {"<a x=\"1\" y=\"2>\"/>", "a", {{"x", "1"}, {"y", "2"}}},
    };
    // Each tag alone, and with enough text after it for the reader's short-tag path to take it.
    const QByteArray After = "<!--" + QByteArray(64, ' ') + "-->";
    for (const auto& Case : Cases) {
        // Every tag is read twice: once as the whole text, and once followed by a 64-space
        // comment.
        for (const QByteArray& Text : {QByteArray(Case.Text), Case.Text + After}) {
            const auto Document = Parse(Text);
            const TXmlNode* Root = Document->Root();
            ASSERT_NE(Root, nullptr) << Text.toStdString();
            EXPECT_EQ(Raw(Root->Name()), Case.Name) << Text.toStdString();
            // The count must match exactly, so an extra attribute fails the case as surely as a
            // missing one.
            ASSERT_EQ(Root->Attributes.Count(), int(Case.Attributes.size())) << Text.toStdString();
            for (int I = 0; I < Root->Attributes.Count(); ++I) {
                EXPECT_EQ(Raw(Root->Attributes.Items(I)->Name()), Case.Attributes[size_t(I)].first) << Text.toStdString();
                EXPECT_EQ(Raw(Root->Attributes.Items(I)->Value()), Case.Attributes[size_t(I)].second)
                    << Text.toStdString();
            }
        }
    }
}

TEST(XmlReaderTest, NamesAndValuesOfEveryLengthAroundTheScanSteps)
{
    // The searches step through 16 and 32 bytes at a time and may look past a tag's end but never
    // past the document's, and a short tag is read from the 64 bytes at its start: every length near
    // those steps, with the tag last in the document or not, and a last '=' at every place up to the
    // end of those 64 bytes.
    for (int Length = 0; Length <= 70; ++Length) {
        for (const char* After : {"", "<b/>", "<b c=\"0123456789012345678901234567890123456789\"/>"}) {
            // The name is at least one byte long, so the closing tag of the third element always
            // has a name to match.
            const QByteArray Name(qMax(Length, 1), 'n');
            const QByteArray Double(Length, 'x');
            const QByteArray Single(Length, 'y');
            // For Length 2 this gives <r><nn v="xx"/><nn s='yy' u=xx/><nn w=></nn>, then After,
            // then </r>. It covers a double-quoted value, a single-quoted value followed by an
            // unquoted one, and a '=' directly before '>'.
            const QByteArray Text = "<r><" + Name + " v=\"" + Double + "\"/><" + Name + " s='" + Single + "' u=" +
                                    Double + "/><" + Name + " w=></" + Name + ">" + After + "</r>";
            SCOPED_TRACE(Text.toStdString());
            const auto Document = Parse(Text);
            const TXmlNode* Root = Document->Root();
            // The After element can add a fourth child, so the counts are lower bounds.
            ASSERT_GE(Root->Nodes.Count(), 2);
            const TXmlNode* First = Root->Nodes.Items(0);
            EXPECT_EQ(Raw(First->Name()), Name);
            ASSERT_EQ(First->Attributes.Count(), 1);
            EXPECT_EQ(Raw(First->Attributes.Items(0)->Value()), Double);
            const TXmlNode* Second = Root->Nodes.Items(1);
            ASSERT_EQ(Second->Attributes.Count(), 2);
            EXPECT_EQ(Raw(Second->Attributes.Items(0)->Value()), Single);
            EXPECT_EQ(Raw(Second->Attributes.Items(1)->Name()), "u");
            EXPECT_EQ(Raw(Second->Attributes.Items(1)->Value()), Double);
            ASSERT_GE(Root->Nodes.Count(), 3);
            const TXmlNode* Third = Root->Nodes.Items(2);
            ASSERT_EQ(Third->Attributes.Count(), 1);
            EXPECT_EQ(Raw(Third->Attributes.Items(0)->Name()), "w");
            // A '=' right before the tag's '>' gives an empty value instead of taking in the tag's
            // end.
            EXPECT_EQ(Raw(Third->Attributes.Items(0)->Value()), "");
        }
    }
}

TEST(XmlReaderTest, ADocumentReadAgainHoldsOnlyTheNewText)
{
    // A document read again reuses its memory: nothing of the earlier tree may show through, an
    // edited earlier tree is freed (the sanitizer build sees a leak), and a failed read leaves the
    // document usable.
    auto Elements = [](int ACount, const char* AValue) {
        QByteArray Text = "<r>";
        for (int I = 0; I < ACount; ++I)
            Text += "<c a=\"" + QByteArray(AValue) + QByteArray::number(I) + "\"/>";
        return Text + "</r>";
    };
    TXmlDocument Document;
    Document.LoadFromUtf8(Elements(20000, "big"));
    // Edits the old tree, giving it an owned value and an added node, before the read that
    // replaces it.
    Document.Root()->Nodes.Items(19999)->FindAttribute(u"a")->SetValue(QStringLiteral("an owned value"));
    Document.Root()->AddNode(u"added");
    Document.LoadFromUtf8(Elements(3, "small"));
    ASSERT_EQ(Document.Root()->Nodes.Count(), 3);
    EXPECT_EQ(Raw(Document.Root()->Nodes.Items(2)->Attributes.Items(0)->Value()), "small2");
    // The failed read throws, yet the next read of a larger text must still succeed in full.
    EXPECT_THROW(Document.LoadFromUtf8("<r><c"), EXmlException);
    Document.LoadFromUtf8(Elements(30000, "again"));
    ASSERT_EQ(Document.Root()->Nodes.Count(), 30000);
    EXPECT_EQ(Raw(Document.Root()->Nodes.Items(29999)->Attributes.Items(0)->Value()), "again29999");
    Document.Formatted = false;
    Document.WriteDeclaration = false;
    // Each c has no value or children, so the unformatted save writes the self-closing form that
    // Elements produced, and the text comes back byte for byte.
    EXPECT_EQ(Document.SaveToUtf8(), Elements(30000, "again"));
}

TEST(XmlReaderTest, CDataSections)
{
    auto Document = Parse("<a><![CDATA[<x> & y]]></a>");
    EXPECT_TRUE(Document->Root()->IsCData);
    EXPECT_EQ(Document->Root()->GetValue(), QStringLiteral("<x> & y"));

    // The mark stays when later text replaces the value.
    Document = Parse("<a><![CDATA[x]]>tail</a>");
    EXPECT_TRUE(Document->Root()->IsCData);
    EXPECT_EQ(Raw(Document->Root()->Value()), "tail");

    // An empty section changes nothing.
    Document = Parse("<a>t<![CDATA[]]></a>");
    EXPECT_FALSE(Document->Root()->IsCData);
    EXPECT_EQ(Raw(Document->Root()->Value()), "t");
}

TEST(XmlReaderTest, StreamsAtStartAndInTheMiddle)
{
    QByteArray Text("skip<r v=\"1\"/>");
    QBuffer Buffer(&Text);
    Buffer.open(QIODevice::ReadOnly);
    // The buffer is positioned past "skip" before loading. The same document is then reused for a
    // second stream read from its start.
    Buffer.seek(4);
    TXmlDocument Document;
    Document.LoadFromStream(&Buffer);
    EXPECT_EQ(Raw(Document.Root()->Name()), "r");

    QByteArray Whole("<s/>");
    QBuffer AtStart(&Whole);
    AtStart.open(QIODevice::ReadOnly);
    Document.LoadFromStream(&AtStart);
    EXPECT_EQ(Raw(Document.Root()->Name()), "s");
}

TEST(XmlReaderTest, ParsedTreeOutlivesTheCallersBuffer)
{
    TXmlDocument Document;
    {
        QByteArray Text("<r a=\"value\">text</r>");
        Document.LoadFromUtf8(Text);
        // Overwriting the bytes and letting the array go out of scope before the look-ups means
        // the tree must not point into the caller's buffer.
        Text.fill('x');
    }
    EXPECT_EQ(Document.Root()->GetValue(), QStringLiteral("text"));
    EXPECT_EQ(Document.Root()->FindAttribute(u"a")->GetValue(), QStringLiteral("value"));
}

// ---------------------------------------------------------------------------------------------
// Tree editing and look-up

TEST(XmlTreeTest, LookUpIgnoresCaseAndEscapes)
{
    const auto Document = Parse("<r><newversion>2</newversion><a&amp;b/><newversion>3</newversion></r>");
    TXmlNode* Root = Document->Root();
    // The look-up ignores case and returns the first of the two same-named children, "2" and not
    // "3".
    EXPECT_EQ(Root->FindNode(u"NEWVERSION")->GetValue(), QStringLiteral("2"));
    // The parsed name a&amp;b matches "A&B", so names are compared after unescaping.
    EXPECT_EQ(Root->Nodes.IndexOfName(u"A&B"), 1);
    EXPECT_EQ(Root->FindNode(u"missing"), nullptr);
    EXPECT_EQ(Root->Nodes.IndexOfName(u"missing"), -1);
}

TEST(XmlTreeTest, FindOrCreateVersusAppend)
{
    TXmlDocument Document(u"r");
    TXmlNode* Root = Document.Root();
    // NodeByName finds or creates, so the second call with "X" returns the same node. AddNode
    // below always appends a new node.
    TXmlNode* First = Root->NodeByName(u"x");
    EXPECT_EQ(Root->NodeByName(u"X"), First);
    EXPECT_EQ(First->Parent, Root);
    TXmlNode* Second = Root->AddNode(u"x");
    EXPECT_NE(Second, First);
    EXPECT_EQ(Root->Nodes.Count(), 2);
    EXPECT_EQ(Root->AttributeByName(u"k"), Root->AttributeByName(u"K"));
    EXPECT_EQ(Root->Attributes.Count(), 1);
    // With two children, index 2 is out of range and throws EListError.
    EXPECT_THROW(Root->Nodes.Items(2), EListError);
}

TEST(XmlTreeTest, EditedParsedTreeWritesBack)
{
    const QByteArray Text = "<r a=\"1\"><c/></r>";
    const auto Document = Parse(Text);
    Document->Formatted = false;
    Document->WriteDeclaration = false;
    EXPECT_EQ(Document->SaveToUtf8(), Text);
    Document->Root()->AttributeByName(u"a")->SetValue(2);
    // The character is written as its three UTF-8 bytes.
    Document->Root()->Nodes.Items(0)->AddNode(u"d")->SetValue(QStringLiteral("中"));
    // With c now holding a child, formatting expands it from <c/> into start and end tags on
    // separate lines.
    Document->Formatted = true;
    EXPECT_EQ(Document->SaveToUtf8(), QByteArray("<r a=\"2\">\r\n"
                                                 "    <c>\r\n"
                                                 "        <d>\xE4\xB8\xAD</d>\r\n"
                                                 "    </c>\r\n"
                                                 "</r>\r\n"));
    // The wide-string save must give the same text as the UTF-8 save decoded.
    EXPECT_EQ(Document->SaveToWideString(), QString::fromUtf8(Document->SaveToUtf8()));
}

TEST(XmlTreeTest, EditsOfAParsedTreeAreFreedWithIt)
{
    // Each edit alone gives a parsed element memory of its own; the leak checker of the
    // sanitizer build sees it when the document does not free it.
    const std::function<void(TXmlNode*)> Edits[] = {
        [](TXmlNode* ARoot) { ARoot->Nodes.Items(0)->SetValue(QStringLiteral("a long value that is owned")); },
        [](TXmlNode* ARoot) { ARoot->Nodes.Items(0)->AddNode(u"grandchild"); },
        [](TXmlNode* ARoot) { ARoot->Nodes.Items(0)->AttributeByName(u"new")->SetValue(1); },
        [](TXmlNode* ARoot) { ARoot->Attributes.Items(0)->SetRawName("renamed"); },
    };
    for (const auto& Edit : Edits) {
        // Each edit runs alone on a fresh parse, and the reset frees that document before the next
        // edit.
        auto Document = Parse("<r a=\"1\"><c/></r>");
        Edit(Document->Root());
        // Saving reads through the edited memory before the document is freed.
        const QByteArray Text = Document->SaveToUtf8();
        Document.reset();
        EXPECT_FALSE(Text.isEmpty());
    }
}

TEST(XmlTreeTest, EditsOfANewDocumentsRootAreFreedWithIt)
{
    // A new document's empty root lives in the document's arena as a parsed element does; each edit
    // alone gives it memory of its own, which the document must free when destroyed or read again
    // (the sanitizer build sees a leak).
    const std::function<void(TXmlNode*)> Edits[] = {
        [](TXmlNode* ARoot) { ARoot->SetName(u"renamed"); },
        [](TXmlNode* ARoot) { ARoot->SetValue(QStringLiteral("a long value that is owned")); },
        [](TXmlNode* ARoot) { ARoot->AddNode(u"child")->AddNode(u"grandchild"); },
        [](TXmlNode* ARoot) { ARoot->NodeByName(u"child"); },
        [](TXmlNode* ARoot) { ARoot->AttributeByName(u"new")->SetValue(1); },
    };
    for (const bool ReadAgain : {false, true}) {
        for (const auto& Edit : Edits) {
            auto Document = std::make_unique<TXmlDocument>();
            Edit(Document->Root());
            EXPECT_FALSE(Document->SaveToUtf8().isEmpty());
            if (ReadAgain) {
                // Reading again must drop whatever the edit added to the root, including its
                // children.
                Document->LoadFromUtf8("<s/>");
                EXPECT_EQ(Raw(Document->Root()->Name()), "s");
                EXPECT_EQ(Document->Root()->Nodes.Count(), 0);
            }
            Document.reset();
        }
    }
}

TEST(XmlTreeTest, EditsAnywhereInABigParsedTreeAreFreedWithIt)
{
    // Enough elements for many granules and several blocks of the parse's arena: an edit must find
    // its arena from wherever the element lies (the sanitizer build sees a leak or a stray write).
    constexpr int Count = 20000;
    // Builds a 20000-element text; the test's own comment says this spans many granules and
    // several arena blocks.
    QByteArray Text = "<r>";
    for (int I = 0; I < Count; ++I)
        Text += "<c a=\"" + QByteArray::number(I) + "\"/>";
    Text += "</r>";
    const struct {
        const char* Name;
        int Index;
    } Cases[] = {{"first element", 0}, {"in an early granule", 70}, {"in a later block", Count / 2},
                 {"last element", Count - 1}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto Document = Parse(Text);
        TXmlNode* Child = Document->Root()->Nodes.Items(Case.Index);
        EXPECT_EQ(Child->FindAttribute(u"a")->GetValue(), QString::number(Case.Index));
        // The new value is longer than the parsed one, and a child is added to an element that was
        // self-closing.
        Child->FindAttribute(u"a")->SetValue(QStringLiteral("an owned value, longer than before"));
        Child->AddNode(u"grandchild");
        Document->Formatted = false;
        Document->WriteDeclaration = false;
        EXPECT_TRUE(Document->SaveToUtf8().contains("<c a=\"an owned value, longer than before\">"
                                                    "<grandchild/></c>"));
        Document.reset();
    }
}

TEST(XmlReaderTest, SmallDocumentHoldsLittleMemory)
{
    // A settings part or a service reply must not cost a big arena block (and its page faults).
    auto InUse = [] {
        // In glibc, uordblks counts bytes in allocated heap chunks and hblkhd bytes in mmapped
        // blocks, so their sum covers both small and large allocations.
        const struct mallinfo2 Info = mallinfo2();
        return Info.uordblks + Info.hblkhd;
    };
    const QByteArray Text = "<TAppInfo A=\"1\"/>";
    const size_t Before = InUse();
    auto Document = Parse(Text);
    // The difference counts only what the parse and the document still hold. The limit of 16 KiB
    // is far above the text's own size.
    const size_t Held = InUse() - Before;
    ASSERT_NE(Document->Root(), nullptr);
    EXPECT_LT(Held, 16u * 1024) << "bytes held by a " << Text.size() << "-byte document";
}

TEST(XmlReaderTest, AdjacentCDataSectionsJoin)
{
    // In a, the sections x, an empty one, and y join into "xy". In the root, p, q and r join too,
    // but the space breaks the run, and s, the last run, becomes the value.
    const auto Document = Parse("<r><a><![CDATA[x]]><![CDATA[]]><![CDATA[y]]></a><![CDATA[p]]>"
                                "<![CDATA[q]]><![CDATA[r]]> <![CDATA[s]]></r>");
    EXPECT_EQ(Document->Root()->Nodes.Items(0)->GetValue(), QStringLiteral("xy"));
    EXPECT_TRUE(Document->Root()->IsCData);
    EXPECT_EQ(Raw(Document->Root()->Value()), "s");
    // An unterminated second section still fails the parse, even after a complete first one.
    EXPECT_THROW(Parse("<a><![CDATA[x]]><![CDATA[y</a>"), EXmlException);
}
