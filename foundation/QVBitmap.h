#pragma once

#include "GPTypes.h"
#include "QVExceptions.h"
#include "QVXmlPersistent.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

class QIODevice;
class QPainter;
struct FIBITMAP;

// FreeImage's format numbers, so that callers need not include FreeImage.
enum TQVImageFormat {
    qifUnknown = -1,
    qifBMP = 0,
    qifJPEG = 2,
    qifPBM = 7,
    qifPGM = 11,
    qifPGMRAW = 12,
    qifPNG = 13,
    qifPPM = 14,
    qifTIFF = 18,
    qifGIF = 25
};

// FreeImage's rescaling filters, same numbers.
enum TQVRescaleFilter { rfBox, rfBicubic, rfBilinear, rfBSpline, rfCatmullRom, rfLanczos3 };

// FreeImage's colour quantisers, same numbers.
enum TQVQuantizer { quWuQuant, quNNQuant, quLFPQuant };

// One palette entry as FreeImage lays it out.
struct TQVRGBQuad {
    quint8 Blue;
    quint8 Green;
    quint8 Red;
    quint8 Reserved;
};

// An encoded picture of the exchange formats: what the PNG, JPEG and GIF image classes hold.
enum TQVGraphicKind { gkPNG, gkJPEG, gkGIF };

struct TQVEncodedGraphic {
    TQVGraphicKind Kind = gkPNG;
    QByteArray Data;
};

// The raster image: a FreeImage bitmap whose rows lie top-down in memory, so that its view, a QImage
// over the same pixels, needs no copy and ScanLine(0) is the top of the picture. Copies of the view
// share the pixels and must not outlive the image; keep QImage::copy() instead.
class TQVBitmap : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TQVBitmap)
    Q_PROPERTY(TQVPixelFormat QVPixelFormat READ GetQVPixelFormat WRITE SetQVPixelFormat)
    Q_PROPERTY(int DpiX READ GetDpiX WRITE SetDpiX)
    Q_PROPERTY(int DpiY READ GetDpiY WRITE SetDpiY)
    Q_PROPERTY(int TransparentIndex READ GetTransparentIndex WRITE SetTransparentIndex)

public:
    enum TQVPixelFormat {
        qpf1bit,
        qpf4bit,
        qpf8bit,
        qpf16bit555,
        qpf16bit565,
        qpf24bit,
        qpf32bit,
        qpfUnknown
    };
    Q_ENUM(TQVPixelFormat)

    TQVBitmap() = default;
    ~TQVBitmap() override;

    // A blank image, every pixel byte zero; false (image unchanged) when it cannot be made.
    bool New(int AWidth, int AHeight, int ABpp);
    void Clear();
    bool IsEmpty() const { return GetWidth() == 0 || GetHeight() == 0; }

    int GetWidth() const;
    int GetHeight() const;
    int GetBPP() const;
    int GetPitch() const;
    TQVRGBQuad* GetPalette() const;
    int GetTransparencyCount() const;
    quint8* GetTransparencyTable() const;
    // Row AY counted from the top; null outside the picture.
    quint8* ScanLine(int AY) const;

    // The view over the image's pixels, rebuilt when the image was replaced; null without an image or
    // for 16 bits without 5-5-5 or 5-6-5 masks. QImage has no 4-bit format: a 4-bit image shows through
    // an 8-bit copy with the same palette, made afresh at each call so that it shows the pixels as they
    // are; paint on such an image through GetGPGraphics.
    QImage* GPBitmap();
    QImage::Format GetGPPixelFormat() const;
    // A painter on the view. Paletted and 16-bit images are converted first (to 32 bits when they have
    // a transparent index, else 24) and keep that depth. Null when the image is empty or cannot be
    // converted. It must end before the image changes.
    std::unique_ptr<QPainter> GetGPGraphics();

    // AFlag: FreeImage's load flags. Load from a stream turns a JPEG by its EXIF orientation.
    bool LoadFromFile(const QString& AFileName, int AFlag = 0);
    bool LoadFromStream(QIODevice* AStream, int AFlag = 0);
    // A picture from outside (a download, a thumbnail's file): PNG, JPEG, BMP, GIF or ICO only, told from its
    // header before any decoder allocates it, and decoded within MaxDecodedPixels: a JPEG at the largest
    // of its reduced scales that keeps within them (or the smallest that covers the size AFlag's upper
    // half asks for), a PNG that is not interlaced row by row straight into a smaller picture, any other
    // picture that decodes whole within the memory of one picture at the limit is decoded so and then
    // reduced. Pictures of 16 bits a channel come in at 8. False for anything else, never raising. A JPEG
    // turns by its EXIF orientation.
    bool LoadFromOutside(const QByteArray& AData, int AFlag = 0);
    // A picture file that the user puts on a board (AFlag as above: a preview asks for a size). Nothing at
    // the path blocks (a named pipe, a device): only a regular file of up to MaxPictureFileSize is read.
    // Any format FreeImage reads and sizes before decoding is taken as above, turned upright by its EXIF
    // orientation; a picture wider or higher than MaxStoredSide is then shrunk to it with its aspect kept,
    // so that a board holding it opens again. False for anything else, never raising; the image is then as
    // it was.
    bool LoadPictureFile(const QString& AFileName, int AFlag = 0);
    // Whether the file's name says it holds a picture of a format FreeImage reads.
    static bool NamesPicture(const QString& AFileName);
    // The format comes from the extension. An existing file is replaced only by a complete save; a write
    // that fails raises EWriteError.
    bool SaveToFile(const QString& AFileName) const;
    bool SaveToStream(TQVImageFormat AFormat, QIODevice* AStream) const;

    // Conversions and rescaling replace ADest's image, or this one's when ADest is null. Quantising a
    // 32-bit image to 8 bits gives its translucent pixels a palette index of their own, made transparent.
    bool Rescale(int ANewWidth, int ANewHeight, TQVRescaleFilter AFilter, TQVBitmap* ADest = nullptr);
    bool Threshold(quint8 AT, TQVBitmap* ADest = nullptr);
    bool ConvertTo4Bits(TQVBitmap* ADest = nullptr);
    bool ColorQuantize(TQVQuantizer AAlgorithm, TQVBitmap* ADest = nullptr);
    bool ConvertTo8Bits(TQVBitmap* ADest = nullptr);
    bool ConvertTo16Bits555(TQVBitmap* ADest = nullptr);
    bool ConvertTo16Bits565(TQVBitmap* ADest = nullptr);
    bool ConvertTo24Bits(TQVBitmap* ADest = nullptr);
    bool ConvertTo32Bits(TQVBitmap* ADest = nullptr);
    // Sets the alpha of the pixels of ARect (clipped to the picture), converting the image to 32 bits.
    bool SetAlpha(quint8 AAlpha, const TGPRect& ARect);

    bool Is16Bits555() const;
    bool Is16Bits565() const;
    bool HasAlpha() const;

    TQVPixelFormat GetQVPixelFormat() const;
    void SetQVPixelFormat(TQVPixelFormat AValue);
    int GetDpiX() const;
    void SetDpiX(int AValue);
    int GetDpiY() const;
    void SetDpiY(int AValue);
    int GetTransparentIndex() const;
    void SetTransparentIndex(int AValue);

    // The element holds Format and Data, the picture's file in upper-case hexadecimal: the PNG or JPEG file it
    // was read from while its pixels are unchanged, else a PNG file made from them; Format names what Data
    // holds ("PNG", "JPEG"). A picture that could not be read writes back the data it was read from.
    void SaveToNode(TXmlNode* ANode) const override;
    // Takes Data of any format that FreeImage reads, whatever Format says, as LoadPictureFile takes a file;
    // a JPEG turns by its EXIF orientation. Never raises: a picture that cannot be read leaves the image
    // empty and LoadFailed set. While a TQVPictureBudget is open on this thread, the picture is decoded
    // when the budget finishes.
    void LoadFromNode(const TXmlNode* ANode) override;
    // The element it was last read from held picture data that could not be read.
    bool LoadFailed() const { return FLoadFailed; }
    static constexpr qint64 MaxStoredSide = 16384;
    // One decoded picture from outside stays within this many pixels: 200 MB at 32 bits.
    static constexpr qint64 MaxDecodedPixels = 50'000'000;
    // A progressive JPEG holds all its coefficients while it decodes: at most what a full-colour picture at
    // the pixel limit takes, two bytes a sample.
    static constexpr qint64 MaxCoefficientBytes = MaxDecodedPixels * 3 * 2;
    static constexpr qint64 MaxPictureFileSize = 128 * 1024 * 1024;

    // A bitmap source is copied; anything else is a property copy.
    void Assign(const TXmlBaseObject* ASource) override;
    void AssignTo(TXmlBaseObject* ADest) const override;
    // The platform's bitmap and image classes; an empty source changes nothing.
    void Assign(const QImage& ASource);
    void Assign(const TQVEncodedGraphic& ASource);
    void AssignTo(QImage& ADest) const;
    void AssignTo(TQVEncodedGraphic& ADest) const;

    bool AssignVCLBitmap(const QImage& ABitmap);
    bool AssignPNG(const QByteArray& APNG);
    bool AssignJPEG(const QByteArray& AJPEG);
    bool AssignGIF(const QByteArray& AGIF);
    bool AssignToBitmap(QImage& ABitmap) const;
    bool AssignToPNGObject(QByteArray& APNG) const;
    bool AssignToJPEG(QByteArray& AJPEG) const;
    bool AssignToGIF(QByteArray& AGIF) const;

private:
    // Replaces ADest's image (or this one's) by AProc's result; ASkip holds when this image needs none.
    bool Convert(FIBITMAP* (*AProc)(FIBITMAP*, int), int AArgument, bool ASkip, TQVBitmap* ADest);
    void ReplaceImage(FIBITMAP* AImage, TQVBitmap* ADest);
    // Installs a freshly loaded image, owning it from the call on.
    bool TakeImage(FIBITMAP* AImage);
    bool LoadFromDevice(QIODevice* AStream, int AFlag, bool AExifRotate);
    // Which formats a picture from outside may have: the five of the exchange, or any FreeImage reads.
    enum TPictureRule { prStored, prOutside, prAnyFormat };
    bool LoadChecked(const QByteArray& AData, TPictureRule ARule, int AFlag, qint64 APixels = MaxDecodedPixels);
    // The decoded picture with a view to draw through, within APixels, and within MaxStoredSide a side
    // with AStoredSide.
    bool FitWithin(qint64 APixels, bool AStoredSide);
    // Wider or higher than MaxStoredSide: rescaled to it with the aspect kept.
    bool ShrinkToStoredSide();
    // Data of a board's picture element, decoded within APixels; what cannot be read is kept to be written
    // again.
    bool LoadStored(const QByteArray& ABytes, qint64 APixels);
    friend class TQVPictureBudget;
    void ReleaseGPBitmap();
    // A PNG or JPEG file that holds exactly these pixels is kept to be written again as it is.
    void KeepSource(const QByteArray& ABytes);
    // The same for a picture file's bytes, unless its EXIF orientation turns it: then, when ATurned says the
    // pixels were turned upright, for a JPEG made of them.
    void KeepFileSource(const QByteArray& ABytes, bool ATurned = false);
    size_t PixelPrint() const;

    FIBITMAP* FImage = nullptr;
    QByteArray FSource;
    size_t FSourcePrint = 0;
    QImage FGPBitmap;
    bool FStale = false;
    bool FLoadFailed = false;
};

// The pictures of one board share one memory budget. While a budget is open, the pictures that board
// elements are read into on its thread wait; Finish decodes them, reducing the largest alike where they
// would not all keep within it together. Budgets nest: the innermost holds.
class TQVPictureBudget {
public:
    // About 1 GiB of pictures at 32 bits.
    static constexpr qint64 DefaultPixels = (qint64(1) << 30) / 4;

    explicit TQVPictureBudget(qint64 APixels = DefaultPixels);
    ~TQVPictureBudget();
    TQVPictureBudget(const TQVPictureBudget&) = delete;
    TQVPictureBudget& operator=(const TQVPictureBudget&) = delete;

    // Decodes every picture waiting; the pictures must still exist.
    void Finish();
    // Some picture was decoded in fewer pixels than it would have had on its own.
    bool Reduced() const { return FReduced; }
    static TQVPictureBudget* Current();

private:
    friend class TQVBitmap;
    void Defer(TQVBitmap* ABitmap, QByteArray ABytes);

    struct TWaiting {
        TQVBitmap* Bitmap;
        QByteArray Bytes;
        qint64 Pixels; // as many as it decodes to on its own; 0 when its header cannot be read
    };
    std::vector<TWaiting> FWaiting;
    qint64 FPixels;
    bool FReduced = false;
    TQVPictureBudget* FOuter;
};

using TQVPixelFormat = TQVBitmap::TQVPixelFormat;

// Floating-point size, 32-bit fields.
struct TQVSizeF {
    float Width = 0;
    float Height = 0;
    bool operator==(const TQVSizeF&) const = default;
};

// ASize scaled to touch ABound from inside with its aspect ratio kept; ties of the limit go to the height.
// Halves round to even; (0, 0) when ASize has no area, ABound no height, or a side is negative.
QSize ScaleToFit(const QSize& ASize, const QSize& ABound);
TQVSizeF ScaleSizeF(const TQVSizeF& ASize, const TQVSizeF& ABound);
// ASrc's size fitted into ADst and centred there; with ACenterOnly a source smaller than ADst on both
// sides keeps its size.
TGPRect FitGPRect(const TGPRect& ASrc, const TGPRect& ADst, bool ACenterOnly);
