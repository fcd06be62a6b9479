/*
 * Keeps a font's fields and builds the GDI+ font only when it is needed. Each setter marks the
 * font stale only on a real change. GetGPFont rebuilds when the font is stale or was never built,
 * turning the style set into GDI+ style bits. Assign takes size, name, style and colour from a
 * QFont; saving writes only what differs from a default font.
 */
#include "QVGDIPFont.h"

#include <QFontInfo>

TQVFont::TQVFont() : FBrush(std::make_unique<TQVBrush>()) {}

TQVFont::~TQVFont() = default;

void TQVFont::SetEmSize(float AValue)
{
    if (AValue == FEmSize)
        return;
    FEmSize = AValue;
    FStale = true;
}

void TQVFont::SetFontName(const QString& AValue)
{
    if (AValue.compare(FFontName, Qt::CaseInsensitive) == 0)
        return;
    FFontName = AValue;
    FStale = true;
}

void TQVFont::SetFontUnit(TGPUnit AValue)
{
    if (AValue == FFontUnit)
        return;
    FFontUnit = AValue;
    FStale = true;
}

void TQVFont::SetStyle(TFontStyles AValue)
{
    if (AValue == FStyle)
        return;
    FStyle = AValue;
    FStale = true;
}

TGPFont* TQVFont::GetGPFont()
{
    if (FStale || !FGPFont) {
        // The style bits add up: a bold italic font gives FontStyleBold | FontStyleItalic.
        int Style = FontStyleRegular;
        if (FStyle.Contains(fsBold))
            Style |= FontStyleBold;
        if (FStyle.Contains(fsItalic))
            Style |= FontStyleItalic;
        if (FStyle.Contains(fsUnderline))
            Style |= FontStyleUnderline;
        if (FStyle.Contains(fsStrikeOut))
            Style |= FontStyleStrikeout;
        FGPFont =
            std::make_unique<TGPFont>(TGPFontCollection::FindFamily(FFontName), FEmSize, Style, FFontUnit);
        FStale = false;
    }
    return FGPFont.get();
}

void TQVFont::Assign(const QFont& AFont, TColor AColor)
{
    // A font sized in pixels has no point size; the screen's 96 dots per inch convert it.
    SetEmSize(float(AFont.pointSizeF() > 0 ? AFont.pointSizeF() : AFont.pixelSize() * 72.0 / 96.0));
    // Example: a font set to 16 pixels has no point size and becomes 16 * 72 / 96 = 12 points.
    SetFontName(AFont.family());
    TFontStyles Style;
    if (AFont.bold())
        Style.Include(fsBold);
    if (AFont.italic())
        Style.Include(fsItalic);
    if (AFont.underline())
        Style.Include(fsUnderline);
    if (AFont.strikeOut())
        Style.Include(fsStrikeOut);
    SetStyle(Style);
    // After an opaque alpha of 0xFF, the colour's bytes go to MakeColor from the lowest byte up.
    const TColor RGB = ColorToRGB(AColor);
    // The brush is switched to solid first, so CurrentBrush is the solid brush that the cast below
    // expects.
    FBrush->SetBrushType(BrushTypeSolidColor);
    static_cast<TQVSolidBrush*>(FBrush->CurrentBrush())
        ->SetColor(MakeColor(0xFF, quint8(RGB), quint8(RGB >> 8), quint8(RGB >> 16)));
}

void TQVFont::SaveToNode(TXmlNode* ANode) const
{
    // A default-built font is the reference, so only fields that differ from Tahoma, 10, points
    // and no style are saved.
    const TQVFont Reference;
    SaveDiffToNode(&Reference, ANode);
}
