/*
 * Bridges image data between FreeImage and Qt. TQVFreeImageIO hands the library read, write, seek
 * and tell callbacks over a QIODevice, with offsets relative to the device position at
 * construction. A per-thread message records the last failure the library reported;
 * TQVFreeImageCall clears it before a call and turns it into an EFreeImageException afterwards.
 * TQVFreeImage wraps bitmaps as QImage views, widens 4-bit images, and prepares export copies by
 * picking a depth the target format can write and converting to it. A single translucency can be
 * carried into an 8-bit copy as a transparent palette index.
 */
#include "QVFreeImage.h"

#include "QVExceptions.h"

#include <QFileInfo>
#include <QIODevice>
#include <QtNumeric>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// thread_local keeps threads from reading or clearing each other's messages.
thread_local QString LastMessage;

void DLL_CALLCONV RecordMessage(FREE_IMAGE_FORMAT AFormat, const char* AMessage)
{
    // Each report overwrites the previous one, so only the latest message of a call survives.
    LastMessage = TQVFreeImage::FormatName(AFormat) + QStringLiteral(": ") + QString::fromUtf8(AMessage);
}

void InstallHandler()
{
    // The static's initialisation runs once per process, even when several threads get here first,
    // so the handler is registered once.
    static const bool Installed = (FI().SetOutputMessage(RecordMessage), true);
    (void)Installed;
}

TQVFreeImageIO* Self(fi_handle AHandle)
{
    return static_cast<TQVFreeImageIO*>(AHandle);
}

int ClampToInt(qint64 AValue)
{
    // Values beyond int's range become INT_MAX or INT_MIN instead of wrapping.
    return int(std::clamp<qint64>(AValue, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Depths tried, in order, when a format cannot write the image's own depth.
struct TExportDepths {
    int Bpp;
    int Depths[6];
};
// Each row starts with its own depth, then tries wider depths and finally narrower ones; for a
// 4-bit image the order is 4, 8, 16, 24, 32, 1.
constexpr TExportDepths ExportTable[] = {{1, {1, 4, 8, 16, 24, 32}},  {4, {4, 8, 16, 24, 32, 1}},
                                         {8, {8, 16, 24, 32, 4, 1}},  {16, {16, 24, 32, 8, 4, 1}},
                                         {24, {24, 32, 16, 8, 4, 1}}, {32, {32, 24, 16, 8, 4, 1}}};

// The first depth of the image's row that the format writes; 0 when there is none.
int ExportDepth(int ABpp, FREE_IMAGE_FORMAT AFormat)
{
    // A depth not in the table, such as 48, finds no row, and the function returns 0.
    for (const TExportDepths& Row : ExportTable) {
        if (Row.Bpp != ABpp)
            continue;
        for (const int Depth : Row.Depths)
            if (FI().FIFSupportsExportBPP(AFormat, Depth))
                return Depth;
    }
    return 0;
}

FIBITMAP* ConvertForExport(FIBITMAP* AImage, int ADepth, FREE_IMAGE_FORMAT AFormat)
{
    switch (ADepth) {
    case 1:
        // Pixels are split into black and white at level 128.
        return FI().Threshold(AImage, 128);
    case 4:
        return FI().ConvertTo4Bits(AImage);
    case 8: {
        // These formats take 8 bits only as greyscale, so colour is dropped rather than turned
        // into a palette.
        if (AFormat == FIF_JPEG || AFormat == FIF_PGM || AFormat == FIF_PGMRAW)
            return FI().ConvertToGreyscale(AImage);
        const unsigned Bpp = FI().GetBPP(AImage);
        if (Bpp == 24 || Bpp == 32)
            return FI().ColorQuantize(AImage, FIQ_WUQUANT);
        // The quantiser takes 24 and 32 bits only.
        const TFIBitmapPtr Wide(FI().ConvertTo24Bits(AImage));
        // The 24-bit copy is held only for the quantise call; when that conversion fails, null is
        // returned.
        return Wide ? FI().ColorQuantize(Wide.get(), FIQ_WUQUANT) : nullptr;
    }
    case 16:
        return FI().ConvertTo16Bits565(AImage);
    case 24:
        return FI().ConvertTo24Bits(AImage);
    case 32:
        return FI().ConvertTo32Bits(AImage);
    default:
        return nullptr;
    }
}

int SaveFlags(FREE_IMAGE_FORMAT AFormat)
{
    switch (AFormat) {
    case FIF_JPEG:
        // JPEG is written at the library's highest quality setting, and the three PNM formats are
        // written as text.
        return JPEG_QUALITYSUPERB;
    case FIF_PBM:
    case FIF_PGM:
    case FIF_PPM:
        return PNM_SAVE_ASCII;
    default:
        return 0;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// I/O record and messages

TQVFreeImageIO::TQVFreeImageIO(QIODevice* ADevice) : FDevice(ADevice), FBase(ADevice->pos())
{
    // Each callback gets this object back as its handle, which is how Self finds the device and
    // FBase.
    FIO.read_proc = Read;
    FIO.write_proc = Write;
    FIO.seek_proc = Seek;
    FIO.tell_proc = Tell;
}

bool TQVFreeImageIO::Rewind()
{
    // Goes back to the position at construction, so the same picture can be read again.
    return FDevice->seek(FBase);
}

unsigned TQVFreeImageIO::Read(void* ABuffer, unsigned ASize, unsigned ACount, fi_handle AHandle)
{
    if (ASize == 0 || ACount == 0)
        return 0;
    // Sizes are multiplied in 64 bits, so a large item count cannot overflow unsigned.
    const qint64 Wanted = qint64(ASize) * ACount;
    const qint64 Read =
        std::max<qint64>(Self(AHandle)->FDevice->read(static_cast<char*>(ABuffer), Wanted), 0);
    // Some decoders ignore the count and loop on what the buffer held before (FreeImage's GIF reader
    // never leaves a cut file's block chain otherwise); past the end they read zeros.
    std::memset(static_cast<char*>(ABuffer) + Read, 0, size_t(Wanted - Read));
    // Only whole items count: with ASize 4 and ACount 3, a 10-byte read returns 2, and bytes 10
    // and 11 are zeroed; a failed read counts as 0 bytes.
    return unsigned(Read / ASize);
}

unsigned TQVFreeImageIO::Write(void* ABuffer, unsigned ASize, unsigned ACount, fi_handle AHandle)
{
    if (ASize == 0 || ACount == 0)
        return 0;
    const qint64 Written =
        Self(AHandle)->FDevice->write(static_cast<const char*>(ABuffer), qint64(ASize) * ACount);
    // A failed or empty write reports no items, and a partly written item is not counted.
    return Written <= 0 ? 0 : unsigned(Written / ASize);
}

int TQVFreeImageIO::Seek(fi_handle AHandle, long AOffset, int AOrigin)
{
    TQVFreeImageIO* IO = Self(AHandle);
    qint64 From;
    switch (AOrigin) {
    case SEEK_SET:
        From = IO->FBase;
        break;
    case SEEK_CUR:
        From = IO->FDevice->pos();
        break;
    case SEEK_END:
        From = IO->FDevice->size();
        break;
    default:
        return -1;
    }
    // Decoders seek by offsets read from the file: none may reach before the picture's start, and a
    // read-only device ends where its data ends.
    qint64 Target;
    // Offsets are relative to FBase: with FBase 100, SEEK_SET to 20 puts the device at 120, and an
    // overflowing sum fails the seek.
    if (qAddOverflow(From, qint64(AOffset), &Target) || Target < IO->FBase)
        return -1;
    if (Target > IO->FDevice->size() && !IO->FDevice->isWritable())
        return -1;
    // A writable device may seek past its end, which lets the writer grow it.
    return IO->FDevice->seek(Target) ? 0 : -1;
}

long TQVFreeImageIO::Tell(fi_handle AHandle)
{
    TQVFreeImageIO* IO = Self(AHandle);
    // Reports the position relative to FBase, matching what SEEK_SET expects.
    return long(IO->FDevice->pos() - IO->FBase);
}

TQVFreeImageCall::TQVFreeImageCall()
{
    // The handler is installed here, so no message is lost even for the first call in the program.
    InstallHandler();
    LastMessage.clear();
}

bool TQVFreeImageCall::Fail() const
{
    // Throws whenever any message was recorded since construction, even when the library call
    // itself reported success; otherwise returns false.
    if (!LastMessage.isEmpty())
        throw EFreeImageException(LastMessage);
    return false;
}

QString TQVFreeImageCall::Message() const
{
    return LastMessage;
}

// ---------------------------------------------------------------------------------------------
// Images

bool TQVFreeImage::HasMasks(FIBITMAP* AImage, const unsigned (&AMasks)[3])
{
    // Only 16-bit images have their colour masks compared; any other depth, or null, gives false.
    return AImage && FI().GetBPP(AImage) == 16 && FI().GetRedMask(AImage) == AMasks[0] &&
           FI().GetGreenMask(AImage) == AMasks[1] && FI().GetBlueMask(AImage) == AMasks[2];
}

bool TQVFreeImage::IsEmpty(FIBITMAP* AImage)
{
    return !AImage || FI().GetWidth(AImage) == 0 || FI().GetHeight(AImage) == 0;
}

QImage::Format TQVFreeImage::ViewFormat(FIBITMAP* AImage)
{
    // Only standard bitmaps get a view; other image types, and 4-bit images, give Format_Invalid.
    if (!AImage || FI().GetImageType(AImage) != FIT_BITMAP)
        return QImage::Format_Invalid;
    switch (FI().GetBPP(AImage)) {
    case 1:
        return QImage::Format_Mono;
    case 8:
        return QImage::Format_Indexed8;
    case 16:
        if (HasMasks(AImage, Masks565))
            return QImage::Format_RGB16;
        return HasMasks(AImage, Masks555) ? QImage::Format_RGB555 : QImage::Format_Invalid;
    case 24:
        return QImage::Format_BGR888;
    case 32:
        return QImage::Format_ARGB32;
    default:
        return QImage::Format_Invalid;
    }
}

QList<QRgb> TQVFreeImage::ViewPalette(FIBITMAP* AImage)
{
    const RGBQUAD* Palette = FI().GetPalette(AImage);
    // Without a palette the table is empty, and the loop makes no entries.
    const int Count = Palette ? int(FI().GetColorsUsed(AImage)) : 0;
    const int TransparencyCount = int(FI().GetTransparencyCount(AImage));
    const BYTE* Table = FI().GetTransparencyTable(AImage);
    QList<QRgb> Result(Count);
    for (int I = 0; I < Count; ++I) {
        // Entries past the transparency table are opaque: with 16 colours and a one-entry table,
        // only index 0 takes its alpha from the table.
        const int Alpha = I < TransparencyCount && Table ? Table[I] : 255;
        Result[I] = qRgba(Palette[I].rgbRed, Palette[I].rgbGreen, Palette[I].rgbBlue, Alpha);
    }
    return Result;
}

void TQVFreeImage::ApplyResolution(QImage& AView, FIBITMAP* AImage)
{
    AView.setDotsPerMeterX(ClampToInt(FI().GetDotsPerMeterX(AImage)));
    AView.setDotsPerMeterY(ClampToInt(FI().GetDotsPerMeterY(AImage)));
}

QImage TQVFreeImage::Wrap(FIBITMAP* AImage)
{
    const QImage::Format Format = ViewFormat(AImage);
    if (Format == QImage::Format_Invalid)
        return {};
    // QImage does not copy or own these bits, so the view is valid only while AImage lives and
    // changes with it.
    QImage View(FI().GetBits(AImage), int(FI().GetWidth(AImage)), int(FI().GetHeight(AImage)),
                qsizetype(FI().GetPitch(AImage)), Format);
    if (FI().GetBPP(AImage) <= 8)
        View.setColorTable(ViewPalette(AImage));
    ApplyResolution(View, AImage);
    return View;
}

QImage TQVFreeImage::Widen4Bits(FIBITMAP* AImage)
{
    if (IsEmpty(AImage) || FI().GetBPP(AImage) != 4)
        return {};
    const int Width = int(FI().GetWidth(AImage)), Height = int(FI().GetHeight(AImage));
    QImage Result(Width, Height, QImage::Format_Indexed8);
    if (Result.isNull())
        return {};
    Result.setColorTable(ViewPalette(AImage));
    for (int Y = 0; Y < Height; ++Y) {
        const BYTE* Source = FI().GetScanLine(AImage, Y);
        uchar* Line = Result.scanLine(Y);
        for (int X = 0; X < Width; ++X)
            Line[X] = X % 2 ? Source[X / 2] & 15 : Source[X / 2] >> 4;
    }
    ApplyResolution(Result, AImage);
    return Result;
}

bool TQVFreeImage::HasTranslucentPixel(FIBITMAP* AImage)
{
    if (IsEmpty(AImage) || FI().GetBPP(AImage) != 32)
        return false;
    const unsigned Width = FI().GetWidth(AImage), Height = FI().GetHeight(AImage);
    for (unsigned Y = 0; Y < Height; ++Y) {
        const BYTE* Line = FI().GetScanLine(AImage, int(Y));
        for (unsigned X = 0; X < Width; ++X)
            if (Line[4 * X + FI_RGBA_ALPHA] < 255)
                return true;
    }
    return false;
}

bool TQVFreeImage::AlphaToTransparentIndex(FIBITMAP* ANew, FIBITMAP* ASource)
{
    // Empty images, or images of different sizes, give false and nothing changes.
    if (IsEmpty(ANew) || IsEmpty(ASource) || FI().GetWidth(ANew) != FI().GetWidth(ASource) ||
        FI().GetHeight(ANew) != FI().GetHeight(ASource))
        return false;
    // With no translucent pixel there is nothing to carry over, and the result is true.
    if (!HasTranslucentPixel(ASource))
        return true;
    const unsigned Width = FI().GetWidth(ANew), Height = FI().GetHeight(ANew);
    bool Used[256] = {};
    for (unsigned Y = 0; Y < Height; ++Y) {
        const BYTE* Line = FI().GetScanLine(ANew, int(Y));
        for (unsigned X = 0; X < Width; ++X)
            Used[Line[X]] = true;
    }
    const bool* Free = std::find(std::begin(Used), std::end(Used), false);
    // When all 256 indices are in use, no index is free for transparency, and ANew is left as it
    // is but the result is still true.
    if (Free == std::end(Used))
        return true;
    // The lowest unused index is taken; every pixel with alpha below 255 gets it, so partly
    // translucent pixels become fully transparent.
    const BYTE Index = BYTE(Free - std::begin(Used));
    for (unsigned Y = 0; Y < Height; ++Y) {
        const BYTE* Source = FI().GetScanLine(ASource, int(Y));
        BYTE* Line = FI().GetScanLine(ANew, int(Y));
        for (unsigned X = 0; X < Width; ++X)
            if (Source[4 * X + FI_RGBA_ALPHA] < 255)
                Line[X] = Index;
    }
    FI().SetTransparentIndex(ANew, Index);
    return true;
}

TFIBitmapPtr TQVFreeImage::ExportImage(FIBITMAP* AImage, FREE_IMAGE_FORMAT AFormat)
{
    // A format that cannot be written gives a null result rather than an exception.
    if (!FI().FIFSupportsWriting(AFormat))
        return {};
    TFIBitmapPtr Result;
    if (FI().GetImageType(AImage) != FIT_BITMAP) {
        // Non-bitmap types such as float images are cloned only when the format takes that type;
        // otherwise the result stays null.
        if (FI().FIFSupportsExportType(AFormat, FI().GetImageType(AImage)))
            Result.reset(FI().Clone(AImage));
    } else {
        const int Bpp = int(FI().GetBPP(AImage));
        const int Depth = ExportDepth(Bpp, AFormat);
        if (Depth == 0)
            return {};
        // The image's own depth is cloned as it is; any other depth is converted, and a failed
        // conversion leaves the result null.
        Result.reset(Depth == Bpp ? FI().Clone(AImage) : ConvertForExport(AImage, Depth, AFormat));
    }
    // The copy is flipped vertically before it is returned; a failed flip gives null rather than a
    // copy in the wrong row order.
    if (Result && !FI().FlipVertical(Result.get()))
        Result.reset();
    return Result;
}

bool TQVFreeImage::Write(FIBITMAP* AExport, FREE_IMAGE_FORMAT AFormat, QIODevice* AStream)
{
    // The I/O record lives only for this call and starts at AStream's current position.
    TQVFreeImageIO IO(AStream);
    return FI().SaveToHandle(AFormat, AExport, IO.IO(), IO.Handle(), SaveFlags(AFormat));
}

// FreeImage's wide-character calls do nothing on Linux; the extension is plain ASCII anyway.
FREE_IMAGE_FORMAT TQVFreeImage::FormatFromName(const QString& AFileName)
{
    // The suffix is what follows the last dot, so "a.tar.gz" gives "gz".
    const QString Suffix = QFileInfo(AFileName).suffix();
    if (Suffix.isEmpty() ||
        std::any_of(Suffix.begin(), Suffix.end(), [](QChar C) { return C.unicode() > 127; }))
        return FIF_UNKNOWN;
    // The lookup uses only the extension: "photo.JPG" is looked up as "x.JPG".
    return FI().GetFIFFromFilename(("x." + Suffix.toLatin1()).constData());
}

QString TQVFreeImage::FormatName(FREE_IMAGE_FORMAT AFormat)
{
    // An unknown format or a name the library lacks gives an empty string.
    const char* Name = AFormat == FIF_UNKNOWN ? nullptr : FI().GetFormatFromFIF(AFormat);
    return Name ? QString::fromLatin1(Name) : QString();
}
