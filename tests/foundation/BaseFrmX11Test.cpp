#include "BaseDialogFrm.h"
#include "ModalTestSupport.h"
#include "XTestSupport.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TButtonWindow {
    explicit TButtonWindow(QPoint APos)
    {
        Window.setGeometry(APos.x(), APos.y(), 200, 100);
        Button = new QPushButton("click", &Window);
        Button->setGeometry(10, 10, 120, 40);
        QObject::connect(Button, &QPushButton::clicked, [this] { ++Clicks; });
    }

    QWidget Window;
    QPushButton* Button;
    int Clicks = 0;
};

class BaseFrmX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication("xcb");
        ASSERT_NE(TX11fn::Connection(), nullptr) << "not running on X11";
    }
    void TearDown() override { EndModalActions(); }
};

TEST_F(BaseFrmX11Test, ModalDialogLeavesOtherTopLevelWindowsClickable)
{
    // Apart from the dialog, which opens in the middle of the screen.
    TButtonWindow Owner({20, 20});
    TButtonWindow Other({1000, 20});
    ASSERT_TRUE(WaitShown(&Owner.Window));
    ASSERT_TRUE(WaitShown(&Other.Window));
    std::unique_ptr<TBaseDialogForm> Dialog(QVCreate<TBaseDialogForm>(Owner.Button));

    bool OtherClicked = false, OwnerBlocked = false;
    WhenModal<TBaseDialogForm>([&](TBaseDialogForm* ADialog) {
        ASSERT_TRUE(WaitShown(ADialog));
        XTestClick(Other.Button);
        OtherClicked = WaitFor([&] { return Other.Clicks == 1; });
        // Input is handled in order: once the second click on the other window is in, the click on the
        // owner before it has been handled too.
        XTestClick(Owner.Button);
        XTestClick(Other.Button);
        OwnerBlocked = WaitFor([&] { return Other.Clicks == 2; }) && Owner.Clicks == 0;
        ADialog->btnOk->click();
    });
    EXPECT_EQ(Dialog->ShowModal(), 1);
    EXPECT_TRUE(OtherClicked);
    EXPECT_TRUE(OwnerBlocked);

    XTestClick(Owner.Button);
    EXPECT_TRUE(WaitFor([&] { return Owner.Clicks == 1; }));
}

} // namespace
