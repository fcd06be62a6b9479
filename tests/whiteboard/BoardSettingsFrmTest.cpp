/*
 * Checks the board settings dialog through its static Execute, using nested modal handlers. The
 * dialog handler registers the colour-dialog handler before it clicks the colour button, because
 * that click opens the colour dialog modally and returns only once it closes. The first test runs
 * a case table over accepting or rejecting each dialog; the second checks where the swatch sits
 * and how it paints.
 */
#include "BoardSettingsFrm.h"

#include "TestSupport.h"
#include "VeloraInfos.h"
#include "foundation/ModalTestSupport.h"

#include <QColorDialog>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class BoardSettingsFrmTest : public ::testing::Test {
protected:
    void SetUp() override { TestApplication("offscreen"); }
    void TearDown() override { EndModalActions(); }
};

struct TSettingsCase {
    const char* name;
    bool ColorChosen;  // the colour dialog is confirmed with a new colour
    bool Confirmed;    // the settings dialog is closed with OK
    quint32 PageColor; // afterwards
    bool Result;
};

} // namespace

TEST_F(BoardSettingsFrmTest, OnlyOKStoresTheChosenColourAsAnOpaqueColour)
{
    // The colour picked in the colour dialog has alpha 0x40 but is expected back as 0xFF1020F0.
    // With Cancel, or with a rejected colour dialog, the page colour keeps its original 0x80
    // alpha.
    const TSettingsCase Cases[] = {
        {"new colour, OK", true, true, 0xFF1020F0, true},
        {"new colour, Cancel", true, false, 0x80336699, false},
        {"colour dialog cancelled, OK", false, true, 0x80336699, true},
    };
    for (const TSettingsCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        TWBCanvasInfo Settings;
        Settings.SetPageColor(0x80336699);
        Settings.SetEraserRadius(20);
        quint32 ShownBefore = 0, ShownAfter = 0;
        QColor Offered;
        // Registered before Execute, which blocks until the dialog closes.
        WhenModal<TBoardSettingsForm>([&](TBoardSettingsForm* ADialog) {
            EXPECT_EQ(ADialog->windowTitle(), QStringLiteral("白板设置"));
            ShownBefore = ADialog->pbBgColor->GetColor();
            WhenModal<QColorDialog>([&](QColorDialog* AColors) {
                Offered = AColors->currentColor();
                AColors->setCurrentColor(QColor(0x10, 0x20, 0xF0, 0x40));
                if (Case.ColorChosen)
                    AColors->accept();
                else
                    AColors->reject();
            });
            ADialog->btnBgColor->click();
            ShownAfter = ADialog->pbBgColor->GetColor();
            (Case.Confirmed ? ADialog->btnOk : ADialog->btnCancel)->click();
        });
        // Execute returns true only for OK, and only then writes the swatch colour back into
        // Settings.
        EXPECT_EQ(TBoardSettingsForm::Execute(nullptr, &Settings), Case.Result);
        EXPECT_EQ(Offered, QColor(0x33, 0x66, 0x99)) << "the page colour without its alpha";
        EXPECT_EQ(ShownBefore, 0x80336699u);
        EXPECT_EQ(ShownAfter, Case.ColorChosen ? 0xFF1020F0u : 0x80336699u);
        EXPECT_EQ(Settings.GetPageColor(), Case.PageColor);
        EXPECT_EQ(Settings.GetEraserRadius(), 20) << "the rest of the settings travel unchanged";
    }
}

TEST_F(BoardSettingsFrmTest, TheSwatchIsCentredOnTheButtonAndPaintsTheColourInABlackFrame)
{
    std::unique_ptr<TBoardSettingsForm> Dialog(QVCreate<TBoardSettingsForm>());
    const QRect Button = Dialog->btnBgColor->geometry(), Swatch = Dialog->pbBgColor->geometry();
    EXPECT_EQ(Button.size(), QSize(105, 25));
    EXPECT_EQ(Swatch.size(), QSize(33, 33));
    // With a 25-pixel button and a 33-pixel swatch, the integer half heights are 12 and 16, so the
    // swatch top must sit four pixels above the button top.
    EXPECT_EQ(Swatch.top() + Swatch.height() / 2, Button.top() + Button.height() / 2);
    EXPECT_GT(Swatch.left(), Button.right());

    Dialog->pbBgColor->SetColor(0x20FF8000);
    // Converted to RGB32 so the comparisons ignore alpha. The corners and mid-edges must be black
    // while (1, 1) already shows the colour, so the frame is one pixel wide.
    const QImage Image = Dialog->pbBgColor->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const QPoint Edge : {QPoint(0, 0), QPoint(32, 32), QPoint(0, 16), QPoint(32, 16)})
        EXPECT_EQ(Image.pixel(Edge), qRgb(0, 0, 0));
    EXPECT_EQ(Image.pixel(16, 16), qRgb(255, 128, 0)) << "opaque whatever the alpha";
    EXPECT_EQ(Image.pixel(1, 1), qRgb(255, 128, 0));
}
