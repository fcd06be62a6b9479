/*
 * Exercises TQVBitmap, a pixel image whose rows are addressed top row first through ScanLine,
 * against GoogleTest expectations. The cases cover creation, alpha filling, the QImage view from
 * GPBitmap and its painter, resolution, and the Format/Data form read from and written to
 * TXmlDocument nodes. They also cover loading from files, streams, nodes and outside bytes,
 * saving, depth conversions, QImage and encoded-graphic exchange, and the FitGPRect, ScaleToFit
 * and ScaleSizeF fitting helpers. Helpers at the top build pictures by filling raw pixel bytes
 * (Paint, PaintPattern), flatten pixels without row padding for comparison (Pixels), build a
 * picture element (TPictureNode) and encode PNG bytes (EncodePNG). Most cases are tables looped
 * over, with a name or trace on each row so a failure says which row broke.
 */
#include "QVBitmap.h"
#include "FileTestSupport.h"

#include "GPGraphics.h"
#include "QVGDIPUtils.h"
#include "QVXmlUtils.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

namespace {

const QString Fixtures = QStringLiteral(VELORA_FIXTURES "/QVBitmap/");

using TPixelProc = std::function<void(quint8* APixel, int AX, int AY)>;

// An image of the given depth whose pixel bytes the procedure fills, top row first.
void Paint(TQVBitmap& ABitmap, int AWidth, int AHeight, int ABpp, const TPixelProc& AProc)
{
    // A failed New records a fatal failure and returns from this helper only; the calling test
    // goes on with whatever picture it has.
    ASSERT_TRUE(ABitmap.New(AWidth, AHeight, ABpp));
    // Whole bytes per pixel, so the callback's pointer steps 3 bytes at 24 bits and 4 at 32, the
    // only depths these tests paint.
    const int BytesPerPixel = ABpp / 8;
    for (int Y = 0; Y < AHeight; ++Y)
        for (int X = 0; X < AWidth; ++X)
            AProc(ABitmap.ScanLine(Y) + X * BytesPerPixel, X, Y);
}

// A 24-bit picture whose every pixel differs from its neighbours.
void PaintPattern(TQVBitmap& ABitmap, int AWidth = 7, int AHeight = 5)
{
    Paint(ABitmap, AWidth, AHeight, 24, [](quint8* P, int X, int Y) {
        // The quint8 casts wrap values past 255, so the 40 x 30 pattern repeats colours, while at
        // the default 7 x 5 every channel stays in range: blue up to 180, green up to 160, red
        // down to 176.
        P[0] = quint8(X * 30);
        P[1] = quint8(Y * 40);
        P[2] = quint8(200 - X * Y);
    });
}

// The picture's pixel bytes, without row padding.
QByteArray Pixels(const TQVBitmap& ABitmap)
{
    QByteArray Result;
    // Rounds each row's bits up to whole bytes: 7 pixels at 24 bits give 21 bytes, and 3 pixels at
    // 4 bits give (12 + 7) / 8 = 2, so padding after them never enters a comparison.
    const int RowBytes = (ABitmap.GetWidth() * ABitmap.GetBPP() + 7) / 8;
    for (int Y = 0; Y < ABitmap.GetHeight(); ++Y)
        Result.append(reinterpret_cast<const char*>(ABitmap.ScanLine(Y)), RowBytes);
    return Result;
}


// An element as a picture's owner makes it, holding the given attribute and Data text.
struct TPictureNode {
    // The document owns the element, so the node from Node() lives only as long as this object; a
    // temporary TPictureNode passed straight into LoadFromNode lasts to the end of that full
    // expression.
    TXmlDocument Document{u"Graphic"};
    TPictureNode(const char* AFormat, const QByteArray* AData)
    {
        // A null pointer skips the attribute or the Data child, as opposed to setting it to an
        // empty value; the load tests use both to tell missing from empty.
        if (AFormat)
            Document.Root()->AttributeByName(u"Format")->SetValue(QString::fromLatin1(AFormat));
        if (AData)
            Document.Root()->NodeByName(u"Data")->SetValue(QString::fromLatin1(*AData));
    }
    const TXmlNode* Node() const { return Document.Root(); }
};

// EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function returning a
// value; on failure the error is recorded and whatever Result holds is returned.
QByteArray EncodePNG(const TQVBitmap& ABitmap)
{
    QByteArray Result;
    EXPECT_TRUE(ABitmap.AssignToPNGObject(Result));
    return Result;
}

class TQVBitmapTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, with the argument "offscreen"; every TEST_F
    // here shares it, unlike the plain TEST at the end.
    static void SetUpTestSuite() { TestApplication("offscreen"); }
};

// A default-constructed bitmap has no size, no known format, zero resolution, no transparent index
// (-1), no view and no scan lines, and writes neither attributes nor children into an element.
TEST_F(TQVBitmapTest, NewObjectHoldsNothing)
{
    TQVBitmap Bitmap;
    EXPECT_TRUE(Bitmap.IsEmpty());
    EXPECT_EQ(Bitmap.GetWidth(), 0);
    EXPECT_EQ(Bitmap.GetQVPixelFormat(), TQVBitmap::qpfUnknown);
    EXPECT_EQ(Bitmap.GetDpiX(), 0);
    EXPECT_EQ(Bitmap.GetTransparentIndex(), -1);
    EXPECT_EQ(Bitmap.GPBitmap(), nullptr);
    EXPECT_EQ(Bitmap.ScanLine(0), nullptr);
    TXmlDocument Document(u"Graphic");
    Bitmap.SaveToNode(Document.Root());
    EXPECT_EQ(Document.Root()->Attributes.Count() + Document.Root()->Nodes.Count(), 0);
}

// New must give all-zero pixels, reported as qpf32bit at 32 bits; zero or negative sizes and the
// depths 7 and 0 must fail and leave the earlier 200 x 100 picture as it was.
TEST_F(TQVBitmapTest, NewGivesZeroedPixelsAndRefusesImpossibleSizes)
{
    TQVBitmap Bitmap;
    ASSERT_TRUE(Bitmap.New(200, 100, 32));
    // 200 x 100 pixels at 4 bytes each make 80000 zero bytes, with any row padding left out by
    // Pixels.
    EXPECT_EQ(Pixels(Bitmap), QByteArray(200 * 100 * 4, '\0'));
    EXPECT_EQ(Bitmap.GetQVPixelFormat(), TQVBitmap::qpf32bit);
    for (const auto& [Width, Height, Bpp] : {std::tuple{0, 10, 32}, {10, -1, 32}, {10, 10, 7}, {10, 10, 0}}) {
        EXPECT_FALSE(Bitmap.New(Width, Height, Bpp)) << Width << " x " << Height << " x " << Bpp;
        EXPECT_EQ(Bitmap.GetWidth(), 200);
    }
}

// Each case sets alpha 200 over a TGPRect given as X, Y, Width, Height on a 6 x 4 picture whose
// alpha starts at 0, and only the clipped part may change.
TEST_F(TQVBitmapTest, SetAlphaFillsTheClippedRectangleOnly)
{
    struct TCase {
        TGPRect Rect;
        int Left, Top, Right, Bottom; // expected changed pixels, exclusive
    };
    // Traced: {-2, 1, 4, 10} spans x -2..1 and y 1..10, clipped to x 0..1 and y 1..3, hence 0, 1,
    // 2, 4; {6, 0, 3, 3} starts at the right edge and touches nothing; in the last case X + Width
    // passes the int range, and still nothing may change.
    const TCase Cases[] = {
        {{0, 0, 6, 4}, 0, 0, 6, 4},
        {{-2, 1, 4, 10}, 0, 1, 2, 4},
        {{4, -3, 100, 5}, 4, 0, 6, 2},
        {{6, 0, 3, 3}, 0, 0, 0, 0},
        {{2147483600, 2147483600, 100, 100}, 0, 0, 0, 0},
    };
    for (const TCase& Case : Cases) {
        TQVBitmap Bitmap;
        Paint(Bitmap, 6, 4, 32,
              [](quint8* P, int X, int Y) { P[0] = quint8(X), P[1] = quint8(Y), P[2] = 9; });
        ASSERT_TRUE(Bitmap.SetAlpha(200, Case.Rect));
        for (int Y = 0; Y < 4; ++Y)
            for (int X = 0; X < 6; ++X) {
                const quint8* P = Bitmap.ScanLine(Y) + 4 * X;
                const bool Inside = X >= Case.Left && X < Case.Right && Y >= Case.Top && Y < Case.Bottom;
                EXPECT_EQ(P[3], Inside ? 200 : 0)
                    << Case.Rect.X << "," << Case.Rect.Y << " at " << X << "," << Y;
                // Packs blue, green and red into one number, so one comparison proves the colour
                // bytes unchanged inside and outside the rectangle.
                EXPECT_EQ(P[0] + P[1] * 256 + P[2] * 65536, X + Y * 256 + 9 * 65536);
            }
    }
}

// An empty bitmap refuses SetAlpha; a 24-bit one becomes 32 bits, with alpha 0 only in the given 1
// x 1 rectangle and 255 elsewhere, as bytes 3 and 7 of the top row show.
TEST_F(TQVBitmapTest, SetAlphaTurnsOtherDepthsInto32BitsAndFailsWhenEmpty)
{
    TQVBitmap Bitmap;
    EXPECT_FALSE(Bitmap.SetAlpha(0, {0, 0, 1, 1}));
    PaintPattern(Bitmap);
    ASSERT_TRUE(Bitmap.SetAlpha(0, {0, 0, 1, 1}));
    EXPECT_EQ(Bitmap.GetBPP(), 32);
    EXPECT_EQ(Bitmap.ScanLine(0)[3], 0);
    EXPECT_EQ(Bitmap.ScanLine(0)[7], 255);
}

// The view from GPBitmap must be an ARGB32 QImage that shows writes made through ScanLine, and the
// same pointer must be handed out again.
TEST_F(TQVBitmapTest, ViewSharesThePixelsTopRowFirst)
{
    TQVBitmap Bitmap;
    ASSERT_TRUE(Bitmap.New(4, 3, 32));
    QImage* View = Bitmap.GPBitmap();
    ASSERT_NE(View, nullptr);
    EXPECT_EQ(View->format(), QImage::Format_ARGB32);
    quint8* Top = Bitmap.ScanLine(0);
    Top[0] = 0, Top[1] = 0, Top[2] = 255, Top[3] = 255; // blue, green, red, alpha

    EXPECT_EQ(Bitmap.GPBitmap(), View);
    // Drawn onto a transparent canvas, the opaque red written to row 0 must appear at the canvas
    // top, while row 2, still all zero and so fully transparent, leaves its canvas pixel at 0;
    // bottom-up rows would put the red on row 2.
    QImage Screen(4, 3, QImage::Format_ARGB32);
    Screen.fill(Qt::transparent);
    QPainter(&Screen).drawImage(0, 0, *View);
    EXPECT_EQ(Screen.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(Screen.pixel(0, 2), 0u);
}

// Painting goes through the QPainter from GetGPGraphics, and the table lists the depth afterwards:
// 1, 8 and 16 bits become 24, an 8-bit image with a transparent index becomes 32, and 24 and 32
// stay.
TEST_F(TQVBitmapTest, PainterDrawsIntoTheImageAndKeepsTheDepthRule)
{
    struct TCase {
        int Bpp;
        int TransparentIndex;
        int ExpectedBpp;
    };
    for (const TCase& Case :
         {TCase{8, -1, 24}, {8, 3, 32}, {1, -1, 24}, {16, -1, 24}, {24, -1, 24}, {32, -1, 32}}) {
        TQVBitmap Bitmap;
        ASSERT_TRUE(Bitmap.New(5, 4, Case.Bpp));
        Bitmap.SetTransparentIndex(Case.TransparentIndex);
        std::unique_ptr<QPainter> Painter = Bitmap.GetGPGraphics();
        ASSERT_NE(Painter, nullptr) << Case.Bpp;
        Painter->fillRect(0, 0, 1, 1, QColor(10, 20, 30));
        // Destroying the painter ends its painting, and only then are the depth and pixels
        // checked.
        Painter.reset();
        EXPECT_EQ(Bitmap.GetBPP(), Case.ExpectedBpp);
        const quint8* P = Bitmap.ScanLine(0);
        // Whatever the starting depth, the filled colour must land in the first pixel's first
        // three bytes.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(P), 3), QByteArray("\x1E\x14\x0A", 3)) << Case.Bpp;
    }
    TQVBitmap Empty;
    // An empty bitmap gives no painter.
    EXPECT_EQ(Empty.GetGPGraphics(), nullptr);
}

// An 8-bit picture's view is paletted; setting the transparent index changes that same view's
// colour table at once, clearing alpha on entry 3 only.
TEST_F(TQVBitmapTest, ViewPaletteFollowsTheTransparentIndexAtOnce)
{
    TQVBitmap Bitmap;
    ASSERT_TRUE(Bitmap.New(2, 2, 8));
    QImage* View = Bitmap.GPBitmap();
    ASSERT_NE(View, nullptr);
    EXPECT_EQ(qAlpha(View->color(3)), 255);
    Bitmap.SetTransparentIndex(3);
    EXPECT_EQ(Bitmap.GetTransparentIndex(), 3);
    EXPECT_EQ(qAlpha(View->color(3)), 0);
    EXPECT_EQ(qAlpha(View->color(4)), 255);
}

// SetDpiX on an empty bitmap is ignored; on a picture the values read back in dots per inch and
// reach the view in dots per metre: 96 / 0.0254 = 3779.5, seen as 3780, and 300 / 0.0254 =
// 11811.02, seen as 11811.
TEST_F(TQVBitmapTest, ResolutionReadsInDotsPerInchAndReachesTheView)
{
    TQVBitmap Bitmap;
    Bitmap.SetDpiX(96);
    EXPECT_EQ(Bitmap.GetDpiX(), 0);
    ASSERT_TRUE(Bitmap.New(3, 3, 24));
    QImage* View = Bitmap.GPBitmap();
    Bitmap.SetDpiX(96);
    Bitmap.SetDpiY(300);
    EXPECT_EQ(Bitmap.GetDpiX(), 96);
    EXPECT_EQ(Bitmap.GetDpiY(), 300);
    EXPECT_EQ(View->dotsPerMeterX(), 3780);
    EXPECT_EQ(View->dotsPerMeterY(), 11811);
}

// SaveToNode writes Format "PNG" and a Data child of even-length upper-case hexadecimal; Qt's
// decoder must see the same pixels, and loading after a round trip through UTF-8 text must give
// the same 24-bit pixels back.
TEST_F(TQVBitmapTest, XmlFormRoundTripsAsUpperCaseHexPNG)
{
    TQVBitmap Bitmap;
    PaintPattern(Bitmap);
    TXmlDocument Document(u"Graphic");
    Bitmap.SaveToNode(Document.Root());
    EXPECT_EQ(Document.Root()->FindAttribute(u"Format")->GetValue().toStdString(), "PNG");
    const QByteArray Text = Document.Root()->FindNode(u"Data")->GetValue().toLatin1();
    EXPECT_EQ(Text.size() % 2, 0);
    EXPECT_TRUE(
        std::all_of(Text.begin(), Text.end(), [](char C) { return isdigit(C) || (C >= 'A' && C <= 'F'); }));
    // Another decoder sees the same picture, top row first.
    const QImage Decoded = QImage::fromData(QByteArray::fromHex(Text), "PNG");
    // Pixel x = 6 of row 4, three bytes a pixel, is the bottom-right corner of the 7 x 5 pattern;
    // its bytes run blue, green, red, so qRgb takes them reversed.
    const quint8* Corner = Bitmap.ScanLine(4) + 3 * 6;
    EXPECT_EQ(Decoded.pixel(6, 4), qRgb(Corner[2], Corner[1], Corner[0]));

    TXmlDocument Reparsed;
    Reparsed.LoadFromUtf8(Document.SaveToUtf8());
    TQVBitmap Loaded;
    Loaded.LoadFromNode(Reparsed.Root());
    EXPECT_EQ(Loaded.GetBPP(), 24);
    EXPECT_EQ(Pixels(Loaded), Pixels(Bitmap));
}

// IsEqual compares published properties, not pixels: the pattern equals a zeroed picture with the
// same format and DpiX, but not an empty one. The difference against an empty bitmap writes only
// the pixel format and both resolutions, with DpiY 72 though only DpiX was set.
TEST_F(TQVBitmapTest, DifferenceFormAndComparisonSeeOnlyThePublishedProperties)
{
    TQVBitmap Bitmap, Other, Empty;
    PaintPattern(Bitmap);
    Bitmap.SetDpiX(96);
    ASSERT_TRUE(Other.New(7, 5, 24));
    Other.SetDpiX(96);
    EXPECT_TRUE(Bitmap.IsEqual(&Other));
    EXPECT_FALSE(Bitmap.IsEqual(&Empty));

    TXmlDocument Document(u"Graphic");
    // Without the XML declaration the whole output is one exact element line ending in CR LF.
    Document.WriteDeclaration = false;
    Bitmap.SaveDiffToNode(&Empty, Document.Root());
    EXPECT_EQ(Document.SaveToUtf8().toStdString(),
              "<Graphic QVPixelFormat=\"qpf24bit\" DpiX=\"96\" DpiY=\"72\"/>\r\n");
}

// Each row loads into a 3 x 3 8-bit picture; rows that load must give the pattern's pixels and
// rows that fail must leave it empty. The table shows that any non-empty Format name is taken
// whatever it says, that lower-case and odd-length hex load, that BMP bytes load under Format PNG,
// and that a missing or empty Format or Data refuses.
TEST_F(TQVBitmapTest, LoadFromNodeReadsWhatItCanAndEmptiesOtherwise)
{
    TQVBitmap Source;
    PaintPattern(Source);
    const QByteArray Hex = EncodePNG(Source).toHex().toUpper();
    const QByteArray Lower = Hex.toLower();
    // One hex digit too many; the picture must still load unchanged.
    const QByteArray Odd = Hex + "F";
    const QByteArray Garbage = QByteArray("not an image").toHex();
    // Two non-hex characters replace hex digits 200 and 201 inside the data, keeping the length
    // even.
    const QByteArray Broken = Hex.left(200) + "XY" + Hex.mid(202);
    const QByteArray Empty;
    QByteArray BMP;
    {
        QBuffer Buffer(&BMP);
        Buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Source.SaveToStream(qifBMP, &Buffer));
    }
    const QByteArray BMPHex = BMP.toHex();

    struct TCase {
        const char* Name;
        const char* Format;
        const QByteArray* Data;
        bool Loads;
    };
    const TCase Cases[] = {
        {"upper case", "PNG", &Hex, true},
        {"lower case", "PNG", &Lower, true},
        {"odd length", "PNG", &Odd, true},
        {"any format name", "JPEG", &Hex, true},
        {"BMP data", "PNG", &BMPHex, true},
        {"no Format", nullptr, &Hex, false},
        {"empty Format", "", &Hex, false},
        {"no Data", "PNG", nullptr, false},
        {"empty Data", "PNG", &Empty, false},
        {"not a picture", "PNG", &Garbage, false},
        {"bad digits in the middle", "PNG", &Broken, false},
    };
    for (const TCase& Case : Cases) {
        TQVBitmap Bitmap;
        ASSERT_TRUE(Bitmap.New(3, 3, 8));
        const TPictureNode Node(Case.Format, Case.Data);
        // Some failures may surface as EFreeImageException; the check after the try block holds
        // either way.
        try {
            Bitmap.LoadFromNode(Node.Node());
        } catch (const EFreeImageException&) {
            // A cut PNG is reported by FreeImage; the image is emptied all the same.
        }
        EXPECT_EQ(Bitmap.IsEmpty(), !Case.Loads) << Case.Name;
        if (Case.Loads) {
            EXPECT_EQ(Pixels(Bitmap), Pixels(Source)) << Case.Name;
        }
    }
}

// Hex data in a node is turned upright by its EXIF orientation, giving 8 x 16 with red on top and
// blue at the bottom, while LoadFromFile keeps the stored 16 x 8 with red on the left and blue on
// the right. Format says PNG here though the data is JPEG.
TEST_F(TQVBitmapTest, LoadFromNodeTurnsAJpegByItsExifButAFileLoadDoesNot)
{
    const QByteArray Hex = ReadFile(Fixtures + "ExifRotated.jpg").toHex();
    ASSERT_FALSE(Hex.isEmpty());
    TQVBitmap Node, File;
    Node.LoadFromNode(TPictureNode("PNG", &Hex).Node());
    ASSERT_TRUE(File.LoadFromFile(Fixtures + "ExifRotated.jpg"));

    // Left half red, right half blue; upright the red half is on top.
    EXPECT_EQ(QSize(Node.GetWidth(), Node.GetHeight()), QSize(8, 16));
    // Byte 2 of row 0's first pixel is red; byte 0 of row 15's first pixel is blue.
    EXPECT_GT(Node.ScanLine(0)[2], 200);
    EXPECT_GT(Node.ScanLine(15)[0], 200);
    EXPECT_EQ(QSize(File.GetWidth(), File.GetHeight()), QSize(16, 8));
    EXPECT_GT(File.ScanLine(0)[2], 200);
    // 3 * 15 is the last of 16 pixels at three bytes each, and its byte 0 is blue.
    EXPECT_GT(File.ScanLine(0)[3 * 15], 200);
}

// The Data text an image writes into a fresh element, and its Format.
QByteArray SavedData(const TQVBitmap& ABitmap, QString* AFormat = nullptr)
{
    TXmlDocument Document(u"Graphic");
    ABitmap.SaveToNode(Document.Root());
    // Only used for non-empty pictures, which write both the Format attribute and the Data child.
    if (AFormat)
        *AFormat = Document.Root()->FindAttribute(u"Format")->GetValue();
    // Returns the decoded bytes, not the hex text, so they compare directly with file contents.
    return QByteArray::fromHex(Document.Root()->FindNode(u"Data")->GetValue().toLatin1());
}

// A picture read from a board or a file is written again as the very file it came from while its pixels
// stay as read; a changed picture, a picture that reads turned from a board, and other formats are written
// as PNG made from the pixels.
TEST_F(TQVBitmapTest, SavingKeepsTheFileAPictureWasReadFrom)
{
    // Sources: a 40 x 30 pattern, a flat JPEG and BMP written by Qt, the pattern's PNG bytes and
    // file, and the EXIF-turned fixture JPEG.
    QTemporaryDir Dir;
    TQVBitmap Pattern;
    PaintPattern(Pattern, 40, 30);
    QImage Photo(40, 30, QImage::Format_RGB32);
    Photo.fill(0xFF336699);
    const QString JpegFile = Dir.filePath(QStringLiteral("photo.jpg"));
    const QString BmpFile = Dir.filePath(QStringLiteral("photo.bmp"));
    ASSERT_TRUE(Photo.save(JpegFile, "JPEG", 50));
    ASSERT_TRUE(Photo.save(BmpFile, "BMP"));
    const QByteArray Jpeg = ReadFile(JpegFile);
    const QByteArray Png = EncodePNG(Pattern);
    const QString PngFile = Dir.filePath(QStringLiteral("pattern.png"));
    WriteFile(PngFile, Png);
    const QByteArray Turned = ReadFile(Fixtures + "ExifRotated.jpg");
    // Loads raw bytes as a board element would hold them, always under Format PNG whatever they
    // are.
    const auto FromNode = [](TQVBitmap& ABitmap, const QByteArray& ABytes) {
        const QByteArray Hex = ABytes.toHex();
        ABitmap.LoadFromNode(TPictureNode("PNG", &Hex).Node());
    };
    struct TCase {
        const char* Name;
        std::function<void(TQVBitmap&)> Make;
        QByteArray Kept; // empty: a PNG of the pixels
        const char* Format = "PNG";
    };
    // Expectations: bytes read from a node are written back as they came, with their own Format,
    // even a turned JPEG; of files, only an unturned JPEG and a PNG are kept. A turned file, a
    // BMP, a changed pixel and a depth conversion all fall back to a PNG of the pixels, while
    // Assign carries the kept bytes over to the copy.
    const TCase Cases[] = {
        {"JPEG from a board", [&](TQVBitmap& B) { FromNode(B, Jpeg); }, Jpeg, "JPEG"},
        {"PNG from a board", [&](TQVBitmap& B) { FromNode(B, Png); }, Png},
        {"turned JPEG from a board", [&](TQVBitmap& B) { FromNode(B, Turned); }, Turned, "JPEG"},
        {"JPEG file", [&](TQVBitmap& B) { ASSERT_TRUE(B.LoadFromFile(JpegFile)); }, Jpeg, "JPEG"},
        {"PNG file", [&](TQVBitmap& B) { ASSERT_TRUE(B.LoadFromFile(PngFile)); }, Png},
        {"turned JPEG file", [&](TQVBitmap& B) { ASSERT_TRUE(B.LoadFromFile(Fixtures + "ExifRotated.jpg")); }, {}},
        {"BMP file", [&](TQVBitmap& B) { ASSERT_TRUE(B.LoadFromFile(BmpFile)); }, {}},
        {"JPEG from a board, one pixel changed",
         [&](TQVBitmap& B) {
             FromNode(B, Jpeg);
             // Flips one byte of row 3, enough to make the pixels differ from what was read.
             B.ScanLine(3)[5] ^= 0xFF;
         },
         {}},
        {"copy of a JPEG from a board",
         [&](TQVBitmap& B) {
             TQVBitmap Source;
             FromNode(Source, Jpeg);
             B.Assign(&Source);
         },
         Jpeg, "JPEG"},
        {"JPEG file, then converted", [&](TQVBitmap& B) {
             ASSERT_TRUE(B.LoadFromFile(JpegFile));
             ASSERT_TRUE(B.ConvertTo32Bits());
         }, {}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TQVBitmap Bitmap;
        Case.Make(Bitmap);
        ASSERT_FALSE(Bitmap.IsEmpty());
        QString Format;
        const QByteArray Data = SavedData(Bitmap, &Format);
        // Format names what Data holds.
        EXPECT_EQ(Format, QString::fromLatin1(Case.Format));
        // With nothing kept, the data must at least start with the PNG signature.
        if (!Case.Kept.isEmpty())
            EXPECT_EQ(Data, Case.Kept);
        else
            EXPECT_TRUE(Data.startsWith("\x89PNG"));
        // What was written reads back as the same pixels.
        TQVBitmap Back;
        FromNode(Back, Data);
        EXPECT_EQ(QSize(Back.GetWidth(), Back.GetHeight()), QSize(Bitmap.GetWidth(), Bitmap.GetHeight()));
        // Size is always compared, pixel bytes only at equal depth.
        if (Back.GetBPP() == Bitmap.GetBPP()) {
            EXPECT_EQ(Pixels(Back), Pixels(Bitmap));
        }
    }
}

// A board must open whatever one picture holds: any format FreeImage reads is taken, and a picture that
// cannot be read stays empty, keeping its data so that saving the board gives it back.
TEST_F(TQVBitmapTest, LoadFromNodeTakesAnyFormatAndNeverRaisesKeepingWhatItCannotRead)
{
    TQVBitmap Source;
    PaintPattern(Source);
    QByteArray TIFF;
    {
        QBuffer Buffer(&TIFF);
        Buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Source.SaveToStream(qifTIFF, &Buffer));
    }
    // Headers claiming sizes that the data behind them does not hold.
    const auto Sized = [&](quint32 AWidth, quint32 AHeight) {
        QByteArray PNG = EncodePNG(Source);
        // Bytes 16 and 20 are the big-endian width and height in the PNG IHDR chunk, right after
        // the 8-byte signature and the chunk's length and type.
        qToBigEndian(AWidth, PNG.data() + 16);
        qToBigEndian(AHeight, PNG.data() + 20);
        return PNG;
    };
    const struct {
        const char* name;
        QByteArray Hex;
        bool Loads;
        QByteArray Kept; // written back when it does not load
    } Rows[] = {
        {"TIFF", TIFF.toHex(), true, {}},
        {"PNG claiming 7072 x 7071", Sized(7072, 7071).toHex(), false, Sized(7072, 7071)},
        {"PNG claiming 16000 x 16001", Sized(16000, 16001).toHex(), false, Sized(16000, 16001)},
        {"PNG cut short", EncodePNG(Source).left(60).toHex(), false, EncodePNG(Source).left(60)},
        {"not hexadecimal", "not hexadecimal", false, {}},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.name);
        TQVBitmap Bitmap;
        // Starts non-empty, so a failed load must actively empty it.
        PaintPattern(Bitmap, 3, 2);
        EXPECT_NO_THROW(Bitmap.LoadFromNode(TPictureNode("PNG", &Row.Hex).Node()));
        EXPECT_EQ(Bitmap.LoadFailed(), !Row.Loads);
        if (Row.Loads) {
            EXPECT_EQ(Pixels(Bitmap), Pixels(Source));
            continue;
        }
        EXPECT_TRUE(Bitmap.IsEmpty());
        TXmlDocument Saved(u"Graphic");
        Bitmap.SaveToNode(Saved.Root());
        const TXmlNode* Data = Saved.Root()->FindNode(u"Data");
        // When Data is absent the expected bytes must be empty, as in the non-hex row.
        EXPECT_EQ(Data ? QByteArray::fromHex(Data->GetValue().toLatin1()) : QByteArray(), Row.Kept);
    }
    // Pictures at the caps load.
    for (const QSize& Size : {QSize(16384, 1), QSize(1, 16384)}) {
        TQVBitmap Long, Loaded;
        ASSERT_TRUE(Long.New(Size.width(), Size.height(), 8));
        const QByteArray Data = EncodePNG(Long).toHex();
        Loaded.LoadFromNode(TPictureNode("PNG", &Data).Node());
        EXPECT_EQ(QSize(Loaded.GetWidth(), Loaded.GetHeight()), Size);
    }
}

// LoadFromOutside returns false and leaves the pixels alone for a TIFF, a width of 16385, a cut
// PNG, non-picture bytes and empty data, and loads a plain PNG.
TEST_F(TQVBitmapTest, OutsidePicturesLoadOnlyWithinTheCapsAndNeverRaise)
{
    TQVBitmap Source;
    PaintPattern(Source);
    QByteArray TIFF;
    {
        QBuffer Buffer(&TIFF);
        Buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Source.SaveToStream(qifTIFF, &Buffer));
    }
    QByteArray Huge = EncodePNG(Source);
    // Only the width is rewritten, one past the 16384 that loads from a node above, keeping the
    // original height of 5.
    qToBigEndian(quint32(16385), Huge.data() + 16);
    const struct {
        const char* name;
        QByteArray Data;
    } Refused[] = {{"other format", TIFF},
                   {"beyond the caps", Huge},
                   {"cut short", EncodePNG(Source).left(60)},
                   {"no picture", QByteArray("not a picture at all")},
                   {"empty", QByteArray()}};
    for (const auto& Case : Refused) {
        TQVBitmap Bitmap;
        PaintPattern(Bitmap, 3, 2);
        const QByteArray Before = Pixels(Bitmap);
        EXPECT_FALSE(Bitmap.LoadFromOutside(Case.Data)) << Case.name;
        EXPECT_EQ(Pixels(Bitmap), Before) << Case.name;
    }
    TQVBitmap Loaded;
    ASSERT_TRUE(Loaded.LoadFromOutside(EncodePNG(Source)));
    EXPECT_EQ(Pixels(Loaded), Pixels(Source));
}

// A missing file and non-picture bytes give false; a cut PNG raises EFreeImageException whose
// message starts with "PNG: "; after all three the pattern's pixels are unchanged.
TEST_F(TQVBitmapTest, FailedLoadKeepsTheImageAndReportsFreeImagesReason)
{
    TQVBitmap Bitmap;
    PaintPattern(Bitmap);
    const QByteArray Before = Pixels(Bitmap);
    EXPECT_FALSE(Bitmap.LoadFromFile(Fixtures + "missing.png"));
    QByteArray Garbage("not a picture at all");
    QBuffer Buffer(&Garbage);
    Buffer.open(QIODevice::ReadOnly);
    EXPECT_FALSE(Bitmap.LoadFromStream(&Buffer));

    // Encoded from the pattern itself and cut to 60 bytes, past the 8-byte signature and the
    // 25-byte IHDR chunk.
    QByteArray Cut = EncodePNG(Bitmap);
    Cut.truncate(60);
    QBuffer CutBuffer(&Cut);
    CutBuffer.open(QIODevice::ReadOnly);
    try {
        Bitmap.LoadFromStream(&CutBuffer);
        ADD_FAILURE() << "a cut PNG gave no reason";
    } catch (const EFreeImageException& E) {
        EXPECT_TRUE(E.Message().startsWith("PNG: ")) << E.what();
    }
    EXPECT_EQ(Pixels(Bitmap), Before);
}

// A damaged JPEG fixture whose decoding only warns must still load at its full 48 x 48 size.
TEST_F(TQVBitmapTest, DamagedJpegWithAWarningStillLoads)
{
    TQVBitmap Bitmap;
    EXPECT_TRUE(Bitmap.LoadFromFile(Fixtures + "Truncated.jpg"));
    EXPECT_EQ(QSize(Bitmap.GetWidth(), Bitmap.GetHeight()), QSize(48, 48));
}

// LoadFromStream reads from the stream's current position: the seek skips the six bytes of
// "prefix", so reading starts where the PNG starts.
TEST_F(TQVBitmapTest, StreamsLoadFromTheirPosition)
{
    TQVBitmap Source;
    PaintPattern(Source);
    QByteArray Data = "prefix" + EncodePNG(Source);
    QBuffer Buffer(&Data);
    Buffer.open(QIODevice::ReadOnly);
    Buffer.seek(6);
    TQVBitmap Loaded;
    ASSERT_TRUE(Loaded.LoadFromStream(&Buffer));
    EXPECT_EQ(Pixels(Loaded), Pixels(Source));
}

// A file name outside Latin-1 must save and load the same pixels.
TEST_F(TQVBitmapTest, ChineseFileNamesRoundTrip)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("黑板图片.png"));
    TQVBitmap Source;
    PaintPattern(Source);
    ASSERT_TRUE(Source.SaveToFile(Name));
    TQVBitmap Loaded;
    ASSERT_TRUE(Loaded.LoadFromFile(Name));
    EXPECT_EQ(Pixels(Loaded), Pixels(Source));
}

// A save that cannot happen returns false and leaves an existing file alone: an empty picture as
// PNG, and the 24-bit pattern as HDR. A destination that is a directory throws EWriteError, and an
// unknown suffix returns false and creates nothing.
TEST_F(TQVBitmapTest, FailedSaveLeavesTheOldFileAlone)
{
    QTemporaryDir Dir;
    TQVBitmap Picture, Empty;
    PaintPattern(Picture);
    for (const char* Suffix : {"png", "hdr"}) {
        const QString Name = Dir.filePath(QStringLiteral("old.") + Suffix);
        QFile File(Name);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write("old contents");
        File.close();
        // An empty image, and a format that takes no depth of this picture.
        EXPECT_FALSE((Suffix == QByteArray("png") ? Empty : Picture).SaveToFile(Name)) << Suffix;
        EXPECT_EQ(ReadFile(Name), "old contents");
    }
    // A write that fails is reported.
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder.png"));
    EXPECT_THROW(Picture.SaveToFile(Dir.filePath("folder.png")), EWriteError);
    EXPECT_FALSE(Picture.SaveToFile(Dir.filePath("picture.unknownformat")));
    EXPECT_FALSE(QFile::exists(Dir.filePath("picture.unknownformat")));
    // Counting files, hidden ones included, must find only old.png and old.hdr, so these saves
    // leave no other file in the folder.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Each 9 x 6 picture is converted to the source format, saved to a buffer and read back, and the
// bitmap's own format must be unchanged by saving. The table records the depth written: GIF 8 from
// any source, JPEG 24 from 555 and 8 from 1 bit, PNG 4, 8 and 24 from 4-bit, 8-bit and 565, and
// BMP 32 from 32.
TEST_F(TQVBitmapTest, SavingPicksTheFirstDepthTheFormatTakes)
{
    struct TCase {
        TQVPixelFormat Source;
        TQVImageFormat Format;
        int WrittenBpp;
    };
    const TCase Cases[] = {
        {TQVBitmap::qpf32bit, qifGIF, 8},     {TQVBitmap::qpf24bit, qifGIF, 8},
        {TQVBitmap::qpf16bit565, qifGIF, 8},  {TQVBitmap::qpf16bit555, qifJPEG, 24},
        {TQVBitmap::qpf1bit, qifJPEG, 8},     {TQVBitmap::qpf4bit, qifPNG, 4},
        {TQVBitmap::qpf16bit565, qifPNG, 24}, {TQVBitmap::qpf8bit, qifPNG, 8},
        {TQVBitmap::qpf32bit, qifBMP, 32},
    };
    for (const TCase& Case : Cases) {
        TQVBitmap Bitmap;
        Paint(Bitmap, 9, 6, 24,
              [](quint8* P, int X, int Y) { P[0] = quint8(X * 27), P[1] = quint8(Y * 40); });
        Bitmap.SetQVPixelFormat(Case.Source);
        ASSERT_EQ(Bitmap.GetQVPixelFormat(), Case.Source);
        QByteArray Data;
        QBuffer Buffer(&Data);
        // ReadWrite, so the same buffer can be rewound and read after writing.
        Buffer.open(QIODevice::ReadWrite);
        ASSERT_TRUE(Bitmap.SaveToStream(Case.Format, &Buffer)) << Case.Source << " as " << Case.Format;
        EXPECT_EQ(Bitmap.GetQVPixelFormat(), Case.Source);
        Buffer.seek(0);
        TQVBitmap Written;
        ASSERT_TRUE(Written.LoadFromStream(&Buffer));
        EXPECT_EQ(Written.GetBPP(), Case.WrittenBpp) << Case.Source << " as " << Case.Format;
    }
}

// New reports 1, 4, 8, 24 and 32 bits by their formats, conversions to 16 bits by their 555 or 565
// layout, and a plain 16-bit New as qpfUnknown; setting a format converts, except that qpfUnknown
// leaves the current one.
TEST_F(TQVBitmapTest, PixelFormatReadsAndConverts)
{
    struct TCase {
        std::function<bool(TQVBitmap&)> Make;
        TQVPixelFormat Expected;
    };
    const TCase Cases[] = {
        {[](TQVBitmap& B) { return B.New(2, 2, 1); }, TQVBitmap::qpf1bit},
        {[](TQVBitmap& B) { return B.New(2, 2, 4); }, TQVBitmap::qpf4bit},
        {[](TQVBitmap& B) { return B.New(2, 2, 8); }, TQVBitmap::qpf8bit},
        {[](TQVBitmap& B) { return B.New(2, 2, 24) && B.ConvertTo16Bits555(); }, TQVBitmap::qpf16bit555},
        {[](TQVBitmap& B) { return B.New(2, 2, 24) && B.ConvertTo16Bits565(); }, TQVBitmap::qpf16bit565},
        {[](TQVBitmap& B) { return B.New(2, 2, 16); }, TQVBitmap::qpfUnknown}, // no colour masks
        {[](TQVBitmap& B) { return B.New(2, 2, 24); }, TQVBitmap::qpf24bit},
        {[](TQVBitmap& B) { return B.New(2, 2, 32); }, TQVBitmap::qpf32bit},
    };
    for (const TCase& Case : Cases) {
        TQVBitmap Bitmap;
        ASSERT_TRUE(Case.Make(Bitmap));
        EXPECT_EQ(Bitmap.GetQVPixelFormat(), Case.Expected) << Bitmap.GetBPP();
    }
    TQVBitmap Bitmap;
    ASSERT_TRUE(Bitmap.New(2, 2, 24) && Bitmap.ConvertTo16Bits565());
    // Starting from 565, the list steps through the depths up and down and repeats qpf24bit.
    for (const TQVPixelFormat Format :
         {TQVBitmap::qpfUnknown, TQVBitmap::qpf24bit, TQVBitmap::qpf1bit, TQVBitmap::qpf32bit,
          TQVBitmap::qpf16bit555, TQVBitmap::qpf24bit, TQVBitmap::qpf8bit, TQVBitmap::qpf4bit}) {
        const TQVPixelFormat Before = Bitmap.GetQVPixelFormat();
        Bitmap.SetQVPixelFormat(Format);
        EXPECT_EQ(Bitmap.GetQVPixelFormat(), Format == TQVBitmap::qpfUnknown ? Before : Format);
    }
}

// Two paths to 8 bits: Wu quantisation keeps pure red in the palette, while ConvertTo8Bits gives a
// grey whose red equals its green; neither path changes the 24-bit source.
TEST_F(TQVBitmapTest, EightBitsKeepColoursOnlyThroughTheQuantiser)
{
    TQVBitmap Photo, Quantised, Grey;
    // Pixel 0 is pure red, pixel 1 pure green, the rest black.
    Paint(Photo, 4, 1, 24, [](quint8* P, int X, int) { P[2] = X == 0 ? 255 : 0, P[1] = X == 1 ? 255 : 0; });
    ASSERT_TRUE(Photo.ColorQuantize(quWuQuant, &Quantised));
    ASSERT_TRUE(Photo.ConvertTo8Bits(&Grey));
    // The pixel's byte is an index into the palette, which gives its colour.
    const TQVRGBQuad Red = Quantised.GetPalette()[Quantised.ScanLine(0)[0]];
    EXPECT_EQ(Red.Red, 255);
    EXPECT_EQ(Red.Green, 0);
    const TQVRGBQuad GreyRed = Grey.GetPalette()[Grey.ScanLine(0)[0]];
    EXPECT_EQ(GreyRed.Red, GreyRed.Green);
    EXPECT_EQ(Photo.GetBPP(), 24);
}

// ConvertTo8Bits on a 32-bit picture gives transparent pixels a palette index no opaque pixel
// uses, and reports -1 when the opaque greys already fill all 256.
TEST_F(TQVBitmapTest, TranslucentPixelsGetAnUnusedTransparentIndex)
{
    // Left half transparent, right half opaque grey levels; the wide case uses all 256 of them.
    for (const int Levels : {4, 256}) {
        TQVBitmap Bitmap, Converted;
        Paint(Bitmap, 2 * Levels, 2, 32, [Levels](quint8* P, int X, int) {
            // Transparent pixels are black with alpha 0; opaque ones count up from grey 0, so with
            // 4 levels the greys 0..3 leave other indexes free.
            const quint8 Grey = X < Levels ? 0 : quint8(X - Levels);
            P[0] = P[1] = P[2] = Grey;
            P[3] = X < Levels ? 0 : 255;
        });
        ASSERT_TRUE(Bitmap.ConvertTo8Bits(&Converted));
        const int Index = Converted.GetTransparentIndex();
        if (Levels == 256) {
            EXPECT_EQ(Index, -1);
            continue;
        }
        ASSERT_GE(Index, 0);
        for (int X = 0; X < 2 * Levels; ++X)
            EXPECT_EQ(Converted.ScanLine(1)[X] == Index, X < Levels) << X;
        EXPECT_EQ(qAlpha(Converted.GPBitmap()->color(Index)), 0);
    }
}

// With a destination, Rescale and ConvertTo24Bits leave the source alone, and a 24-bit source
// converted to 24 bits gives equal pixels. In place, Rescale changes the size while GPBitmap keeps
// handing out the same QImage, now resized. An empty bitmap fails both and leaves Dest as it was,
// still 7 wide.
TEST_F(TQVBitmapTest, ConversionsAndRescaleGoToTheDestinationOrInPlace)
{
    TQVBitmap Bitmap, Dest;
    PaintPattern(Bitmap);
    QImage* View = Bitmap.GPBitmap();
    ASSERT_TRUE(Bitmap.Rescale(14, 10, rfBox, &Dest));
    EXPECT_EQ(Bitmap.GetWidth(), 7);
    EXPECT_EQ(Dest.GetWidth(), 14);
    ASSERT_TRUE(Bitmap.ConvertTo24Bits(&Dest));
    EXPECT_EQ(Pixels(Dest), Pixels(Bitmap));

    ASSERT_TRUE(Bitmap.Rescale(3, 2, rfBSpline));
    EXPECT_EQ(QSize(Bitmap.GetWidth(), Bitmap.GetHeight()), QSize(3, 2));
    EXPECT_EQ(Bitmap.GPBitmap(), View);
    EXPECT_EQ(View->size(), QSize(3, 2));

    TQVBitmap Empty;
    EXPECT_FALSE(Empty.Rescale(3, 3, rfBox));
    EXPECT_FALSE(Empty.ConvertTo32Bits(&Dest));
    EXPECT_EQ(Dest.GetWidth(), 7);
}

TEST_F(TQVBitmapTest, SixteenBitGreyscaleLoadsAsEightBits)
{
    // A 4 x 1 16-bit grey FreeImage bitmap holding 0, 20000, 40000 and 60000, saved as PNG into
    // FreeImage memory.
    FIBITMAP* Grey = FreeImage_AllocateT(FIT_UINT16, 4, 1);
    for (int X = 0; X < 4; ++X)
        reinterpret_cast<quint16*>(FreeImage_GetScanLine(Grey, 0))[X] = quint16(X * 20000);
    FIMEMORY* Memory = FreeImage_OpenMemory();
    ASSERT_TRUE(FreeImage_SaveToMemory(FIF_PNG, Grey, Memory));
    BYTE* Data;
    DWORD Size;
    FreeImage_AcquireMemory(Memory, &Data, &Size);
    // The QByteArray constructor copies the bytes, which must happen before CloseMemory frees the
    // memory the acquired pointer points into.
    QByteArray PNG(reinterpret_cast<const char*>(Data), qsizetype(Size));
    FreeImage_CloseMemory(Memory);
    FreeImage_Unload(Grey);

    QBuffer Buffer(&PNG);
    Buffer.open(QIODevice::ReadOnly);
    TQVBitmap Bitmap;
    ASSERT_TRUE(Bitmap.LoadFromStream(&Buffer));
    EXPECT_EQ(Bitmap.GetQVPixelFormat(), TQVBitmap::qpf8bit);
    // As it looks, by its high byte: stretching its range would turn a flat grey white.
    EXPECT_EQ(Bitmap.ScanLine(0)[0], 0);
    EXPECT_EQ(Bitmap.ScanLine(0)[3], 60000 >> 8);
}

// For QImage formats of 1, 8, 16, 24 and 32 bits, Assign must take the depth and AssignTo must
// give back an equal QImage.
TEST_F(TQVBitmapTest, QImagesRoundTripAtEveryDepthWithAView)
{
    struct TCase {
        QImage::Format Format;
        int Bpp;
    };
    for (const TCase& Case : {TCase{QImage::Format_Mono, 1},
                              {QImage::Format_Indexed8, 8},
                              {QImage::Format_RGB16, 16},
                              {QImage::Format_BGR888, 24},
                              {QImage::Format_ARGB32, 32}}) {
        QImage Source(13, 5, Case.Format);
        // At 1 bit these two entries, one translucent, are the colour table; at 8 bits they are
        // dropped and 256 entries follow, entry 5 half transparent, so palette alpha is part of
        // the round trip.
        QList<QRgb> Colors{qRgb(9, 8, 7), qRgba(1, 2, 3, 40)};
        if (Case.Bpp == 8)
            for (int I = 0; I < 256; ++I)
                Colors.append(qRgba(I, 255 - I, 7, I == 5 ? 128 : 255));
        if (Case.Bpp <= 8)
            Source.setColorTable(Colors.mid(Case.Bpp == 8 ? 2 : 0));
        for (int Y = 0; Y < 5; ++Y)
            for (int X = 0; X < Source.bytesPerLine(); ++X)
                Source.scanLine(Y)[X] = quint8(X * 7 + Y * 31);
        TQVBitmap Bitmap;
        Bitmap.Assign(Source);
        EXPECT_EQ(Bitmap.GetBPP(), Case.Bpp);
        QImage Back;
        Bitmap.AssignTo(Back);
        EXPECT_EQ(Back, Source) << Case.Bpp;
    }
}

// Premultiplied ARGB arrives as 32 bits keeping alpha 128; RGB888 arrives as 24 bits with blue, 3,
// in the first byte.
TEST_F(TQVBitmapTest, OtherQImageFormatsComeInAtTheirAlpha)
{
    QImage Premultiplied(3, 3, QImage::Format_ARGB32_Premultiplied);
    Premultiplied.fill(qRgba(0, 0, 100, 128));
    QImage RGB(3, 3, QImage::Format_RGB888);
    RGB.fill(QColor(1, 2, 3));
    TQVBitmap Bitmap;
    Bitmap.Assign(Premultiplied);
    EXPECT_EQ(Bitmap.GetBPP(), 32);
    EXPECT_EQ(Bitmap.ScanLine(2)[3], 128);
    Bitmap.Assign(RGB);
    EXPECT_EQ(Bitmap.GetBPP(), 24);
    EXPECT_EQ(Bitmap.ScanLine(2)[0], 3);
}

// A 4-bit picture leaves as an Indexed8 QImage, one byte a pixel, high nibble first: 0x12 gives
// indexes 1 and 2, and the high nibble of 0xF0 gives 15 for the third pixel.
TEST_F(TQVBitmapTest, FourBitImagesLeaveAsEightBitQImages)
{
    TQVBitmap Bitmap;
    ASSERT_TRUE(Bitmap.New(3, 1, 4));
    Bitmap.ScanLine(0)[0] = 0x12;
    Bitmap.ScanLine(0)[1] = 0xF0;
    QImage Image;
    ASSERT_TRUE(Bitmap.AssignToBitmap(Image));
    EXPECT_EQ(Image.format(), QImage::Format_Indexed8);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(Image.constScanLine(0)), 3),
              QByteArray("\x01\x02\x0F", 3));
}

TEST_F(TQVBitmapTest, FourBitPicturesDrawLikeAnyOther)
{
    // A 4 x 2 BMP of 4 bits a pixel: indexes 0..7 from the top left, palette entry I = (I * 30, 255 - I, 7).
    QTemporaryDir Dir;
    const QString Name = Dir.filePath("sixteen.bmp");
    // Built with FreeImage directly so the file is 4 bits a pixel.
    FIBITMAP* Source = FreeImage_Allocate(4, 2, 4);
    ASSERT_NE(Source, nullptr);
    RGBQUAD* Palette = FreeImage_GetPalette(Source);
    for (int I = 0; I < 16; ++I)
        Palette[I] = {7, BYTE(255 - I), BYTE(I * 30), 0};
    for (int Y = 0; Y < 2; ++Y) {
        BYTE* Line = FreeImage_GetScanLine(Source, 1 - Y); // FreeImage's rows run bottom-up
        // Two pixels a byte, high nibble first: row Y holds indexes Y * 4 to Y * 4 + 3.
        Line[0] = BYTE((Y * 4) << 4 | (Y * 4 + 1));
        Line[1] = BYTE((Y * 4 + 2) << 4 | (Y * 4 + 3));
    }
    ASSERT_TRUE(FreeImage_Save(FIF_BMP, Source, Name.toLocal8Bit().constData()));
    FreeImage_Unload(Source);

    TQVBitmap Bitmap;
    ASSERT_TRUE(Bitmap.LoadFromFile(Name));
    EXPECT_EQ(Bitmap.GetBPP(), 4);
    EXPECT_EQ(Bitmap.GetQVPixelFormat(), TQVBitmap::qpf4bit);
    auto Colour = [](int AIndex) { return qRgb(AIndex * 30, 255 - AIndex, 7); };
    // Asks for the view on each draw, so a later call sees the current pixels and transparent
    // index; the picture lands at 2, 1 on a white 8 x 5 canvas.
    auto Draw = [&] {
        QImage Canvas(8, 5, QImage::Format_ARGB32);
        Canvas.fill(Qt::white);
        QImage* View = Bitmap.GPBitmap();
        if (View) {
            TGPGraphics Graphics(&Canvas);
            Graphics.DrawImage(*View, 2, 1);
        }
        return Canvas;
    };
    QImage Drawn = Draw();
    ASSERT_NE(Bitmap.GPBitmap(), nullptr);
    // The view is an 8-bit paletted QImage while GetBPP still reports 4.
    EXPECT_EQ(Bitmap.GetGPPixelFormat(), QImage::Format_Indexed8);
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 4; ++X)
            EXPECT_EQ(Drawn.pixel(2 + X, 1 + Y), Colour(Y * 4 + X)) << X << "," << Y;
    // Pixels just left and right of the drawn area stay white.
    EXPECT_EQ(Drawn.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(Drawn.pixel(6, 1), qRgb(255, 255, 255));

    // The view shows the pixels and the transparent index as they are now.
    Bitmap.ScanLine(0)[0] = 0x95;
    // The top row now starts with indexes 9 and 5, and index 5 is also the lower row's second
    // pixel, so both go transparent and show the white canvas.
    Bitmap.SetTransparentIndex(5);
    Drawn = Draw();
    EXPECT_EQ(Drawn.pixel(2, 1), Colour(9));
    EXPECT_EQ(Drawn.pixel(3, 1), qRgb(255, 255, 255)) << "index 5, transparent";
    EXPECT_EQ(Drawn.pixel(3, 2), qRgb(255, 255, 255)) << "index 5, transparent";
    EXPECT_EQ(Drawn.pixel(4, 2), Colour(6));
    EXPECT_EQ(Bitmap.GetBPP(), 4);
}

// A 32-bit picture with varying alpha goes out as PNG and comes back unchanged, and GIF output
// leaves the bitmap at 32 bits. An assigned JPEG keeps its stored 16 x 8 size, and a 32-bit
// picture still goes out as JPEG. An empty bitmap clears the data, and empty PNG data leaves the
// pixels alone.
TEST_F(TQVBitmapTest, EncodedGraphicsExchange)
{
    TQVBitmap Bitmap;
    Paint(Bitmap, 4, 2, 32, [](quint8* P, int X, int) { P[0] = 50, P[3] = quint8(X * 60); });

    TQVEncodedGraphic PNG{gkPNG, {}};
    Bitmap.AssignTo(PNG);
    EXPECT_EQ(quint8(PNG.Data[25]), 6); // colour type: RGB with alpha
    TQVBitmap FromPNG;
    FromPNG.Assign(PNG);
    EXPECT_EQ(Pixels(FromPNG), Pixels(Bitmap));

    TQVEncodedGraphic GIF{gkGIF, {}};
    Bitmap.AssignTo(GIF);
    EXPECT_TRUE(GIF.Data.startsWith("GIF"));
    EXPECT_EQ(Bitmap.GetBPP(), 32);

    TQVEncodedGraphic JPEG{gkJPEG, ReadFile(Fixtures + "ExifRotated.jpg")};
    TQVBitmap FromJPEG;
    FromJPEG.Assign(JPEG);
    EXPECT_EQ(QSize(FromJPEG.GetWidth(), FromJPEG.GetHeight()), QSize(16, 8));
    FromJPEG.ConvertTo32Bits();
    FromJPEG.AssignTo(JPEG);
    // Starts with the JPEG start-of-image marker.
    EXPECT_TRUE(JPEG.Data.startsWith("\xFF\xD8"));

    TQVBitmap Empty;
    Empty.AssignTo(JPEG);
    EXPECT_TRUE(JPEG.Data.isEmpty());
    const QByteArray Before = Pixels(FromPNG);
    FromPNG.Assign(TQVEncodedGraphic{gkPNG, {}});
    EXPECT_EQ(Pixels(FromPNG), Before);
}

// Assign copies pixels, so changing the copy leaves the source alone, and an empty source changes
// nothing in either direction. Clone gives an equal copy, and assigning to an unrelated class
// raises EConvertError naming both classes.
TEST_F(TQVBitmapTest, AssignCopiesBitmapsAndRefusesForeignDestinations)
{
    TQVBitmap Source, Copy, Empty;
    PaintPattern(Source);
    Copy.Assign(&Source);
    EXPECT_EQ(Pixels(Copy), Pixels(Source));
    Copy.ScanLine(0)[0] ^= 0xFF;
    EXPECT_NE(Pixels(Copy), Pixels(Source));

    Copy.Assign(&Empty);
    Empty.AssignTo(&Copy);
    EXPECT_EQ(Copy.GetWidth(), 7);

    // Clone's result is owned by the caller, held here by unique_ptr after a cast back to
    // TQVBitmap.
    std::unique_ptr<TQVBitmap> Clone(static_cast<TQVBitmap*>(Source.Clone()));
    EXPECT_EQ(Pixels(*Clone), Pixels(Source));

    TQVPointF Point;
    try {
        Source.AssignTo(&Point);
        ADD_FAILURE() << "assigned to a foreign class";
    } catch (const EConvertError& E) {
        EXPECT_STREQ(E.what(), "Cannot assign a TQVBitmap to a TQVPointF");
    }
}

// FitGPRect scales Src to fit Dst, up or down, keeping its proportions and centring it, or with
// CenterOnly only centres it unscaled; any zero or negative size gives an empty rectangle.
// ScaleToFit and ScaleSizeF do the same for sizes.
TEST(QVBitmapFitting, EveryExample)
{
    struct TCase {
        TGPRect Src, Dst;
        bool CenterOnly;
        TGPRect Expected;
    };
    // Traced: 640 x 480 into 400 x 200 is limited by height, so the width is 640 * 200 / 480 =
    // 266.67, seen as 267, with x = 66. Centring 100 x 50 in 10, 20, 300, 200 gives 10 + 100 and
    // 20 + 75; scaled, it becomes 300 x 150 at y 20 + 25. A height of 1.5 becomes 2 at y 49, and
    // 0.5 becomes 0 at y 50; 100000 * 60000 passes 32 bits, yet the result is exactly 60000 x
    // 30000 at y 15000.
    const TCase Cases[] = {
        {{0, 0, 640, 480}, {0, 0, 400, 200}, false, {66, 0, 267, 200}},
        {{0, 0, 300, 100}, {10, 20, 150, 150}, false, {10, 70, 150, 50}},
        {{0, 0, 100, 50}, {10, 20, 300, 200}, true, {110, 95, 100, 50}},
        {{0, 0, 100, 50}, {10, 20, 300, 200}, false, {10, 45, 300, 150}},
        {{0, 0, 0, 50}, {0, 0, 300, 200}, false, {}},
        {{0, 0, 100, 0}, {0, 0, 300, 200}, false, {}},
        {{0, 0, 100, 50}, {0, 0, 300, 0}, false, {}},
        {{0, 0, 400, 300}, {0, 0, 800, 600}, false, {0, 0, 800, 600}},
        {{0, 0, 2, 3}, {0, 0, 1, 100}, false, {0, 49, 1, 2}},
        {{0, 0, 2, 1}, {0, 0, 1, 100}, false, {0, 50, 1, 0}},
        // Products beyond 32 bits, and negative sizes.
        {{0, 0, 100000, 50000}, {0, 0, 60000, 60000}, false, {0, 15000, 60000, 30000}},
        {{0, 0, -100, 50}, {0, 0, 300, 200}, true, {}},
        {{0, 0, 100, 50}, {0, 0, 300, -200}, false, {}},
    };
    for (const TCase& Case : Cases) {
        const TGPRect R = FitGPRect(Case.Src, Case.Dst, Case.CenterOnly);
        EXPECT_EQ(R, Case.Expected) << Case.Src.Width << "x" << Case.Src.Height << " -> " << R.X << "," << R.Y
                                    << "," << R.Width << "," << R.Height;
    }
    EXPECT_EQ(ScaleToFit(QSize(2, 3), QSize(1, 100)), QSize(1, 2));
    EXPECT_EQ(ScaleToFit(QSize(2, 1), QSize(1, 100)), QSize(1, 0));
    EXPECT_EQ(ScaleToFit(QSize(-2, 1), QSize(1, 100)), QSize(0, 0));
    // A width this small, or any negative size, gives an empty TQVSizeF.
    EXPECT_EQ(ScaleSizeF({0.00005f, 10}, {100, 100}), TQVSizeF{});
    EXPECT_EQ(ScaleSizeF({400, 300}, {800, 600}), (TQVSizeF{800, 600}));
    // The expected width is 640 * 200 / 480 worked out in double and stored as float, so
    // ScaleSizeF, unlike FitGPRect, does not round to whole units.
    EXPECT_EQ(ScaleSizeF({640, 480}, {400, 200}), (TQVSizeF{float(640.0 * 200 / 480), 200}));
    EXPECT_EQ(ScaleSizeF({300, 100}, {150, 150}), (TQVSizeF{150, 50}));
    EXPECT_EQ(ScaleSizeF({300, -100}, {150, 150}), TQVSizeF{});
}

} // namespace
