/*
 * Wraps an owned FreeImage bitmap as the program's picture: loading and saving through FreeImage,
 * conversion between depths, a QImage view for painting, and an XML form that stores the encoded
 * picture as hex. FImage is changed only through ReplaceImage, TakeImage or Clear, which drop the
 * view and the kept file bytes. GPBitmap rebuilds the view FGPBitmap lazily while FStale is set.
 * FSource keeps the PNG or JPEG file the picture came from, and FSourcePrint a hash of the pixels
 * at that moment. While the pixels still match that hash, SaveToNode writes the file back
 * unchanged; otherwise it writes a PNG.
 */
#include "QVBitmap.h"

#include "AtomicFile.h"
#include "QVFreeImage.h"
#include "QVFreeImageLib.h"
#include "QVImageHeader.h"
#include "QVMathfn.h"
#include "QVXmlUtils.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

// The program's format, filter and quantizer enums are cast straight to FreeImage's types, as in
// SaveToStream and Rescale, so every value has to match FreeImage's one for one.
static_assert(int(qifBMP) == FIF_BMP && int(qifJPEG) == FIF_JPEG && int(qifPBM) == FIF_PBM &&
              int(qifPGM) == FIF_PGM && int(qifPGMRAW) == FIF_PGMRAW && int(qifPNG) == FIF_PNG &&
              int(qifPPM) == FIF_PPM && int(qifTIFF) == FIF_TIFF && int(qifGIF) == FIF_GIF &&
              int(qifUnknown) == FIF_UNKNOWN);
static_assert(int(rfBox) == FILTER_BOX && int(rfBicubic) == FILTER_BICUBIC &&
              int(rfBilinear) == FILTER_BILINEAR && int(rfBSpline) == FILTER_BSPLINE &&
              int(rfCatmullRom) == FILTER_CATMULLROM && int(rfLanczos3) == FILTER_LANCZOS3);
static_assert(int(quWuQuant) == FIQ_WUQUANT && int(quNNQuant) == FIQ_NNQUANT &&
              int(quLFPQuant) == FIQ_LFPQUANT);
// GetPalette reinterprets FreeImage's palette as TQVRGBQuad entries, so the two structs need the
// same size and the same position for red.
static_assert(sizeof(TQVRGBQuad) == sizeof(RGBQUAD) &&
              offsetof(RGBQUAD, rgbRed) == offsetof(TQVRGBQuad, Red));
// The views below rely on FreeImage's blue-green-red byte order.
static_assert(FI_RGBA_BLUE == 0 && FI_RGBA_GREEN == 1 && FI_RGBA_RED == 2 && FI_RGBA_ALPHA == 3);

namespace {

// Saturates instead of wrapping. For example, 3000000000 becomes 2147483647, which keeps
// FitGPRect's sums in range.
int ClampToInt(qint64 AValue)
{
    return int(std::clamp<qint64>(AValue, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The tolerance is relative to the smaller magnitude, with a floor of 1E-4. For 96 against 97 it
// is 0.0096, so the two differ. At 10000 the tolerance reaches 1, so whole numbers that differ by
// one count as the same from there up.
bool SameValue(float A, float B)
{
    const float Epsilon = std::max(std::min(std::fabs(A), std::fabs(B)) * 1E-4f, 1E-4f);
    return std::fabs(A - B) <= Epsilon;
}

// FreeImage keeps resolution in dots per metre. 3780 becomes 3780 / 100 * 2.54 = 96.012, which
// rounds to 96.
int DotsPerMetreToDpi(unsigned AValue)
{
    return int(std::nearbyint(AValue / 100.0 * 2.54));
}

// The inverse of the conversion above: 96 dpi gives 3779.53, which rounds to 3780. A negative dpi
// clamps to 0, and a huge one clamps to the largest unsigned value.
unsigned DpiToDotsPerMetre(int AValue)
{
    const double Value = std::nearbyint(AValue / 2.54 * 100);
    return unsigned(std::clamp(Value, 0.0, double(std::numeric_limits<unsigned>::max())));
}

// Two upper-case digits per byte, high nibble first, so the byte 0x3C becomes "3C". The output is
// exactly twice the input length.
QByteArray HexUpper(QByteArrayView ABytes)
{
    static const char Digits[] = "0123456789ABCDEF";
    QByteArray Result(ABytes.size() * 2, Qt::Uninitialized);
    char* Out = Result.data();
    for (const char Byte : ABytes) {
        *Out++ = Digits[quint8(Byte) >> 4];
        *Out++ = Digits[quint8(Byte) & 15];
    }
    return Result;
}

// Digits are accepted in either case; -1 marks any other character.
int HexValue(char AChar)
{
    if (AChar >= '0' && AChar <= '9')
        return AChar - '0';
    if (AChar >= 'A' && AChar <= 'F')
        return AChar - 'A' + 10;
    if (AChar >= 'a' && AChar <= 'f')
        return AChar - 'a' + 10;
    return -1;
}

// Half the text's length; an odd last digit is dropped. False at the first pair that is not two digits.
bool HexToBytes(QByteArrayView AText, QByteArray& ABytes)
{
    // The size is set before any digit is checked. For "a1b", the output is one byte, 0xA1, and
    // the trailing 'b' is ignored.
    ABytes = QByteArray(AText.size() / 2, Qt::Uninitialized);
    for (qsizetype I = 0; I < ABytes.size(); ++I) {
        const int High = HexValue(AText[2 * I]), Low = HexValue(AText[2 * I + 1]);
        if (High < 0 || Low < 0)
            return false;
        ABytes[I] = char(High << 4 | Low);
    }
    return true;
}

// A PNG file signature at the start of the data.
bool IsPNG(const QByteArray& ABytes)
{
    return ABytes.startsWith("\x89PNG\r\n\x1A\n");
}

// The start-of-image marker that begins a JPEG file.
bool IsJPEG(const QByteArray& ABytes)
{
    return ABytes.startsWith("\xFF\xD8\xFF");
}

// The Format value for a picture element's data: what the data holds, told from its first bytes.
QString FormatNameOf(const QByteArray& ABytes)
{
    // JPEG and PNG are told from their first bytes. Anything else goes to FreeImage's sniffing,
    // and data it cannot name falls back to "PNG".
    if (IsJPEG(ABytes))
        return QStringLiteral("JPEG");
    if (!IsPNG(ABytes)) {
        QBuffer Buffer;
        Buffer.setData(ABytes);
        Buffer.open(QIODevice::ReadOnly);
        TQVFreeImageIO IO(&Buffer);
        const QString Name = TQVFreeImage::FormatName(FI().GetFileTypeFromHandle(IO.IO(), IO.Handle(), 0));
        if (!Name.isEmpty())
            return Name;
    }
    return QStringLiteral("PNG");
}

// A JPEG whose EXIF orientation turns it is not kept as its file: the pixels it came in with are upright,
// and a board holds them so, for readers that do not turn it.
bool UprightFile(const QByteArray& ABytes)
{
    // Only a JPEG can carry an orientation here; any other data counts as upright.
    if (!IsJPEG(ABytes))
        return true;
    // QBuffer needs a non-const array to point at, hence the copy.
    QByteArray Bytes = ABytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::ReadOnly);
    TQVFreeImageIO IO(&Buffer);
    // Loading with no pixels reads only the header and metadata. A file whose header does not
    // load, or that has no orientation tag, counts as upright.
    const TFIBitmapPtr Header(FI().LoadFromHandle(FIF_JPEG, IO.IO(), IO.Handle(), FIF_LOAD_NOPIXELS));
    FITAG* Tag = nullptr;
    if (!Header || !FI().GetMetadata(FIMD_EXIF_MAIN, Header.get(), "Orientation", &Tag) || !Tag)
        return true;
    // Upright only when the tag is a single short with the value 1. Any other value or form means
    // the file shows turned.
    return FI().GetTagType(Tag) == FIDT_SHORT && FI().GetTagCount(Tag) == 1 &&
           *static_cast<const WORD*>(FI().GetTagValue(Tag)) == 1;
}

// Pictures of 16 bits a channel come in at 8, as they look; floating-point colour is tone-mapped, other
// types are scaled into the 8-bit range.
FIBITMAP* StandardImage(FIBITMAP* AImage)
{
    // Each branch returns a new bitmap and leaves the input as it was; TakeImage replaces its
    // holder with the result.
    switch (FI().GetImageType(AImage)) {
    case FIT_UINT16:
        return FI().ConvertTo8Bits(AImage);
    case FIT_RGB16:
        return FI().ConvertTo24Bits(AImage);
    case FIT_RGBA16:
        return FI().ConvertTo32Bits(AImage);
    case FIT_RGBF:
    case FIT_RGBAF:
        return FI().ToneMapping(AImage, FITMO_DRAGO03, 0, 0);
    default:
        return FI().ConvertToStandardType(AImage, TRUE);
    }
}

QByteArray NodeText(const TXmlNode* ANode)
{
    // The raw text is already the digits when it is CDATA or holds no entity; otherwise GetValue
    // resolves the entities. Hex digits are plain ASCII, so the Latin-1 conversion keeps them.
    const QByteArrayView Raw = ANode->Value();
    if (ANode->IsCData || !Raw.contains('&'))
        return Raw.toByteArray();
    return ANode->GetValue().toLatin1();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The image

TQVBitmap::~TQVBitmap()
{
    Clear();
}

// Allocates a fresh bitmap of the given size and depth. On success it replaces the current picture
// and drops any kept file bytes.
bool TQVBitmap::New(int AWidth, int AHeight, int ABpp)
{
    // FreeImage takes the magnitude of a negative side and allocates depths it cannot handle.
    static constexpr int Depths[] = {1, 4, 8, 16, 24, 32};
    // A non-positive side or a depth outside the list leaves the current picture untouched and
    // returns false.
    if (AWidth <= 0 || AHeight <= 0 ||
        std::find(std::begin(Depths), std::end(Depths), ABpp) == std::end(Depths))
        return false;
    FIBITMAP* Image = FI().Allocate(AWidth, AHeight, ABpp, 0, 0, 0);
    if (!Image)
        return false;
    ReplaceImage(Image, nullptr);
    return true;
}

// Leaves the picture empty. FSourcePrint is left as it is, but without FSource nothing reads it.
void TQVBitmap::Clear()
{
    ReleaseGPBitmap();
    if (FImage)
        FI().Unload(FImage);
    FImage = nullptr;
    FStale = false;
    FLoadFailed = false;
    FSource.clear();
}

// The size getters, and the other getters below, return 0 or nullptr when there is no picture, so
// callers need no separate empty check.
int TQVBitmap::GetWidth() const
{
    return FImage ? int(FI().GetWidth(FImage)) : 0;
}

int TQVBitmap::GetHeight() const
{
    return FImage ? int(FI().GetHeight(FImage)) : 0;
}

int TQVBitmap::GetBPP() const
{
    return FImage ? int(FI().GetBPP(FImage)) : 0;
}

int TQVBitmap::GetPitch() const
{
    return FImage ? int(FI().GetPitch(FImage)) : 0;
}

TQVRGBQuad* TQVBitmap::GetPalette() const
{
    return FImage ? reinterpret_cast<TQVRGBQuad*>(FI().GetPalette(FImage)) : nullptr;
}

int TQVBitmap::GetTransparencyCount() const
{
    return FImage ? int(FI().GetTransparencyCount(FImage)) : 0;
}

quint8* TQVBitmap::GetTransparencyTable() const
{
    return FImage ? FI().GetTransparencyTable(FImage) : nullptr;
}

// Returns nullptr for a row out of range. TakeImage flips loaded pictures, and rows copied from a
// QImage keep its order, so row 0 is the top.
quint8* TQVBitmap::ScanLine(int AY) const
{
    if (!FImage || AY < 0 || AY >= GetHeight())
        return nullptr;
    return FI().GetScanLine(FImage, AY);
}

// The one place where a conversion's result is installed: into ADest when given, otherwise into
// this bitmap, which then owns AImage. The old pixels and the view go, and so do the kept file
// bytes, because the new pixels are no longer those of that file. Passing the pointer already held
// does nothing, which prevents unloading it.
void TQVBitmap::ReplaceImage(FIBITMAP* AImage, TQVBitmap* ADest)
{
    TQVBitmap* Target = ADest ? ADest : this;
    if (AImage == Target->FImage)
        return;
    Target->ReleaseGPBitmap();
    if (Target->FImage)
        FI().Unload(Target->FImage);
    Target->FImage = AImage;
    Target->FStale = true;
    Target->FLoadFailed = false;
    Target->FSource.clear();
}

// Called with the file bytes after a successful load. An upright file is kept as it is. A turned
// file is kept only when the pixels were turned on load; otherwise nothing is kept, and SaveToNode
// writes a PNG.
void TQVBitmap::KeepFileSource(const QByteArray& ABytes, bool ATurned)
{
    if (!FImage)
        return;
    if (UprightFile(ABytes)) {
        KeepSource(ABytes);
        return;
    }
    if (!ATurned)
        return;
    // A photo turned upright saves as a JPEG of what shows rather than as a PNG many times its size; the
    // pixels become that JPEG's, so that the board reopens as it was.
    // The orientation goes with the rest of the EXIF data: it would turn the upright pixels again.
    FI().SetMetadata(FIMD_EXIF_RAW, FImage, nullptr, nullptr);
    // The pixels are encoded as a JPEG and then decoded from it again without rotation.
    // LoadFromDevice clears FSource through TakeImage, so KeepSource sets it last. If any of these
    // steps fails, no source is kept.
    FI().SetMetadata(FIMD_EXIF_MAIN, FImage, nullptr, nullptr);
    QBuffer Buffer;
    Buffer.open(QIODevice::ReadWrite);
    if (!SaveToStream(qifJPEG, &Buffer) || !Buffer.seek(0) || !LoadFromDevice(&Buffer, 0, false))
        return;
    KeepSource(Buffer.data());
}

void TQVBitmap::KeepSource(const QByteArray& ABytes)
{
    // Only PNG or JPEG bytes are worth keeping, and only while there are pixels to compare them
    // with.
    if (!(IsPNG(ABytes) || IsJPEG(ABytes)) || !FImage)
        return;
    // A JPEG decoded at a reduced scale holds fewer pixels than its file: written again, the file
    // would bring back the picture that had to be reduced. (A JPEG turned by its EXIF orientation
    // has its sides swapped.)
    TQVImageSize Size;
    // The first two bytes pick the parser. IsJPEG has already tested the full marker above, or the
    // data is a PNG.
    const TQVImageKind Kind = ABytes.startsWith("\xFF\xD8") ? ikJPEG : ikPNG;
    if (!QVReadImageSize(Kind, ABytes, Size))
        return;
    const qint64 Width = FI().GetWidth(FImage), Height = FI().GetHeight(FImage);
    // The file's size must equal the pixels' size, either as it is or with the sides swapped. A
    // 4000x3000 file behind 1000x750 pixels is not kept.
    if (!(Size.Width == Width && Size.Height == Height) && !(Size.Width == Height && Size.Height == Width))
        return;
    FSource = ABytes;
    // The hash taken now is what SaveToNode compares against, so that any later edit makes it
    // write fresh pixels.
    FSourcePrint = PixelPrint();
}

size_t TQVBitmap::PixelPrint() const
{
    if (!FImage)
        return 0;
    const unsigned Height = FI().GetHeight(FImage), Line = FI().GetLine(FImage);
    // The hash covers the dimensions, depth, used palette entries, transparency table and each
    // row's GetLine bytes. Row padding beyond the line is left out, so it cannot change the
    // result.
    size_t Result = qHashMulti(0, FI().GetWidth(FImage), Height, FI().GetBPP(FImage));
    if (const RGBQUAD* Palette = FI().GetPalette(FImage))
        Result = qHashBits(Palette, FI().GetColorsUsed(FImage) * sizeof(RGBQUAD), Result);
    Result = qHashBits(FI().GetTransparencyTable(FImage), FI().GetTransparencyCount(FImage), Result);
    for (unsigned Y = 0; Y < Height; ++Y)
        Result = qHashBits(FI().GetScanLine(FImage, int(Y)), Line, Result);
    return Result;
}

bool TQVBitmap::TakeImage(FIBITMAP* AImage)
{
    // Takes ownership whatever the outcome. On failure the holder frees the image, and the current
    // picture stays as it was.
    TFIBitmapPtr Image(AImage);
    // An empty result is a successful load of nothing, so the picture is cleared rather than kept.
    if (TQVFreeImage::IsEmpty(Image.get())) {
        Clear();
        return true;
    }
    // A header-only bitmap, such as one loaded with FIF_LOAD_NOPIXELS, has nothing to show.
    if (!FI().HasPixels(Image.get()))
        return false;
    // Only plain FIT_BITMAP pictures are kept; other types are converted to one first.
    if (FI().GetImageType(Image.get()) != FIT_BITMAP) {
        Image.reset(StandardImage(Image.get()));
        if (!Image)
            return false;
    }
    // Rows top-down from here on, so that the view needs no negative stride.
    if (!FI().FlipVertical(Image.get()))
        return false;
    // Clear comes only after every step has succeeded, so a failed load keeps the previous
    // picture.
    Clear();
    FImage = Image.release();
    FStale = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The view

void TQVBitmap::ReleaseGPBitmap()
{
    FGPBitmap = QImage();
}

QImage* TQVBitmap::GPBitmap()
{
    // A 4-bit picture has no matching QImage format, so a widened copy is built on every call,
    // whether or not the view is stale.
    if (GetBPP() == 4) {
        FGPBitmap = TQVFreeImage::Widen4Bits(FImage);
        FStale = false;
    } else if (FStale) {
        // Other depths rebuild the view only after FImage has changed. It returns nullptr when
        // there is no view to give.
        ReleaseGPBitmap();
        FGPBitmap = TQVFreeImage::Wrap(FImage);
        FStale = false;
    }
    return FGPBitmap.isNull() ? nullptr : &FGPBitmap;
}

QImage::Format TQVBitmap::GetGPPixelFormat() const
{
    // A 4-bit picture is shown as the 8-bit indexed copy made in GPBitmap; other depths take the
    // format that TQVFreeImage picks for the view.
    return GetBPP() == 4 ? QImage::Format_Indexed8 : TQVFreeImage::ViewFormat(FImage);
}

std::unique_ptr<QPainter> TQVBitmap::GetGPGraphics()
{
    if (IsEmpty())
        return nullptr;
    // QPainter cannot paint on palette or 16-bit images, so these are converted in place. A
    // palette with a transparent index goes to 32 bits, other palettes and 16-bit pictures to 24.
    const int Bpp = GetBPP();
    bool Converted = true;
    if (Bpp <= 8)
        Converted = GetTransparentIndex() != -1 ? ConvertTo32Bits() : ConvertTo24Bits();
    else if (Bpp == 16)
        Converted = ConvertTo24Bits();
    QImage* View = Converted ? GPBitmap() : nullptr;
    if (!View)
        return nullptr;
    // The painter draws on the member view, so it has to be destroyed before the view is released
    // or the picture replaced. A painter that fails to start yields nullptr.
    auto Result = std::make_unique<QPainter>(View);
    if (!Result->isActive())
        return nullptr;
    return Result;
}

// ---------------------------------------------------------------------------------------------
// Loading and saving

bool TQVBitmap::LoadFromFile(const QString& AFileName, int AFlag)
{
    // The format is sniffed from the content, and the file name is used only when sniffing fails.
    // Rewind restores the position that sniffing moved.
    QFile File(AFileName);
    if (!File.open(QIODevice::ReadOnly))
        return false;
    TQVFreeImageCall Call;
    TQVFreeImageIO IO(&File);
    FREE_IMAGE_FORMAT Format = FI().GetFileTypeFromHandle(IO.IO(), IO.Handle(), 0);
    if (!IO.Rewind())
        return false;
    if (Format == FIF_UNKNOWN)
        Format = TQVFreeImage::FormatFromName(AFileName);
    if (Format == FIF_UNKNOWN || !FI().FIFSupportsReading(Format))
        return false;
    FIBITMAP* Image = FI().LoadFromHandle(Format, IO.IO(), IO.Handle(), AFlag);
    // A FreeImage failure goes through Call.Fail, whose result is returned. When TakeImage fails
    // it has already freed Image.
    if (!Image || !TakeImage(Image))
        return Call.Fail();
    // Only a full load keeps the file bytes; a failed seek just means the picture is saved as a
    // PNG later.
    if (File.seek(0))
        KeepFileSource(File.readAll());
    return true;
}

bool TQVBitmap::LoadFromStream(QIODevice* AStream, int AFlag)
{
    // Streams turn a JPEG by its EXIF orientation. The source bytes are not kept here.
    return LoadFromDevice(AStream, AFlag, true);
}

bool TQVBitmap::LoadFromDevice(QIODevice* AStream, int AFlag, bool AExifRotate)
{
    // FreeImage seeks back and forth; a sequential device cannot serve it.
    if (!AStream || AStream->isSequential())
        return false;
    TQVFreeImageCall Call;
    TQVFreeImageIO IO(AStream);
    // The format is taken from the content alone, because a device has no name to fall back on.
    const FREE_IMAGE_FORMAT Format = FI().GetFileTypeFromHandle(IO.IO(), IO.Handle(), 0);
    if (!IO.Rewind() || Format == FIF_UNKNOWN || !FI().FIFSupportsReading(Format))
        return false;
    // For example, a JPEG read with AExifRotate set loads with AFlag | JPEG_EXIFROTATE; other
    // formats get AFlag unchanged.
    const int Flag = Format == FIF_JPEG && AExifRotate ? AFlag | JPEG_EXIFROTATE : AFlag;
    FIBITMAP* Image = FI().LoadFromHandle(Format, IO.IO(), IO.Handle(), Flag);
    return (Image && TakeImage(Image)) || Call.Fail();
}

bool TQVBitmap::SaveToFile(const QString& AFileName) const
{
    if (IsEmpty())
        return false;
    // The format comes only from the file name's extension. An empty picture, an unknown extension
    // or a format FreeImage cannot write returns false before anything is encoded.
    const FREE_IMAGE_FORMAT Format = TQVFreeImage::FormatFromName(AFileName);
    if (Format == FIF_UNKNOWN || !FI().FIFSupportsWriting(Format))
        return false;
    // The whole file is made before the old one is touched.
    TQVFreeImageCall Call;
    const TFIBitmapPtr Export = TQVFreeImage::ExportImage(FImage, Format);
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    if (!Export || !TQVFreeImage::Write(Export.get(), Format, &Buffer))
        return Call.Fail();
    QString Error;
    // An encoding failure returns false, but a failure to write the file raises EWriteError.
    if (!TAtomicFile::Write(AFileName, Buffer.data(), Error))
        throw EWriteError(Error);
    return true;
}

bool TQVBitmap::SaveToStream(TQVImageFormat AFormat, QIODevice* AStream) const
{
    if (IsEmpty() || !AStream)
        return false;
    TQVFreeImageCall Call;
    // The static_assert above makes this cast valid for every TQVImageFormat value.
    const FREE_IMAGE_FORMAT Format = FREE_IMAGE_FORMAT(AFormat);
    const TFIBitmapPtr Export = TQVFreeImage::ExportImage(FImage, Format);
    return (Export && TQVFreeImage::Write(Export.get(), Format, AStream)) || Call.Fail();
}

// ---------------------------------------------------------------------------------------------
// Conversions

bool TQVBitmap::Convert(FIBITMAP* (*AProc)(FIBITMAP*, int), int AArgument, bool ASkip, TQVBitmap* ADest)
{
    // The shared path behind every depth conversion. ASkip says the picture already has the target
    // depth. Without ADest nothing is done and true is returned; with ADest the conversion still
    // runs, so ADest receives its own copy.
    if (IsEmpty())
        return false;
    if (!ADest && ASkip)
        return true;
    TQVFreeImageCall Call;
    TFIBitmapPtr Image(AProc(FImage, AArgument));
    if (!Image)
        return Call.Fail();
    // When 32 bits go down to 8, the alpha of FImage is carried over as a transparent index. If
    // that fails, the result is freed and the picture stays as it was.
    if (FI().GetBPP(Image.get()) == 8 && GetBPP() == 32 &&
        !TQVFreeImage::AlphaToTransparentIndex(Image.get(), FImage))
        return false;
    ReplaceImage(Image.release(), ADest);
    return true;
}

bool TQVBitmap::Rescale(int ANewWidth, int ANewHeight, TQVRescaleFilter AFilter, TQVBitmap* ADest)
{
    // The new size is not checked here; FreeImage's null result for a size it refuses comes back
    // as failure.
    if (!FImage)
        return false;
    TQVFreeImageCall Call;
    FIBITMAP* Image = FI().Rescale(FImage, ANewWidth, ANewHeight, FREE_IMAGE_FILTER(AFilter));
    if (!Image)
        return Call.Fail();
    ReplaceImage(Image, ADest);
    return true;
}

bool TQVBitmap::Threshold(quint8 AT, TQVBitmap* ADest)
{
    // Each wrapper passes a lambda taking an int argument, so that Convert can serve them all; the
    // skip flag is the depth the wrapper produces.
    return Convert([](FIBITMAP* I, int T) { return FI().Threshold(I, BYTE(T)); }, AT, GetBPP() == 1,
                   ADest);
}

bool TQVBitmap::ConvertTo4Bits(TQVBitmap* ADest)
{
    return Convert([](FIBITMAP* I, int) { return FI().ConvertTo4Bits(I); }, 0, GetBPP() == 4, ADest);
}

bool TQVBitmap::ColorQuantize(TQVQuantizer AAlgorithm, TQVBitmap* ADest)
{
    // The quantizer enum is passed through int and cast back. The static_assert above makes its
    // values FreeImage's.
    return Convert([](FIBITMAP* I, int A) { return FI().ColorQuantize(I, FREE_IMAGE_QUANTIZE(A)); },
                   AAlgorithm, GetBPP() == 8, ADest);
}

bool TQVBitmap::ConvertTo8Bits(TQVBitmap* ADest)
{
    return Convert([](FIBITMAP* I, int) { return FI().ConvertTo8Bits(I); }, 0, GetBPP() == 8, ADest);
}

bool TQVBitmap::ConvertTo16Bits555(TQVBitmap* ADest)
{
    return Convert([](FIBITMAP* I, int) { return FI().ConvertTo16Bits555(I); }, 0, Is16Bits555(), ADest);
}

bool TQVBitmap::ConvertTo16Bits565(TQVBitmap* ADest)
{
    return Convert([](FIBITMAP* I, int) { return FI().ConvertTo16Bits565(I); }, 0, Is16Bits565(), ADest);
}

bool TQVBitmap::ConvertTo24Bits(TQVBitmap* ADest)
{
    return Convert([](FIBITMAP* I, int) { return FI().ConvertTo24Bits(I); }, 0, GetBPP() == 24, ADest);
}

bool TQVBitmap::ConvertTo32Bits(TQVBitmap* ADest)
{
    return Convert([](FIBITMAP* I, int) { return FI().ConvertTo32Bits(I); }, 0, GetBPP() == 32, ADest);
}

bool TQVBitmap::SetAlpha(quint8 AAlpha, const TGPRect& ARect)
{
    // The picture becomes 32 bits for good, even when the rectangle misses it entirely.
    if (IsEmpty() || !ConvertTo32Bits())
        return false;
    // The rectangle is clipped to the picture, and the sums are done in 64 bits so that X + Width
    // cannot overflow. For X = -5 and Width = 20 on a picture 10 wide, columns 0 to 9 are set; a
    // negative width sets none.
    const qint64 Left = std::max<qint64>(ARect.X, 0);
    const qint64 Top = std::max<qint64>(ARect.Y, 0);
    const qint64 Right = std::min<qint64>(qint64(ARect.X) + ARect.Width, GetWidth());
    const qint64 Bottom = std::min<qint64>(qint64(ARect.Y) + ARect.Height, GetHeight());
    for (qint64 Y = Top; Y < Bottom; ++Y) {
        quint8* Line = ScanLine(int(Y));
        for (qint64 X = Left; X < Right; ++X)
            Line[4 * X + FI_RGBA_ALPHA] = AAlpha;
    }
    return true;
}

bool TQVBitmap::Is16Bits555() const
{
    // 16-bit pictures are told apart by their colour masks, not by their depth alone.
    return TQVFreeImage::HasMasks(FImage, TQVFreeImage::Masks555);
}

bool TQVBitmap::Is16Bits565() const
{
    return TQVFreeImage::HasMasks(FImage, TQVFreeImage::Masks565);
}

bool TQVBitmap::HasAlpha() const
{
    return TQVFreeImage::HasTranslucentPixel(FImage);
}

// ---------------------------------------------------------------------------------------------
// Published properties

TQVPixelFormat TQVBitmap::GetQVPixelFormat() const
{
    // Non-standard image types, and 16-bit pictures with masks other than 565 or 555, report
    // qpfUnknown. 565 is checked first.
    if (!FImage || FI().GetImageType(FImage) != FIT_BITMAP)
        return qpfUnknown;
    switch (GetBPP()) {
    case 1:
        return qpf1bit;
    case 4:
        return qpf4bit;
    case 8:
        return qpf8bit;
    case 16:
        return Is16Bits565() ? qpf16bit565 : Is16Bits555() ? qpf16bit555 : qpfUnknown;
    case 24:
        return qpf24bit;
    case 32:
        return qpf32bit;
    default:
        return qpfUnknown;
    }
}

void TQVBitmap::SetQVPixelFormat(TQVPixelFormat AValue)
{
    // Each format maps to one conversion, and its result is ignored. 1 bit thresholds at 128, and
    // 8 bits quantizes with the Wu method rather than taking a greyscale conversion.
    switch (AValue) {
    case qpf1bit:
        Threshold(128);
        break;
    case qpf4bit:
        ConvertTo4Bits();
        break;
    case qpf8bit:
        ColorQuantize(quWuQuant);
        break;
    case qpf16bit555:
        ConvertTo16Bits555();
        break;
    case qpf16bit565:
        ConvertTo16Bits565();
        break;
    case qpf24bit:
        ConvertTo24Bits();
        break;
    case qpf32bit:
        ConvertTo32Bits();
        break;
    case qpfUnknown:
        break;
    }
}

int TQVBitmap::GetDpiX() const
{
    return FImage ? DotsPerMetreToDpi(FI().GetDotsPerMeterX(FImage)) : 0;
}

void TQVBitmap::SetDpiX(int AValue)
{
    // A value that SameValue finds equal to the current one writes nothing.
    if (SameValue(float(AValue), float(GetDpiX())) || !FImage)
        return;
    FI().SetDotsPerMeterX(FImage, DpiToDotsPerMetre(AValue));
    // A current view gets the new resolution at once. A stale view picks it up when GPBitmap
    // rebuilds it.
    if (!FStale && !FGPBitmap.isNull())
        TQVFreeImage::ApplyResolution(FGPBitmap, FImage);
}

int TQVBitmap::GetDpiY() const
{
    return FImage ? DotsPerMetreToDpi(FI().GetDotsPerMeterY(FImage)) : 0;
}

void TQVBitmap::SetDpiY(int AValue)
{
    if (SameValue(float(AValue), float(GetDpiY())) || !FImage)
        return;
    FI().SetDotsPerMeterY(FImage, DpiToDotsPerMetre(AValue));
    if (!FStale && !FGPBitmap.isNull())
        TQVFreeImage::ApplyResolution(FGPBitmap, FImage);
}

// Returns -1 when there is no picture, which is what GetGPGraphics tests for.
int TQVBitmap::GetTransparentIndex() const
{
    return FImage ? FI().GetTransparentIndex(FImage) : -1;
}

void TQVBitmap::SetTransparentIndex(int AValue)
{
    if (!FImage)
        return;
    // Painting code holds the view across such changes, so the view's colour table follows at
    // once. A colour count above zero means the view is indexed.
    FI().SetTransparentIndex(FImage, AValue);
    // Painting code holds the view across such changes, so the view follows at once.
    if (!FStale && FGPBitmap.colorCount() > 0)
        FGPBitmap.setColorTable(TQVFreeImage::ViewPalette(FImage));
}

// ---------------------------------------------------------------------------------------------
// XML form

void TQVBitmap::SaveToNode(TXmlNode* ANode) const
{
    // There are three cases. An empty picture writes its kept bytes only after a failed load, so
    // that a picture that would not decode is not lost; otherwise it writes nothing. An unchanged
    // picture writes its original file. Anything else is encoded as a PNG.
    QByteArray Bytes;
    if (IsEmpty()) {
        if (!FLoadFailed || FSource.isEmpty())
            return;
        Bytes = FSource;
    } else if (!FSource.isEmpty() && PixelPrint() == FSourcePrint) {
        Bytes = FSource;
    } else {
        QBuffer Buffer;
        Buffer.open(QIODevice::WriteOnly);
        SaveToStream(qifPNG, &Buffer);
        Bytes = Buffer.data();
    }
    // Format names what the bytes hold, not what was asked for. Data holds the bytes as upper-case
    // hex.
    ANode->AttributeByName(u"Format")->SetValue(FormatNameOf(Bytes));
    ANode->NodeByName(u"Data")->SetRawValue(HexUpper(Bytes));
}

void TQVBitmap::LoadFromNode(const TXmlNode* ANode)
{
    // Whatever the element holds, the old picture is gone. A missing Format or Data, or an empty
    // Format, leaves the picture empty.
    Clear();
    const TXmlAttribute* Format = ANode->FindAttribute(u"Format");
    const TXmlNode* Data = ANode->FindNode(u"Data");
    if (!Format || Format->Value().isEmpty() || !Data)
        return;
    QByteArray Bytes;
    if (!HexToBytes(NodeText(Data), Bytes)) {
        // Digits that do not decode leave the picture empty and marked as failed, which SaveToNode
        // checks.
        FLoadFailed = true;
        return;
    }
    if (Bytes.isEmpty())
        return;
    // When a picture budget is current, decoding is handed to it along with the bytes. Otherwise
    // the bytes are decoded here, capped at MaxDecodedPixels.
    if (TQVPictureBudget* Budget = TQVPictureBudget::Current())
        Budget->Defer(this, std::move(Bytes));
    else
        LoadStored(Bytes, MaxDecodedPixels);
}

// ---------------------------------------------------------------------------------------------
// Exchange with other pictures

void TQVBitmap::Assign(const TXmlBaseObject* ASource)
{
    if (!ASource)
        return;
    // Copying itself, or an empty source, leaves this picture unchanged; an empty source does not
    // clear it.
    if (const auto* Source = dynamic_cast<const TQVBitmap*>(ASource)) {
        if (Source == this || Source->IsEmpty())
            return;
        TQVFreeImageCall Call;
        FIBITMAP* Copy = FI().Clone(Source->FImage);
        if (!Copy) {
            Call.Fail();
            return;
        }
        ReplaceImage(Copy, nullptr);
        // The clone has the same pixels, so the source's kept file and hash stay valid, and an
        // unchanged copy saves the same bytes.
        FSource = Source->FSource;
        FSourcePrint = Source->FSourcePrint;
        return;
    }
    TXmlPersistent::Assign(ASource);
}

void TQVBitmap::AssignTo(TXmlBaseObject* ADest) const
{
    // Another bitmap is filled through its Assign. A null destination raises before the base class
    // sees it.
    if (auto* Dest = dynamic_cast<TQVBitmap*>(ADest)) {
        Dest->Assign(this);
        return;
    }
    if (!ADest)
        throw EConvertError(QStringLiteral("Cannot assign a %1 to a nil").arg(ClassName()));
    TXmlPersistent::AssignTo(ADest);
}

void TQVBitmap::Assign(const QImage& ASource)
{
    // A null image is ignored and leaves the picture as it was.
    if (!ASource.isNull())
        AssignVCLBitmap(ASource);
}

void TQVBitmap::Assign(const TQVEncodedGraphic& ASource)
{
    if (ASource.Data.isEmpty())
        return;
    // Each kind goes to its own decoder; empty data changes nothing.
    switch (ASource.Kind) {
    case gkPNG:
        AssignPNG(ASource.Data);
        break;
    case gkJPEG:
        AssignJPEG(ASource.Data);
        break;
    case gkGIF:
        AssignGIF(ASource.Data);
        break;
    }
}

void TQVBitmap::AssignTo(QImage& ADest) const
{
    AssignToBitmap(ADest);
}

void TQVBitmap::AssignTo(TQVEncodedGraphic& ADest) const
{
    // The destination's Kind chooses the encoding. Its Data is replaced only when encoding
    // succeeds, except for JPEG, which clears it first.
    switch (ADest.Kind) {
    case gkPNG:
        AssignToPNGObject(ADest.Data);
        break;
    case gkJPEG:
        AssignToJPEG(ADest.Data);
        break;
    case gkGIF:
        AssignToGIF(ADest.Data);
        break;
    }
}

bool TQVBitmap::AssignVCLBitmap(const QImage& ABitmap)
{
    int Bpp;
    const unsigned* Masks = nullptr;
    // Qt formats whose memory layout FreeImage shares map straight to a depth, with masks for 16
    // bits. Any other format is converted to ARGB32 or BGR888 and handled again; both of those are
    // listed, so the recursion ends after one step.
    switch (ABitmap.format()) {
    case QImage::Format_Invalid:
        return false;
    case QImage::Format_Mono:
        Bpp = 1;
        break;
    case QImage::Format_Indexed8:
        Bpp = 8;
        break;
    case QImage::Format_RGB555:
        Bpp = 16;
        Masks = TQVFreeImage::Masks555;
        break;
    case QImage::Format_RGB16:
        Bpp = 16;
        Masks = TQVFreeImage::Masks565;
        break;
    case QImage::Format_BGR888:
        Bpp = 24;
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        Bpp = 32;
        break;
    default:
        return AssignVCLBitmap(ABitmap.convertToFormat(ABitmap.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                                 : QImage::Format_BGR888));
    }
    TFIBitmapPtr Image(FI().Allocate(ABitmap.width(), ABitmap.height(), Bpp, Masks ? Masks[0] : 0,
                                          Masks ? Masks[1] : 0, Masks ? Masks[2] : 0));
    if (!Image)
        return false;
    if (Bpp <= 8) {
        const QList<QRgb> Colors = ABitmap.colorTable();
        RGBQUAD* Palette = FI().GetPalette(Image.get());
        // The count is capped by the depth: 2 entries for Mono and 256 for Indexed8.
        const int Count = std::min<int>(int(Colors.size()), 1 << Bpp);
        BYTE Alpha[256];
        bool Translucent = false;
        for (int I = 0; I < Count; ++I) {
            Palette[I] = {BYTE(qBlue(Colors[I])), BYTE(qGreen(Colors[I])), BYTE(qRed(Colors[I])), 255};
            Alpha[I] = BYTE(qAlpha(Colors[I]));
            Translucent = Translucent || Alpha[I] < 255;
        }
        // A Qt colour table carries alpha, unlike the platform palettes; keep it.
        if (Translucent)
            FI().SetTransparencyTable(Image.get(), Alpha, Count);
    }
    // Rows are copied in Qt's top-down order, matching the order TakeImage sets up. Only the
    // shorter of the two pitches is copied.
    const size_t RowBytes = std::min<size_t>(FI().GetPitch(Image.get()), size_t(ABitmap.bytesPerLine()));
    for (int Y = 0; Y < ABitmap.height(); ++Y) {
        BYTE* Line = FI().GetScanLine(Image.get(), Y);
        std::memcpy(Line, ABitmap.constScanLine(Y), RowBytes);
        // RGB32 is opaque by definition, so its alpha byte is set to 255 instead of being taken
        // from memory.
        if (ABitmap.format() == QImage::Format_RGB32)
            for (int X = 0; X < ABitmap.width(); ++X)
                Line[4 * X + FI_RGBA_ALPHA] = 255;
    }
    ReplaceImage(Image.release(), nullptr);
    return true;
}

bool TQVBitmap::AssignPNG(const QByteArray& APNG)
{
    // The colour type in the header decides the depth, as the PNG image class draws itself.
    if (APNG.size() < 26 || !APNG.startsWith("\x89PNG\r\n\x1A\n") || APNG.mid(12, 4) != "IHDR")
        return false;
    // The header checks above ensure byte 25 exists. Colour types 0, 2 and 3 go to 24 bits, and 4
    // and 6, which carry alpha, go to 32; any other value is refused.
    const int ColorType = quint8(APNG[25]);
    if (ColorType != 0 && ColorType != 2 && ColorType != 3 && ColorType != 4 && ColorType != 6)
        return false;
    TQVBitmap Decoded;
    QBuffer Buffer;
    Buffer.setData(APNG);
    Buffer.open(QIODevice::ReadOnly);
    if (!Decoded.LoadFromStream(&Buffer) || Decoded.IsEmpty())
        return false;
    // The converting call has a destination, so it runs even when the picture is already at the
    // target depth, and the result lands in this bitmap. No file bytes are kept.
    return ColorType == 4 || ColorType == 6 ? Decoded.ConvertTo32Bits(this) : Decoded.ConvertTo24Bits(this);
}

bool TQVBitmap::AssignJPEG(const QByteArray& AJPEG)
{
    // The JPEG image class decodes without looking at the EXIF orientation.
    QBuffer Buffer;
    Buffer.setData(AJPEG);
    Buffer.open(QIODevice::ReadOnly);
    // Loaded without EXIF rotation, so the pixels keep the file's own orientation.
    return LoadFromDevice(&Buffer, 0, false);
}

bool TQVBitmap::AssignGIF(const QByteArray& AGIF)
{
    QBuffer Buffer;
    Buffer.setData(AGIF);
    Buffer.open(QIODevice::ReadOnly);
    // Goes through the general stream loader, so data of any readable format loads; EXIF rotation
    // affects only JPEG.
    return LoadFromStream(&Buffer, 0);
}

bool TQVBitmap::AssignToBitmap(QImage& ABitmap) const
{
    if (IsEmpty())
        return false;
    // A 4-bit picture becomes the widened 8-bit copy.
    if (GetBPP() == 4) {
        ABitmap = TQVFreeImage::Widen4Bits(FImage);
        return !ABitmap.isNull();
    }
    // A 16-bit picture whose masks have no QImage format goes through a temporary 24-bit copy.
    if (GetBPP() == 16 && GetGPPixelFormat() == QImage::Format_Invalid) {
        const TFIBitmapPtr Wide(FI().ConvertTo24Bits(FImage));
        ABitmap = Wide ? TQVFreeImage::Wrap(Wide.get()).copy() : QImage();
        return !ABitmap.isNull();
    }
    const QImage View = TQVFreeImage::Wrap(FImage);
    if (View.isNull())
        return false;
    // A deep copy, so the result does not depend on FImage after this call.
    ABitmap = View.copy();
    return true;
}

bool TQVBitmap::AssignToPNGObject(QByteArray& APNG) const
{
    if (IsEmpty())
        return false;
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    if (!SaveToStream(qifPNG, &Buffer))
        return false;
    APNG = Buffer.data();
    return true;
}

bool TQVBitmap::AssignToJPEG(QByteArray& AJPEG) const
{
    // Cleared first, so any failure leaves the output empty.
    AJPEG.clear();
    if (IsEmpty())
        return false;
    // The JPEG image class compresses greyscale or true colour; any other depth goes through 24 bits.
    TQVFreeImageCall Call;
    TFIBitmapPtr Wide;
    // 8-bit greyscale and 24-bit pictures are encoded as they are; every other depth goes through
    // a temporary 24-bit copy.
    const bool Grey = GetBPP() == 8 && FI().GetColorType(FImage) == FIC_MINISBLACK;
    if (GetBPP() != 24 && !Grey) {
        Wide.reset(FI().ConvertTo24Bits(FImage));
        if (!Wide)
            return Call.Fail();
    }
    const TFIBitmapPtr Export = TQVFreeImage::ExportImage(Wide ? Wide.get() : FImage, FIF_JPEG);
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    if (!Export || !TQVFreeImage::Write(Export.get(), FIF_JPEG, &Buffer))
        return Call.Fail();
    AJPEG = Buffer.data();
    return true;
}

bool TQVBitmap::AssignToGIF(QByteArray& AGIF) const
{
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    // The output is replaced only when encoding succeeds.
    if (!SaveToStream(qifGIF, &Buffer))
        return false;
    AGIF = Buffer.data();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Aspect-ratio fitting

QSize ScaleToFit(const QSize& ASize, const QSize& ABound)
{
    // A negative side on either size gives 0x0; everything else is left to TQVMathfn.
    if (ASize.width() < 0 || ASize.height() < 0 || ABound.width() < 0 || ABound.height() < 0)
        return QSize(0, 0);
    return TQVMathfn::ScaleToFit(ASize, ABound);
}

TQVSizeF ScaleSizeF(const TQVSizeF& ASize, const TQVSizeF& ABound)
{
    const double W = ASize.Width, H = ASize.Height, BW = ABound.Width, BH = ABound.Height;
    const auto IsZero = [](double AValue) { return std::fabs(AValue) <= 0.0001; };
    // A zero bound width is allowed and gives 0x0. Zero source sides or a zero bound height give
    // the default size, which avoids dividing by them.
    if (W < 0 || H < 0 || BW < 0 || BH < 0 || IsZero(H) || IsZero(W) || IsZero(BH))
        return {};
    // The cross products compare the aspect ratios without dividing. For 400x300 into 200x200,
    // 60000 < 80000, so the width decides: 200 by 300 * 200 / 400 = 150.
    if (BW * H >= W * BH)
        return {float(W * BH / H), float(BH)};
    return {float(BW), float(H * BW / W)};
}

TGPRect FitGPRect(const TGPRect& ASrc, const TGPRect& ADst, bool ACenterOnly)
{
    if (ASrc.Width < 0 || ASrc.Height < 0 || ADst.Width < 0 || ADst.Height < 0)
        return {};
    QSize Size(ASrc.Width, ASrc.Height);
    // With ACenterOnly, a source smaller than the target on both sides keeps its size and is only
    // centred. Otherwise a zero source side or a zero target height gives an empty rectangle.
    if (!ACenterOnly || ASrc.Width >= ADst.Width || ASrc.Height >= ADst.Height) {
        if (ASrc.Height == 0 || ASrc.Width == 0 || ADst.Height == 0)
            return {};
        // For example, a 100x50 source centred only in a target at X = 10, 300 wide and 200 high,
        // lands at X = 10 + (300 - 100) / 2 = 110 and Y = (200 - 50) / 2 = 75. A size 103 wide in
        // a width of 100 shifts by -3 / 2 = -1.
        Size = ScaleToFit(Size, QSize(ADst.Width, ADst.Height));
    }
    // Halving truncates toward zero, as C++ division does.
    return {ClampToInt(ADst.X + (qint64(ADst.Width) - Size.width()) / 2),
            ClampToInt(ADst.Y + (qint64(ADst.Height) - Size.height()) / 2), Size.width(), Size.height()};
}
