#pragma once

#include "GPEnums.h"

#include <QFont>
#include <QString>
#include <QStringList>

// The installed fonts, listed once for the whole process.
class TGPFontCollection {
public:
    TGPFontCollection() = delete;

    static const QStringList& Families();
    // The installed family for a name: the one equal but for case; else fontconfig's substitute for it,
    // or for a name in Chinese characters the first family that covers Chinese; else the first family.
    // Empty only when no font is installed.
    static QString FindFamily(const QString& AName);
};

// A GDI+ font: an installed family, an em size in a unit and GDI+ style bits.
class TGPFont {
public:
    // A family that is not installed raises FontFamilyNotFound; a size that is not positive or the unit
    // UnitDisplay raises InvalidParameter.
    TGPFont(const QString& AFamily, float AEmSize, int AStyle = FontStyleRegular, TGPUnit AUnit = UnitPoint);

    const QString& GetFamily() const { return FFamily; }
    float GetSize() const { return FEmSize; }
    int GetStyle() const { return FStyle; }
    TGPUnit GetUnit() const { return FUnit; }
    // The em size in pixels on a screen of ADpi dots per inch.
    double GetEmPixels(double ADpi = 96) const;
    // The same font for a device of ADeviceDpi logical dots per inch.
    QFont QtFont(double ADeviceDpi) const;

private:
    QString FFamily;
    float FEmSize;
    int FStyle;
    TGPUnit FUnit;
};

// Layout of drawn strings: alignment across (Alignment) and down (LineAlignment).
class TGPStringFormat {
public:
    static constexpr int StringFormatFlagsNoWrap = 0x1000;
    static constexpr int StringFormatFlagsNoClip = 0x4000;
    static constexpr int LangNeutral = 0;

    explicit TGPStringFormat(int AFlags = 0, int ALanguage = LangNeutral)
        : FFlags(AFlags), FLanguage(ALanguage)
    {
    }

    int GetFormatFlags() const { return FFlags; }
    void SetFormatFlags(int AValue) { FFlags = AValue; }
    int GetLanguage() const { return FLanguage; }
    TGPStringAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TGPStringAlignment AValue) { FAlignment = AValue; }
    TGPStringAlignment GetLineAlignment() const { return FLineAlignment; }
    void SetLineAlignment(TGPStringAlignment AValue) { FLineAlignment = AValue; }

private:
    int FFlags;
    int FLanguage;
    TGPStringAlignment FAlignment = StringAlignmentNear;
    TGPStringAlignment FLineAlignment = StringAlignmentNear;
};
