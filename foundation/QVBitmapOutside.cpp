#include "QVBitmap.h"

#include "BoundedFile.h"
#include "QVFreeImage.h"
#include "QVFreeImageLib.h"
#include "QVImageHeader.h"
#include "QVPictureReduce.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <optional>
#include <utility>

// Pictures from outside (board files, users' files, downloads) are sized from their headers before any
// decoder allocates them, so that no picture can take more than one bounded image's memory.

namespace {

// Decoded whole, a picture and the copy its conversion makes take at most one picture at the limit.
constexpr qint64 MaxDecodingBytes = TQVBitmap::MaxDecodedPixels * 4;

thread_local TQVPictureBudget* GCurrentBudget = nullptr;

std::optional<TQVImageKind> KindOf(FREE_IMAGE_FORMAT AFormat)
{
    switch (AFormat) {
    case FIF_ICO:
        return ikICO;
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

// A JPEG past APixels asks the reader for the largest reduced scale that keeps within them; the flag's
// own size request stands when it is smaller already.
int JpegFlagWithin(const TQVImageSize& ASize, int AFlag, qint64 APixels)
{
    const qint64 Side = std::max(ASize.Width, ASize.Height);
    int Flag = AFlag;
    for (int Scale = JpegScale(ASize, AFlag); Scale < 8 && !QVWithinPixels(Reduced(ASize, Scale), APixels);) {
        Scale *= 2;
        Flag = (AFlag & 0xFFFF) | int(Side / Scale) << 16;
    }
    return Flag;
}

// After the signature and the chunk's length and type: width, height, depth, colour type, compression,
// filter and interlace method.
constexpr qsizetype PngDepthAt = 8 + 8 + 8;

bool PngInterlaced(const QByteArray& AData)
{
    return AData.size() <= PngDepthAt + 4 || AData[PngDepthAt + 4] != 0;
}

// What FreeImage's picture of a PNG takes a pixel, with the 8-bit copy that 16 bits a channel are turned into.
qint64 PngDecodingBytes(const QByteArray& AData)
{
    const bool Wide = quint8(AData[PngDepthAt]) == 16;
    switch (quint8(AData[PngDepthAt + 1])) {
    case 0:
        return Wide ? 2 + 1 : 1;
    case 3:
        return 1;
    case 2:
        return Wide ? 6 + 3 : 4;
    default:
        return Wide ? 8 + 4 : 4;
    }
}

// What a picture is, told from its first bytes and its header alone.
struct TPictureHeader {
    FREE_IMAGE_FORMAT Format = FIF_UNKNOWN;
    TQVImageSize Size;
    // What decoding it whole takes a pixel.
    qint64 DecodingBytes = 4;
};

// The header of a format other than the five read here, through FreeImage's header-only load. The depth
// and type count too: such formats decode to up to 128 bits a pixel, converted to 8 bits a channel after.
bool FreeImageHeader(const QByteArray& AData, TPictureHeader& AHeader)
{
    if (!FI().FIFSupportsNoPixels(AHeader.Format))
        return false;
    QBuffer Buffer;
    Buffer.setData(AData);
    Buffer.open(QIODevice::ReadOnly);
    TQVFreeImageIO IO(&Buffer);
    const TFIBitmapPtr Header(FI().LoadFromHandle(AHeader.Format, IO.IO(), IO.Handle(), FIF_LOAD_NOPIXELS));
    if (!Header)
        return false;
    AHeader.Size = {qint64(FI().GetWidth(Header.get())), qint64(FI().GetHeight(Header.get()))};
    AHeader.DecodingBytes = std::max<qint64>(1, (qint64(FI().GetBPP(Header.get())) + 7) / 8);
    if (FI().GetImageType(Header.get()) != FIT_BITMAP)
        AHeader.DecodingBytes += 4;
    return true;
}

FREE_IMAGE_FORMAT FormatOf(const QByteArray& AData)
{
    QBuffer Buffer;
    Buffer.setData(AData);
    Buffer.open(QIODevice::ReadOnly);
    TQVFreeImageIO IO(&Buffer);
    return FI().GetFileTypeFromHandle(IO.IO(), IO.Handle(), 0);
}

// AAnyFormat: besides the five formats of the exchange, whatever FreeImage reads and sizes first.
bool ReadPictureHeader(const QByteArray& AData, bool AAnyFormat, TPictureHeader& AHeader)
{
    const TQVFreeImageCall Call;
    AHeader.Format = FormatOf(AData);
    if (AHeader.Format == FIF_UNKNOWN || !FI().FIFSupportsReading(AHeader.Format))
        return false;
    const std::optional<TQVImageKind> Kind = KindOf(AHeader.Format);
    if (!Kind)
        return AAnyFormat && FreeImageHeader(AData, AHeader);
    if (!QVReadImageSize(*Kind, AData, AHeader.Size))
        return false;
    if (*Kind == ikPNG)
        AHeader.DecodingBytes = PngDecodingBytes(AData);
    return true;
}

// As many pixels as the picture decodes to on its own.
qint64 OwnPixels(const TPictureHeader& AHeader)
{
    TQVImageSize Size = AHeader.Size;
    if (AHeader.Format == FIF_JPEG)
        Size = Reduced(Size, JpegScale(Size, JpegFlagWithin(Size, 0, TQVBitmap::MaxDecodedPixels)));
    return QVWithinPixels(Size, TQVBitmap::MaxDecodedPixels) ? Size.Width * Size.Height
                                                             : TQVBitmap::MaxDecodedPixels;
}

} // namespace

bool TQVBitmap::LoadChecked(const QByteArray& AData, TPictureRule ARule, int AFlag, qint64 APixels)
{
    // A missing FreeImage library is a picture that cannot be read, as is anything FreeImage reports.
    try {
        TPictureHeader Header;
        if (!ReadPictureHeader(AData, ARule != prOutside, Header))
            return false;
        const qint64 Pixels = std::min(APixels, MaxDecodedPixels);
        const bool StoredSide = ARule != prOutside;
        const qint64 Side = RequestedSide(AFlag) > 0 ? RequestedSide(AFlag) : StoredSide ? MaxStoredSide : 0;
        const bool WholeFits = QVWithinPixels(Header.Size, MaxDecodingBytes / Header.DecodingBytes);
        QBuffer Buffer;
        Buffer.setData(AData);
        Buffer.open(QIODevice::ReadOnly);
        TQVBitmap Loaded;
        if (Header.Format == FIF_JPEG) {
            qint64 Coefficients;
            const int Flag = JpegFlagWithin(Header.Size, AFlag, Pixels);
            const TQVImageSize Decoded = Reduced(Header.Size, JpegScale(Header.Size, Flag));
            if (!QVReadJpegCoefficientBytes(AData, Coefficients) || Coefficients > MaxCoefficientBytes ||
                !QVWithinPixels(Decoded, MaxDecodingBytes / 4) || !Loaded.LoadFromDevice(&Buffer, Flag, true))
                return false;
        } else if (Header.Format == FIF_PNG && !PngInterlaced(AData) &&
                   (!WholeFits || !QVWithinPixels(Header.Size, Pixels))) {
            // Read in bands of rows straight into the smaller picture, never whole.
            TFIBitmapPtr Image = QVReadPngReduced(AData, QVSizeWithin(Header.Size, Pixels, Side));
            if (!Image)
                return false;
            Loaded.ReplaceImage(Image.release(), nullptr);
        } else if (!WholeFits || !Loaded.LoadFromDevice(&Buffer, AFlag, true)) {
            return false;
        }
        if (Loaded.IsEmpty() || !Loaded.FitWithin(Pixels, StoredSide))
            return false;
        ReplaceImage(std::exchange(Loaded.FImage, nullptr), nullptr);
        return true;
    } catch (const EFreeImageException&) {
        return false;
    }
}

bool TQVBitmap::FitWithin(qint64 APixels, bool AStoredSide)
{
    // A 16-bit picture of another layout has no view to draw through.
    if (GetBPP() == 16 && GetGPPixelFormat() == QImage::Format_Invalid && !ConvertTo24Bits())
        return false;
    const TQVImageSize Size{GetWidth(), GetHeight()};
    if (!QVWithinPixels(Size, APixels)) {
        TFIBitmapPtr Image = QVReduceImage(FImage, QVSizeWithin(Size, APixels, AStoredSide ? MaxStoredSide : 0));
        if (!Image)
            return false;
        ReplaceImage(Image.release(), nullptr);
    }
    return !AStoredSide || ShrinkToStoredSide();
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
    return LoadChecked(AData, prOutside, AFlag);
}

bool TQVBitmap::LoadPictureFile(const QString& AFileName, int AFlag)
{
    QByteArray Data;
    QString Error;
    if (TBoundedFile::Read(AFileName, MaxPictureFileSize, Data, Error) != TBoundedRead::brRead ||
        !LoadChecked(Data, prAnyFormat, AFlag))
        return false;
    // A photo saves as the file it came from, unless it had to shrink or turn; a preview is not saved.
    KeepFileSource(Data, RequestedSide(AFlag) == 0);
    return true;
}

bool TQVBitmap::NamesPicture(const QString& AFileName)
{
    try {
        const FREE_IMAGE_FORMAT Format = TQVFreeImage::FormatFromName(AFileName);
        return Format != FIF_UNKNOWN && FI().FIFSupportsReading(Format);
    } catch (const EFreeImageException&) {
        return false;
    }
}

bool TQVBitmap::LoadStored(const QByteArray& ABytes, qint64 APixels)
{
    if (LoadChecked(ABytes, prStored, 0, APixels)) {
        KeepSource(ABytes);
        return true;
    }
    Clear();
    // Kept, so that saving the board gives the picture back as it came.
    FLoadFailed = true;
    FSource = ABytes;
    return false;
}

// ---------------------------------------------------------------------------------------------
// A board's pictures together

TQVPictureBudget::TQVPictureBudget(qint64 APixels) : FPixels(APixels), FOuter(GCurrentBudget)
{
    GCurrentBudget = this;
}

TQVPictureBudget::~TQVPictureBudget()
{
    GCurrentBudget = FOuter;
}

TQVPictureBudget* TQVPictureBudget::Current()
{
    return GCurrentBudget;
}

void TQVPictureBudget::Defer(TQVBitmap* ABitmap, QByteArray ABytes)
{
    TPictureHeader Header;
    qint64 Pixels = 0;
    try {
        if (ReadPictureHeader(ABytes, true, Header))
            Pixels = OwnPixels(Header);
    } catch (const EFreeImageException&) {
    }
    FWaiting.push_back({ABitmap, std::move(ABytes), Pixels});
}

void TQVPictureBudget::Finish()
{
    // Small pictures keep their pixels; the largest share what is left alike.
    std::vector<qint64> Sizes;
    for (const TWaiting& Picture : FWaiting)
        Sizes.push_back(Picture.Pixels);
    std::sort(Sizes.begin(), Sizes.end());
    qint64 Cap = TQVBitmap::MaxDecodedPixels, Left = FPixels;
    for (size_t I = 0; I < Sizes.size(); ++I) {
        const qint64 Share = Left / qint64(Sizes.size() - I);
        if (Sizes[I] > Share) {
            Cap = std::max<qint64>(Share, 1);
            break;
        }
        Left -= Sizes[I];
    }
    for (TWaiting& Picture : FWaiting) {
        const QByteArray Bytes = std::exchange(Picture.Bytes, {});
        if (Picture.Bitmap->LoadStored(Bytes, Cap) && Picture.Pixels > Cap)
            FReduced = true;
    }
    FWaiting.clear();
}
