/*
 * Shrinks a picture by box averaging while its rows are still being read, so the full-size source
 * is never kept whole. TQVRowReducer adds each source row into per-column sums for the current
 * target row. When the row mapping moves on, or the last source row arrives, it writes that target
 * row out and clears the sums. QVReduceImage feeds it rows of a FreeImage bitmap that TRowWidener
 * has expanded to BGRA. QVReadPngReduced has libpng turn each PNG row into BGRA and feeds it the
 * same way. QVSizeWithin picks the target size that callers then pass in.
 */
#include "QVPictureReduce.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------------------------------------
// Reducing rows

TQVRowReducer::TQVRowReducer(QSize ASource, QSize ATarget, bool AAlpha)
    : FSource(ASource), FTarget(ATarget), FAlpha(AAlpha)
{
    // An empty target or one larger than the source leaves FImage null, so IsValid is false,
    // AddRow ignores every row and Take gives nothing useful.
    if (ATarget.isEmpty() || ATarget.width() > ASource.width() || ATarget.height() > ASource.height())
        return;
    FImage.reset(FI().Allocate(ATarget.width(), ATarget.height(), AAlpha ? 32 : 24, 0, 0, 0));
    if (!FImage)
        return;
    FColumn.resize(size_t(ASource.width()));
    std::vector<int> Counts(size_t(ATarget.width()), 0);
    for (int X = 0; X < ASource.width(); ++X) {
        // Source column X goes to target column floor(X*tw/sw), computed in 64 bits so the product
        // cannot overflow int. With sw=5 and tw=2, columns 0..4 map to 0,0,0,1,1, so the counts
        // are 3 and 2 and the scales are 1/3 and 1/2. Because tw<=sw, every target column gets at
        // least one source column and no count is 0.
        FColumn[size_t(X)] = int(qint64(X) * ATarget.width() / ASource.width());
        ++Counts[size_t(FColumn[size_t(X)])];
    }
    for (const int Count : Counts)
        FColumnScale.push_back(1.0 / Count);
    // Four sums per target column even without alpha, so both AddRow branches index the sums the
    // same way.
    FSums.assign(size_t(ATarget.width()) * 4, 0);
}

void TQVRowReducer::AddRow(const quint8* ABgra)
{
    // Rows beyond the source height are ignored.
    if (!FImage || FSourceRow >= FSource.height())
        return;
    // Each target row gathers the source rows that map to it; the next one starts when the mapping moves on.
    const int Row = int(qint64(FSourceRow) * FTarget.height() / FSource.height());
    if (Row != FTargetRow)
        FlushRow();
    quint64* Sums = FSums.data();
    const int* Column = FColumn.data();
    if (FAlpha) {
        for (int X = 0; X < FSource.width(); ++X, ABgra += 4) {
            quint64* Sum = Sums + 4 * Column[X];
            // Alpha is 64-bit, so each colour-times-alpha product and its sum are computed in 64
            // bits.
            const quint64 Alpha = ABgra[3];
            Sum[0] += ABgra[0] * Alpha;
            Sum[1] += ABgra[1] * Alpha;
            Sum[2] += ABgra[2] * Alpha;
            Sum[3] += Alpha;
        }
    } else {
        // The alpha byte is skipped here and Sum[3] stays 0.
        for (int X = 0; X < FSource.width(); ++X, ABgra += 4) {
            quint64* Sum = Sums + 4 * Column[X];
            Sum[0] += ABgra[0];
            Sum[1] += ABgra[1];
            Sum[2] += ABgra[2];
        }
    }
    ++FRowsGathered;
    // The last target row has no later source row to trigger its flush, so it is flushed here.
    if (++FSourceRow == FSource.height())
        FlushRow();
}

void TQVRowReducer::FlushRow()
{
    if (FRowsGathered == 0)
        return;
    // Multiplying by reciprocals: a division a channel would cost more than all the rest.
    const auto Scaled = [](quint64 ASum, double AScale) { return BYTE(double(ASum) * AScale + 0.5); };
    BYTE* Line = FI().GetScanLine(FImage.get(), FTargetRow);
    const int Step = FAlpha ? 4 : 3;
    const double RowScale = 1.0 / FRowsGathered;
    for (int X = 0; X < FTarget.width(); ++X, Line += Step) {
        const quint64* Sum = FSums.data() + 4 * X;
        // One over (columns times rows) turns the sum into the box average.
        const double Scale = FColumnScale[size_t(X)] * RowScale;
        if (!FAlpha) {
            for (int C = 0; C < 3; ++C)
                Line[C] = Scaled(Sum[C], Scale);
            continue;
        }
        // Colours weighted by their alpha: a transparent pixel's colour must not darken its neighbours.
        const double AlphaScale = Sum[3] ? 1.0 / double(Sum[3]) : 0;
        for (int C = 0; C < 3; ++C)
            Line[C] = Scaled(Sum[C], AlphaScale);
        Line[3] = Scaled(Sum[3], Scale);
    }
    // The sums must start from zero for the next target row.
    std::fill(FSums.begin(), FSums.end(), 0);
    FRowsGathered = 0;
    ++FTargetRow;
}

TFIBitmapPtr TQVRowReducer::Take()
{
    // Null until every target row was flushed, for example when too few source rows were added.
    // The image is moved out, so a second Take also returns null.
    if (FTargetRow != FTarget.height())
        return {};
    return std::move(FImage);
}

QSize QVSizeWithin(const TQVImageSize& ASize, qint64 APixels, qint64 ASide)
{
    // Sides of 0 or less count as 1. For 4000x3000 with APixels 3000000, outside the limit the
    // scale is sqrt(3e6/12e6)=0.5, giving 2000x1500. An ASide of 1000 lowers it to min(0.5,
    // 1000/4000)=0.25, giving 1000x750.
    const qint64 Width = std::max<qint64>(ASize.Width, 1), Height = std::max<qint64>(ASize.Height, 1);
    double Scale = 1;
    if (!QVWithinPixels({Width, Height}, APixels))
        Scale = std::sqrt(double(APixels) / (double(Width) * double(Height)));
    if (ASide > 0)
        Scale = std::min(Scale, double(ASide) / double(std::max(Width, Height)));
    // A hair above the exact product, so that a side the limit meets exactly is not lost to rounding.
    const auto Scaled = [Scale](qint64 ALength, qint64 ACap) {
        return std::clamp<qint64>(qint64(std::floor(double(ALength) * Scale + 1e-6)), 1, ACap);
    };
    const qint64 Cap = ASide > 0 ? ASide : std::numeric_limits<int>::max();
    // Each side is capped by its own length, so the picture is never enlarged, and by ASide when
    // one is given.
    qint64 W = Scaled(Width, std::min(Width, Cap)), H = Scaled(Height, std::min(Height, Cap));
    // Rounding and the floor of 1 can still leave the size outside the limit; the longer side then
    // loses one pixel at a time, stopping at 1x1.
    while (!QVWithinPixels({W, H}, APixels) && (W > 1 || H > 1))
        (W >= H ? W : H) -= 1;
    return {int(W), int(H)};
}

// ---------------------------------------------------------------------------------------------
// Reducing a decoded picture

namespace {

// One row of a standard bitmap of 1, 4, 8, 16 (5-5-5 or 5-6-5), 24 or 32 bits as blue, green, red, alpha.
class TRowWidener {
public:
    explicit TRowWidener(FIBITMAP* AImage)
        : FImage(AImage), FBpp(int(FI().GetBPP(AImage))), FWidth(int(FI().GetWidth(AImage)))
    {
        // Only depths of 8 or less use the palette. Entries past the colour count stay opaque
        // black, and entries past the transparency count are opaque.
        if (FBpp > 8)
            return;
        const RGBQUAD* Palette = FI().GetPalette(AImage);
        const int Count = Palette ? int(FI().GetColorsUsed(AImage)) : 0;
        const int Transparent = int(FI().GetTransparencyCount(AImage));
        const BYTE* Table = FI().GetTransparencyTable(AImage);
        for (int I = 0; I < std::min(Count, 256); ++I)
            FPalette[I] = {Palette[I].rgbBlue, Palette[I].rgbGreen, Palette[I].rgbRed,
                           BYTE(I < Transparent && Table ? Table[I] : 255)};
    }

    // A 32-bit source always counts as having alpha; 16- and 24-bit sources never do.
    bool HasAlpha() const { return FBpp == 32 || (FBpp <= 8 && FI().GetTransparencyCount(FImage) > 0); }

    void Widen(int AY, quint8* AOut) const
    {
        const BYTE* Line = FI().GetScanLine(FImage, AY);
        // A 16-bit row is 5-6-5 when it has those masks and is otherwise read as 5-5-5;
        // QVReduceImage converts any other 16-bit layout first.
        const bool Is565 = TQVFreeImage::HasMasks(FImage, TQVFreeImage::Masks565);
        for (int X = 0; X < FWidth; ++X, AOut += 4) {
            switch (FBpp) {
            case 1:
                // In a 1-bit row the most significant bit is the leftmost pixel.
                std::memcpy(AOut, &FPalette[(Line[X >> 3] >> (7 - (X & 7))) & 1], 4);
                break;
            case 4:
                // In a 4-bit row even columns take the high nibble.
                std::memcpy(AOut, &FPalette[X & 1 ? Line[X >> 1] & 15 : Line[X >> 1] >> 4], 4);
                break;
            case 8:
                std::memcpy(AOut, &FPalette[Line[X]], 4);
                break;
            case 16: {
                const unsigned Value = reinterpret_cast<const WORD*>(Line)[X];
                const unsigned Red = Is565 ? Value >> 11 : (Value >> 10) & 31;
                // 5-bit values scale by 255/31 and 6-bit values by 255/63, so 31 becomes 255 and
                // 16 becomes 4080/31, truncated to 131.
                const unsigned Green = Is565 ? ((Value >> 5) & 63) * 255 / 63 : ((Value >> 5) & 31) * 255 / 31;
                AOut[0] = BYTE((Value & 31) * 255 / 31);
                AOut[1] = BYTE(Green);
                AOut[2] = BYTE(Red * 255 / 31);
                AOut[3] = 255;
                break;
            }
            case 24:
                std::memcpy(AOut, Line + 3 * X, 3);
                AOut[3] = 255;
                break;
            // 32-bit pixels are already blue, green, red and alpha and are copied as they are.
            default:
                std::memcpy(AOut, Line + 4 * X, 4);
                break;
            }
        }
    }

private:
    struct TBgra {
        BYTE Blue = 0, Green = 0, Red = 0, Alpha = 255;
    };
    FIBITMAP* FImage;
    int FBpp;
    int FWidth;
    TBgra FPalette[256];
};

} // namespace

TFIBitmapPtr QVReduceImage(FIBITMAP* AImage, QSize ASize)
{
    // Only plain FIT_BITMAP images are handled; other image types give null.
    if (TQVFreeImage::IsEmpty(AImage) || FI().GetImageType(AImage) != FIT_BITMAP)
        return {};
    const int Bpp = int(FI().GetBPP(AImage));
    TFIBitmapPtr Wide;
    // Other 16-bit layouts go through FreeImage's own conversion first.
    if (Bpp == 16 && !TQVFreeImage::HasMasks(AImage, TQVFreeImage::Masks565) &&
        !TQVFreeImage::HasMasks(AImage, TQVFreeImage::Masks555)) {
        // The converted copy is held in Wide so that it outlives the row loop that reads it.
        Wide.reset(FI().ConvertTo24Bits(AImage));
        if (!Wide)
            return {};
        AImage = Wide.get();
    } else if (Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 16 && Bpp != 24 && Bpp != 32) {
        return {};
    }
    const TRowWidener Widener(AImage);
    const QSize Source(int(FI().GetWidth(AImage)), int(FI().GetHeight(AImage)));
    TQVRowReducer Reducer(Source, ASize, Widener.HasAlpha());
    if (!Reducer.IsValid())
        return {};
    // One BGRA row is reused for every source row.
    std::vector<quint8> Row(size_t(Source.width()) * 4);
    for (int Y = 0; Y < Source.height(); ++Y) {
        Widener.Widen(Y, Row.data());
        Reducer.AddRow(Row.data());
    }
    return Reducer.Take();
}

// ---------------------------------------------------------------------------------------------
// PNG in bands

namespace {

struct TPngSource {
    const QByteArray* Data = nullptr;
    qsizetype Pos = 0;
};

void ReadPngData(png_structp APng, png_bytep AOut, size_t ALength)
{
    auto* Source = static_cast<TPngSource*>(png_get_io_ptr(APng));
    // The remaining bytes are checked before copying. png_error does not return; it ends up in
    // QuietPngError.
    if (qsizetype(ALength) > Source->Data->size() - Source->Pos)
        png_error(APng, "cut short");
    std::memcpy(AOut, Source->Data->constData() + Source->Pos, ALength);
    Source->Pos += qsizetype(ALength);
}

// libpng would write both to the standard error.
void QuietPngError(png_structp APng, png_const_charp)
{
    // An error handler must not return to libpng; this jumps back to the setjmp in ReadPngHeader
    // or ReadPngRows.
    png_longjmp(APng, 1);
}

void QuietPngWarning(png_structp, png_const_charp) {}

struct TPngHeader {
    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    bool Alpha = false;
};

// libpng reports its errors by a long jump: the two functions that may see one hold nothing that needs
// destroying.
bool ReadPngHeader(png_structp APng, png_infop AInfo, TPngHeader* AHeader)
{
    // setjmp returns nonzero when a libpng error jumps back here.
    if (setjmp(png_jmpbuf(APng)))
        return false;
    png_read_info(APng, AInfo);
    // An interlaced image is rejected because its rows would come in several passes and not once
    // each, top to bottom.
    if (png_get_interlace_type(APng, AInfo) != PNG_INTERLACE_NONE)
        return false;
    const int Type = png_get_color_type(APng, AInfo);
    // Alpha is decided before the transforms, since the filler makes every row four bytes whether
    // or not the image has alpha.
    AHeader->Alpha = (Type & PNG_COLOR_MASK_ALPHA) || png_get_valid(APng, AInfo, PNG_INFO_tRNS);
    // Together these give 8 bits a channel, one byte per sample, expanded palettes, grey and tRNS,
    // RGB from grey, BGR order and a 0xFF filler after colours with no alpha. The result is BGRA,
    // the layout AddRow reads.
    png_set_scale_16(APng);
    png_set_packing(APng);
    png_set_expand(APng);
    png_set_gray_to_rgb(APng);
    png_set_bgr(APng);
    png_set_filler(APng, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(APng, AInfo);
    AHeader->Width = png_get_image_width(APng, AInfo);
    AHeader->Height = png_get_image_height(APng, AInfo);
    // This confirms the transforms really gave 4 bytes a pixel; any other row layout would be
    // misread by AddRow.
    return png_get_rowbytes(APng, AInfo) == size_t(AHeader->Width) * 4;
}

bool ReadPngRows(png_structp APng, TQVRowReducer* AReducer, quint8* ARow, png_uint_32 AHeight)
{
    if (setjmp(png_jmpbuf(APng)))
        return false;
    for (png_uint_32 Y = 0; Y < AHeight; ++Y) {
        png_read_row(APng, ARow, nullptr);
        AReducer->AddRow(ARow);
    }
    return true;
}

} // namespace

TFIBitmapPtr QVReadPngReduced(const QByteArray& AData, QSize ASize)
{
    png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietPngError, QuietPngWarning);
    if (!Png)
        return {};
    png_infop Info = png_create_info_struct(Png);
    TPngSource Source{&AData, 0};
    TPngHeader Header;
    TFIBitmapPtr Result;
    if (Info) {
        png_set_read_fn(Png, &Source, ReadPngData);
        // A width up to INT_MAX/4 keeps 4*width within int.
        if (ReadPngHeader(Png, Info, &Header) && Header.Width <= png_uint_32(std::numeric_limits<int>::max() / 4) &&
            Header.Height <= png_uint_32(std::numeric_limits<int>::max())) {
            TQVRowReducer Reducer(QSize(int(Header.Width), int(Header.Height)), ASize, Header.Alpha);
            std::vector<quint8> Row(size_t(Header.Width) * 4);
            if (Reducer.IsValid() && ReadPngRows(Png, &Reducer, Row.data(), Header.Height))
                Result = Reducer.Take();
        }
    }
    // Both structures are freed on every path; the result stays null after any failure.
    png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
    return Result;
}
