/*
 * Paints toolbars and menus under TMySpTBXItemStyle offscreen and reads their pixels back. An
 * enabled tool button that is hot, checked or pushed gets a red frame and a fill chosen by its
 * state. Bars carry a vertical gradient from the light to the dark bar colour. In a menu, only the
 * active item is framed and filled with the hot colour.
 */
#include "VeloraControls.h"

#include "TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QRgb Red = qRgb(255, 0, 0);

QImage Grab(QWidget* AWidget)
{
    // Converting to RGB32 lets pixels be compared with qRgb values directly.
    return AWidget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct TButtonCase {
    const char* name;
    bool Checked, Hot, Pushed, Enabled;
    bool Framed;
    QColor Fill; // invalid: the bar's own background shows
};

} // namespace

TEST(VeloraControlsTest, ToolButtonsShowTheirStateInOrangeInsideARedFrame)
{
    TestApplication("offscreen");
    // Checked and hot together, like pushed, fill with the pushed colour; a disabled button draws
    // nothing even under the mouse.
    const TButtonCase Cases[] = {
        {"idle", false, false, false, true, false, QColor()},
        {"hot", false, true, false, true, true, TMySpTBXItemStyle::HotColor()},
        {"checked", true, false, false, true, true, TMySpTBXItemStyle::CheckedColor()},
        {"checked and hot", true, true, false, true, true, TMySpTBXItemStyle::PushedColor()},
        {"pushed", false, true, true, true, true, TMySpTBXItemStyle::PushedColor()},
        {"disabled under the mouse", false, true, false, false, false, QColor()},
    };
    for (const TButtonCase& Case : Cases) {
        SCOPED_TRACE(Case.name);
        QToolBar Bar;
        TMySpTBXItemStyle::Apply(&Bar);
        Bar.resize(200, 40);
        QAction* Action = Bar.addAction(QStringLiteral("删除"));
        Action->setCheckable(true);
        Action->setChecked(Case.Checked);
        Action->setEnabled(Case.Enabled);
        Bar.show();
        auto* Button = qobject_cast<QToolButton*>(Bar.widgetForAction(Action));
        ASSERT_TRUE(Button);
        // The test waits until the button reports the style before setting its state and grabbing
        // the bar.
        ASSERT_TRUE(WaitFor([&] { return Button->style() == TMySpTBXItemStyle::Instance(); }));
        // The hot and pushed states are set on the button directly, without moving a mouse.
        Button->setAttribute(Qt::WA_UnderMouse, Case.Hot);
        Button->setDown(Case.Pushed);

        // The bar as a whole: its gradient shows wherever a button paints nothing.
        const QImage Image = Grab(&Bar);
        const QRect R = Button->geometry();
        // The sample taken to the right of the button must still fall inside the bar.
        ASSERT_LT(R.right() + 10, Image.width());
        // The frame reaches 1 pixel out from the item's rectangle, which lies 1 pixel inside the button.
        for (const QPoint Edge : {QPoint(R.left(), R.center().y()), QPoint(R.right(), R.center().y()),
                                  QPoint(R.center().x(), R.top()), QPoint(R.left() + 2, R.bottom())})
            EXPECT_EQ(Image.pixel(Edge) == Red, Case.Framed) << Edge.x() << "," << Edge.y();
        // Three pixels in from the corner lies inside the frame, where the fill shows.
        const QRgb Corner = Image.pixel(R.topLeft() + QPoint(3, 3));
        if (Case.Fill.isValid())
            EXPECT_EQ(Corner, Case.Fill.rgb());
        else
            EXPECT_EQ(Image.pixel(Image.width() - 5, R.top() + 3), Corner) << "no fill of its own";
    }
}

TEST(VeloraControlsTest, BarsRunFromLightToDarkBlueAcrossTheirThickness)
{
    TestApplication("offscreen");
    QToolBar Bar;
    TMySpTBXItemStyle::Apply(&Bar);
    Bar.resize(200, 40);
    const QImage Image = Grab(&Bar);
    // On a 40-pixel bar, rows 1 and 38 sit next to the two edges, so the red of each must be
    // within 8 of its end colour.
    const QColor Top = Image.pixelColor(150, 1), Bottom = Image.pixelColor(150, 38);
    EXPECT_LT(std::abs(Top.red() - TMySpTBXItemStyle::BarLightColor().red()), 8);
    EXPECT_LT(std::abs(Bottom.red() - TMySpTBXItemStyle::BarDarkColor().red()), 8);
    EXPECT_EQ(Image.pixelColor(150, 20), Image.pixelColor(10, 20)) << "the same along the bar";
}

TEST(VeloraControlsTest, TheHotMenuItemIsFramedInRedAndTheOthersAreNot)
{
    TestApplication("offscreen");
    QMenu Menu;
    TMySpTBXItemStyle::Apply(&Menu);
    QAction* First = Menu.addAction(QStringLiteral("打开"));
    QAction* Second = Menu.addAction(QStringLiteral("保存"));
    Menu.show();
    Menu.setActiveAction(Second);
    const QImage Image = Grab(&Menu);
    for (QAction* Action : {First, Second}) {
        const QRect Item = Menu.actionGeometry(Action);
        // The item's rectangle lies 1 pixel inside the action geometry at the top and left and 2
        // at the bottom and right; FrameRect maps it out to the frame.
        const QRect Frame = TMySpTBXItemStyle::FrameRect(Item.adjusted(1, 1, -2, -2));
        const QPoint Left(Frame.left(), Frame.center().y());
        EXPECT_EQ(Image.pixel(Left) == Red, Action == Second) << Action->text().toStdString();
    }
    EXPECT_EQ(Image.pixelColor(Menu.actionGeometry(Second).center()), TMySpTBXItemStyle::HotColor());
}
