#include "QVVclUtils.h"

#include "ModalTestSupport.h"
#include "TwoMonitorSupport.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));

class QVVclUtilsMonitorsX11Test : public TTwoMonitorTest {
protected:
    void TearDown() override
    {
        EndModalActions();
        TQVVclfn::SetMainForm(nullptr);
        TTwoMonitorTest::TearDown();
    }
};

} // namespace

// The board, active, opens a file dialog while the ring (the main form) stands on the other monitor: the
// dialog opens on the board's monitor, horizontally centred and one third down; also right after a box of
// the board was answered, while the activation is still on its way back to the board.
TEST_F(QVVclUtilsMonitorsX11Test, FileDialogsOpenOnTheMonitorOfTheActiveForm)
{
    const struct {
        const char* Name;
        QRect FormMonitor;
        QRect RingMonitor;
        bool AfterABox;
    } Cases[] = {
        {"form on the laptop", LaptopMonitor, ProjectorMonitor, false},
        {"form on the projector", ProjectorMonitor, LaptopMonitor, false},
        {"form on the laptop, after a box", LaptopMonitor, ProjectorMonitor, true},
        {"form on the projector, after a box", ProjectorMonitor, LaptopMonitor, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QWidget Ring(nullptr, Qt::FramelessWindowHint);
        Ring.setGeometry(QRect(Case.RingMonitor.bottomRight() - QPoint(220, 220), QSize(204, 204)));
        ASSERT_TRUE(WaitShown(&Ring));
        TQVVclfn::SetMainForm(&Ring);
        QWidget Form;
        Form.setGeometry(QRect(Case.FormMonitor.topLeft() + QPoint(100, 100), QSize(800, 600)));
        ASSERT_TRUE(WaitShown(&Form));
        Form.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &Form; }));
        if (Case.AfterABox) {
            WhenModal<QMessageBox>([](QMessageBox* ABox) { ABox->button(QMessageBox::Yes)->click(); });
            ASSERT_TRUE(TQVVclfn::Confirm(&Form, QStringLiteral(u"白板内容尚未保存，要放弃吗？")));
        }
        QRect Placed;
        WhenModal<QFileDialog>([&](QFileDialog* ADialog) {
            Placed = ADialog->geometry();
            ADialog->reject();
        });
        TQVOpenDialog Dialog;
        EXPECT_FALSE(Dialog.Execute(&Form));
        // The window manager's frame is not known yet when the dialog is placed: the dialog itself stands
        // centred and one third down.
        EXPECT_EQ(Placed.topLeft(), TQVVclfn::CenterOnMonitor(Case.FormMonitor, Placed.size()))
            << Placed.x() << "," << Placed.y();
    }
}
