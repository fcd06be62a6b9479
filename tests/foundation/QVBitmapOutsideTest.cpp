#include "QVBitmap.h"
#include "QVXmlUtils.h"

#include "FileTestSupport.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Pictures made as cheaply as their size allows: one bit a pixel packs and decodes fast at any size.
QByteArray Encoded(const QImage& AImage, const char* AFormat)
{
    QByteArray Result;
    QBuffer Buffer(&Result);
    Buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(AImage.save(&Buffer, AFormat));
    return Result;
}

QByteArray MonoPNG(int AWidth, int AHeight)
{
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
    TQVBitmap Bitmap;
    EXPECT_TRUE(Bitmap.New(AWidth, AHeight, 24));
    QByteArray Result;
    QBuffer Buffer(&Result);
    Buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Bitmap.SaveToStream(qifTIFF, &Buffer));
    return Result;
}

QSize SizeOf(const TQVBitmap& ABitmap)
{
    return {ABitmap.GetWidth(), ABitmap.GetHeight()};
}

class TQVBitmapOutsideTest : public ::testing::Test {
protected:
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

TEST_F(TQVBitmapOutsideTest, PixelLimitHoldsBeforeDecodingAndJpegsAndRgbPngsAreReadReduced)
{
    const qint64 Limit = TQVBitmap::MaxDecodedPixels;
    const int Wide = 10000;
    const int AtLimit = int(Limit / Wide);
    const QRgb Red = qRgb(255, 0, 0);
    const struct {
        const char* name;
        QByteArray Data;
        int Flag;
        QSize Loaded; // empty when refused
    } Rows[] = {
        {"PNG at the pixel limit", MonoPNG(Wide, AtLimit), 0, {Wide, AtLimit}},
        {"one-bit PNG one row past it", MonoPNG(Wide, AtLimit + 1), 0, {}},
        {"RGB PNG one row past it: read in bands at half the limit", SolidPng(Wide, AtLimit + 1, Red), 0,
         {7070, 3535}},
        {"RGB PNG past it for a thumbnail: at the size asked for", SolidPng(Wide, AtLimit + 1, Red), 64 << 16,
         {64, 32}},
        {"RGBA PNG one row past it: read in bands at half the limit",
         SolidPng(Wide, AtLimit + 1, qRgba(255, 0, 0, 128), false, true), 0, {7070, 3535}},
        {"interlaced RGB PNG past it: no bands to read", SolidPng(Wide, AtLimit + 1, Red, true), 0, {}},
        {"JPEG past it: half scale", GreyJPEG(Wide, AtLimit + 8), 0, {Wide / 2, (AtLimit + 8) / 2}},
        {"JPEG for a thumbnail: the smallest scale covering it", GreyJPEG(1000, 800), 64 << 16, {125, 100}},
        {"JPEG for a larger thumbnail", GreyJPEG(1000, 800), 300 << 16, {500, 400}},
    };
    for (const auto& Row : Rows) {
        TQVBitmap Bitmap;
        const bool Loaded = Bitmap.LoadFromOutside(Row.Data, Row.Flag);
        EXPECT_EQ(Loaded, !Row.Loaded.isEmpty()) << Row.name;
        EXPECT_EQ(SizeOf(Bitmap), Row.Loaded.isEmpty() ? QSize(0, 0) : Row.Loaded) << Row.name;
    }
}

TEST_F(TQVBitmapOutsideTest, PhotosPastThePixelLimitSaveAsTheirReducedPixelsAndOpenAgain)
{
    const int Wide = 10000;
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
    const QString Pipe = FDir.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Pipe).constData(), 0600), 0);
    const struct {
        const char* name;
        QString File;
    } Rows[] = {
        {"a named pipe", Pipe},
        {"a folder", FDir.path()},
        {"missing", FDir.filePath(QStringLiteral("missing.png"))},
        {"past the pixel limit", Save(QStringLiteral("huge.png"), MonoPNG(10000, 5001))},
        {"no picture", Save(QStringLiteral("notes.png"), "not a picture")},
    };
    for (const auto& Row : Rows) {
        TQVBitmap Bitmap;
        ASSERT_TRUE(Bitmap.New(3, 2, 24));
        EXPECT_FALSE(Bitmap.LoadPictureFile(Row.File)) << Row.name;
        EXPECT_EQ(SizeOf(Bitmap), QSize(3, 2)) << Row.name;
    }
}

} // namespace
