#include "QVSystem.h"
#include "QVXmlUtils.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>

namespace {

std::unique_ptr<TXmlDocument> Parse(const QByteArray& AText)
{
    auto Document = std::make_unique<TXmlDocument>();
    Document->LoadFromUtf8(AText);
    return Document;
}

QByteArray Raw(QByteArrayView AView)
{
    return AView.toByteArray();
}

TXmlDocument* SampleDocument()
{
    auto* Document = new TXmlDocument(u"A");
    Document->Root()->AttributeByName(u"b")->SetValue(1);
    Document->Root()->AddNode(u"C");
    return Document;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Writer

TEST(XmlWriterTest, FormattedDocumentIsFourCrLfLines)
{
    std::unique_ptr<TXmlDocument> Document(SampleDocument());
    EXPECT_EQ(Document->SaveToUtf8(), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                                 "<A b=\"1\">\r\n"
                                                 "    <C/>\r\n"
                                                 "</A>\r\n"));
}

TEST(XmlWriterTest, UnformattedDocumentIsOneRun)
{
    std::unique_ptr<TXmlDocument> Document(SampleDocument());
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
    EmptyCData->IsCData = true;
    TXmlNode* Text = Document.Root()->AddNode(u"T");
    Text->SetValue(QStringLiteral("a<b & \"c\""));
    TXmlNode* CData = Document.Root()->AddNode(u"K");
    CData->IsCData = true;
    CData->SetValue(QStringLiteral("x<y>&"));
    // A value follows the start tag of an element with children.
    Document.Root()->SetValue(QStringLiteral("v"));
    Q_UNUSED(Empty);
    EXPECT_EQ(Document.SaveToUtf8(), QByteArray("<R>v\r\n"
                                                "    <E/>\r\n"
                                                "    <D><![CDATA[]]></D>\r\n"
                                                "    <T>a&lt;b &amp; &quot;c&quot;</T>\r\n"
                                                "    <K><![CDATA[x<y>&]]></K>\r\n"
                                                "</R>\r\n"));
}

TEST(XmlWriterTest, CDataHoldingItsOwnEndReadsBackTheSame)
{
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
    for (int I = 0; I < Depth; ++I)
        Node = Node->AddNode(u"n");
    Document->Formatted = false;
    Document->WriteDeclaration = false;
    const QByteArray Text = Document->SaveToUtf8();
    EXPECT_EQ(Text.size(), 7 + qsizetype(Depth - 1) * 7 + 4);
    EXPECT_TRUE(Text.startsWith("<R><n><n>"));
    EXPECT_TRUE(Text.endsWith("</n></n></R>"));
    EXPECT_EQ(Text.count("<n/>"), 1);
    delete Document;
}

// ---------------------------------------------------------------------------------------------
// Escaping

TEST(XmlEscapeTest, EncodeTable)
{
    const struct {
        QString Text;
        QByteArray Encoded;
    } Cases[] = {
        {QStringLiteral("plain"), "plain"},
        {QStringLiteral("'\t中"), "&apos;&#x09;\xE4\xB8\xAD"},
        {QStringLiteral("<>&\"\n\r"), "&lt;&gt;&amp;&quot;&#x0A;&#x0D;"},
        {QString(), ""},
        {QString::fromUtf16(u"ab\0cd", 5), "ab"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(XmlEncode(Case.Text), Case.Encoded) << Case.Text.toStdString();
}

TEST(XmlEscapeTest, DecodeTable)
{
    const struct {
        QByteArray Encoded;
        QString Text;
    } Cases[] = {
        {"&LT;", QStringLiteral("<")},
        {"&nbsp;x", QStringLiteral("x")},
        {"&#65;&#x41;&#X41;", QStringLiteral("AAA")},
        {"a&;b", QStringLiteral("ab")},
        {"&amp;lt;", QStringLiteral("&lt;")},
        {"&Quot;&APOS;&gt;", QStringLiteral("\"'>")},
        {"x&#0;y", QStringLiteral("xy")},
        {"&#x1F600;", QString::fromUcs4(U"\U0001F600", 1)},
        {"\xE4\xB8\xAD&#x4E2D;", QStringLiteral("中中")},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(XmlDecode(Case.Encoded), Case.Text) << Case.Encoded.constData();
}

TEST(XmlEscapeTest, BadReferencesRaise)
{
    for (const char* Text : {"a&b", "&#;", "&#x;", "&#12a;", "&#-5;", "&#x110000;", "&#99999999999999999999;"})
        EXPECT_THROW(XmlDecode(Text), EXmlException) << Text;
    try {
        XmlDecode("a&b");
    } catch (const EXmlException& E) {
        EXPECT_EQ(E.Message(), QStringLiteral(u"XML 标签不匹配"));
    }
}

TEST(XmlEscapeTest, Utf8ConversionsStopAtNul)
{
    EXPECT_EQ(WideToUtf8(QString::fromUtf16(u"a\0b", 3)), QByteArray("a"));
    EXPECT_EQ(Utf8ToWide(QByteArray("x\0y", 3)), QStringLiteral("x"));
    EXPECT_EQ(Utf8ToWide(QByteArray("\xff")), QString(QChar(0xFFFD)));
    EXPECT_TRUE(WideToUtf8(QString()).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Float text

TEST(XmlFloatTextTest, GeneralFormTable)
{
    const struct {
        double Value;
        const char* Text;
    } Cases[] = {
        {double(0.1f), "0.100000001490116"},
        {1, "1"},
        {100, "100"},
        {-2.5, "-2.5"},
        {0, "0"},
        {1.0 / 3, "0.333333333333333"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-0.000015, "-1.5E-5"},
        {123456789012345, "123456789012345"},
        {1e15, "1E15"},
        {1234567890123456, "1.23456789012346E15"},
        {1e100, "1E100"},
        {2.5e-100, "2.5E-100"},
        {0.5, "0.5"},
        {99999.99999999999, "100000"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(FloatToXmlText(Case.Value), QByteArray(Case.Text)) << Case.Text;
}

TEST(XmlFloatTextTest, ParseAcceptsPointOrComma)
{
    const struct {
        const char* Text;
        bool Ok;
        double Value;
    } Cases[] = {
        {"1.5", true, 1.5},     {"1,5", true, 1.5},   {"-0.25", true, -0.25}, {"+3", true, 3},
        {"1E3", true, 1000},    {"2.5e-2", true, 0.025}, {" 7 ", true, 7},    {".5", true, 0.5},
        {"abc", false, 0},      {"", false, 0},       {"1.2.3", false, 0},    {"1e", false, 0},
        {"inf", false, 0},      {"nan", false, 0},    {"0x10", false, 0},     {"1 2", false, 0},
    };
    for (const auto& Case : Cases) {
        double Value = -99;
        EXPECT_EQ(TryXmlTextToFloat(QString::fromLatin1(Case.Text), Value), Case.Ok) << Case.Text;
        if (Case.Ok) {
            EXPECT_DOUBLE_EQ(Value, Case.Value) << Case.Text;
        }
    }
}

TEST(XmlFloatTextTest, WriterIgnoresTheCLocale)
{
    const char* Old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string Saved = Old ? Old : "C";
    bool Switched = false;
    for (const char* Name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, Name)) {
            Switched = true;
            break;
        }
    const QByteArray Text = FloatToXmlText(-1234.5);
    const QByteArray Small = FloatToXmlText(1.5e-7);
    std::setlocale(LC_NUMERIC, Saved.c_str());
    EXPECT_EQ(Text, QByteArray("-1234.5"));
    EXPECT_EQ(Small, QByteArray("1.5E-7"));
    if (!Switched)
        GTEST_SKIP() << "no comma locale installed; checked under the C locale only";
}

namespace {

// What printf's "%.15g" writes, in our spelling of the exponent (E, no '+', no leading zeros): the
// general form is defined by it, so it is the reference for the byte-level writer.
QByteArray PrintfGeneralText(double AValue)
{
    char Text[64];
    std::snprintf(Text, sizeof Text, "%.15g", AValue);
    QByteArray Result(Text);
    const qsizetype E = Result.indexOf('e');
    if (E < 0)
        return Result;
    const bool Negative = Result[E + 1] == '-';
    const int Exponent = std::atoi(Result.constData() + E + 2);
    return Result.left(E) + (Negative ? "E-" : "E") + QByteArray::number(Exponent);
}

// The reader as it was before it worked on bytes: a normalised copy of the text, then from_chars.
bool TextToFloatBefore(QStringView AText, double& AValue)
{
    AText = AText.trimmed();
    std::string Norm;
    qsizetype I = 0;
    const qsizetype N = AText.size();
    if (I < N && (AText[I] == u'+' || AText[I] == u'-')) {
        if (AText[I] == u'-')
            Norm += '-';
        ++I;
    }
    int Mantissa = 0;
    auto IsDigit = [&](qsizetype At) { return AText[At].unicode() >= '0' && AText[At].unicode() <= '9'; };
    for (; I < N && IsDigit(I); ++Mantissa)
        Norm += char(AText[I++].unicode());
    if (I < N && (AText[I] == u'.' || AText[I] == u',')) {
        Norm += '.';
        for (++I; I < N && IsDigit(I); ++Mantissa)
            Norm += char(AText[I++].unicode());
    }
    if (Mantissa == 0)
        return false;
    if (I < N && (AText[I] == u'e' || AText[I] == u'E')) {
        Norm += 'e';
        ++I;
        if (I < N && (AText[I] == u'+' || AText[I] == u'-'))
            Norm += char(AText[I++].unicode());
        int ExponentDigits = 0;
        for (; I < N && IsDigit(I); ++ExponentDigits)
            Norm += char(AText[I++].unicode());
        if (ExponentDigits == 0)
            return false;
    }
    if (I != N)
        return false;
    const auto [Ptr, Err] = std::from_chars(Norm.data(), Norm.data() + Norm.size(), AValue);
    return Err == std::errc() && Ptr == Norm.data() + Norm.size();
}

// How an attribute's float reads: "throws", "no number" or the value's bits.
template <typename T> std::string FloatOutcome(const std::function<bool(T&)>& ARead)
{
    try {
        T Value = -1;
        if (!ARead(Value))
            return "no number";
        return QByteArray::number(double(Value), 'g', 17).toStdString();
    } catch (const EXmlException&) {
        return "throws";
    }
}

} // namespace

TEST(XmlFloatTextTest, WriterGivesThePrintfGeneralForm)
{
    const double Max = std::numeric_limits<double>::max();
    const struct {
        const char* Name;
        double Value;
    } Cases[] = {
        {"largest float", double(std::numeric_limits<float>::max())},
        {"smallest normal float", double(std::numeric_limits<float>::min())},
        {"largest double", Max},
        {"smallest denormal double", std::numeric_limits<double>::denorm_min()},
        {"15 nines round up to 1E15", 999999999999999.5},
        {"15 digits stay fixed", -999999999999999.0},
        {"tie at the 16th digit rounds to even, down", 1000000000000005.0},
        {"tie at the 16th digit rounds to even, up", 1000000000000015.0},
        {"just below 0.0001 rounds up into fixed form", 0.0000999999999999999999},
        {"just below 0.0001 stays scientific", 0.0000999999999999},
        {"two-digit negative exponent", 1.25e-10},
        {"three-digit exponent", -6.02e123},
        {"float 0.1 widened", double(0.1f)},
        {"a third", 1.0 / 3},
        {"negative zero", -0.0},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const QByteArray Expected = Case.Value == 0 ? QByteArray("0") : PrintfGeneralText(Case.Value);
        EXPECT_EQ(FloatToXmlText(Case.Value), Expected);
        TXmlAttribute Attr;
        Attr.SetValue(Case.Value);
        EXPECT_EQ(Raw(Attr.Value()), Expected);
    }
    EXPECT_EQ(FloatToXmlText(std::nan("")), QByteArray("NAN"));
    EXPECT_EQ(FloatToXmlText(-std::numeric_limits<double>::infinity()), QByteArray("-INF"));
}

TEST(XmlFloatTextTest, WriterMatchesPrintfOnRandomValues)
{
    std::mt19937_64 Random(20240611);
    std::uniform_real_distribution<float> Coordinate(-5000, 5000);
    std::uniform_int_distribution<int> Thousandths(-10000000, 10000000);
    for (int I = 0; I < 300000; ++I) {
        double Value;
        switch (I % 3) {
        case 0: // any finite double
            do
                Value = std::bit_cast<double>(Random());
            while (!std::isfinite(Value) || Value == 0);
            break;
        case 1: // a board coordinate
            Value = double(Coordinate(Random));
            break;
        default: // a value typed by hand
            Value = Thousandths(Random) / 1000.0;
            break;
        }
        if (Value == 0)
            continue;
        ASSERT_EQ(FloatToXmlText(Value), PrintfGeneralText(Value)) << std::bit_cast<quint64>(Value);
    }
}

TEST(XmlFloatTextTest, ReaderMatchesTheTextRoutineBeforeIt)
{
    const char* const Tricky[] = {
        "1.5", " \t1,5\r\n", "+3", "-0", "1.", ".5", "-.5e-3", "1e+5", "1E-5", "1e", "1e+", "+", "-",
        ".", ",", "1.2.3", "1,2,3", "++1", "+-1", "0x10", "inf", "nan", "1 2", "1e5.5",
        "00000000000000000000000000000000000000000000000000000000000000000000001.5", "1e400", "1e-400",
        "3.40282346638529E38", "123456789012345678901234567890", "1,5e3",
    };
    auto Compare = [](const QString& AText) {
        double Before = -1, Now = -1;
        const bool OkBefore = TextToFloatBefore(AText, Before);
        EXPECT_EQ(TryXmlTextToFloat(AText, Now), OkBefore) << AText.toStdString();
        if (OkBefore) {
            EXPECT_EQ(std::bit_cast<quint64>(Now), std::bit_cast<quint64>(Before)) << AText.toStdString();
        }
    };
    for (const char* Text : Tricky)
        Compare(QString::fromLatin1(Text));
    std::mt19937 Random(7);
    const char Alphabet[] = "0123456789012345678901234567890123456789+-.,eE \t";
    std::uniform_int_distribution<int> Length(0, 12);
    std::uniform_int_distribution<int> Pick(0, int(sizeof Alphabet) - 2);
    for (int I = 0; I < 200000; ++I) {
        QString Text;
        for (int N = Length(Random); N > 0; --N)
            Text += QLatin1Char(Alphabet[Pick(Random)]);
        Compare(Text);
    }
}

TEST(XmlFloatTextTest, AttributeBytesReadAsTheirDecodedText)
{
    // The attribute reader skips decoding where it can; it must read exactly what decoding gives.
    const struct {
        const char* Name;
        QByteArray Raw;
        bool CData;
    } Cases[] = {
        {"plain", "-12.25", false},
        {"comma", "1,5", false},
        {"blanks around", " 7 ", false},
        {"character reference", "&#x31;.5", false},
        {"reference to a blank", "&#x20;2", false},
        {"named reference", "1&amp;", false},
        {"reference without end", "1&amp", false},
        {"no-break space before", "\xC2\xA0" "3", false},
        {"NUL ends the text", QByteArray("4.5\0junk", 8), false},
        {"CDATA keeps its ampersand", "&#x31;", true},
        {"largest float", "3.40282346638529E38", false},
        {"beyond float range", "3.5E38", false},
        {"not a number", "abc", false},
        {"empty", "", false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TXmlAttribute Attr;
        Attr.SetRawValue(Case.Raw);
        Attr.IsCData = Case.CData;
        EXPECT_EQ(FloatOutcome<double>([&](double& V) { return Attr.TryGetFloat(V); }),
                  FloatOutcome<double>([&](double& V) { return TryXmlTextToFloat(Attr.GetValue(), V); }));
        EXPECT_EQ(FloatOutcome<float>([&](float& V) { return Attr.TryGetFloat(V); }),
                  FloatOutcome<float>([&](float& V) { return TryXmlTextToFloat(Attr.GetValue(), V); }));
    }
}

TEST(XmlFloatTextTest, SinglePrecisionRange)
{
    const float Max = std::numeric_limits<float>::max();
    const struct {
        const char* Name;
        const char* Text;
        bool Loads;
        float Value;
    } Cases[] = {
        {"largest float as written", "3.40282346638529E38", true, Max},
        {"largest negative float as written", "-3.40282346638529E38", true, -Max},
        {"shortest text of the largest float", "3.4028235E38", true, Max},
        {"just below halfway to infinity, where a double lies on halfway",
         "3.4028235677973365E38", true, Max},
        {"exactly halfway to infinity rounds to even, beyond", "340282356779733661637539395458142568448",
         false, 0},
        {"above halfway", "3.4028235677973367E38", false, 0},
        {"clearly beyond", "1E39", false, 0},
        {"clearly beyond, negative", "-3.5E38", false, 0},
        {"beyond the double range", "1E400", false, 0},
        {"too small for a float is zero", "1E-50", true, 0},
        {"float 0.1 as written", "0.100000001490116", true, 0.1f},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        float Value = 42;
        EXPECT_EQ(TryXmlTextToFloat(QString::fromLatin1(Case.Text), Value), Case.Loads);
        EXPECT_EQ(Value, Case.Loads ? Case.Value : 42.0f);
    }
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
    EXPECT_EQ(Raw(Root->Value()), "\r\n");
    ASSERT_EQ(Root->Nodes.Count(), 2);
    EXPECT_EQ(Root->Nodes.Items(0)->GetValue(), QStringLiteral("text"));
    EXPECT_EQ(Raw(Root->Nodes.Items(1)->Value()), "");
    EXPECT_EQ(Root->Nodes.Items(1)->Parent, Root);
    EXPECT_EQ(Root->FindAttribute(u"B")->GetValue(), QStringLiteral("1"));
}

TEST(XmlReaderTest, ForgivingStructure)
{
    // Unclosed elements close at the end; a mismatched closing name is accepted.
    auto Document = Parse("<a><b/>");
    ASSERT_EQ(Document->Root()->Nodes.Count(), 1);
    EXPECT_EQ(Raw(Document->Root()->Nodes.Items(0)->Name()), "b");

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

    EXPECT_EQ(Parse("")->Root(), nullptr);
    EXPECT_EQ(Parse("<?xml version=\"1.0\"?><!-- only -->")->Root(), nullptr);
}

TEST(XmlReaderTest, MalformedTextRaises)
{
    for (const char* Text : {"</a>", "<a></a></b>", "<a", "<a><![CDATA[x</a>", "<a><!-- x </a>", "<?pi/>",
                             "<a>x<", "<a/></a>"}) {
        EXPECT_THROW(Parse(Text), EXmlException) << Text;
    }
}

TEST(XmlReaderTest, FailedParseKeepsWhatWasBuilt)
{
    TXmlDocument Document;
    EXPECT_THROW(Document.LoadFromUtf8("<a><b/><c"), EXmlException);
    ASSERT_NE(Document.Root(), nullptr);
    EXPECT_EQ(Raw(Document.Root()->Name()), "a");
    EXPECT_EQ(Document.Root()->Nodes.Count(), 1);
}

TEST(XmlReaderTest, DepthIsCapped)
{
    const int Limit = TXmlDocument::MaxDepth;
    EXPECT_NO_THROW(Parse(QByteArray("<a>").repeated(Limit)));
    EXPECT_THROW(Parse(QByteArray("<a>").repeated(Limit + 1)), EXmlException);
    // An empty element counts too, with or without text after it.
    EXPECT_THROW(Parse(QByteArray("<a>").repeated(Limit) + "<b/>"), EXmlException);
    EXPECT_THROW(Parse(QByteArray("<a>").repeated(Limit) + "<b/>" + QByteArray(64, ' ')), EXmlException);
}

TEST(XmlReaderTest, StartTags)
{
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
        for (const QByteArray& Text : {QByteArray(Case.Text), Case.Text + After}) {
            const auto Document = Parse(Text);
            const TXmlNode* Root = Document->Root();
            ASSERT_NE(Root, nullptr) << Text.toStdString();
            EXPECT_EQ(Raw(Root->Name()), Case.Name) << Text.toStdString();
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
            const QByteArray Name(qMax(Length, 1), 'n');
            const QByteArray Double(Length, 'x');
            const QByteArray Single(Length, 'y');
            const QByteArray Text = "<r><" + Name + " v=\"" + Double + "\"/><" + Name + " s='" + Single + "' u=" +
                                    Double + "/><" + Name + " w=></" + Name + ">" + After + "</r>";
            SCOPED_TRACE(Text.toStdString());
            const auto Document = Parse(Text);
            const TXmlNode* Root = Document->Root();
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
    Document.Root()->Nodes.Items(19999)->FindAttribute(u"a")->SetValue(QStringLiteral("an owned value"));
    Document.Root()->AddNode(u"added");
    Document.LoadFromUtf8(Elements(3, "small"));
    ASSERT_EQ(Document.Root()->Nodes.Count(), 3);
    EXPECT_EQ(Raw(Document.Root()->Nodes.Items(2)->Attributes.Items(0)->Value()), "small2");
    EXPECT_THROW(Document.LoadFromUtf8("<r><c"), EXmlException);
    Document.LoadFromUtf8(Elements(30000, "again"));
    ASSERT_EQ(Document.Root()->Nodes.Count(), 30000);
    EXPECT_EQ(Raw(Document.Root()->Nodes.Items(29999)->Attributes.Items(0)->Value()), "again29999");
    Document.Formatted = false;
    Document.WriteDeclaration = false;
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
    EXPECT_EQ(Root->FindNode(u"NEWVERSION")->GetValue(), QStringLiteral("2"));
    EXPECT_EQ(Root->Nodes.IndexOfName(u"A&B"), 1);
    EXPECT_EQ(Root->FindNode(u"missing"), nullptr);
    EXPECT_EQ(Root->Nodes.IndexOfName(u"missing"), -1);
}

TEST(XmlTreeTest, FindOrCreateVersusAppend)
{
    TXmlDocument Document(u"r");
    TXmlNode* Root = Document.Root();
    TXmlNode* First = Root->NodeByName(u"x");
    EXPECT_EQ(Root->NodeByName(u"X"), First);
    EXPECT_EQ(First->Parent, Root);
    TXmlNode* Second = Root->AddNode(u"x");
    EXPECT_NE(Second, First);
    EXPECT_EQ(Root->Nodes.Count(), 2);
    EXPECT_EQ(Root->AttributeByName(u"k"), Root->AttributeByName(u"K"));
    EXPECT_EQ(Root->Attributes.Count(), 1);
    EXPECT_THROW(Root->Nodes.Items(2), EListError);
}

TEST(XmlTreeTest, ValuesKeepOrClearTheCDataMark)
{
    TXmlNode Node;
    Node.IsCData = true;
    Node.SetValue(QStringLiteral("<&>"));
    EXPECT_EQ(Raw(Node.Value()), "<&>");
    EXPECT_TRUE(Node.IsCData);
    Node.SetValue(qint64(-12));
    EXPECT_FALSE(Node.IsCData);
    EXPECT_EQ(Raw(Node.Value()), "-12");
    Node.SetValue(0.5);
    EXPECT_EQ(Raw(Node.Value()), "0.5");
    Node.SetValue(QStringLiteral("<&>"));
    EXPECT_EQ(Raw(Node.Value()), "&lt;&amp;&gt;");
    EXPECT_EQ(Node.GetValue(), QStringLiteral("<&>"));
}

TEST(XmlTreeTest, EditedParsedTreeWritesBack)
{
    const QByteArray Text = "<r a=\"1\"><c/></r>";
    const auto Document = Parse(Text);
    Document->Formatted = false;
    Document->WriteDeclaration = false;
    EXPECT_EQ(Document->SaveToUtf8(), Text);
    Document->Root()->AttributeByName(u"a")->SetValue(2);
    Document->Root()->Nodes.Items(0)->AddNode(u"d")->SetValue(QStringLiteral("中"));
    Document->Formatted = true;
    EXPECT_EQ(Document->SaveToUtf8(), QByteArray("<r a=\"2\">\r\n"
                                                 "    <c>\r\n"
                                                 "        <d>\xE4\xB8\xAD</d>\r\n"
                                                 "    </c>\r\n"
                                                 "</r>\r\n"));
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
        auto Document = Parse("<r a=\"1\"><c/></r>");
        Edit(Document->Root());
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
        const struct mallinfo2 Info = mallinfo2();
        return Info.uordblks + Info.hblkhd;
    };
    const QByteArray Text = "<TAppInfo A=\"1\"/>";
    const size_t Before = InUse();
    auto Document = Parse(Text);
    const size_t Held = InUse() - Before;
    ASSERT_NE(Document->Root(), nullptr);
    EXPECT_LT(Held, 16u * 1024) << "bytes held by a " << Text.size() << "-byte document";
}

TEST(XmlReaderTest, AdjacentCDataSectionsJoin)
{
    const auto Document = Parse("<r><a><![CDATA[x]]><![CDATA[]]><![CDATA[y]]></a><![CDATA[p]]>"
                                "<![CDATA[q]]><![CDATA[r]]> <![CDATA[s]]></r>");
    EXPECT_EQ(Document->Root()->Nodes.Items(0)->GetValue(), QStringLiteral("xy"));
    EXPECT_TRUE(Document->Root()->IsCData);
    EXPECT_EQ(Raw(Document->Root()->Value()), "s");
    EXPECT_THROW(Parse("<a><![CDATA[x]]><![CDATA[y</a>"), EXmlException);
}
