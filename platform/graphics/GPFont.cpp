/*
 * Maps GDI+ font names onto the installed Qt families, checks a font's parameters when it is
 * built, and converts a GDI+ em size into pixels and then into a Qt point size. The family list is
 * read once per process and shared by the lookup and the constructor's check.
 */
#include "GPFont.h"

#include "GPStatus.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <cmath>

namespace {

// Empty text gives false.
bool HasHan(const QString& AText)
{
    for (const QChar C : AText)
        if (C.script() == QChar::Script_Han)
            return true;
    return false;
}

} // namespace

const QStringList& TGPFontCollection::Families()
{
    // A function-local static is initialised once, and that initialisation is thread-safe; fonts
    // installed after the first call are not seen.
    static const QStringList Installed = QFontDatabase::families();
    return Installed;
}

// Tries in this order: a case-insensitive match, then the first Simplified Chinese family for a
// name with Han characters, then Qt's matched family, then the first installed family.
QString TGPFontCollection::FindFamily(const QString& AName)
{
    const QStringList& All = Families();
    for (const QString& Family : All)
        if (Family.compare(AName, Qt::CaseInsensitive) == 0)
            return Family;
    if (HasHan(AName)) {
        const QStringList Chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        if (!Chinese.isEmpty())
            return Chinese.first();
    }
    // QFontInfo reports the family Qt actually matched for the name; it is used only if it appears
    // in the installed list.
    const QString Substitute = QFontInfo(QFont(AName)).family();
    if (All.contains(Substitute))
        return Substitute;
    return All.isEmpty() ? QString() : All.first();
}

TGPFont::TGPFont(const QString& AFamily, float AEmSize, int AStyle, TGPUnit AUnit)
    : FFamily(AFamily), FEmSize(AEmSize), FStyle(AStyle), FUnit(AUnit)
{
    // QStringList::contains compares with case by default, so callers should pass a name already
    // resolved by FindFamily.
    if (!TGPFontCollection::Families().contains(AFamily))
        throw EGPLoadError(GPEnums::FontFamilyNotFound);
    // !(AEmSize > 0) also rejects NaN, since any comparison with NaN is false; std::isfinite
    // rejects infinity.
    if (!(AEmSize > 0) || !std::isfinite(AEmSize) || AUnit == UnitDisplay || int(AUnit) < 0 ||
        AUnit > UnitMillimeter)
        throw EGPLoadError(GPEnums::InvalidParameter);
}

// Example: 12 points at 96 dpi is 12 * 96 / 72 = 16 pixels, and a document unit is 1/300 inch.
double TGPFont::GetEmPixels(double ADpi) const
{
    switch (FUnit) {
    case UnitPoint:
        return FEmSize * ADpi / 72.0;
    case UnitInch:
        return FEmSize * ADpi;
    case UnitDocument:
        return FEmSize * ADpi / 300.0;
    case UnitMillimeter:
        return FEmSize * ADpi / 25.4;
    default:
        return FEmSize; // world, pixel
    }
}

QFont TGPFont::QtFont(double ADeviceDpi) const
{
    QFont Result(FFamily);
    // GDI+ sizes a font for a 96-dpi screen; Qt sizes points for the device's own dots per inch.
    Result.setPointSizeF(GetEmPixels(96) * 72.0 / (ADeviceDpi > 0 ? ADeviceDpi : 96));
    // Each style bit is tested on its own, so any combination of bits carries over.
    Result.setBold(FStyle & FontStyleBold);
    Result.setItalic(FStyle & FontStyleItalic);
    Result.setUnderline(FStyle & FontStyleUnderline);
    Result.setStrikeOut(FStyle & FontStyleStrikeout);
    return Result;
}
