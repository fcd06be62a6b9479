/*
 * Tests TBaseDialogForm: where each button mode puts OK, Cancel and Apply, how the buttons follow
 * the right edge on resize, which modal result each way of closing gives, the OnKeyDown hook that
 * sees keys before the dialog, and full repaints on Tab or Alt. Modal tests hand their action to
 * WhenModal before ShowModal blocks, and EndModalActions runs after each test.
 */
#include "BaseDialogFrm.h"

#include "ModalTestSupport.h"
#include "TestSupport.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class BaseDialogFrmTest : public ::testing::Test {
protected:
    void SetUp() override { TestApplication("offscreen"); }
    void TearDown() override { EndModalActions(); }
};

struct TModeCase {
    quint8 Mode;
    int OkLeft, CancelLeft, ApplyLeft; // -1: hidden
};

int LeftIfShown(const QPushButton* AButton)
{
    // Hidden buttons report -1, so one table covers both position and visibility.
    return AButton->isHidden() ? -1 : AButton->x();
}

TEST_F(BaseDialogFrmTest, ButtonModesPlaceTheButtonsFromTheRightEdge)
{
    // A client width of 475 and buttons 75 wide with gaps of 8.
    const TModeCase Cases[] = {
        {0, 392, -1, -1},
        {2, 226, 309, 392},
        {1, 309, 392, -1},
    };
    std::unique_ptr<TBaseDialogForm> Dialog(QVCreate<TBaseDialogForm>());
    ASSERT_EQ(Dialog->width(), 475);
    // Mode 1 (OK and Cancel) is the starting mode.
    EXPECT_EQ(Dialog->GetButtonMode(), 1);
    for (const TModeCase& Case : Cases) {
        SCOPED_TRACE(int(Case.Mode));
        Dialog->SetButtonMode(Case.Mode);
        EXPECT_EQ(LeftIfShown(Dialog->btnOk), Case.OkLeft);
        EXPECT_EQ(LeftIfShown(Dialog->btnCancel), Case.CancelLeft);
        EXPECT_EQ(LeftIfShown(Dialog->btnApply), Case.ApplyLeft);
        EXPECT_EQ(Dialog->btnOk->y(), 8);
    }
}

TEST_F(BaseDialogFrmTest, SameOrUnknownModeLaysNothingOut)
{
    std::unique_ptr<TBaseDialogForm> Dialog(QVCreate<TBaseDialogForm>());
    // The manual move only survives if SetButtonMode lays nothing out.
    Dialog->btnOk->move(10, 8);
    Dialog->SetButtonMode(1);
    EXPECT_EQ(Dialog->btnOk->x(), 10);
    // An unknown mode keeps mode 1's visibility: Cancel shown, Apply hidden.
    Dialog->SetButtonMode(7);
    EXPECT_EQ(Dialog->btnOk->x(), 10);
    EXPECT_FALSE(Dialog->btnCancel->isHidden());
    EXPECT_TRUE(Dialog->btnApply->isHidden());
}

TEST_F(BaseDialogFrmTest, ButtonsKeepTheirDistanceFromTheRightEdge)
{
    std::unique_ptr<TBaseDialogForm> Dialog(QVCreate<TBaseDialogForm>());
    Dialog->resize(575, 300);
    Dialog->show();
    // Layout after show and resize arrives through events, hence the wait. 100 pixels wider moves
    // Cancel from 392 to 492 and OK from 309 to 409.
    EXPECT_TRUE(WaitFor([&] { return Dialog->btnCancel->x() == 492; }));
    EXPECT_EQ(Dialog->btnOk->x(), 409);
    // The button panel keeps a height of 41 at the bottom (300 - 41 = 259); the client panel takes
    // the rest.
    EXPECT_EQ(Dialog->pnlButtons->geometry(), QRect(0, 259, 575, 41));
    EXPECT_EQ(Dialog->pnlBkClient->geometry(), QRect(0, 0, 575, 259));
}

struct TCloseCase {
    const char* Name;
    quint8 Mode;
    std::function<void(TBaseDialogForm*)> Action;
    int Expected;
};

TEST_F(BaseDialogFrmTest, ModalResultsOfTheWaysToCloseADialog)
{
    const TCloseCase Cases[] = {
        {"OK", 1, [](TBaseDialogForm* D) { D->btnOk->click(); }, 1},
        {"Cancel", 1, [](TBaseDialogForm* D) { D->btnCancel->click(); }, 2},
        {"Enter", 1, [](TBaseDialogForm* D) { PressKey(D, Qt::Key_Return); }, 1},
        {"Enter on Cancel", 1,
         [](TBaseDialogForm* D) {
             // Enter on a focused Cancel gives 2, so the focused button wins over OK.
             D->btnCancel->setFocus();
             PressKey(D, Qt::Key_Return);
         },
         2},
        {"Esc", 1, [](TBaseDialogForm* D) { PressKey(D, Qt::Key_Escape); }, 2},
        {"Esc with OK alone", 0, [](TBaseDialogForm* D) { PressKey(D, Qt::Key_Escape); }, 2},
        {"close box", 2, [](TBaseDialogForm* D) { D->close(); }, 2},
        {"Apply then OK", 2,
         [](TBaseDialogForm* D) {
             D->btnApply->click();
             // Apply leaves the modal result at 0, so the dialog stays open until OK.
             EXPECT_EQ(D->GetModalResult(), 0);
             D->btnOk->click();
         },
         1},
    };
    // A shown owner gives each dialog a visible parent while it runs modally.
    QWidget Owner;
    Owner.show();
    for (const TCloseCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::unique_ptr<TBaseDialogForm> Dialog(QVCreate<TBaseDialogForm>(&Owner));
        Dialog->SetButtonMode(Case.Mode);
        WhenModal<TBaseDialogForm>(Case.Action);
        EXPECT_EQ(Dialog->ShowModal(), Case.Expected);
    }
}

TEST_F(BaseDialogFrmTest, KeyEventSeesKeysFirstAndMaySwallowThem)
{
    std::unique_ptr<TBaseDialogForm> Dialog(QVCreate<TBaseDialogForm>());
    QList<int> Seen;
    Dialog->OnKeyDown = [&Seen](TBaseDialogForm*, int& AKey, Qt::KeyboardModifiers) {
        Seen.append(AKey);
        // Zeroing the key swallows it: Escape must not close the dialog, so the result is still 0
        // afterwards.
        if (AKey == Qt::Key_Escape)
            AKey = 0;
    };
    WhenModal<TBaseDialogForm>([&Seen](TBaseDialogForm* ADialog) {
        PressKey(ADialog, Qt::Key_Escape);
        EXPECT_EQ(ADialog->GetModalResult(), 0);
        PressKey(ADialog, Qt::Key_Return);
    });
    EXPECT_EQ(Dialog->ShowModal(), 1);
    // Both keys reached the hook, including the one it swallowed.
    EXPECT_EQ(Seen, (QList<int>{Qt::Key_Escape, Qt::Key_Return}));
}

class TPaintProbe : public QWidget {
public:
    using QWidget::QWidget;
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++Paints; }
};

TEST_F(BaseDialogFrmTest, AltOrTabRepaintsTheWholeDialog)
{
    std::unique_ptr<TBaseDialogForm> Dialog(QVCreate<TBaseDialogForm>());
    auto* Probe = new TPaintProbe(Dialog->pnlBkClient);
    Probe->setGeometry(10, 10, 50, 50);
    Dialog->show();
    // The first paint must finish before counting, or it would be miscounted as a repaint.
    ASSERT_TRUE(WaitFor([&] { return Probe->Paints > 0; }));

    Probe->Paints = 0;
    PressKey(Dialog.get(), Qt::Key_A);
    // Two passes let any posted repaint run; a plain letter must cause none.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(Probe->Paints, 0);
    PressKey(Dialog.get(), Qt::Key_Tab);
    EXPECT_TRUE(WaitFor([&] { return Probe->Paints > 0; }));
    Probe->Paints = 0;
    PressKey(Dialog.get(), Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return Probe->Paints > 0; }));
}

} // namespace
