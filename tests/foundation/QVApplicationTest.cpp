/*
 * Checks that an exception escaping an event handler is shown in a message box while the loop that
 * ran it keeps going, both inside a modal dialog and in the main loop. The suite creates the
 * program's application object once per process, and TearDown ends any modal actions a failed case
 * left queued. In the dialog test, nested WhenModal callbacks read the box, close it, and then
 * cancel the dialog from a zero-delay timer so that ShowModal can return.
 */
#include "QVApplication.h"

#include "BaseDialogFrm.h"
#include "QVExceptions.h"
#include "ModalTestSupport.h"
#include "TestSupport.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

// A dialog whose Apply button and close query fail.
class TFailingDialog : public TBaseDialogForm {
    Q_OBJECT

public:
    using TBaseDialogForm::TBaseDialogForm;

    bool FailClosing = false;

protected:
    void Create() override
    {
        // The base Create runs first so btnApply exists before the throwing handler is connected
        // to it.
        TBaseDialogForm::Create();
        SetButtonMode(2);
        connect(btnApply, &QPushButton::clicked, this,
                [] { throw EConvertError(QStringLiteral(u"无法应用: 值 \"x\" 无效")); });
    }
    bool CloseQuery() override
    {
        if (FailClosing)
            throw std::runtime_error("close query failed");
        return true;
    }
};

namespace {

// The test process runs on the program's own application object.
class QVApplicationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static because the application object keeps referring to argc and argv for as long as it
        // lives.
        static int Argc = 1;
        static char Name[] = "QVApplicationTest";
        static char* Argv[] = {Name, nullptr};
        if (!QCoreApplication::instance())
            new TQVApplication(Argc, Argv);
    }
    void TearDown() override { EndModalActions(); }
};

} // namespace

TEST_F(QVApplicationTest, ErrorInAModalDialogIsShownAndTheDialogGoesOn)
{
    const struct {
        const char* Name;
        std::function<void(TFailingDialog*)> Fail;
        QString Message;
    } Cases[] = {
        {"button handler", [](TFailingDialog* D) { ClickWindow(D->btnApply); },
         QStringLiteral(u"无法应用: 值 \"x\" 无效")},
        {"close query",
         [](TFailingDialog* D) {
             D->FailClosing = true;
             D->SetModalResult(1);
         },
         QStringLiteral("close query failed")},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::unique_ptr<TFailingDialog> Dialog(QVCreate<TFailingDialog>());
        QString Shown;
        QWidget* Owner = nullptr;
        bool OpenUnderTheBox = false;
        bool OpenAfterTheBox = false;
        WhenModal<TFailingDialog>([&](TFailingDialog* ADialog) {
            WhenModal<QMessageBox>([&, ADialog](QMessageBox* ABox) {
                Shown = ABox->text();
                Owner = ABox->parentWidget();
                OpenUnderTheBox = ADialog->isVisible();
                ABox->button(QMessageBox::Ok)->click();
                // Deferred to the next loop pass so the check sees the dialog after the box has
                // closed and its modal loop has resumed.
                QTimer::singleShot(0, ADialog, [&, ADialog] {
                    OpenAfterTheBox = ADialog->isVisible() && ADialog->InModalRun();
                    // Cleared first, or cancelling would raise from the close query again and the
                    // dialog could not end.
                    ADialog->FailClosing = false;
                    ADialog->btnCancel->click();
                });
            });
            Case.Fail(ADialog);
        });
        EXPECT_EQ(Dialog->ShowModal(), 2);
        EXPECT_EQ(Shown, Case.Message);
        EXPECT_EQ(Owner, Dialog.get()) << "the box belongs to the active window";
        EXPECT_TRUE(OpenUnderTheBox);
        EXPECT_TRUE(OpenAfterTheBox);
    }
}

TEST_F(QVApplicationTest, ErrorInTheMainLoopIsShownAndTheLoopGoesOn)
{
    QString Shown;
    WhenModal<QMessageBox>([&Shown](QMessageBox* ABox) {
        Shown = ABox->text();
        ABox->button(QMessageBox::Ok)->click();
    });
    // The second timer only runs if the loop survives the first one's exception.
    QTimer::singleShot(0, [] { throw std::runtime_error("timer failed"); });
    bool LaterRan = false;
    QTimer::singleShot(0, [&LaterRan] { LaterRan = true; });
    EXPECT_TRUE(WaitFor([&] { return LaterRan && !Shown.isEmpty(); }));
    EXPECT_EQ(Shown, QStringLiteral("timer failed"));
}

#include "QVApplicationTest.moc"
