#pragma once

#include <QImage>
#include <QSize>

#include <array>
#include <vector>

// Reduced copies of a picture that is shown smaller than it is (a camera's photo fitted to the board), so
// that drawing it, a drag or a turn of it above all, costs what the pixels shown cost rather than what the
// picture's do: levels, each half the one before (each pixel the mean of four), made as the picture is first
// shown that small, and a copy at the size shown, drawn from the smallest level still as large. The picture
// itself stays as it is: it is what a board saves.
class TWBPictureLevels {
public:
    // The image to draw ASource from at AShown device pixels: ASource itself when it is shown at its size or
    // larger, or is small (up to a megapixel); else the copy at that size, made at once for the first size asked for and for another once it
    // is asked for again (so that a resize in progress does not make one for every step), and until then
    // the level it is made from. Copies at two sizes are kept (the board's and its page thumbnail's). The
    // copies follow ASource: another picture, or the same painted on, makes them anew.
    const QImage& For(const QImage& ASource, QSize AShown);

private:
    // Half the size (odd sides rounded up), premultiplied ARGB; null when it cannot be made.
    static QImage Halved(const QImage& AImage);
    // The smallest of ASource and its levels that is at least AShown.
    const QImage& Level(const QImage& ASource, QSize AShown);

    qint64 FKey = 0;
    const uchar* FBits = nullptr;
    QSize FSize;
    // FLevels[0] is half the source, each next one half the one before.
    std::vector<QImage> FLevels;
    // The latest first.
    std::array<QImage, 2> FShown;
    std::array<QSize, 2> FAsked;
};
