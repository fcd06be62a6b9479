/*
 * Makes and keeps smaller copies of one large picture, so that drawing it at a small size starts
 * from pixels close to that size. For() first checks that the cache still belongs to ASource. It
 * then either returns ASource or a kept copy, or asks Level() for the nearest half-size level.
 * Level() builds any missing levels one at a time through Halved(), which reads the supported
 * formats directly and converts the others in blocks of rows. An exact-size copy is drawn from
 * that level only when the ask history allows it.
 */
#include "WBPictureLevels.h"

#include <QPainter>

#include <algorithm>

namespace {

// A picture of up to this many pixels costs little to scale at every draw, and is drawn as it is.
constexpr qint64 SmallPicture = 1 << 20;

// Rows of premultiplied ARGB at a time, from any format but the two read directly.
constexpr int RowsConverted = 32;

// Each channel is rounded to the nearest value, for example 10, 11, 11 and 11 sum to 43, and (43 +
// 2) >> 2 gives 11. Alpha is averaged like the colours, which keeps premultiplied pixels
// consistent.
QRgb Mean(QRgb A, QRgb B, QRgb C, QRgb D)
{
    const auto Channel = [&](int AShift) {
        return (((A >> AShift) & 0xFF) + ((B >> AShift) & 0xFF) + ((C >> AShift) & 0xFF) +
                ((D >> AShift) & 0xFF) + 2) >>
               2;
    };
    return Channel(24) << 24 | Channel(16) << 16 | Channel(8) << 8 | Channel(0);
}

// One row of premultiplied pixels from two source rows (the same row twice for an odd last one).
void HalveRow(const QRgb* ATop, const QRgb* ABottom, int AWidth, QRgb* AOut)
{
    for (int X = 0; X < AWidth; X += 2) {
        // With an odd width the last column is paired with itself: at width 5, X = 4 gives Right =
        // 4.
        const int Right = std::min(X + 1, AWidth - 1);
        AOut[X / 2] = Mean(ATop[X], ATop[Right], ABottom[X], ABottom[Right]);
    }
}

// A camera's JPEG comes as 24-bit BGR: read as it is, without converting the whole picture first.
void HalveBGRRow(const uchar* ATop, const uchar* ABottom, int AWidth, QRgb* AOut)
{
    for (int X = 0; X < AWidth; X += 2) {
        const int Right = std::min(X + 1, AWidth - 1);
        const auto Sum = [&](int AChannel) {
            return (ATop[X * 3 + AChannel] + ATop[Right * 3 + AChannel] + ABottom[X * 3 + AChannel] +
                    ABottom[Right * 3 + AChannel] + 2) >>
                   2;
        };
        // Byte 2 of each BGR888 pixel is red and byte 0 is blue. qRgb gives the result an alpha of
        // 0xFF.
        AOut[X / 2] = qRgb(Sum(2), Sum(1), Sum(0));
    }
}

} // namespace

const QImage& TWBPictureLevels::For(const QImage& ASource, QSize AShown)
{
    // A difference in any of the three counts as a new picture. Levels, copies and the ask history
    // are all dropped, and nothing is rebuilt until something asks for it.
    if (ASource.cacheKey() != FKey || ASource.constBits() != FBits || ASource.size() != FSize) {
        FLevels.clear();
        FShown = {};
        FAsked = {};
        FKey = ASource.cacheKey();
        FBits = ASource.constBits();
        FSize = ASource.size();
    }
    // For example, 1000x1000 is 1,000,000 pixels, which is no more than 1 << 20, so ASource is
    // returned. 2000x1500 is 3,000,000 pixels and goes on.
    if (!AShown.isValid() || qint64(ASource.width()) * ASource.height() <= SmallPicture ||
        (AShown.width() >= ASource.width() && AShown.height() >= ASource.height()))
        return ASource;
    // A hit on the older copy moves it to the front, so the next new copy drops the other one.
    if (FShown[1].size() == AShown)
        std::swap(FShown[0], FShown[1]);
    if (FShown[0].size() == AShown)
        return FShown[0];
    const QImage& From = Level(ASource, AShown);
    // For example, during a resize through 300, 301 and 302 wide, each size differs from both
    // entries in FAsked. Each is only recorded, and the level is returned. A size asked for twice
    // in a row matches FAsked[0] and gets a copy.
    if (!FShown[0].isNull() && AShown != FAsked[0] && AShown != FAsked[1]) {
        FAsked = {AShown, FAsked[0]};
        return From;
    }
    // As drawing the level there would show it.
    QImage Shown(AShown, QImage::Format_ARGB32_Premultiplied);
    // If the copy cannot be allocated, the level is drawn instead.
    if (Shown.isNull())
        return From;
    Shown.fill(Qt::transparent);
    {
        // The painter is scoped so that it has finished with Shown before Shown is moved.
        QPainter Painter(&Shown);
        Painter.setRenderHint(QPainter::SmoothPixmapTransform);
        Painter.drawImage(QRectF(QPointF(0, 0), QSizeF(AShown)), From);
    }
    // The new copy goes first and the previous latest copy second. The older of the two is
    // released.
    FShown = {std::move(Shown), std::move(FShown[0])};
    return FShown[0];
}

const QImage& TWBPictureLevels::Level(const QImage& ASource, QSize AShown)
{
    const QImage* Level = &ASource;
    for (size_t I = 0;; ++I) {
        // Halving rounds up, so 5x3 becomes 3x2.
        const QSize Half((Level->width() + 1) / 2, (Level->height() + 1) / 2);
        // For example, a 4000x3000 source shown at 900x700 goes to level 0 (2000x1500) and then
        // level 1 (1000x750). It stops there because the next half would be 500x375, which is
        // smaller than 900 wide.
        if (Level->width() < 2 || Level->height() < 2 || Half.width() < AShown.width() ||
            Half.height() < AShown.height())
            return *Level;
        // Levels are built only as far down as some call has needed them.
        if (I == FLevels.size())
            FLevels.push_back(Halved(*Level));
        // A failed level stays in FLevels as a null image, so later calls also stop above it and
        // do not try again.
        if (FLevels[I].isNull())
            return *Level;
        Level = &FLevels[I];
    }
}

QImage TWBPictureLevels::Halved(const QImage& AImage)
{
    const int Width = AImage.width(), Height = AImage.height();
    QImage Result((Width + 1) / 2, (Height + 1) / 2, QImage::Format_ARGB32_Premultiplied);
    if (Result.isNull())
        return Result;
    const QImage::Format Format = AImage.format();
    // RGB32 pixels read as QRgb already have alpha 0xFF, so they go through the same averaging as
    // premultiplied ones.
    const bool Direct = Format == QImage::Format_ARGB32_Premultiplied || Format == QImage::Format_RGB32;
    QImage Rows;
    for (int Y = 0; Y < Height; Y += 2) {
        // With an odd height the last row is paired with itself.
        const int Bottom = std::min(Y + 1, Height - 1);
        auto* Out = reinterpret_cast<QRgb*>(Result.scanLine(Y / 2));
        if (Format == QImage::Format_BGR888) {
            HalveBGRRow(AImage.constScanLine(Y), AImage.constScanLine(Bottom), Width, Out);
            continue;
        }
        if (Direct) {
            HalveRow(reinterpret_cast<const QRgb*>(AImage.constScanLine(Y)),
                     reinterpret_cast<const QRgb*>(AImage.constScanLine(Bottom)), Width, Out);
            continue;
        }
        // Y is always even and RowsConverted is even, so a block is converted exactly when Y
        // reaches its first row. Bottom then always falls in the same block: rows 32 to 63 are
        // converted when Y = 32.
        const int First = Y / RowsConverted * RowsConverted;
        if (Y % RowsConverted == 0)
            Rows = AImage.copy(0, First, Width, std::min(RowsConverted, Height - First))
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // If a block cannot be converted, the whole level is null.
        if (Rows.isNull())
            return QImage();
        HalveRow(reinterpret_cast<const QRgb*>(Rows.constScanLine(Y - First)),
                 reinterpret_cast<const QRgb*>(Rows.constScanLine(Bottom - First)), Width, Out);
    }
    return Result;
}
