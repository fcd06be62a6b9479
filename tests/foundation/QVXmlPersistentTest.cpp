/*
 * Tests the property persistence of TXmlPersistent objects in XML, difference-XML and JSON form,
 * using fixture classes that together cover many property kinds, a nested object, a point list and
 * a redeclared property. The tests pin down the exact saved text. They then check how loading
 * treats unusual input: integer, enumeration, set and float spellings, unknown or missing names,
 * out-of-range values and broken documents. Loading only overwrites properties it can read, so
 * most tests seed a value first and check that it survives a refused input. Further sections cover
 * cloning, assigning and comparing, the ownership and sorting of object lists, and saving to and
 * loading from files.
 */
#include "PersistentFixtures.h"
#include "QVXmlUtils.h"
#include "FileTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {


// Each value exercises a conversion: a colour with the top bit set, a byte above 127, a non-ASCII
// wide char, a 64-bit value beyond 32 bits, a float that binary cannot hold exactly, and text full
// of characters that need escaping. AllKindsText is the exact saved form of this state.
void FillAllKinds(TAllKinds& AObject)
{
    AObject.SetInt(-42);
    AObject.SetColor(0xFFFF0000u);
    AObject.SetShort(-300);
    AObject.SetByte(200);
    AObject.SetWideChar(QChar(u'中'));
    AObject.SetBig(-9000000000LL);
    AObject.SetSingle(0.1f);
    AObject.SetDouble(1e-7);
    AObject.SetFlag(true);
    AObject.SetShape(TAllKinds::shTriangle);
    AObject.SetShapes({TAllKinds::shCircle, TAllKinds::shTriangle});
    AObject.SetAnsi("ansi");
    AObject.SetText(QStringLiteral("<\"中\"> & '\t'"));
    AObject.GetMouse()->SetDelay(900);
    AObject.GetMouse()->SetMode(TMouseFixture::smmeRightClick);
    AObject.GetPoints()->AddPoint(1.5f, -2);
    AObject.GetPoints()->AddPoint(3, 4);
}

// Attributes follow property order, with CRLF line ends and four spaces of indent per level. The
// colour is written as a signed 32-bit number (0xFFFF0000 gives -65536), the wide char as its code
// number, the float widened to 15 significant digits and the set as comma-separated names.
// ReadOnly is saved although FillAllKinds never sets it.
const QByteArray AllKindsText = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                "<TAllKinds Int=\"-42\" Color=\"-65536\" Short=\"-300\" Byte=\"200\" "
                                "WideChar=\"20013\" Big=\"-9000000000\" Single=\"0.100000001490116\" "
                                "Double=\"1E-7\" Flag=\"True\" Shape=\"shTriangle\" "
                                "Shapes=\"shCircle,shTriangle\" Ansi=\"ansi\" "
                                "Text=\"&lt;&quot;\xE4\xB8\xAD&quot;&gt; &amp; &apos;&#x09;&apos;\" "
                                "ReadOnly=\"7\">\r\n"
                                "    <Mouse Delay=\"900\" Mode=\"smmeRightClick\"/>\r\n"
                                "    <Points>\r\n"
                                "        <TQVPointF X=\"1.5\" Y=\"-2\"/>\r\n"
                                "        <TQVPointF X=\"3\" Y=\"4\"/>\r\n"
                                "    </Points>\r\n"
                                "</TAllKinds>\r\n";

} // namespace

// ---------------------------------------------------------------------------------------------
// XML form

TEST(XmlPersistentTest, SmallObjectText)
{
    // A freshly constructed object still writes every property, so defaults such as Delay 600
    // appear in the text.
    TMouseFixture Settings;
    EXPECT_EQ(SaveText(Settings), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                             "<TMouseFixture Delay=\"600\" Mode=\"smmeDoublClick\"/>\r\n"));
}

TEST(XmlPersistentTest, EveryKindWritesInPropertyOrder)
{
    TAllKinds Object;
    FillAllKinds(Object);
    EXPECT_EQ(SaveText(Object), AllKindsText);
}

TEST(XmlPersistentTest, EveryKindRoundTrips)
{
    TAllKinds Object;
    FillAllKinds(Object);
    TAllKinds Back;
    // IsEqual covers every property at once; the checks after it name the conversions that go
    // through signed, numeric or escaped text forms.
    Back.LoadFromUtf8(SaveText(Object));
    EXPECT_TRUE(Back.IsEqual(&Object));
    EXPECT_EQ(Back.GetColor(), 0xFFFF0000u);
    EXPECT_EQ(Back.GetWideChar(), QChar(u'中'));
    EXPECT_EQ(Back.GetSingle(), 0.1f);
    EXPECT_EQ(Back.GetText(), Object.GetText());
    EXPECT_TRUE(Back.GetShapes().Contains(TAllKinds::shTriangle));
    EXPECT_FALSE(Back.GetShapes().Contains(TAllKinds::shSquare));
    ASSERT_EQ(Back.GetPoints()->Count(), 2);
    EXPECT_EQ(Back.GetPoints()->Points(0).X, 1.5f);
    EXPECT_EQ(Back.GetMouse()->GetMode(), TMouseFixture::smmeRightClick);
}

TEST(XmlPersistentTest, RedeclaredPropertyKeepsItsPlaceAndUsesTheNewSetter)
{
    TAllKindsEx Object;
    Object.SetExtra(5);
    const QByteArray Text = SaveText(Object);
    EXPECT_TRUE(Text.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TAllKindsEx Int=\"0\" Color="));
    EXPECT_TRUE(Text.contains("ReadOnly=\"7\" Extra=\"5\">"));
    // Int 21 loads as 42, so loading calls the redeclared setter, whose effect here is to double.
    // The saved text still has Int in its base-class place and Extra last.
    Object.LoadFromXml(u"<x Int=\"21\"/>");
    EXPECT_EQ(Object.GetInt(), 42);
}

TEST(XmlPersistentTest, IntegerTextTable)
{
    // Integers accept leading blanks, a sign, and hex written with $, 0x, 0X or just x. Trailing
    // text, blanks after the number, a decimal point and values outside 32 bits leave the property
    // unchanged. Hex up to 32 bits wraps to signed, so $FFFFFFFF loads as -1, while 2147483648 in
    // decimal is refused.
    const struct {
        const char* Text;
        int Expected; // 1234 means "left unchanged"
    } Cases[] = {
        {"12", 12},       {"  12", 12},          {"+7", 7},           {"-7", -7},
        {"$FF", 255},     {"0x10", 16},          {"x1f", 31},         {"0X1F", 31},
        {"$FFFFFFFF", -1}, {"-2147483648", INT_MIN}, {"2147483647", INT_MAX}, {"2147483648", 1234},
        {"12a", 1234},    {"", 1234},            {"1.5", 1234},       {"12 ", 1234},
        {"$", 1234},      {"$100000000", 1234},  {"-", 1234},
    };
    for (const auto& Case : Cases) {
        TAllKinds Object;
        Object.SetInt(1234);
        // The root element's name is not checked when loading, so the short name x serves for
        // every class.
        Object.LoadFromUtf8(QByteArray("<x Int=\"") + Case.Text + "\"/>");
        EXPECT_EQ(Object.GetInt(), Case.Expected) << Case.Text;
    }
}

TEST(XmlPersistentTest, ColourWrittenUnsignedDoesNotLoad)
{
    TAllKinds Object;
    Object.SetColor(0x12345678);
    // 4294901760 is 0xFFFF0000 written unsigned; it exceeds the signed 32-bit range and is
    // refused, so only the signed form that the writer produces loads.
    Object.LoadFromUtf8("<x Color=\"4294901760\"/>");
    EXPECT_EQ(Object.GetColor(), 0x12345678u);
    Object.LoadFromUtf8("<x Color=\"-65536\"/>");
    EXPECT_EQ(Object.GetColor(), 0xFFFF0000u);
}

TEST(XmlPersistentTest, NarrowPropertiesTakeTheLowBits)
{
    TAllKinds Object;
    // Values are read as integers and cut to the property's width: 257 keeps its low byte 1, 65535
    // as a signed 16-bit value is -1, and 65 is the code of 'A'.
    Object.LoadFromUtf8("<x Byte=\"257\" Short=\"65535\" WideChar=\"65\"/>");
    EXPECT_EQ(Object.GetByte(), 1);
    EXPECT_EQ(Object.GetShort(), -1);
    EXPECT_EQ(Object.GetWideChar(), QChar(u'A'));
}

TEST(XmlPersistentTest, EnumerationAndBooleanTable)
{
    // Enumeration names match regardless of case; an unknown name or a number gives
    // smmeSystemDefault, while an empty value leaves the default smmeDoublClick. Booleans are true
    // for true in any case and false for any other text, such as Maybe, and an empty value leaves
    // the flag as it was. Each object ignores the attribute meant for the other.
    const struct {
        const char* Xml;
        TMouseFixture::TSwitchMouseModeEnum Mode;
        bool Flag;
    } Cases[] = {
        {"<x Mode=\"SMMETHREECLICK\" Flag=\"true\"/>", TMouseFixture::smmeThreeClick, true},
        {"<x Mode=\"nonsense\" Flag=\"Maybe\"/>", TMouseFixture::smmeSystemDefault, false},
        {"<x Mode=\"\" Flag=\"\"/>", TMouseFixture::smmeDoublClick, true},
        {"<x Mode=\"1\" Flag=\"TRUE\"/>", TMouseFixture::smmeSystemDefault, true},
    };
    for (const auto& Case : Cases) {
        TMouseFixture Mouse;
        TAllKinds Object;
        Object.SetFlag(true);
        Mouse.LoadFromUtf8(Case.Xml);
        Object.LoadFromUtf8(Case.Xml);
        EXPECT_EQ(Mouse.GetMode(), Case.Mode) << Case.Xml;
        EXPECT_EQ(Object.GetFlag(), Case.Flag) << Case.Xml;
    }
}

TEST(XmlPersistentTest, SetTextTable)
{
    // Set text may be bracketed or not, and names are separated by commas or blanks and matched
    // regardless of case; an empty text or [] clears the set. Here shCircle is bit 0, shSquare bit
    // 1 and shTriangle bit 2.
    const struct {
        const char* Text;
        quint32 Bits;
    } Cases[] = {
        {"[shCircle, shTriangle]", 0b101}, {"shSquare,SHCIRCLE", 0b011}, {"", 0},
        {"[]", 0},                         {"shTriangle shSquare", 0b110},
    };
    for (const auto& Case : Cases) {
        TAllKinds Object;
        Object.SetShapes({TAllKinds::shSquare});
        Object.LoadFromUtf8(QByteArray("<x Shapes=\"") + Case.Text + "\"/>");
        EXPECT_EQ(Object.GetShapes().Bits, Case.Bits) << Case.Text;
    }
}

TEST(XmlPersistentTest, UnknownSetMemberRaisesAfterEarlierProperties)
{
    TAllKinds Object;
    try {
        // Loading stops at the error: Int, read earlier, keeps its new value, and Text, which
        // comes after Shapes, is never loaded.
        Object.LoadFromUtf8("<x Int=\"5\" Shapes=\"shCircle,shHexagon\" Text=\"late\"/>");
        FAIL() << "no error";
    } catch (const EPropertyConvertError& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Invalid property element: shHexagon"));
    }
    EXPECT_EQ(Object.GetInt(), 5);
    EXPECT_EQ(Object.GetText(), QString());
}

TEST(XmlPersistentTest, FloatsReadWithPointOrComma)
{
    // Unreadable or empty text, and values beyond the property's range (1e39 for a float, 1e999
    // for a double), are skipped and leave the previous values in place.
    TAllKinds Object;
    Object.LoadFromUtf8("<x Single=\"1,5\" Double=\"-2.25E3\"/>");
    EXPECT_EQ(Object.GetSingle(), 1.5f);
    EXPECT_EQ(Object.GetDouble(), -2250);
    Object.LoadFromUtf8("<x Single=\"abc\" Double=\"\"/>");
    EXPECT_EQ(Object.GetSingle(), 1.5f);
    EXPECT_EQ(Object.GetDouble(), -2250);
    // Beyond the range of the property the value would be infinite and could not be read back.
    Object.LoadFromUtf8("<x Single=\"1e39\" Double=\"1e999\"/>");
    EXPECT_EQ(Object.GetSingle(), 1.5f);
    EXPECT_EQ(Object.GetDouble(), -2250);
    Object.LoadFromUtf8("<x Single=\"-3.4E38\" Double=\"1E308\"/>");
    EXPECT_EQ(Object.GetSingle(), -3.4e38f);
    EXPECT_EQ(Object.GetDouble(), 1e308);
}

TEST(XmlPersistentTest, LargestFloatsSurviveSaveAndLoad)
{
    // The largest float is written with 15 digits, a little above its exact value; it must read back.
    const float Max = std::numeric_limits<float>::max();
    const struct {
        const char* Name;
        float Value;
    } Cases[] = {
        {"largest float", Max},
        {"largest negative float", -Max},
        {"next below the largest", std::nextafter(Max, 0.0f)},
        {"smallest normal float", std::numeric_limits<float>::min()},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TAllKinds Object;
        Object.SetSingle(Case.Value);
        TAllKinds Loaded;
        Loaded.LoadFromUtf8(SaveText(Object));
        EXPECT_EQ(Loaded.GetSingle(), Case.Value);

        // Points read their coordinates on a path of their own.
        TQVPointFList Points;
        Points.AddPoint(Case.Value, -Case.Value);
        TQVPointFList LoadedPoints;
        LoadedPoints.LoadFromUtf8(SaveText(Points));
        ASSERT_EQ(LoadedPoints.Count(), 1);
        EXPECT_EQ(LoadedPoints.Points(0).X, Case.Value);
        EXPECT_EQ(LoadedPoints.Points(0).Y, -Case.Value);

        // A JSON string holds the same text.
        TAllKinds FromJson;
        // The JSON member holds the float as a string, which has to load through the
        // string-to-number path to the same float.
        FromJson.LoadFromJsonText(QStringLiteral("{\"Single\": \"%1\"}")
                                      .arg(QString::fromLatin1(FloatToXmlText(double(Case.Value)))));
        EXPECT_EQ(FromJson.GetSingle(), Case.Value);
    }
}

TEST(XmlPersistentTest, FloatsBeyondTheirRangeStayUnchanged)
{
    const struct {
        const char* Name;
        const char* Text;
        float Single;
    } Cases[] = {
        {"halfway to infinity rounds beyond", "340282356779733661637539395458142568448", 1.5f},
        {"just below halfway rounds to the largest", "3.4028235677973365E38",
         std::numeric_limits<float>::max()},
        {"beyond", "3.5E38", 1.5f},
        {"beyond, negative", "-1E39", 1.5f},
    };
    // Loading a property follows the same rounding as the text reader: of these texts only the one
    // just below halfway loads, as the largest float.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TAllKinds Object;
        Object.SetSingle(1.5f);
        Object.LoadFromUtf8(QByteArray("<x Single=\"") + Case.Text + "\"/>");
        EXPECT_EQ(Object.GetSingle(), Case.Single);
    }
}

TEST(XmlPersistentTest, LoadingFillsAndNeverEmpties)
{
    TAllKinds Object;
    FillAllKinds(Object);
    // Unknown attributes and elements, missing ones, a read-only property and a null object.
    Object.LoadFromUtf8("<Other Nobody=\"1\" readonly=\"99\"><Missing Delay=\"1\"/><Unknown/>"
                        "<mouse delay=\"700\"/></Other>");
    EXPECT_EQ(Object.GetInt(), -42);
    EXPECT_EQ(Object.GetMouse()->GetDelay(), 700);
    EXPECT_EQ(Object.GetMouse()->GetMode(), TMouseFixture::smmeRightClick);
    EXPECT_EQ(Object.GetPoints()->Count(), 2);
}

TEST(XmlPersistentTest, XmlErrorChangesNothing)
{
    TAllKinds Object;
    // Int on the root comes before the mismatched tags and still stays 0, so a malformed document
    // sets no property at all.
    EXPECT_THROW(Object.LoadFromUtf8("<x Int=\"5\"><y></x></z></w>"), EXmlException);
    EXPECT_EQ(Object.GetInt(), 0);
}

// ---------------------------------------------------------------------------------------------
// Difference form

TEST(XmlPersistentTest, DifferenceForm)
{
    TAllKinds Object, Reference;
    FillAllKinds(Object);
    FillAllKinds(Reference);
    // With an equal reference the difference has no attributes, yet the nested object still
    // appears as an empty element and the list is written in full. A null reference, or one of
    // another class, gives just the empty root, and true as the second argument adds the XML
    // declaration.
    EXPECT_EQ(Object.SaveDiffToXml(&Reference, false), QStringLiteral("<TAllKinds>\r\n"
                                                                      "    <Mouse/>\r\n"
                                                                      "    <Points>\r\n"
                                                                      "        <TQVPointF X=\"1.5\" Y=\"-2\"/>\r\n"
                                                                      "        <TQVPointF X=\"3\" Y=\"4\"/>\r\n"
                                                                      "    </Points>\r\n"
                                                                      "</TAllKinds>\r\n"));
    EXPECT_EQ(Object.SaveDiffToXml(nullptr, false), QStringLiteral("<TAllKinds/>\r\n"));
    TMouseFixture Other;
    EXPECT_EQ(Object.SaveDiffToXml(&Other, true),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TAllKinds/>\r\n"));

    Object.SetSingle(2.5f);
    Object.GetMouse()->SetDelay(100);
    const QString Diff = Object.SaveDiffToXml(&Reference, false);
    EXPECT_TRUE(Diff.startsWith(QStringLiteral("<TAllKinds Single=\"2.5\">\r\n    <Mouse Delay=\"100\"/>")));

    // Read back onto a copy of the reference, the difference restores the object.
    std::unique_ptr<TXmlPersistent> Restored(Reference.Clone());
    // Loading the difference onto a clone of the reference restores the object: changed properties
    // are named, and the list, written in full, replaces the clone's items.
    Restored->LoadFromXml(Diff);
    EXPECT_TRUE(Restored->IsEqual(&Object));
}

// ---------------------------------------------------------------------------------------------
// Copying, comparing, cloning

TEST(XmlPersistentTest, CloneRunsTheConstructorAndCopies)
{
    TAllKinds Object;
    FillAllKinds(Object);
    // The copy gets its own nested Mouse and its own point list; changing a point afterwards makes
    // the two unequal.
    std::unique_ptr<TXmlPersistent> Copy(Object.Clone());
    ASSERT_EQ(Copy->ClassName(), QStringLiteral("TAllKinds"));
    auto* Typed = static_cast<TAllKinds*>(Copy.get());
    ASSERT_NE(Typed->GetMouse(), Object.GetMouse());
    EXPECT_EQ(Typed->GetMouse()->GetDelay(), 900);
    EXPECT_EQ(Typed->GetPoints()->Count(), 2);
    EXPECT_TRUE(Copy->IsEqual(&Object));
    Typed->GetPoints()->Points(1).Y = 5;
    EXPECT_FALSE(Copy->IsEqual(&Object));
}

TEST(XmlPersistentTest, AssignAcrossClassesByName)
{
    TAllKinds Source;
    FillAllKinds(Source);
    TAllKindsEx Dest;
    // Assign copies by property name across classes: Int goes through TAllKindsEx's setter and
    // turns -42 into -84, and Extra, which TAllKinds lacks, stays 0.
    Dest.Assign(&Source);
    EXPECT_EQ(Dest.GetInt(), -84); // through the re-declared setter
    EXPECT_EQ(Dest.GetText(), Source.GetText());
    EXPECT_TRUE(Dest.GetShapes() == Source.GetShapes());
    EXPECT_EQ(Dest.GetPoints()->Count(), 2);
    EXPECT_EQ(Dest.GetExtra(), 0);
}

TEST(XmlPersistentTest, AssignFromUnrelatedClassRaises)
{
    TMouseFixture Mouse;
    TQVPointFList Points;
    try {
        // Assigning between these two classes raises EConvertError naming both classes, in either
        // direction.
        Mouse.Assign(&Points);
        FAIL() << "no error";
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Cannot assign a TQVPointFList to a TMouseFixture"));
    }
    EXPECT_THROW(Points.Assign(&Mouse), EConvertError);
}

TEST(XmlPersistentTest, IsEqualRules)
{
    // IsEqual is false for null and for an object of another class, and one differing property is
    // enough to make it false.
    TMouseFixture A, B;
    EXPECT_TRUE(A.IsEqual(&B));
    EXPECT_FALSE(A.IsEqual(nullptr));
    TAllKinds Other;
    EXPECT_FALSE(A.IsEqual(&Other));
    B.SetDelay(601);
    EXPECT_FALSE(A.IsEqual(&B));
}

// ---------------------------------------------------------------------------------------------
// Lists

TEST(XmlObjectListTest, LoadsChildrenInOrderAndSkipsRefusedOnes)
{
    TMixedList List;
    List.Add(new TQVPointF);
    // Loading replaces the list's items, so the point added first is gone. Children of classes the
    // list refuses are skipped, and the rest are created by element name in order. Items takes
    // negative indices counted from the end, so -1 is the last and -3 the first of three; 3 and -4
    // are out of range.
    List.LoadFromUtf8("<L><TQVPointF X=\"1\"/><Stranger/><TMouseFixture Delay=\"5\"/><TQVPointF X=\"2\"/></L>");
    ASSERT_EQ(List.Count(), 3);
    EXPECT_EQ(List.Items(0)->ClassName(), QStringLiteral("TQVPointF"));
    EXPECT_EQ(static_cast<TMouseFixture*>(List.Items(1))->GetDelay(), 5);
    EXPECT_EQ(static_cast<TQVPointF*>(List.Items(-1))->GetX(), 2.f);
    EXPECT_THROW(List.Items(3), EListError);
    EXPECT_THROW(List.Items(-4), EListError);
    EXPECT_EQ(SaveText(List), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                         "<TMixedList>\r\n"
                                         "    <TQVPointF X=\"1\" Y=\"0\"/>\r\n"
                                         "    <TMouseFixture Delay=\"5\" Mode=\"smmeDoublClick\"/>\r\n"
                                         "    <TQVPointF X=\"2\" Y=\"0\"/>\r\n"
                                         "</TMixedList>\r\n"));
}

TEST(XmlObjectListTest, EqualityFollowsOrder)
{
    TPointItemList A, B;
    A.Add(new TQVPointF(1, 1));
    A.Add(new TQVPointF(2, 2));
    B.Add(new TQVPointF(2, 2));
    B.Add(new TQVPointF(1, 1));
    // Items are compared position by position, so the same points in another order differ until
    // Move puts them back, and a shorter list differs again.
    EXPECT_FALSE(A.IsEqual(&B));
    B.Move(1, 0);
    EXPECT_TRUE(A.IsEqual(&B));
    B.Delete(0);
    EXPECT_FALSE(A.IsEqual(&B));
}

TEST(XmlObjectListTest, AssignOntoItselfKeepsItems)
{
    TPointItemList List;
    List.Add(new TQVPointF(1, 2));
    // Assigning a list to itself must not clear it first and so lose the items it is copying from.
    List.Assign(&List);
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.Points(0)->GetY(), 2.f);
}

TEST(XmlObjectListTest, RemoveAndOwnership)
{
    TPointItemList List;
    TQVPointF Kept(7, 7);
    // With ownership off, the list neither deletes Other on Remove nor frees the stack object Kept
    // on Clear. Remove returns the index the item had, or -1 when it is absent.
    List.SetOwnsObjects(false);
    List.Add(&Kept);
    auto* Other = new TQVPointF;
    List.Add(Other);
    EXPECT_EQ(List.Remove(Other), 1);
    EXPECT_EQ(List.Remove(Other), -1);
    delete Other;
    List.Clear();
    EXPECT_EQ(Kept.GetX(), 7.f);
}

TEST(XmlObjectListTest, SortOrdersByCompare)
{
    TPointItemList List;
    for (float X : {5.f, 1.f, 4.f, 1.f, 3.f, 9.f, 0.f})
        List.Add(new TQVPointF(X, 0));
    // The compare returns a negative, zero or positive number; the duplicate 1s are kept and the
    // result is ascending.
    List.Sort([](TXmlObjectList*, TXmlBaseObject* A, TXmlBaseObject* B) {
        const float D = static_cast<TQVPointF*>(A)->GetX() - static_cast<TQVPointF*>(B)->GetX();
        return D < 0 ? -1 : D > 0 ? 1 : 0;
    });
    QList<float> Xs;
    for (int I = 0; I < List.Count(); ++I)
        Xs.append(List.Points(I)->GetX());
    EXPECT_EQ(Xs, (QList<float>{0, 1, 1, 3, 4, 5, 9}));
}

TEST(XmlObjectListTest, SortSurvivesAnInconsistentCompare)
{
    TPointItemList List;
    for (int I = 0; I < 500; ++I)
        List.Add(new TQVPointF(float(I), 0));
    std::mt19937 Random(7);
    // A compare that answers at random must not lose, duplicate or corrupt items: all 500 distinct
    // X values are still present afterwards.
    List.Sort([&Random](TXmlObjectList*, TXmlBaseObject*, TXmlBaseObject*) { return int(Random() % 3) - 1; });
    ASSERT_EQ(List.Count(), 500);
    std::vector<bool> Seen(500);
    for (int I = 0; I < List.Count(); ++I)
        Seen[size_t(List.Points(I)->GetX())] = true;
    EXPECT_EQ(std::count(Seen.begin(), Seen.end(), true), 500);
}

// ---------------------------------------------------------------------------------------------
// JSON

TEST(JsonPersistentTest, LenientMemberConversions)
{
    // Member names match regardless of case. Strings convert to numbers (with a comma as point)
    // and to booleans, numbers and booleans convert to text, 7.9 truncates to 7 and true reads as
    // 1. An unknown enumeration name or a number gives shCircle, while an empty name, null and
    // unparsable strings leave the seeded value.
    const struct {
        const char* Json;
        int Int;
        double Double;
        TAllKinds::TShape Shape;
        QString Text;
        bool Flag;
    } Cases[] = {
        {R"({"Int": 7, "Double": 2.5, "Shape": "shSquare", "Text": "t", "Flag": true})", 7, 2.5,
         TAllKinds::shSquare, "t", true},
        {R"({"int": "12", "DOUBLE": "1,5", "shape": "nope", "Text": 12, "Flag": "false"})", 12, 1.5,
         TAllKinds::shCircle, "12", false},
        {R"({"Int": 7.9, "Double": true, "Shape": "", "Text": null, "Flag": null})", 7, 1, TAllKinds::shTriangle,
         "keep", true},
        {R"({"Int": "x", "Double": "y", "Shape": 1, "Text": false})", -1, -1, TAllKinds::shCircle, "false", true},
    };
    for (const auto& Case : Cases) {
        TAllKinds Object;
        Object.SetInt(-1);
        Object.SetDouble(-1);
        Object.SetShape(TAllKinds::shTriangle);
        Object.SetText(QStringLiteral("keep"));
        Object.SetFlag(true);
        Object.LoadFromJsonText(QString::fromUtf8(Case.Json));
        EXPECT_EQ(Object.GetInt(), Case.Int) << Case.Json;
        EXPECT_EQ(Object.GetDouble(), Case.Double) << Case.Json;
        EXPECT_EQ(Object.GetShape(), Case.Shape) << Case.Json;
        EXPECT_EQ(Object.GetText(), Case.Text) << Case.Json;
        EXPECT_EQ(Object.GetFlag(), Case.Flag) << Case.Json;
    }
}

TEST(JsonPersistentTest, NestedObjectsAndLists)
{
    TAllKinds Object;
    // In a list of a single item class, an element without ClassName still loads; in the mixed
    // list below, only the element naming its class survives, and the classless one and the bare
    // number are dropped.
    Object.LoadFromJsonText(uR"({"Mouse": {"Delay": 50},
        "Points": [{"ClassName": "TQVPointF", "X": 1, "Y": 2}, {"X": 3}]})");
    EXPECT_EQ(Object.GetMouse()->GetDelay(), 50);
    ASSERT_EQ(Object.GetPoints()->Count(), 2);
    EXPECT_EQ(Object.GetPoints()->Points(1).X, 3.f);

    TMixedList Mixed;
    Mixed.LoadFromJsonText(uR"([{"ClassName": "TMouseFixture", "Delay": 1}, {"X": 3}, 5])");
    ASSERT_EQ(Mixed.Count(), 1);
    // Unparsable text empties a list but leaves an object's properties as they were.
    Mixed.LoadFromJsonText(u"[not json");
    EXPECT_EQ(Mixed.Count(), 0);

    Object.LoadFromJsonText(u"{broken");
    EXPECT_EQ(Object.GetMouse()->GetDelay(), 50);
}

TEST(JsonPersistentTest, WriteAndReadBack)
{
    TAllKinds Object;
    FillAllKinds(Object);
    QJsonValue Json;
    // Colour and Big are written as signed JSON numbers, the set as its comma text, and each list
    // item carries ClassName.
    Object.SaveToJson(Json);
    const QJsonObject Members = Json.toObject();
    EXPECT_EQ(Members.value(u"Color").toInteger(), -65536);
    EXPECT_EQ(Members.value(u"Big").toInteger(), -9000000000LL);
    EXPECT_EQ(Members.value(u"Shapes").toString(), QStringLiteral("shCircle,shTriangle"));
    EXPECT_EQ(Members.value(u"Points").toArray().at(0).toObject().value(u"ClassName").toString(),
              QStringLiteral("TQVPointF"));
    TAllKinds Back;
    Back.LoadFromJson(Json);
    EXPECT_TRUE(Back.IsEqual(&Object));

    TAllKinds Reference;
    FillAllKinds(Reference);
    Object.SetInt(1);
    QJsonValue Diff;
    Object.SaveDiffToJson(&Reference, Diff);
    // QJsonObject returns its keys sorted, so this list is alphabetical and says nothing of write
    // order. As in the XML difference, the nested object appears even when empty, and list items
    // leave out ClassName.
    EXPECT_EQ(Diff.toObject().keys(), (QStringList{"Int", "Mouse", "Points"}));
    EXPECT_TRUE(Diff.toObject().value(u"Mouse").toObject().isEmpty());
    EXPECT_FALSE(Diff.toObject().value(u"Points").toArray().at(0).toObject().contains(u"ClassName"));
}

// ---------------------------------------------------------------------------------------------
// Files

TEST(XmlPersistentFileTest, SaveCreatesFoldersAndLoadsBack)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("a/b/中文/TMouseFixture.ini"));
    TMouseFixture Settings;
    Settings.SetDelay(1500);
    // Missing folders are created, including one with a non-ASCII name, and the last folder then
    // holds exactly one visible file.
    Settings.SaveToFile(Name);
    TMouseFixture Back;
    Back.LoadFromFile(Name);
    EXPECT_EQ(Back.GetDelay(), 1500);
    EXPECT_EQ(QDir(Dir.filePath(QStringLiteral("a/b/中文"))).entryList(QDir::Files).size(), 1);
}

TEST(XmlPersistentFileTest, FailedSaveRaisesAndKeepsTheOldFile)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("settings.ini"));
    TMouseFixture Settings;
    Settings.SaveToFile(Name);
    QFile Old(Name);
    ASSERT_TRUE(Old.open(QIODevice::ReadOnly));
    const QByteArray Before = Old.readAll();
    Old.close();

    Settings.SetDelay(1500);
    {
        // While Full is in scope, saving is expected to raise EWriteError. Afterwards the old file
        // keeps its bytes and, counting hidden files, is the only file, so the failed save leaves
        // nothing behind.
        const TFileSizeLimit Full(16);
        EXPECT_THROW(Settings.SaveToFile(Name), EWriteError);
    }
    ASSERT_TRUE(Old.open(QIODevice::ReadOnly));
    EXPECT_EQ(Old.readAll(), Before);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A folder cannot be made under a file.
    EXPECT_THROW(Settings.SaveToFile(Name + QStringLiteral("/x.ini")), EStreamError);
}

TEST(XmlPersistentFileTest, MissingFileRaisesOpenError)
{
    TMouseFixture Settings;
    // A missing file raises EFOpenError and leaves the default Delay of 600 untouched.
    EXPECT_THROW(Settings.LoadFromFile(QStringLiteral("/nonexistent/velora/none.ini")), EFOpenError);
    EXPECT_EQ(Settings.GetDelay(), 600);
}
