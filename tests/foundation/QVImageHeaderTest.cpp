/*
 * Tests the header readers. QVReadImageSize takes an image kind and the leading bytes of a file
 * and gives the width and height, or false. QVReadJpegCoefficientBytes works out how much
 * coefficient memory a JPEG decoder would keep. QVWithinPixels checks a size against a pixel
 * limit. The helpers build minimal headers by hand with explicit byte order, so a case can claim
 * sides far larger than its few bytes could hold.
 */
#include "QVImageHeader.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// The four encoders write a value into a new array of its size, in the byte order each format
// uses: big-endian for PNG and JPEG, little-endian for BMP, GIF and icons.
QByteArray LE16(quint16 AValue)
{
    QByteArray Result(2, '\0');
    qToLittleEndian(AValue, Result.data());
    return Result;
}

QByteArray LE32(quint32 AValue)
{
    QByteArray Result(4, '\0');
    qToLittleEndian(AValue, Result.data());
    return Result;
}

QByteArray BE16(quint16 AValue)
{
    QByteArray Result(2, '\0');
    qToBigEndian(AValue, Result.data());
    return Result;
}

QByteArray BE32(quint32 AValue)
{
    QByteArray Result(4, '\0');
    qToBigEndian(AValue, Result.data());
    return Result;
}

QByteArray PNG(quint32 AWidth, quint32 AHeight)
{
    // After the signature comes the IHDR chunk, with its length 13, type, width and height, then
    // five further header bytes; no CRC follows.
    return QByteArray("\x89PNG\r\n\x1A\n") + BE32(13) + "IHDR" + BE32(AWidth) + BE32(AHeight) +
           QByteArray("\x08\x06\0\0\0", 5);
}

QByteArray BMP(quint32 AHeaderSize, QByteArray ASize)
{
    // The 12 zero bytes put the header-size field at offset 14, and the sizes follow it: 32-bit
    // for the 40-byte header, 16-bit for the 12-byte one.
    return "BM" + QByteArray(12, '\0') + LE32(AHeaderSize) + ASize + QByteArray(16, '\0');
}

// A screen of 10 x 10 with a global table of four colours, a graphic control extension, then a frame.
QByteArray GIF(quint16 AFrameWidth, quint16 AFrameHeight)
{
    // The frame descriptor starts at byte 33: 6 of signature, 4 of screen size, 3 more, 12 of
    // colour table and 8 of extension.
    return "GIF89a" + LE16(10) + LE16(10) + QByteArray("\x81\0\0", 3) + QByteArray(12, '\x55') +
           QByteArray("\x21\xF9\x04\x01\0\0\0\0", 8) + "\x2C" + LE16(0) + LE16(0) + LE16(AFrameWidth) +
           LE16(AFrameHeight) + QByteArray(1, '\0');
}

QByteArray JPEG(quint8 AFrameMarker, quint16 AWidth, quint16 AHeight)
{
    const QByteArray App0 =
        QByteArray("\xFF\xE0") + BE16(16) + QByteArray("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14);
    // The frame length of 11 covers itself (2 bytes), precision, height before width, the
    // component count and one component's three bytes.
    const QByteArray Frame = QByteArray("\xFF") + char(AFrameMarker) + BE16(11) + "\x08" + BE16(AHeight) +
                             BE16(AWidth) + QByteArray("\x01\x01\x11\0", 4);
    return QByteArray("\xFF\xD8") + App0 + Frame + "\xFF\xDA";
}

// A frame of the given components' sampling factors, then the first scan's header holding AScanComponents
// of them (none: the data ends before the scan).
QByteArray JPEGFrame(quint8 AFrameMarker, quint16 AWidth, quint16 AHeight, const QList<quint8>& AFactors,
                     int AScanComponents)
{
    // The frame length is 8 plus 3 bytes per component, and each component gets id I + 1, its
    // sampling-factor byte and table 0.
    QByteArray Frame = QByteArray("\xFF") + char(AFrameMarker) + BE16(quint16(8 + 3 * AFactors.size())) + "\x08" +
                       BE16(AHeight) + BE16(AWidth) + char(AFactors.size());
    for (qsizetype I = 0; I < AFactors.size(); ++I)
        Frame += QByteArray(1, char(I + 1)) + char(AFactors[I]) + '\0';
    QByteArray Scan;
    if (AScanComponents > 0) {
        // The scan length is 6 plus 2 per listed component, and the scan lists the first
        // AScanComponents components by id.
        Scan = QByteArray("\xFF\xDA") + BE16(quint16(6 + 2 * AScanComponents)) + char(AScanComponents);
        for (int I = 0; I < AScanComponents; ++I)
            Scan += QByteArray(1, char(I + 1)) + '\0';
        Scan += QByteArray("\0\x3F\0", 3);
    }
    return QByteArray("\xFF\xD8") + Frame + Scan;
}

// An icon file of one image, stored right after the directory; the directory's own size bytes say 0.
QByteArray ICO(const QByteArray& AImage, quint16 ACount = 1)
{
    // The directory holds the reserved field, type 1 and the count, then one 16-byte entry ending
    // in the image size and the offset 22, which is the 6-byte header plus that entry.
    return LE16(0) + LE16(1) + LE16(ACount) + QByteArray(8, '\0') + LE32(quint32(AImage.size())) + LE32(22) +
           AImage;
}

// The header of an icon's bitmap: its height counts the colour rows and the mask rows.
QByteArray IconDIB(quint32 AWidth, quint32 ADoubleHeight)
{
    // The 40-byte bitmap header: width, double height, one plane, 32 bits per pixel, then zeros.
    return LE32(40) + LE32(AWidth) + LE32(ADoubleHeight) + LE16(1) + LE16(32) + QByteArray(24, '\0');
}

TEST(QVImageHeader, ReadsTheSizeOfEveryKind)
{
    struct TCase {
        const char* Name;
        TQVImageKind Kind;
        QByteArray Data;
        qint64 Width, Height;
    };
    // Two bytes inserted right after the start marker test that the reader skips bytes that are
    // not a marker.
    const QByteArray StrayBytes = JPEG(0xC2, 640, 480).insert(2, "\x00\x13", 2);
    // A PNG side of 70000 does not fit in 16 bits. A top-down BMP stores a negative height, which
    // must read as 200. A GIF gives its screen size unless a frame reaches past it, and then each
    // side is the larger of the two. A bitmap icon's height of 512 counts colour and mask rows, so
    // 256 is reported.
    const TCase Cases[] = {
        {"PNG", ikPNG, PNG(70000, 3), 70000, 3},
        {"BMP", ikBMP, BMP(40, LE32(300) + LE32(200)), 300, 200},
        {"top-down BMP", ikBMP, BMP(40, LE32(300) + LE32(quint32(-200))), 300, 200},
        {"OS/2 BMP", ikBMP, BMP(12, LE16(30) + LE16(20)), 30, 20},
        {"GIF frame inside the screen", ikGIF, GIF(4, 5), 10, 10},
        {"GIF frame beyond the screen", ikGIF, GIF(60000, 5), 60000, 10},
        {"baseline JPEG", ikJPEG, JPEG(0xC0, 640, 480), 640, 480},
        {"progressive JPEG after stray bytes", ikJPEG, StrayBytes, 640, 480},
        {"icon of a bitmap", ikICO, ICO(IconDIB(256, 512)), 256, 256},
        {"icon of a PNG", ikICO, ICO(PNG(30000, 20)), 30000, 20},
    };
    for (const TCase& Case : Cases) {
        TQVImageSize Size;
        ASSERT_TRUE(QVReadImageSize(Case.Kind, Case.Data, Size)) << Case.Name;
        EXPECT_EQ(Size.Width, Case.Width) << Case.Name;
        EXPECT_EQ(Size.Height, Case.Height) << Case.Name;
    }
}

TEST(QVImageHeader, RefusesCutOrForeignHeaders)
{
    struct TCase {
        const char* Name;
        TQVImageKind Kind;
        QByteArray Data;
    };
    // Twenty bytes of PNG end inside the width field, after 8 of signature, 4 of length and 4 of
    // type. Forty bytes of GIF end inside the frame descriptor that starts at 33. Setting the type
    // byte at offset 2 to 2 makes a cursor file, which is refused. Twenty-two bytes of icon keep
    // the directory but not the image it points at.
    const TCase Cases[] = {
        {"PNG cut in IHDR", ikPNG, PNG(10, 10).left(20)},
        {"PNG without IHDR first", ikPNG, PNG(10, 10).replace("IHDR", "tEXt")},
        {"BMP header too small", ikBMP, BMP(8, LE32(3) + LE32(3))},
        {"BMP of negative width", ikBMP, BMP(40, LE32(quint32(-3)) + LE32(3))},
        {"GIF without a frame", ikGIF, GIF(4, 5).left(40)},
        {"GIF with an unknown block", ikGIF, GIF(4, 5).replace('\x2C', '\x3B')},
        {"JPEG scan before the frame", ikJPEG, QByteArray("\xFF\xD8\xFF\xDA\0\x02", 6)},
        {"JPEG segment running past the end", ikJPEG, QByteArray("\xFF\xD8\xFF\xE0\x7F\xFF")},
        {"PNG read as JPEG", ikJPEG, PNG(10, 10)},
        {"nothing", ikGIF, QByteArray()},
        {"icon without images", ikICO, ICO(IconDIB(16, 32), 0)},
        {"icon whose image lies past its end", ikICO, ICO(IconDIB(16, 32)).left(22)},
        {"icon of a bitmap of negative width", ikICO, ICO(IconDIB(quint32(-16), 32))},
        {"cursor file", ikICO, ICO(IconDIB(16, 32)).replace(2, 1, "\x02")},
    };
    for (const TCase& Case : Cases) {
        TQVImageSize Size;
        EXPECT_FALSE(QVReadImageSize(Case.Kind, Case.Data, Size)) << Case.Name;
    }
}

// A progressive JPEG of a few hundred bytes may claim 40000 x 40000: its decoder allocates every
// coefficient before the first pixel.
TEST(QVImageHeader, TellsWhatAJpegDecoderKeepsOfItsCoefficients)
{
    // In each factor byte the high nibble is horizontal and the low one vertical sampling: luma 2
    // x 2 and each chroma 1 x 1, that is 4:2:0.
    const QList<quint8> Colour420 = {0x22, 0x11, 0x11};
    const QList<quint8> Grey = {0x11};
    const struct {
        const char* name;
        QByteArray Data;
        qint64 Bytes; // -1: refused
    } Rows[] = {
        {"baseline in one scan", JPEGFrame(0xC0, 40000, 40000, Colour420, 3), 0},
        {"baseline whose first scan holds one component", JPEGFrame(0xC0, 40000, 40000, Colour420, 1),
         4'800'000'000},
        {"progressive 4:2:0", JPEGFrame(0xC2, 40000, 40000, Colour420, 1), 4'800'000'000},
        {"progressive grey", JPEGFrame(0xC2, 56000, 56000, Grey, 1), 6'272'000'000},
        {"arithmetic progressive", JPEGFrame(0xCA, 800, 800, Grey, 1), 1'280'000},
        {"baseline cut before its scan", JPEGFrame(0xC0, 800, 800, Grey, 0), 1'280'000},
        // Luma of 3 x 2 blocks rounds to 4 x 2, chroma is 2 x 1 each: 12 blocks.
        {"odd sides round up to whole sampling units", JPEGFrame(0xC2, 17, 9, Colour420, 1), 12 * 128},
        {"after stray bytes", JPEGFrame(0xC2, 800, 800, Grey, 1).insert(2, "\x00\x13", 2), 1'280'000},
        {"no component", JPEGFrame(0xC2, 800, 800, {}, 1), -1},
        {"sampling factor 0", JPEGFrame(0xC2, 800, 800, {0x10}, 1), -1},
        {"sampling factor 5", JPEGFrame(0xC2, 800, 800, {0x51}, 1), -1},
        {"no frame", QByteArray("\xFF\xD8\xFF\xD9", 4), -1},
    };
    // The counts are 128 bytes per 8 x 8 block. 40000 x 40000 in 4:2:0 has 5000 x 5000 luma blocks
    // and 2500 x 2500 for each chroma, 37.5 million blocks or 4.8 GB. 800 x 800 grey has 10000
    // blocks. A baseline frame whose first scan holds every component gives 0. One whose scan
    // holds fewer, or is missing, is counted like a progressive one.
    for (const auto& Row : Rows) {
        qint64 Bytes = -1;
        // Bytes is compared only when the call succeeds.
        EXPECT_EQ(QVReadJpegCoefficientBytes(Row.Data, Bytes), Row.Bytes >= 0) << Row.name;
        if (Row.Bytes >= 0)
            EXPECT_EQ(Bytes, Row.Bytes) << Row.name;
    }
}

TEST(QVImageHeader, PixelLimitHoldsForEverySideAHeaderCanGive)
{
    const qint64 Limit = 50'000'000;
    const struct {
        const char* name;
        TQVImageSize Size;
        bool Within;
    } Rows[] = {
        {"at the limit", {10'000, 5'000}, true},
        {"one row past it", {10'000, 5'001}, false},
        {"empty", {0, 0}, true},
        // The product of two PNG sides passes 2^63.
        {"PNG sides near 2^32", {0xFEFFFFFF, 0xFFFFFFFF}, false},
        {"PNG sides of 2^32 - 1", {0xFFFFFFFF, 0xFFFFFFFF}, false},
        {"one pixel high, far too wide", {0xFFFFFFFF, 1}, false},
    };
    // 10000 x 5000 is exactly 50000000 and within the limit, while one more row, 50010000, is not.
    // Sides near 2^32 must still be refused although their product passes 2^63, and a width of
    // 4294967295 alone already exceeds the limit.
    for (const auto& Row : Rows)
        EXPECT_EQ(QVWithinPixels(Row.Size, Limit), Row.Within) << Row.name;
}

} // namespace
