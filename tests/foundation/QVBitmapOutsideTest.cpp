/*
 * Tests how TQVBitmap takes pictures from outside: LoadFromOutside reads raw bytes, with a
 * thumbnail side shifted left 16 bits in its flag as the rows use it, LoadPictureFile reads a
 * file, and LoadFromNode reads a board element whose Data holds the bytes as hex. Helpers build
 * pictures with Qt or FreeImage, using one-bit or grey formats so huge ones stay cheap. The tests
 * hold the loaders to the decoded-pixel limit and the stored-side limit, reducing rather than
 * refusing where a format allows. They also check EXIF orientation, refusal of progressive JPEGs,
 * pictures that cannot be read, and a TQVPictureBudget that defers decoding until Finish and
 * shares its pixels among pictures.
 */
#include "QVBitmap.h"
#include "QVXmlUtils.h"

#include "FileTestSupport.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTransform>

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace {

// Pictures made as cheaply as their size allows: one bit a pixel packs and decodes fast at any size.
QByteArray Encoded(const QImage& AImage, const char* AFormat)
{
    // Encodes into memory through a QBuffer; a failed save is flagged but still returns whatever
    // was written.
    QByteArray Result;
    QBuffer Buffer(&Result);
    Buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(AImage.save(&Buffer, AFormat));
    return Result;
}

QByteArray MonoPNG(int AWidth, int AHeight)
{
    // Format_Mono keeps one bit a pixel, so even 10000 × 5000 takes little memory to build and
    // encode.
    QImage Image(AWidth, AHeight, QImage::Format_Mono);
    Image.fill(1);
    return Encoded(Image, "PNG");
}

QByteArray GreyJPEG(int AWidth, int AHeight)
{
    QImage Image(AWidth, AHeight, QImage::Format_Grayscale8);
    Image.fill(128);
    return Encoded(Image, "JPEG");
}

QByteArray TIFF(int AWidth, int AHeight)
{
    // The TIFF is written by TQVBitmap itself from a blank 24-bit bitmap.
    TQVBitmap Bitmap;
    EXPECT_TRUE(Bitmap.New(AWidth, AHeight, 24));
    QByteArray Result;
    QBuffer Buffer(&Result);
    Buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Bitmap.SaveToStream(qifTIFF, &Buffer));
    return Result;
}

// A picture made with FreeImage in the given format; the image is released.
QByteArray FreeImageFile(FIBITMAP* AImage, FREE_IMAGE_FORMAT AFormat)
{
    FIMEMORY* Memory = FreeImage_OpenMemory();
    EXPECT_TRUE(FreeImage_SaveToMemory(AFormat, AImage, Memory, 0));
    BYTE* Data = nullptr;
    DWORD Size = 0;
    FreeImage_AcquireMemory(Memory, &Data, &Size);
    // The bytes are copied out because the pointer from FreeImage_AcquireMemory belongs to the
    // memory stream, which CloseMemory frees.
    const QByteArray Result(reinterpret_cast<const char*>(Data), qsizetype(Size));
    FreeImage_CloseMemory(Memory);
    // Unloading here lets rows write FreeImageFile(FilledImage(...)) with nothing left to free.
    FreeImage_Unload(AImage);
    return Result;
}

// An image of FreeImage's type AType whose every pixel holds the given bytes.
FIBITMAP* FilledImage(FREE_IMAGE_TYPE AType, int AWidth, int AHeight, int ABpp, const QByteArray& APixel)
{
    // Each pixel takes APixel.size() bytes at X times that size, so ABpp must equal eight times
    // the pixel's byte count, 48 for the six bytes of an RGB16 pixel.
    FIBITMAP* Image = FreeImage_AllocateT(AType, AWidth, AHeight, ABpp);
    for (int Y = 0; Y < AHeight; ++Y)
        for (int X = 0; X < AWidth; ++X)
            std::memcpy(FreeImage_GetScanLine(Image, Y) + X * APixel.size(), APixel.constData(), size_t(APixel.size()));
    return Image;
}

QByteArray Words(std::initializer_list<quint16> AValues)
{
    QByteArray Result;
    for (const quint16 Value : AValues)
        Result.append(reinterpret_cast<const char*>(&Value), 2);
    return Result;
}

// An element of a board holding the data as a picture.
struct TPictureElement {
    // The root is named Graphic; Format says PNG unless told otherwise, so the loaders must go by
    // the bytes, as the JPEG rows show.
    TXmlDocument Document{u"Graphic"};
    explicit TPictureElement(const QByteArray& AData, const char* AFormat = "PNG")
    {
        Document.Root()->AttributeByName(u"Format")->SetValue(QString::fromLatin1(AFormat));
        Document.Root()->AddNode(u"Data")->SetRawValue(AData.toHex().toUpper());
    }
};

QRgb PixelAt(const TQVBitmap& ABitmap, int AX, int AY)
{
    QImage Image;
    // A failed conversion gives 0, which no row expects.
    return ABitmap.AssignToBitmap(Image) ? Image.pixel(AX, AY) : 0;
}

bool NearColour(QRgb A, QRgb B, int ATolerance)
{
    // Alpha is compared too, with the same tolerance as the colour channels.
    return std::abs(qRed(A) - qRed(B)) <= ATolerance && std::abs(qGreen(A) - qGreen(B)) <= ATolerance &&
           std::abs(qBlue(A) - qBlue(B)) <= ATolerance && std::abs(qAlpha(A) - qAlpha(B)) <= ATolerance;
}

QSize SizeOf(const TQVBitmap& ABitmap)
{
    return {ABitmap.GetWidth(), ABitmap.GetHeight()};
}

class TQVBitmapOutsideTest : public ::testing::Test {
protected:
    // Writes AData under AName in the temporary folder and returns the full path; only the open is
    // checked.
    QString Save(const QString& AName, const QByteArray& AData)
    {
        const QString Name = FDir.filePath(AName);
        QFile File(Name);
        EXPECT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(AData);
        return Name;
    }

    QTemporaryDir FDir;
};

TEST_F(TQVBitmapOutsideTest, PixelLimitHoldsBeforeDecodingAndLargerPicturesAreReadReduced)
{
    // AtLimit is the most rows of width 10000 that stay within the limit, so the first row is at
    // or just under it and AtLimit + 1 is one row past.
    const qint64 Limit = TQVBitmap::MaxDecodedPixels;
    const int Wide = 10000;
    const int AtLimit = int(Limit / Wide);
    const QRgb Red = qRgb(255, 0, 0);
    // For a thumbnail a JPEG is read at the smallest of the 1/8, 1/4 and 1/2 scales that still
    // reaches the asked side: 1000 × 800 at 1/8 is 125 × 100, enough for 64, while 300 needs 1/2,
    // giving 500 × 400, since 1/4 gives only 250. The RGB row past the limit shrinks 10000 × 5001
    // to 64 wide and 32 high, keeping its aspect.
    const struct {
        const char* name;
        QByteArray Data;
        int Flag;
        QSize Loaded; // empty when refused
    } Rows[] = {
        {"PNG at the pixel limit", MonoPNG(Wide, AtLimit), 0, {Wide, AtLimit}},
        // Read in bands straight into the largest picture within the limit.
        {"one-bit PNG one row past it", MonoPNG(Wide, AtLimit + 1), 0, {9999, 5000}},
        {"RGB PNG one row past it", SolidPng(Wide, AtLimit + 1, Red), 0, {9999, 5000}},
        {"RGB PNG past it for a thumbnail: at the size asked for", SolidPng(Wide, AtLimit + 1, Red), 64 << 16,
         {64, 32}},
        {"RGBA PNG one row past it", SolidPng(Wide, AtLimit + 1, qRgba(255, 0, 0, 128), false, true), 0,
         {9999, 5000}},
        {"interlaced RGB PNG past it: no bands to read, too large to decode whole",
         SolidPng(Wide, AtLimit + 1, Red, true), 0, {}},
        {"interlaced grey PNG past it: decoded whole, then reduced",
         StreamedPng(Wide, AtLimit + 1, 8, 0, "\x80", true), 0, {9999, 5000}},
        {"JPEG past it: half scale", GreyJPEG(Wide, AtLimit + 8), 0, {Wide / 2, (AtLimit + 8) / 2}},
        {"JPEG for a thumbnail: the smallest scale covering it", GreyJPEG(1000, 800), 64 << 16, {125, 100}},
        {"JPEG for a larger thumbnail", GreyJPEG(1000, 800), 300 << 16, {500, 400}},
    };
    for (const auto& Row : Rows) {
        TQVBitmap Bitmap;
        const bool Loaded = Bitmap.LoadFromOutside(Row.Data, Row.Flag);
        EXPECT_EQ(Loaded, !Row.Loaded.isEmpty()) << Row.name;
        // A refused load leaves the bitmap at 0 × 0.
        EXPECT_EQ(SizeOf(Bitmap), Row.Loaded.isEmpty() ? QSize(0, 0) : Row.Loaded) << Row.name;
    }
}

TEST_F(TQVBitmapOutsideTest, PhotosPastThePixelLimitSaveAsTheirReducedPixelsAndOpenAgain)
{
    const int Wide = 10000;
    // Eight rows past the pixel limit, so the JPEG is read at half scale.
    const int High = int(TQVBitmap::MaxDecodedPixels / Wide) + 8;
    const QSize Half(Wide / 2, High / 2);
    const QByteArray Photo = GreyJPEG(Wide, High);

    // Put on a board, the photo is read at half scale; the board must keep those pixels, not the
    // file, or it would never open again.
    TQVBitmap Inserted;
    ASSERT_TRUE(Inserted.LoadPictureFile(Save(QStringLiteral("photo.jpg"), Photo)));
    ASSERT_EQ(SizeOf(Inserted), Half);
    TXmlDocument Board(u"TQVBitmap");
    Inserted.SaveToNode(Board.Root());
    TQVBitmap Reopened;
    ASSERT_NO_THROW(Reopened.LoadFromNode(Board.Root()));
    EXPECT_EQ(SizeOf(Reopened), Half);

    // A board that holds such a file itself opens, with the photo read at half scale.
    TXmlDocument Older(u"TQVBitmap");
    // The Format attribute says PNG although Data is the JPEG, so the load goes by the bytes.
    Older.Root()->AttributeByName(u"Format")->SetValue(QStringLiteral("PNG"));
    Older.Root()->AddNode(u"Data")->SetRawValue(Photo.toHex().toUpper());
    TQVBitmap FromOlder;
    ASSERT_NO_THROW(FromOlder.LoadFromNode(Older.Root()));
    EXPECT_EQ(SizeOf(FromOlder), Half);
}

// Put on a board or found in a board saved before the side was kept, a picture past the side opens shrunk
// to it, so that the boards the teacher has open again.
TEST_F(TQVBitmapOutsideTest, PictureFilesAndStoredPicturesShrinkToTheStoredSideKeepingTheirAspect)
{
    // Larger pictures get their long side set to Side and the other side scaled by the same
    // factor: 20000 × 2000 has ratio 10, so its height becomes a tenth of Side.
    const int Side = int(TQVBitmap::MaxStoredSide);
    const struct {
        const char* name;
        QByteArray Data;
        QSize Loaded;
    } Rows[] = {
        {"at the side limit", MonoPNG(Side, 10), {Side, 10}},
        {"one past it", MonoPNG(Side + 1, 3), {Side, 3}},
        {"a panorama", MonoPNG(20000, 2000), {Side, 1638}},
        {"a tall strip", MonoPNG(40, 30000), {22, Side}},
        {"a JPEG panorama", GreyJPEG(20000, 1000), {Side, 819}},
        {"other formats FreeImage sizes first", TIFF(30, 20), {30, 20}},
    };
    for (const auto& Row : Rows) {
        TQVBitmap Bitmap;
        EXPECT_TRUE(Bitmap.LoadPictureFile(Save(QStringLiteral("picture"), Row.Data))) << Row.name;
        EXPECT_EQ(SizeOf(Bitmap), Row.Loaded) << Row.name;
        // TIFF data begins with its byte-order mark, II or MM, and such rows are only tested as
        // files.
        if (Row.Data.startsWith("II") || Row.Data.startsWith("MM"))
            continue; // boards hold PNG, JPEG, BMP and GIF only
        TXmlDocument Board(u"TQVBitmap");
        Board.Root()->AttributeByName(u"Format")->SetValue(QStringLiteral("PNG"));
        Board.Root()->AddNode(u"Data")->SetRawValue(Row.Data.toHex().toUpper());
        TQVBitmap Stored;
        EXPECT_NO_THROW(Stored.LoadFromNode(Board.Root())) << Row.name;
        EXPECT_EQ(SizeOf(Stored), Row.Loaded) << Row.name;
    }
}

TEST_F(TQVBitmapOutsideTest, PictureFilesThatCannotBeTakenLeaveTheImageAndNeverBlock)
{
    // A named pipe with a picture's name: a plain read of it would wait for a writer, so the test
    // hangs unless the loader refuses it.
    const QString Pipe = FDir.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Pipe).constData(), 0600), 0);
    const struct {
        const char* name;
        QString File;
    } Rows[] = {
        {"a named pipe", Pipe},
        {"a folder", FDir.path()},
        {"missing", FDir.filePath(QStringLiteral("missing.png"))},
        {"past what one picture may take decoding",
         Save(QStringLiteral("huge.png"), StreamedPng(10000, 5001, 16, 6, QByteArray(8, '\x40'), true))},
        {"no picture", Save(QStringLiteral("notes.png"), "not a picture")},
    };
    for (const auto& Row : Rows) {
        TQVBitmap Bitmap;
        // A 3 × 2 image is loaded first so the checks show that a failed load leaves it as it was.
        ASSERT_TRUE(Bitmap.New(3, 2, 24));
        EXPECT_FALSE(Bitmap.LoadPictureFile(Row.File)) << Row.name;
        EXPECT_EQ(SizeOf(Bitmap), QSize(3, 2)) << Row.name;
    }
}

// Every picture FreeImage reads goes on a board as it looks, at eight bits a channel and with a view to
// draw through, whether it is put there or found in a board.
TEST_F(TQVBitmapOutsideTest, EveryPictureFreeImageReadsComesInAsItLooksAtEightBitsAChannel)
{
    const QRgb Orange = qRgb(255, 165, 0);
    // 16-bit channels become 8 bits as 65535 to 255 and 42405 to 165, either by the high byte or
    // by dividing by 257; alpha 32768 gives 128 or 127.5, hence tolerance 1 for these rows.
    const QByteArray Orange48 = Words({65535, 42405, 0});
    const QByteArray Orange64 = Words({65535, 42405, 0, 32768});
    // 0x8080 is grey 128 in 16 bits, either way of reducing.
    const QByteArray Grey16 = Words({0x8080});
    const QByteArray Orange24("\0\xA5\xFF", 3);
    FIBITMAP* Palette = FreeImage_Allocate(40, 30, 8);
    // Palette entry 0 in FreeImage's blue, green, red, reserved order, giving the same orange.
    FreeImage_GetPalette(Palette)[0] = {0, 165, 255, 0};
    const struct {
        const char* name;
        QByteArray Data;
        QRgb Colour;
        int Tolerance;
        // Most rows are 40 × 30; the ICO row is 32 × 32.
        QSize Size = {40, 30};
    } Rows[] = {
        {"RGB PNG of 16 bits a channel", FreeImageFile(FilledImage(FIT_RGB16, 40, 30, 48, Orange48), FIF_PNG),
         Orange, 1},
        {"RGBA PNG of 16 bits a channel", FreeImageFile(FilledImage(FIT_RGBA16, 40, 30, 64, Orange64), FIF_PNG),
         qRgba(255, 165, 0, 128), 1},
        {"grey PNG of 16 bits, one colour", FreeImageFile(FilledImage(FIT_UINT16, 40, 30, 16, Grey16), FIF_PNG),
         qRgb(128, 128, 128), 1},
        {"RGB TIFF of 16 bits a channel", FreeImageFile(FilledImage(FIT_RGB16, 40, 30, 48, Orange48), FIF_TIFF),
         Orange, 1},
        {"RGBA TIFF of 16 bits a channel", FreeImageFile(FilledImage(FIT_RGBA16, 40, 30, 64, Orange64), FIF_TIFF),
         qRgba(255, 165, 0, 128), 1},
        {"grey TIFF of 16 bits", FreeImageFile(FilledImage(FIT_UINT16, 40, 30, 16, Grey16), FIF_TIFF),
         qRgb(128, 128, 128), 1},
        {"grey PNG", StreamedPng(40, 30, 8, 0, "\x80"), qRgb(128, 128, 128), 0},
        {"palette PNG", StreamedPng(40, 30, 8, 3, "\x01", false, {{"PLTE", QByteArray("\0\0\0\xFF\xA5\0", 6)}}),
         Orange, 0},
        {"one-bit PNG", StreamedPng(40, 30, 1, 0, "\xFF"), qRgb(255, 255, 255), 0},
        {"GIF", FreeImageFile(Palette, FIF_GIF), Orange, 0},
        {"BMP", FreeImageFile(FilledImage(FIT_BITMAP, 40, 30, 24, Orange24), FIF_BMP), Orange, 0},
        {"ICO", FreeImageFile(FilledImage(FIT_BITMAP, 32, 32, 24, Orange24), FIF_ICO), Orange, 0, {32, 32}},
        {"WebP", FreeImageFile(FilledImage(FIT_BITMAP, 40, 30, 24, Orange24), FIF_WEBP), Orange, 8},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.name);
        TQVBitmap Inserted, Stored;
        EXPECT_TRUE(Inserted.LoadPictureFile(Save(QStringLiteral("picture"), Row.Data)));
        // The same bytes, marked PNG whatever they are, go through a board element.
        const TPictureElement Element(Row.Data);
        Stored.LoadFromNode(Element.Document.Root());
        for (TQVBitmap* Bitmap : {&Inserted, &Stored}) {
            EXPECT_EQ(SizeOf(*Bitmap), Row.Size);
            EXPECT_NE(Bitmap->GPBitmap(), nullptr);
            EXPECT_PRED3(NearColour, PixelAt(*Bitmap, 5, 5), Row.Colour, Row.Tolerance);
        }
    }
}

// Phone photos are stored as the camera lay and carry an EXIF orientation saying how to turn them.
QByteArray ExifSegment(int AOrientation)
{
    // The segment body is "Exif" with two zero bytes, then 26 bytes of TIFF data in which the
    // orientation is written as the two bytes 0 and AOrientation; the length field counts itself
    // but not the marker, so 6 + 26 + 2 = 34.
    QByteArray Tiff("MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 18);
    Tiff += char(0);
    Tiff += char(AOrientation);
    Tiff += QByteArray(6, '\0');
    const QByteArray Body = QByteArray("Exif\0\0", 6) + Tiff;
    const int Length = int(Body.size()) + 2;
    return QByteArray("\xFF\xE1", 2) + char(Length >> 8) + char(Length & 0xFF) + Body;
}

// Quadrants red, green (top), blue, white (bottom).
QImage UprightPicture()
{
    QImage Image(64, 32, QImage::Format_RGB32);
    QPainter Painter(&Image);
    Painter.fillRect(0, 0, 32, 16, Qt::red);
    Painter.fillRect(32, 0, 32, 16, Qt::green);
    Painter.fillRect(0, 16, 32, 16, Qt::blue);
    Painter.fillRect(32, 16, 32, 16, Qt::white);
    return Image;
}

// The upright picture as a camera holding it the way the orientation says stores it.
QByteArray PhotoFile(int AOrientation)
{
    const QImage Upright = UprightPicture();
    QImage Stored;
    // Each case stores the picture so that applying orientation AOrientation to it gives back the
    // upright one.
    switch (AOrientation) {
    case 2: Stored = Upright.mirrored(true, false); break;
    case 3: Stored = Upright.mirrored(true, true); break;
    case 4: Stored = Upright.mirrored(false, true); break;
    case 5: Stored = Upright.transformed(QTransform(0, 1, 1, 0, 0, 0)); break;
    case 6: Stored = Upright.transformed(QTransform().rotate(-90)); break;
    case 7: Stored = Upright.transformed(QTransform(0, -1, -1, 0, 0, 0)); break;
    case 8: Stored = Upright.transformed(QTransform().rotate(90)); break;
    default: Stored = Upright; break;
    }
    const QByteArray Jpeg = Encoded(Stored, "JPEG");
    // The segment goes right after the first two bytes, the JPEG start marker, so it comes before
    // every segment the encoder wrote.
    return Jpeg.left(2) + ExifSegment(AOrientation) + Jpeg.mid(2);
}

// Which quadrant holds which colour, top left first: "RGBW" upright.
QString Quadrants(const QImage& Image)
{
    if (Image.isNull())
        return {};
    QString Result;
    for (const QPointF At : {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)}) {
        // Samples the middle of each quadrant, far from the edges where JPEG blurs colours
        // together.
        const QRgb Pixel = Image.pixel(int(At.x() * Image.width()), int(At.y() * Image.height()));
        // Red and blue both high is white; red alone is red; otherwise green decides between green
        // and blue, with 128 as the split so compression noise does not matter.
        Result += qRed(Pixel) > 128 ? (qBlue(Pixel) > 128 ? u'W' : u'R') : qGreen(Pixel) > 128 ? u'G' : u'B';
    }
    return Result;
}

QString Quadrants(const TQVBitmap& ABitmap)
{
    QImage Image;
    return ABitmap.AssignToBitmap(Image) ? Quadrants(Image) : QString();
}

// The picture a board's Data holds, as a reader that knows nothing of EXIF sees it.
QImage StoredPixels(const TXmlNode* AGraphic)
{
    const TXmlNode* Data = AGraphic->FindNode(u"Data");
    QByteArray Bytes = Data ? QByteArray::fromHex(Data->Value().toByteArray()) : QByteArray();
    QBuffer Buffer(&Bytes);
    QImageReader Reader(&Buffer);
    // Auto-transform is off, so this shows the pixels as stored: upright only if the board stored
    // them turned.
    Reader.setAutoTransform(false);
    return Reader.read();
}

TEST_F(TQVBitmapOutsideTest, PhotosStandUprightByTheirExifOrientationEverywhere)
{
    for (int Orientation = 1; Orientation <= 8; ++Orientation) {
        SCOPED_TRACE(Orientation);
        const QByteArray Photo = PhotoFile(Orientation);
        TQVBitmap Inserted, Thumbnail, Stored, Reopened;
        ASSERT_TRUE(Inserted.LoadPictureFile(Save(QStringLiteral("photo.jpg"), Photo)));
        // Thumbnail side 32, passed shifted into the flag's upper bits.
        ASSERT_TRUE(Thumbnail.LoadFromOutside(Photo, 32 << 16));
        const TPictureElement Element(Photo);
        Stored.LoadFromNode(Element.Document.Root());
        TXmlDocument Board(u"Graphic");
        Inserted.SaveToNode(Board.Root());
        Reopened.LoadFromNode(Board.Root());
        EXPECT_EQ(Quadrants(Inserted), "RGBW") << "put on a board";
        EXPECT_EQ(SizeOf(Inserted), QSize(64, 32));
        EXPECT_EQ(Quadrants(Thumbnail), "RGBW") << "as a thumbnail";
        EXPECT_EQ(Quadrants(Stored), "RGBW") << "found in a board";
        EXPECT_EQ(Quadrants(Reopened), "RGBW") << "saved in a board after it was put there";
        EXPECT_EQ(Quadrants(StoredPixels(Board.Root())), "RGBW") << "stored in a board";
        // The board keeps the photo as JPEG even though it stores turned pixels.
        EXPECT_EQ(Board.Root()->AttributeByName(u"Format")->GetValue(), "JPEG");
    }
}

// A progressive grey JPEG of a few hundred bytes whose frame claims ASide x ASide.
QByteArray ProgressiveJpeg(int ASide)
{
    QImage Image(16, 16, QImage::Format_Grayscale8);
    Image.fill(90);
    QByteArray Data;
    QBuffer Buffer(&Data);
    Buffer.open(QIODevice::WriteOnly);
    QImageWriter Writer(&Buffer, "jpeg");
    Writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(Writer.write(Image));
    // \xFF\xC2 starts a progressive frame header: two length bytes and one precision byte follow,
    // then height and width as big-endian 16-bit values at offsets 5 to 8, e.g. 16000 becomes 0x3E
    // and 0x80.
    const qsizetype Frame = Data.indexOf("\xFF\xC2");
    EXPECT_GT(Frame, 0);
    Data[Frame + 5] = char(ASide >> 8);
    Data[Frame + 6] = char(ASide & 0xFF);
    Data[Frame + 7] = char(ASide >> 8);
    Data[Frame + 8] = char(ASide & 0xFF);
    return Data;
}

// The decoder of a progressive JPEG allocates all its coefficients before the first pixel: 512 MB for
// 16000 x 16000 grey, although its output at an eighth passes the pixel limit.
TEST_F(TQVBitmapOutsideTest, ProgressiveJpegsWhoseCoefficientsPassTheBoundAreRefusedOnEveryPath)
{
    const struct {
        const char* name;
        QByteArray Data;
        bool Taken;
    } Rows[] = {
        {"16000 x 16000", ProgressiveJpeg(16000), false},
        {"65535 x 65535", ProgressiveJpeg(65535), false},
        {"800 x 800", ProgressiveJpeg(800), true},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.name);
        TQVBitmap Inserted, Thumbnail, Stored;
        EXPECT_EQ(Inserted.LoadPictureFile(Save(QStringLiteral("photo.jpg"), Row.Data)), Row.Taken);
        EXPECT_EQ(Thumbnail.LoadFromOutside(Row.Data, 64 << 16), Row.Taken);
        const TPictureElement Element(Row.Data);
        EXPECT_NO_THROW(Stored.LoadFromNode(Element.Document.Root()));
        // A board load does not throw; it marks the load failed and leaves the image empty.
        EXPECT_EQ(Stored.LoadFailed(), !Row.Taken);
        EXPECT_EQ(Stored.IsEmpty(), !Row.Taken);
    }
}

// Boards saved under earlier rules hold pictures past today's limits: each opens reduced within the memory
// of one picture at the limit, keeping its aspect and its look.
TEST_F(TQVBitmapOutsideTest, PicturesInABoardPastThePixelLimitOpenReduced)
{
    FIBITMAP* OneBit = FreeImage_Allocate(10000, 7000, 1);
    // Palette entry 1 is white and every bit is set, so each pixel shows white.
    FreeImage_GetPalette(OneBit)[1] = {255, 255, 255, 0};
    for (int Y = 0; Y < 7000; ++Y)
        std::memset(FreeImage_GetScanLine(OneBit, Y), 0xFF, FreeImage_GetPitch(OneBit));
    const struct {
        const char* name;
        QByteArray Data;
        QSize Size;
        QRgb Colour;
    } Rows[] = {
        {"grey 7016 x 9921", StreamedPng(7016, 9921, 8, 0, "\x80"), {5946, 8408}, qRgb(128, 128, 128)},
        {"palette 8000 x 7000",
         StreamedPng(8000, 7000, 8, 3, "\x01", false, {{"PLTE", QByteArray("\0\0\0\xFF\xA5\0", 6)}}),
         {7559, 6614}, qRgb(255, 165, 0)},
        {"one-bit TIFF 10000 x 7000", FreeImageFile(OneBit, FIF_TIFF), {8451, 5916}, qRgb(255, 255, 255)},
        {"RGB of 16 bits a channel 7100 x 7100", StreamedPng(7100, 7100, 16, 2, QByteArray("\xFF\xFF\xA5\xA5\0\0", 6)),
         {7071, 7071}, qRgb(255, 165, 0)},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.name);
        const TPictureElement Element(Row.Data);
        TQVBitmap Stored;
        EXPECT_NO_THROW(Stored.LoadFromNode(Element.Document.Root()));
        // Each row is scaled the same on both sides, e.g. 7016 × 9921 by about 0.8475 to 5946 ×
        // 8408, keeping its aspect.
        EXPECT_EQ(SizeOf(Stored), Row.Size);
        EXPECT_PRED3(NearColour, PixelAt(Stored, 100, 100), Row.Colour, 1);
    }
}

// Pictures read while a budget is open wait for it; together they keep within it, the small ones whole and
// the large ones reduced alike.
TEST_F(TQVBitmapOutsideTest, PicturesOfOneBoardShareTheirBudget)
{
    const struct {
        const char* name;
        qint64 Budget;
        QList<QSize> Loaded;
        bool Reduced;
    } Rows[] = {
        {"enough for all", 25000, {{100, 100}, {200, 50}, {20, 20}, {50, 50}}, false},
        // 400 and 2,500 pixels keep theirs; the two of 10,000 share the 7,100 left.
        {"the largest share what is left", 10000, {{59, 59}, {119, 29}, {20, 20}, {50, 50}}, true},
    };
    const QList<QByteArray> Pictures = {SolidPng(100, 100, qRgb(1, 2, 3)), SolidPng(200, 50, qRgb(1, 2, 3)),
                                        SolidPng(20, 20, qRgb(1, 2, 3)), GreyJPEG(50, 50)};
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.name);
        QList<std::shared_ptr<TPictureElement>> Elements;
        QList<std::shared_ptr<TQVBitmap>> Bitmaps;
        // Constructing the budget makes it Current, and Finish is where the queued pictures are
        // decoded and share its pixels; Current returns to null once it is destroyed.
        TQVPictureBudget Budget(Row.Budget);
        ASSERT_EQ(TQVPictureBudget::Current(), &Budget);
        for (const QByteArray& Picture : Pictures) {
            // Elements are kept until after Finish because decoding happens then, not in
            // LoadFromNode.
            Elements.append(std::make_shared<TPictureElement>(Picture));
            Bitmaps.append(std::make_shared<TQVBitmap>());
            Bitmaps.last()->LoadFromNode(Elements.last()->Document.Root());
            EXPECT_TRUE(Bitmaps.last()->IsEmpty()) << "decoded before the budget finished";
        }
        Budget.Finish();
        for (qsizetype I = 0; I < Bitmaps.size(); ++I)
            EXPECT_EQ(SizeOf(*Bitmaps[I]), Row.Loaded[I]) << I;
        EXPECT_EQ(Budget.Reduced(), Row.Reduced);
    }
    EXPECT_EQ(TQVPictureBudget::Current(), nullptr);
}

} // namespace
