/*
 * Checks the XML text primitives: entity escaping and unescaping, the byte-level writer and reader
 * of floating-point text, how an attribute reads its float, and whether a node's value keeps its
 * CDATA mark. The float writer is held to printf's "%.15g" through PrintfGeneralText. The float
 * reader is held to TextToFloatBefore, a reference that normalises the text into a std::string and
 * hands it to std::from_chars. Random sweeps compare both against these references case by case.
 * Single-precision reads are checked at the edge of the float range, where the rounding of the
 * text decides between the largest float and a refusal.
 */
#include "QVXmlNodes.h"
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>

// ---------------------------------------------------------------------------------------------
// Escaping

TEST(XmlEscapeTest, EncodeTable)
{
    // Quotes, apostrophes, angle brackets, the ampersand and the control characters tab, LF and CR
    // become entities, while other non-ASCII characters pass through as their UTF-8 bytes. A null
    // string encodes to nothing, and an embedded NUL ends the text, so "ab\0cd" gives "ab".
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
    // Entity names match regardless of case, unknown named references such as &nbsp; and empty
    // ones such as &; are dropped, and so is a numeric reference to 0. Decoding goes one level
    // only, so &amp;lt; gives the text &lt;, and a numeric reference above U+FFFF becomes a
    // surrogate pair in the QString.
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
    // An ampersand without a semicolon, an empty or malformed number, a negative one, a code point
    // above U+10FFFF and a number too long for any integer all raise instead of being dropped.
    for (const char* Text : {"a&b", "&#;", "&#x;", "&#12a;", "&#-5;", "&#x110000;", "&#99999999999999999999;"})
        EXPECT_THROW(XmlDecode(Text), EXmlException) << Text;
    try {
        XmlDecode("a&b");
    } catch (const EXmlException& E) {
        EXPECT_EQ(E.Message(), QStringLiteral(u"XML 标签不匹配"));
    }
}


// ---------------------------------------------------------------------------------------------
// Float text

TEST(XmlFloatTextTest, GeneralFormTable)
{
    // At most 15 significant digits are kept, trailing zeros and a bare point are dropped, and the
    // scientific form (upper-case E, no plus sign, no padded exponent) is used once the exponent
    // is below -4 or reaches 15. So 0.0001 stays fixed but 0.00001 is 1E-5, and 123456789012345
    // stays fixed but 1e15 is 1E15. 99999.99999999999 rounds at the 15th digit to 100000.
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
    // A comma counts as the decimal point, surrounding blanks are trimmed, the sign and exponent
    // are optional, and a leading point is enough. inf, nan, hex and anything left over after the
    // number are refused.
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
        // Only accepted texts have their value checked; for refused ones the test does not look at
        // Value.
        double Value = -99;
        EXPECT_EQ(TryXmlTextToFloat(QString::fromLatin1(Case.Text), Value), Case.Ok) << Case.Text;
        if (Case.Ok) {
            EXPECT_DOUBLE_EQ(Value, Case.Value) << Case.Text;
        }
    }
}

TEST(XmlFloatTextTest, WriterIgnoresTheCLocale)
{
    // setlocale with a null name only queries, and the pointer it returns may be overwritten by
    // the next call, so the name is copied into Saved before switching.
    const char* Old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string Saved = Old ? Old : "C";
    bool Switched = false;
    // Locale names differ between systems, so several spellings of comma-decimal locales are tried
    // and the first one setlocale accepts is kept.
    for (const char* Name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, Name)) {
            Switched = true;
            break;
        }
    const QByteArray Text = FloatToXmlText(-1234.5);
    const QByteArray Small = FloatToXmlText(1.5e-7);
    // The locale is restored before any expectation runs, so later tests see the previous locale
    // whatever the outcome.
    std::setlocale(LC_NUMERIC, Saved.c_str());
    EXPECT_EQ(Text, QByteArray("-1234.5"));
    EXPECT_EQ(Small, QByteArray("1.5E-7"));
    // The skip comes after the checks, so the results under the C locale are still recorded.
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
    // Rewrites printf's exponent, for example "1.5e-07" to "1.5E-7" and "1e+100" to "1E100".
    // printf always writes a sign after 'e', which is read at E+1, and atoi then parses the digits
    // after it and drops their leading zeros.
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
    // trimmed removes Unicode whitespace, so " \t1,5\r\n" is accepted.
    AText = AText.trimmed();
    std::string Norm;
    qsizetype I = 0;
    const qsizetype N = AText.size();
    if (I < N && (AText[I] == u'+' || AText[I] == u'-')) {
        if (AText[I] == u'-')
            Norm += '-';
        ++I;
    }
    // Mantissa counts the ASCII digits on both sides of the point. A text with no digit, such as
    // "." or "+", is refused, while "1." and ".5" pass.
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
    // An exponent marker needs at least one digit after its optional sign, so "1e" and "1e+" are
    // refused, and a point inside the exponent, as in "1e5.5", is caught by the end check.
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
    // from_chars ignores the locale and rejects a leading '+', which is why only a minus sign was
    // copied into Norm. Texts beyond the double range, such as "1e400", make it report
    // result_out_of_range, which this returns as false.
    const auto [Ptr, Err] = std::from_chars(Norm.data(), Norm.data() + Norm.size(), AValue);
    return Err == std::errc() && Ptr == Norm.data() + Norm.size();
}

// How an attribute's float reads: "throws", "no number" or the value's bits.
template <typename T> std::string FloatOutcome(const std::function<bool(T&)>& ARead)
{
    // Turning every read into one string lets a single EXPECT_EQ tell throwing, refusing and the
    // exact value apart; 17 significant digits are enough to distinguish any two doubles.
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
        // Zero, negative zero included, is expected as a bare "0" where printf would write "-0";
        // every other case must match printf byte for byte.
        const QByteArray Expected = Case.Value == 0 ? QByteArray("0") : PrintfGeneralText(Case.Value);
        EXPECT_EQ(FloatToXmlText(Case.Value), Expected);
        // The same bytes must come out when the value is stored through an attribute.
        TXmlAttribute Attr;
        Attr.SetValue(Case.Value);
        EXPECT_EQ(Raw(Attr.Value()), Expected);
    }
    // NaN and infinities have no printf reference here; the writer spells them NAN and -INF.
    EXPECT_EQ(FloatToXmlText(std::nan("")), QByteArray("NAN"));
    EXPECT_EQ(FloatToXmlText(-std::numeric_limits<double>::infinity()), QByteArray("-INF"));
}

TEST(XmlFloatTextTest, WriterMatchesPrintfOnRandomValues)
{
    // Three kinds of value take turns: arbitrary bit patterns, with non-finite values and zero
    // drawn again, float coordinates widened to double, and multiples of 0.001. ASSERT stops at
    // the first mismatch and prints the value's bit pattern.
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
        // Zero can still come from the other two kinds and is skipped, since its writer form
        // differs from printf for negative zero.
        if (Value == 0)
            continue;
        ASSERT_EQ(FloatToXmlText(Value), PrintfGeneralText(Value)) << std::bit_cast<quint64>(Value);
    }
}

TEST(XmlFloatTextTest, ReaderMatchesTheTextRoutineBeforeIt)
{
    // Blanks, signs, lone points and commas, doubled separators, hex and special names, a long run
    // of leading zeros, and texts beyond the double range in either direction.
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
            // Bits are compared instead of values, so a different sign on zero or a last-bit
            // rounding difference counts as a mismatch.
            EXPECT_EQ(std::bit_cast<quint64>(Now), std::bit_cast<quint64>(Before)) << AText.toStdString();
        }
    };
    for (const char* Text : Tricky)
        Compare(QString::fromLatin1(Text));
    std::mt19937 Random(7);
    // The digits appear four times in the alphabet so that strings that look like numbers are
    // common. Pick stops at size - 2 to leave out the terminating NUL.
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
    // Each case is read four ways: the attribute's own readers for double and for float, against
    // the general text reader applied to the decoded value. The cases cover references, a no-break
    // space, an embedded NUL, CDATA and values beyond the float range.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TXmlAttribute Attr;
        Attr.SetRawValue(Case.Raw);
        // IsCData is set after the raw bytes, so with it on, "&#x31;" is expected to read as
        // literal text and not as a reference.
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
        // Value starts at 42 and must still be 42 after a refused read, so a refusal never writes
        // to it.
        float Value = 42;
        EXPECT_EQ(TryXmlTextToFloat(QString::fromLatin1(Case.Text), Value), Case.Loads);
        EXPECT_EQ(Value, Case.Loads ? Case.Value : 42.0f);
    }
}


// ---------------------------------------------------------------------------------------------
// Elements

TEST(XmlNodeTest, ValuesKeepOrClearTheCDataMark)
{
    // Setting a string keeps the CDATA mark and stores the text raw. Setting a number clears the
    // mark, so a string set afterwards is stored escaped, while GetValue still returns it decoded.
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

