/*
 * Declares GDI+'s enumerations for the graphics layer in a Qt meta-object namespace. Q_ENUM_NS
 * registers TGPStatus through TGPFillMode, TGPUnit and TGPHatchStyle, so their values can be
 * turned into names and back; the enumerations from TGPLineCap on are not registered and matter by
 * number only. Several range checks elsewhere compare against the last value of an enumeration, so
 * appending a value means updating those checks.
 */
#pragma once

#include <QObject>

// GDI+'s enumerations under GDI+'s own names, which files use for the persisted ones. They live in a
// namespace so that the meta-object system can name their values; the using declarations at the end make
// them read as in GDI+, except the status values, whose short names (Ok, Aborted) stay qualified.
namespace GPEnums {
// Q_NAMESPACE gives the namespace its static meta-object and must come before any Q_ENUM_NS; moc
// has to process this header for it to link.
Q_NAMESPACE

enum TGPStatus {
    // Values count up from 0 with no explicit numbers, so Ok is 0; inserting or reordering one
    // shifts the number of every value after it.
    Ok,
    GenericError,
    InvalidParameter,
    OutOfMemory,
    ObjectBusy,
    InsufficientBuffer,
    NotImplemented,
    Win32Error,
    WrongState,
    Aborted,
    FileNotFound,
    ValueOverflow,
    AccessDenied,
    UnknownImageFormat,
    FontFamilyNotFound,
    FontStyleNotFound,
    NotTrueTypeFont,
    UnsupportedGdiplusVersion,
    GdiplusNotInitialized,
    PropertyNotFound,
    PropertyNotSupported
};
Q_ENUM_NS(TGPStatus)

enum TGPPenAlignment { PenAlignmentCenter, PenAlignmentInset };
Q_ENUM_NS(TGPPenAlignment)

enum TGPDashStyle {
    DashStyleSolid,
    DashStyleDash,
    DashStyleDot,
    DashStyleDashDot,
    DashStyleDashDotDot,
    DashStyleCustom
};
Q_ENUM_NS(TGPDashStyle)

enum TGPLineJoin { LineJoinMiter, LineJoinBevel, LineJoinRound, LineJoinMiterClipped };
Q_ENUM_NS(TGPLineJoin)

enum TGPWrapMode { WrapModeTile, WrapModeTileFlipX, WrapModeTileFlipY, WrapModeTileFlipXY, WrapModeClamp };
// WrapModeClamp must stay last: TGPGradientBrush::SetWrapMode rejects anything above it, so a
// value added after it would be refused.
Q_ENUM_NS(TGPWrapMode)

enum TGPBrushType {
    BrushTypeSolidColor,
    BrushTypeHatchFill,
    BrushTypeTextureFill,
    BrushTypePathGradient,
    BrushTypeLinearGradient
};
Q_ENUM_NS(TGPBrushType)

enum TGPFillMode { FillModeAlternate, FillModeWinding };
Q_ENUM_NS(TGPFillMode)

enum TGPUnit { UnitWorld, UnitDisplay, UnitPixel, UnitPoint, UnitInch, UnitDocument, UnitMillimeter };
// TGPFont's constructor accepts only values from 0 up to UnitMillimeter, and rejects UnitDisplay
// as well.
Q_ENUM_NS(TGPUnit)

enum TGPHatchStyle {
    // Exactly 53 styles, numbered 0 to 52; HatchStyleTotal at the end must match this count.
    HatchStyleHorizontal,
    HatchStyleVertical,
    HatchStyleForwardDiagonal,
    HatchStyleBackwardDiagonal,
    HatchStyleCross,
    HatchStyleDiagonalCross,
    HatchStyle05Percent,
    HatchStyle10Percent,
    HatchStyle20Percent,
    HatchStyle25Percent,
    HatchStyle30Percent,
    HatchStyle40Percent,
    HatchStyle50Percent,
    HatchStyle60Percent,
    HatchStyle70Percent,
    HatchStyle75Percent,
    HatchStyle80Percent,
    HatchStyle90Percent,
    HatchStyleLightDownwardDiagonal,
    HatchStyleLightUpwardDiagonal,
    HatchStyleDarkDownwardDiagonal,
    HatchStyleDarkUpwardDiagonal,
    HatchStyleWideDownwardDiagonal,
    HatchStyleWideUpwardDiagonal,
    HatchStyleLightVertical,
    HatchStyleLightHorizontal,
    HatchStyleNarrowVertical,
    HatchStyleNarrowHorizontal,
    HatchStyleDarkVertical,
    HatchStyleDarkHorizontal,
    HatchStyleDashedDownwardDiagonal,
    HatchStyleDashedUpwardDiagonal,
    HatchStyleDashedHorizontal,
    HatchStyleDashedVertical,
    HatchStyleSmallConfetti,
    HatchStyleLargeConfetti,
    HatchStyleZigZag,
    HatchStyleWave,
    HatchStyleDiagonalBrick,
    HatchStyleHorizontalBrick,
    HatchStyleWeave,
    HatchStylePlaid,
    HatchStyleDivot,
    HatchStyleDottedGrid,
    HatchStyleDottedDiamond,
    HatchStyleShingle,
    HatchStyleTrellis,
    HatchStyleSphere,
    HatchStyleSmallGrid,
    HatchStyleSmallCheckerBoard,
    HatchStyleLargeCheckerBoard,
    HatchStyleOutlinedDiamond,
    HatchStyleSolidDiamond
};
Q_ENUM_NS(TGPHatchStyle)

// Not persisted by name; GDI+'s numbers matter here.
enum TGPLineCap {
    // The anchor caps have bits inside LineCapAnchorMask and the plain caps do not: for example
    // 0x12 & 0xF0 is 0x10, which marks an anchor, while 0x02 & 0xF0 is 0.
    LineCapFlat = 0,
    LineCapSquare = 1,
    LineCapRound = 2,
    LineCapTriangle = 3,
    LineCapNoAnchor = 0x10,
    LineCapSquareAnchor = 0x11,
    LineCapRoundAnchor = 0x12,
    LineCapDiamondAnchor = 0x13,
    LineCapArrowAnchor = 0x14,
    LineCapAnchorMask = 0xF0,
    LineCapCustom = 0xFF
};

// There is no value 1; each name has the same number as the TGPLineCap of the same name.
enum TGPDashCap { DashCapFlat = 0, DashCapRound = 2, DashCapTriangle = 3 };

// One byte per point. The low three bits (PathPointTypePathTypeMask) hold the point's kind and the
// higher bits are flags ORed onto it: a line that closes its figure is 0x81, and 0x81 & 0x07 gives
// 1, PathPointTypeLine.
enum TGPPathPointType : quint8 {
    PathPointTypeStart = 0,
    PathPointTypeLine = 1,
    PathPointTypeBezier = 3,
    PathPointTypePathTypeMask = 0x07,
    PathPointTypeDashMode = 0x10,
    PathPointTypePathMarker = 0x20,
    PathPointTypeCloseSubpath = 0x80
};

enum TGPSmoothingMode {
    SmoothingModeDefault,
    SmoothingModeHighSpeed,
    SmoothingModeHighQuality,
    SmoothingModeNone,
    SmoothingModeAntiAlias
};

enum TGPStringAlignment { StringAlignmentNear, StringAlignmentCenter, StringAlignmentFar };

// How a clip combines with the one the graphics has.
enum TGPCombineMode {
    CombineModeReplace,
    CombineModeIntersect,
    CombineModeUnion,
    CombineModeXor,
    CombineModeExclude,
    CombineModeComplement
};

enum TGPCompositingMode { CompositingModeSourceOver, CompositingModeSourceCopy };

enum TGPInterpolationMode {
    // Because Invalid is -1, the implicit numbering puts Default at 0.
    InterpolationModeInvalid = -1,
    InterpolationModeDefault,
    InterpolationModeLowQuality,
    InterpolationModeHighQuality,
    InterpolationModeBilinear,
    InterpolationModeBicubic,
    InterpolationModeNearestNeighbor,
    InterpolationModeHighQualityBilinear,
    InterpolationModeHighQualityBicubic
};

// Bits of a GDI+ font style.
enum TGPFontStyle {
    // The values are single bits that can be combined, so a style travels as an int: Bold | Italic
    // is 3, which is not itself an enumerator.
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8
};

} // namespace GPEnums

using GPEnums::TGPBrushType;
using GPEnums::TGPCombineMode;
using GPEnums::TGPCompositingMode;
using GPEnums::TGPDashCap;
using GPEnums::TGPDashStyle;
using GPEnums::TGPFillMode;
using GPEnums::TGPFontStyle;
using GPEnums::TGPHatchStyle;
using GPEnums::TGPInterpolationMode;
using GPEnums::TGPLineCap;
using GPEnums::TGPLineJoin;
using GPEnums::TGPPathPointType;
using GPEnums::TGPPenAlignment;
using GPEnums::TGPSmoothingMode;
using GPEnums::TGPStatus;
using GPEnums::TGPStringAlignment;
using GPEnums::TGPUnit;
using GPEnums::TGPWrapMode;
using enum GPEnums::TGPBrushType;
using enum GPEnums::TGPCombineMode;
using enum GPEnums::TGPCompositingMode;
using enum GPEnums::TGPDashCap;
using enum GPEnums::TGPDashStyle;
using enum GPEnums::TGPFillMode;
using enum GPEnums::TGPFontStyle;
using enum GPEnums::TGPHatchStyle;
using enum GPEnums::TGPInterpolationMode;
using enum GPEnums::TGPLineCap;
using enum GPEnums::TGPLineJoin;
using enum GPEnums::TGPPathPointType;
using enum GPEnums::TGPPenAlignment;
using enum GPEnums::TGPSmoothingMode;
using enum GPEnums::TGPStringAlignment;
using enum GPEnums::TGPUnit;
using enum GPEnums::TGPWrapMode;

// Must equal the number of TGPHatchStyle values, so valid styles run from 0 to HatchStyleTotal -
// 1.
constexpr int HatchStyleTotal = 53;
