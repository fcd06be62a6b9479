#include "QVBitmap.h"

#include "BoundedFile.h"
#include "QVFreeImage.h"
#include "QVFreeImageLib.h"
#include "QVImageHeader.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

// Pictures from outside (board files, users' files, downloads) are sized from their headers before any
// decoder allocates them, so that no picture can take more than one bounded image's memory.

namespace {

// AIconToo: an icon file is welcome among a user's pictures, never inside a board file.
std::optional<TQVImageKind> KindOf(FREE_IMAGE_FORMAT AFormat, bool AIconToo)
{
    switch (AFormat) {
    case FIF_ICO:
        return AIconToo ? std::optional(ikICO) : std::nullopt;
    case FIF_BMP:
        return ikBMP;
    case FIF_JPEG:
        return ikJPEG;
    case FIF_PNG:
        return ikPNG;
    case FIF_GIF:
        return ikGIF;
    default:
        return std::nullopt;
    }
}

// The longer side a load flag's upper half asks for (a thumbnail's), or 0.
qint64 RequestedSide(int AFlag)
{
    return qint64(quint32(AFlag) >> 16);
}

// FreeImage's JPEG reader decodes at 1/2, 1/4 or 1/8 scale when the flag's upper half asks for a size: the
// smallest of those pictures that still covers the size asked for.
int JpegScale(const TQVImageSize& ASize, int AFlag)
{
    const qint64 Requested = RequestedSide(AFlag);
    const qint64 Side = std::max(ASize.Width, ASize.Height);
    int Scale = 1;
    while (Requested > 0 && Scale < 8 && Requested * Scale * 2 <= Side)
        Scale *= 2;
    return Scale;
}

TQVImageSize Reduced(const TQVImageSize& ASize, int AScale)
{
    return {(ASize.Width + AScale - 1) / AScale, (ASize.Height + AScale - 1) / AScale};
}

bool WithinPixels(const TQVImageSize& ASize)
{
    return QVWithinPixels(ASize, TQVBitmap::MaxDecodedPixels);
}

// A JPEG past the pixel limit asks the reader for the largest reduced scale that keeps within it; the
// flag's own size request stands when it is smaller already.
int JpegFlagWithin(const TQVImageSize& ASize, int AFlag)
{
    const qint64 Side = std::max(ASize.Width, ASize.Height);
    int Flag = AFlag;
    for (int Scale = JpegScale(ASize, AFlag); Scale < 8 && !WithinPixels(Reduced(ASize, Scale));) {
        Scale *= 2;
        Flag = (AFlag & 0xFFFF) | int(Side / Scale) << 16;
    }
    return Flag;
}

// The size a PNG past the pixel limit is read at: the flag's size request when it asks for one (a
// thumbnail), else half the limit, as the picture read is then copied into the bitmap; the aspect kept.
QSize PngSizeWithin(const TQVImageSize& ASize, int AFlag)
{
    const double Side = double(std::max(ASize.Width, ASize.Height));
    const qint64 Requested = RequestedSide(AFlag);
    const double Pixels = double(TQVBitmap::MaxDecodedPixels / 2);
    double Scale = std::sqrt(Pixels / (double(ASize.Width) * double(ASize.Height)));
    if (Requested > 0)
        Scale = std::min(Scale, double(Requested) / Side);
    const auto Scaled = [Scale](qint64 ALength) { return std::max(1, int(std::floor(double(ALength) * Scale))); };
    return {Scaled(ASize.Width), Scaled(ASize.Height)};
}

// Qt reads 8-bit RGB and RGBA rows into a smaller picture band by band; other kinds it reads whole first,
// and an interlaced PNG spreads every row over seven passes.
bool PngReadsInBands(const QByteArray& AData)
{
    // After the signature and the chunk's length and type: width, height, depth, colour type,
    // compression, filter and interlace method.
    constexpr qsizetype DepthAt = 8 + 8 + 8;
    if (AData.size() <= DepthAt + 4)
        return false;
    const char ColourType = AData[DepthAt + 1];
    return AData[DepthAt] == 8 && (ColourType == 2 || ColourType == 6) && AData[DepthAt + 4] == 0;
}

// The header of a format other than the four read here, through FreeImage's header-only load. The
// depth counts too: such formats decode to up to 128 bits a pixel.
bool FreeImageHeaderSize(const QByteArray& AData, FREE_IMAGE_FORMAT AFormat, TQVImageSize& ASize)
{
    if (!FI().FIFSupportsNoPixels(AFormat))
        return false;
    QBuffer Buffer;
    Buffer.setData(AData);
    Buffer.open(QIODevice::ReadOnly);
    TQVFreeImageIO IO(&Buffer);
    const TFIBitmapPtr Header(FI().LoadFromHandle(AFormat, IO.IO(), IO.Handle(), FIF_LOAD_NOPIXELS));
    if (!Header)
        return false;
    const qint64 Widening = std::max<qint64>(FI().GetBPP(Header.get()), 32) / 32;
    ASize = {qint64(FI().GetWidth(Header.get())) * Widening, qint64(FI().GetHeight(Header.get()))};
    return true;
}

} // namespace

bool TQVBitmap::LoadChecked(const QByteArray& AData, TPictureRule ARule, int AFlag)
{
    QBuffer Buffer;
    Buffer.setData(AData);
    Buffer.open(QIODevice::ReadOnly);
    FREE_IMAGE_FORMAT Format;
    {
        TQVFreeImageIO IO(&Buffer);
        Format = FI().GetFileTypeFromHandle(IO.IO(), IO.Handle(), 0);
    }
    if (Format == FIF_UNKNOWN || !Buffer.seek(0))
        return false;
    const bool Stored = ARule == prStored;
    const auto Refuse = [&](const QString& AWhy) {
        if (Stored)
            throw EFreeImageException(TQVFreeImage::FormatName(Format) + QStringLiteral(": ") + AWhy);
        return false;
    };
    const std::optional<TQVImageKind> Kind = KindOf(Format, ARule == prOutside);
    if (!Kind && ARule != prAnyFormat)
        return Refuse(QStringLiteral("a stored picture must be PNG, JPEG, BMP or GIF"));
    TQVImageSize Size;
    {
        const TQVFreeImageCall Call;
        if (Kind ? !QVReadImageSize(*Kind, AData, Size) : !FreeImageHeaderSize(AData, Format, Size))
            return false;
    }
    const auto TooLarge = [&] {
        return Refuse(QStringLiteral("a stored picture of %1 x %2 pixels is too large").arg(Size.Width).arg(Size.Height));
    };
    int Flag = AFlag;
    TQVImageSize Decoded = Size;
    // A JPEG past the pixel limit is read at a reduced scale, a stored one too: a board that holds
    // such a photo opens, with the photo in fewer pixels.
    if (Format == FIF_JPEG) {
        Flag = JpegFlagWithin(Size, AFlag);
        Decoded = Reduced(Size, JpegScale(Size, Flag));
    }
    if (!WithinPixels(Decoded)) {
        if (Format != FIF_PNG || !PngReadsInBands(AData))
            return TooLarge();
        // Read in bands of rows straight into the smaller picture, never whole.
        if (!LoadPngReduced(AData, PngSizeWithin(Size, AFlag)))
            return TooLarge();
        return !Stored || ShrinkToStoredSide();
    }
    if (Stored) {
        // A stored picture that passed the checks replaces the image even when it fails to decode.
        Clear();
        if (!LoadFromDevice(&Buffer, Flag, true))
            return false;
        // Boards saved before pictures were kept within the side hold wider ones: they open shrunk to it,
        // as such a picture is now shrunk when it is put on a board.
        return ShrinkToStoredSide();
    }
    try {
        return LoadFromDevice(&Buffer, Flag, ARule == prOutside);
    } catch (const EFreeImageException&) {
        return false;
    }
}

bool TQVBitmap::LoadPngReduced(const QByteArray& AData, QSize ASize)
{
    QBuffer Buffer;
    Buffer.setData(AData);
    Buffer.open(QIODevice::ReadOnly);
    QImageReader Reader(&Buffer, "png");
    // Should Qt read it whole after all, the limit refuses it.
    Reader.setAllocationLimit(int(MaxDecodedPixels * 4 / (1024 * 1024)) + 1);
    Reader.setScaledSize(ASize);
    const QImage Image = Reader.read();
    if (Image.isNull())
        return false;
    // A picture this size may fail to allocate: then the one held before must not pass for the new one.
    return AssignVCLBitmap(Image);
}

bool TQVBitmap::ShrinkToStoredSide()
{
    if (GetWidth() <= MaxStoredSide && GetHeight() <= MaxStoredSide)
        return true;
    const QSize Fit = ScaleToFit(QSize(GetWidth(), GetHeight()), QSize(int(MaxStoredSide), int(MaxStoredSide)));
    return Rescale(std::max(Fit.width(), 1), std::max(Fit.height(), 1), rfBilinear);
}

bool TQVBitmap::LoadFromOutside(const QByteArray& AData, int AFlag)
{
    // A missing FreeImage library is a picture that cannot be read.
    try {
        return LoadChecked(AData, prOutside, AFlag);
    } catch (const EFreeImageException&) {
        return false;
    }
}

bool TQVBitmap::LoadPictureFile(const QString& AFileName)
{
    QByteArray Data;
    QString Error;
    if (TBoundedFile::Read(AFileName, MaxPictureFileSize, Data, Error) != TBoundedRead::brRead)
        return false;
    TQVBitmap Loaded;
    try {
        if (!Loaded.LoadChecked(Data, prAnyFormat, 0) || Loaded.IsEmpty())
            return false;
    } catch (const EFreeImageException&) {
        return false; // without the FreeImage library
    }
    const bool Shrunk = Loaded.GetWidth() > MaxStoredSide || Loaded.GetHeight() > MaxStoredSide;
    try {
        if (!Loaded.ShrinkToStoredSide())
            return false;
    } catch (const EFreeImageException&) {
        return false;
    }
    ReplaceImage(std::exchange(Loaded.FImage, nullptr), nullptr);
    // A photo saves as the file it came from, unless it had to shrink.
    if (!Shrunk)
        KeepFileSource(Data);
    return true;
}
