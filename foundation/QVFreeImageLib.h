#pragma once

// FreeImage's functions, looked up in the library when the first picture needs them: FreeImage and the
// codec libraries behind it (OpenEXR, LibRaw, TIFF, WebP, JPEG XR, OpenJPEG, LCMS ...) cost every start of
// the program their loading, while the ring shows before any picture goes through FreeImage.

#include <QString>

#include <FreeImage.h>

#define QV_FREEIMAGE_FUNCTIONS(X)                                                                          \
    X(Allocate) X(Clone) X(Unload) X(HasPixels) X(LoadFromHandle) X(SaveToHandle)                          \
    X(GetFileTypeFromHandle) X(GetFIFFromFilename) X(GetFormatFromFIF) X(FIFSupportsReading)               \
    X(FIFSupportsWriting) X(FIFSupportsExportBPP) X(FIFSupportsExportType) X(FIFSupportsNoPixels)          \
    X(SetOutputMessage) X(GetImageType) X(GetColorType) X(GetWidth) X(GetHeight) X(GetBPP) X(GetLine)      \
    X(GetPitch) X(GetBits) X(GetScanLine) X(GetPalette) X(GetColorsUsed) X(GetRedMask) X(GetGreenMask)     \
    X(GetBlueMask) X(GetTransparencyCount) X(GetTransparencyTable) X(SetTransparencyTable)                 \
    X(GetTransparentIndex) X(SetTransparentIndex) X(GetDotsPerMeterX) X(GetDotsPerMeterY)                  \
    X(SetDotsPerMeterX) X(SetDotsPerMeterY) X(GetMetadata) X(SetMetadata) X(GetTagType) X(GetTagCount) X(GetTagValue)     \
    X(ConvertTo4Bits) X(ConvertTo8Bits) X(ConvertTo16Bits555) X(ConvertTo16Bits565) X(ConvertTo24Bits)     \
    X(ConvertTo32Bits) X(ConvertToGreyscale) X(ConvertToStandardType) X(ColorQuantize) X(Threshold)        \
    X(Rescale) X(FlipVertical) X(ToneMapping)

struct TQVFreeImageLib {
#define QV_FREEIMAGE_POINTER(AName) decltype(&FreeImage_##AName) AName = nullptr;
    QV_FREEIMAGE_FUNCTIONS(QV_FREEIMAGE_POINTER)
#undef QV_FREEIMAGE_POINTER

    // Looks every function up in the library of that file name: empty when all are there, else the
    // reason ("<library>: cannot open shared object file ...", "<library> has no FreeImage_Rescale").
    QString Load(const char* ALibrary);
};

inline constexpr char FreeImageLibraryName[] = "libfreeimage.so.3";

// FreeImage's functions (FI().GetWidth for FreeImage_GetWidth) from libfreeimage.so.3, loaded at the first
// call. EFreeImageException when the library or one of its functions is missing, at that call and every
// later one.
const TQVFreeImageLib& FI();
