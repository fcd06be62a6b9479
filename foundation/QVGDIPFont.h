#pragma once

#include "GPFont.h"
#include "QVGDIPBrush.h"
#include "QVPublished.h"
#include "QVVclColor.h"

#include <QFont>

#include <memory>

// A persistent font that builds its GDI+ font from its own fields when one of them changed. The family is
// looked up among the installed fonts without regard to case.
class TQVFont : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TQVFont)
    Q_PROPERTY(TQVBrush* Brush READ GetBrush)
    Q_PROPERTY(float EmSize READ GetEmSize WRITE SetEmSize)
    Q_PROPERTY(QString FontName READ GetFontName WRITE SetFontName)
    Q_PROPERTY(GPEnums::TGPUnit FontUnit READ GetFontUnit WRITE SetFontUnit)
    Q_PROPERTY(TQVSet<TQVFont::TFontStyle> Style READ GetStyle WRITE SetStyle)

public:
    enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
    Q_ENUM(TFontStyle)
    using TFontStyles = TQVSet<TFontStyle>;

    TQVFont();
    ~TQVFont() override;

    TQVBrush* GetBrush() const { return FBrush.get(); }
    float GetEmSize() const { return FEmSize; }
    void SetEmSize(float AValue);
    const QString& GetFontName() const { return FFontName; }
    // A name that differs only in case is not taken.
    void SetFontName(const QString& AValue);
    TGPUnit GetFontUnit() const { return FFontUnit; }
    void SetFontUnit(TGPUnit AValue);
    TFontStyles GetStyle() const { return FStyle; }
    void SetStyle(TFontStyles AValue);

    // Built when stale. The application must exist (it holds the font list).
    TGPFont* GetGPFont();

    // From the platform's font and colour: size in points, name, style, and a solid brush of the colour
    // (a system colour resolved first). FontUnit stays.
    void Assign(const QFont& AFont, TColor AColor);
    using TXmlPersistent::Assign;
    void SaveToNode(TXmlNode* ANode) const override;

private:
    std::unique_ptr<TQVBrush> FBrush;
    float FEmSize = 10;
    QString FFontName = QStringLiteral("Tahoma");
    TGPUnit FFontUnit = UnitPoint;
    std::unique_ptr<TGPFont> FGPFont;
    bool FStale = true;
    TFontStyles FStyle;
};

using TFontStyle = TQVFont::TFontStyle;
using TFontStyles = TQVFont::TFontStyles;
using enum TQVFont::TFontStyle;
