#pragma once

// FreeImage plumbing of the raster image; only the units that wrap FreeImage include this.

#include "QVFreeImageLib.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>

class QIODevice;

struct TFIUnload {
    void operator()(FIBITMAP* AImage) const { FI().Unload(AImage); }
};
using TFIBitmapPtr = std::unique_ptr<FIBITMAP, TFIUnload>;

// FreeImage's I/O record over a random-access device; positions count from where the device stood when
// the record was made.
class TQVFreeImageIO {
public:
    explicit TQVFreeImageIO(QIODevice* ADevice);
    TQVFreeImageIO(const TQVFreeImageIO&) = delete;
    TQVFreeImageIO& operator=(const TQVFreeImageIO&) = delete;

    FreeImageIO* IO() { return &FIO; }
    fi_handle Handle() { return this; }
    bool Rewind();

private:
    static unsigned DLL_CALLCONV Read(void* ABuffer, unsigned ASize, unsigned ACount, fi_handle AHandle);
    static unsigned DLL_CALLCONV Write(void* ABuffer, unsigned ASize, unsigned ACount, fi_handle AHandle);
    static int DLL_CALLCONV Seek(fi_handle AHandle, long AOffset, int AOrigin);
    static long DLL_CALLCONV Tell(fi_handle AHandle);

    QIODevice* FDevice;
    qint64 FBase;
    FreeImageIO FIO;
};

// Collects what FreeImage reports on this thread from its construction on. FreeImage's handler only
// records the text: an exception must not unwind through FreeImage's C frames.
class TQVFreeImageCall {
public:
    TQVFreeImageCall();
    // False for a failure FreeImage did not explain; EFreeImageException with its last message otherwise.
    bool Fail() const;
    QString Message() const;
};

// Functions on FreeImage images as the raster image keeps them: standard bitmaps, rows top-down.
class TQVFreeImage {
public:
    TQVFreeImage() = delete;

    static constexpr unsigned Masks555[3] = {FI16_555_RED_MASK, FI16_555_GREEN_MASK, FI16_555_BLUE_MASK};
    static constexpr unsigned Masks565[3] = {FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK};
    static bool HasMasks(FIBITMAP* AImage, const unsigned (&AMasks)[3]);
    static bool IsEmpty(FIBITMAP* AImage);

    // FreeImage's name of a format ("PNG"), empty for none.
    static QString FormatName(FREE_IMAGE_FORMAT AFormat);
    // The format that a file name's extension names.
    static FREE_IMAGE_FORMAT FormatFromName(const QString& AFileName);

    // The QImage format that shows the pixels as they lie; Format_Invalid when none does.
    static QImage::Format ViewFormat(FIBITMAP* AImage);
    // The palette with each entry's alpha from the transparency table.
    static QList<QRgb> ViewPalette(FIBITMAP* AImage);
    static void ApplyResolution(QImage& AView, FIBITMAP* AImage);
    // A QImage over the image's own pixels; null when no QImage format shows them.
    static QImage Wrap(FIBITMAP* AImage);
    // QImage has no 4-bit format: a copy of a 4-bit image at one byte a pixel with the same palette.
    static QImage Widen4Bits(FIBITMAP* AImage);

    static bool HasTranslucentPixel(FIBITMAP* AImage);
    // Gives the translucent pixels of the 32-bit source one palette index that the 8-bit result uses for
    // nothing else, and makes that index transparent. False when the two do not match.
    static bool AlphaToTransparentIndex(FIBITMAP* ANew, FIBITMAP* ASource);

    // What a format's writer gets: the first depth of the image's row in the export table that the format
    // takes, rows bottom-up as FreeImage's writers expect them. Null when the format cannot take it.
    static TFIBitmapPtr ExportImage(FIBITMAP* AImage, FREE_IMAGE_FORMAT AFormat);
    // Writes an exported image with the format's save flags.
    static bool Write(FIBITMAP* AExport, FREE_IMAGE_FORMAT AFormat, QIODevice* AStream);
};
