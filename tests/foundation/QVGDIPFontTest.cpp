/*
 * Tests TQVFont, which holds font settings and builds a GDI+ font from them when asked. The tests
 * cover finding an installed family whatever the case of the name, falling back to a substitute
 * for an unknown name, rebuilding the font only after a change, copying from a QFont together with
 * a colour, saving only what differs from a new font, and drawing centred text. All but the saving
 * test start an offscreen Qt application before they touch fonts or the palette.
 */
#include "QVGDIPFont.h"

#include "GPGraphics.h"
#include "GPStatus.h"
#include "QVGDIPStock.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPalette>

#include <gtest/gtest.h>

TEST(QVFontTest, FamilyFoundWithoutRegardToCase)
{
    TestApplication("offscreen");
    const QStringList& Families = TGPFontCollection::Families();
    ASSERT_FALSE(Families.isEmpty());
    const QString Installed = Families.last();
    TQVFont Font;
    // Flips the case of the installed name so the request never matches it exactly: a name already
    // in lowercase is asked for in uppercase, and any other name in lowercase.
    Font.SetFontName(Installed.toLower() == Installed ? Installed.toUpper() : Installed.toLower());
    EXPECT_EQ(Font.GetGPFont()->GetFamily(), Installed);
}

TEST(QVFontTest, OtherNamesGoToAnInstalledSubstitute)
{
    TestApplication("offscreen");
    TQVFont Font;
    Font.SetFontName(QStringLiteral("No Such Family 1234"));
    EXPECT_TRUE(TGPFontCollection::Families().contains(Font.GetGPFont()->GetFamily()));

    // The Chinese name of a Chinese face finds a font that has Chinese characters.
    Font.SetFontName(QStringLiteral("宋体"));
    // Whatever substitute is chosen, its Qt font must contain both characters checked below.
    const QFont Qt = Font.GetGPFont()->QtFont(96);
    EXPECT_TRUE(QFontMetrics(Qt).inFont(QChar(u'白')));
    EXPECT_TRUE(QFontMetrics(Qt).inFont(QChar(u'板')));
}

TEST(QVFontTest, RebuiltOnlyAfterAChange)
{
    TestApplication("offscreen");
    TQVFont Font;
    TGPFont* First = Font.GetGPFont();
    Font.SetFontName(QStringLiteral("TAHOMA"));
    EXPECT_EQ(Font.GetFontName(), QStringLiteral("Tahoma"));
    // Getting the same pointer after setting the name and a size of 10 means the test expects
    // neither setting to differ from a new font's values, so no new TGPFont was built.
    EXPECT_EQ(Font.GetGPFont(), First);
    Font.SetEmSize(10);
    EXPECT_EQ(Font.GetGPFont(), First);

    Font.SetEmSize(12);
    Font.SetStyle({fsBold, fsUnderline});
    // Two changes made in a row give one rebuilt font that carries both of them.
    const TGPFont* Second = Font.GetGPFont();
    EXPECT_EQ(Second->GetSize(), 12.0f);
    EXPECT_EQ(Second->GetStyle(), FontStyleBold | FontStyleUnderline);
    EXPECT_EQ(Second->GetUnit(), UnitPoint);
    // 12 points on the 96-dpi screen GDI+ assumes.
    EXPECT_DOUBLE_EQ(Second->GetEmPixels(), 16.0);

    Font.SetFontUnit(UnitDisplay);
    // The display unit is refused when the font is rebuilt, so the getter throws EGPLoadError.
    EXPECT_THROW(Font.GetGPFont(), EGPLoadError);
}

TEST(QVFontTest, AssignFromPlatformFontResolvesSystemColours)
{
    TestApplication("offscreen");
    QFont Platform(QStringLiteral("Sans"));
    Platform.setPointSizeF(9);
    Platform.setItalic(true);
    TQVFont Font;
    Font.SetFontUnit(UnitPixel);
    // Assign takes the size, family and style from the QFont but keeps the unit set beforehand, as
    // the checks below show.
    Font.Assign(Platform, clRed);
    EXPECT_EQ(Font.GetEmSize(), 9.0f);
    EXPECT_EQ(Font.GetFontName(), Platform.family());
    EXPECT_TRUE(Font.GetStyle().Contains(fsItalic));
    EXPECT_FALSE(Font.GetStyle().Contains(fsBold));
    EXPECT_EQ(Font.GetFontUnit(), UnitPixel);
    auto Colour = [&Font] {
        return static_cast<TQVSolidBrush*>(Font.GetBrush()->CurrentBrush())->GetColor();
    };
    // clRed becomes opaque ARGB red, with alpha FF in the top byte.
    EXPECT_EQ(Colour(), 0xFFFF0000u);

    Font.Assign(Platform, clBtnFace);
    const QColor Face = QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
    // A system colour is looked up in the active palette's Button role and made opaque by OR-ing
    // in alpha FF.
    EXPECT_EQ(Colour(), TGPColor(Face.rgb() | 0xFF000000u));
}

TEST(QVFontTest, SavesItsDifferenceFromANewFont)
{
    TQVFont Font;
    Font.SetEmSize(14);
    Font.SetStyle({fsBold});
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    Font.SaveToStream(&Buffer);
    // Only EmSize and Style differ from a new font, so only they appear as attributes. The Brush
    // element is written anyway, holding a solid brush with no attributes of its own.
    EXPECT_EQ(Buffer.data(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                             "<TQVFont EmSize=\"14\" Style=\"fsBold\">\r\n"
                             "    <Brush>\r\n"
                             "        <TQVSolidBrush/>\r\n"
                             "    </Brush>\r\n"
                             "</TQVFont>\r\n");
    TQVFont Loaded;
    Loaded.LoadFromUtf8(Buffer.data());
    EXPECT_TRUE(Loaded.IsEqual(&Font));
}

TEST(QVFontTest, CentredChineseTextRenders)
{
    TestApplication("offscreen");
    TQVFont Font;
    Font.SetFontName(QStringLiteral("宋体"));
    Font.SetEmSize(24);
    Font.SetFontUnit(UnitPixel);
    QImage Image(200, 100, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::white);
    {
        TGPGraphics Graphics(&Image);
        // The layout rectangle is the whole image and the stock format centres both ways, so the
        // ink should sit around the image centre (100, 50).
        Graphics.DrawString(QStringLiteral("白板"), *Font.GetGPFont(), {0, 0, 200, 100},
                            StockObjects().CenterFormat(), *StockObjects().BlackBrush());
    }
    QRect Ink;
    // Builds the bounding box of every pixel darker than mid-grey; each pixel is OR-ed into the
    // QRect, which grows it to the union.
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (qGray(Image.pixel(X, Y)) < 128)
                Ink |= QRect(X, Y, 1, 1);
    ASSERT_FALSE(Ink.isEmpty());
    // Two glyphs of about one em each, centred both ways.
    EXPECT_NEAR(Ink.width(), 48, 8);
    EXPECT_NEAR(Ink.center().x(), 100, 2);
    EXPECT_NEAR(Ink.center().y(), 50, 5);
}
