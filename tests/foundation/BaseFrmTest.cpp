/*
 * Checks the base form through the order of its construction steps, its font and title,
 * owner-driven freeing and the Forms list, and modal runs driven by WhenModal callbacks that run
 * inside ShowModal's loop. TStepForm records each construction step, and TClosingForm answers
 * CloseQuery with a refusal or an exception. TDesk builds two top-level windows with buttons, and
 * ClickReaches sends one synthetic click to show whether a window is blocked. TearDown calls
 * EndModalActions, so an action whose modal window never came up fails and is deleted within its
 * own test.
 */
#include "BaseFrm.h"

#include "BaseDialogFrm.h"
#include "BaseNoActivateFrm.h"
#include "ModalTestSupport.h"
#include "QVVclUtils.h"
#include "TestSupport.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

void PrintTo(const QString& AText, std::ostream* AStream)
{
    *AStream << '"' << AText.toStdString() << '"';
}

// Records the order of its construction steps and what each step saw.
class TStepForm : public TBaseForm {
    Q_OBJECT

public:
    // The constructor adds the "stored" label and enlarges its font, so the test can see that the
    // form's font later replaces this one.
    explicit TStepForm(QObject* AOwner = nullptr) : TBaseForm(AOwner)
    {
        lblStored = new QLabel(QStringLiteral("stored"), this);
        lblStored->setObjectName("lblStored");
        QFont Big = lblStored->font();
        Big.setPointSize(40);
        lblStored->setFont(Big); // a font of the stored layout gives way to the form's
        Steps << "constructor";
    }

    QStringList Steps;
    QFont FontInTranslate;
    QLabel* lblStored;
    QLabel* lblOwn = nullptr;

protected:
    // Stores the form font while Translate runs, which shows the font was already set before the
    // text setup.
    void Translate() override
    {
        Steps << "Translate";
        FontInTranslate = font();
        TBaseForm::Translate();
    }
    // Steps run after the base Create are the form's own. Their label font must survive, unlike
    // the font set in the constructor.
    void Create() override
    {
        TBaseForm::Create();
        Steps << "own steps";
        lblOwn = new QLabel(QStringLiteral("own"), this);
        QFont Bold = lblOwn->font();
        Bold.setBold(true);
        lblOwn->setFont(Bold); // set by the form's own steps: stays
    }
};

// A form whose closing can be refused, made to fail, or turned into releasing it.
class TClosingForm : public TBaseForm {
    Q_OBJECT

public:
    using TBaseForm::TBaseForm;

    bool Refuse = false;
    bool Fail = false;
    int Queries = 0;

protected:
    // Counts every call, even one that throws. Fail has priority over Refuse, and true lets the
    // close go ahead.
    bool CloseQuery() override
    {
        ++Queries;
        if (Fail)
            throw std::runtime_error("close query failed");
        return !Refuse;
    }
};

namespace {

class BaseFrmTest : public ::testing::Test {
protected:
    void SetUp() override { TestApplication("offscreen"); }
    void TearDown() override { EndModalActions(); }
};

TEST_F(BaseFrmTest, TextSetupRunsAfterTheFontAndBeforeTheOwnSteps)
{
    std::unique_ptr<TStepForm> Form(QVCreate<TStepForm>());
    // The expected order is constructor, then Translate, then the own steps that follow the base
    // Create.
    EXPECT_EQ(Form->Steps, (QStringList{"constructor", "Translate", "own steps"}));
    const QFont Menu = TQVVclfn::MenuFont();
    EXPECT_EQ(Form->FontInTranslate.family(), Menu.family());
    EXPECT_EQ(Form->FontInTranslate.pointSize(), Menu.pointSize());
    // The 40-point font set in the constructor has given way to the menu font size.
    EXPECT_EQ(Form->lblStored->font().pointSize(), Menu.pointSize());
    EXPECT_TRUE(Form->lblOwn->font().bold());
    // For TStepForm the test expects the object name "StepForm".
    EXPECT_EQ(Form->objectName(), "StepForm");
}

// The window manager lists a window by its title: one that does not name itself goes by the program's.
TEST_F(BaseFrmTest, EveryKindOfFormCarriesTheApplicationTitle)
{
    const QString Title = TQVVclfn::ApplicationTitle();
    ASSERT_FALSE(Title.isEmpty());
    const struct {
        const char* Name;
        std::function<TBaseForm*()> Make;
    } Cases[] = {
        {"form", [] { return QVCreate<TBaseForm>(); }},
        {"dialog", [] { return QVCreate<TBaseDialogForm>(); }},
        {"no-activate window", [] { return QVCreate<TBaseNoActivateForm>(); }},
        {"derived form", [] { return QVCreate<TStepForm>(); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Each form is deleted at the end of its loop pass, so only one case's form exists at a
        // time.
        const std::unique_ptr<TBaseForm> Form(Case.Make());
        EXPECT_EQ(Form->windowTitle(), Title);
    }
}

TEST_F(BaseFrmTest, OwnerFreesItsFormsAndFormsAreListedInOrder)
{
    auto* Owner = new QObject;
    QPointer<TBaseForm> First = QVCreate<TBaseForm>(Owner);
    QPointer<TBaseForm> Second = QVCreate<TStepForm>(Owner);
    ASSERT_GE(TBaseForm::Forms().size(), 2);
    // Forms lists forms in creation order, so the two newest forms are the last two entries.
    EXPECT_EQ(TBaseForm::Forms().mid(TBaseForm::Forms().size() - 2), (QList<TBaseForm*>{First, Second}));
    EXPECT_EQ(First->GetOwner(), Owner);
    // The owner is held apart from the QObject parent, yet deleting it still frees both forms, as
    // the QPointer checks below show.
    EXPECT_EQ(First->parent(), nullptr);
    delete Owner;
    EXPECT_TRUE(First.isNull());
    EXPECT_TRUE(Second.isNull());
    // Freed forms leave the list rather than staying behind as null entries.
    EXPECT_FALSE(TBaseForm::Forms().contains(nullptr));
}

// An owner window with a button, and another top-level window with a button.
struct TDesk {
    TDesk()
    {
        for (QWidget* Window : {&Owner, &Other}) {
            Window->resize(200, 100);
            Window->show();
        }
        // The buttons are added after their windows are shown, so each one needs its own show()
        // call to become visible.
        OwnerButton = new QPushButton("owner", &Owner);
        OtherButton = new QPushButton("other", &Other);
        for (QPushButton* Button : {OwnerButton, OtherButton}) {
            Button->setGeometry(10, 10, 100, 30);
            Button->show();
            QObject::connect(Button, &QPushButton::clicked, [this, Button] { Clicked.append(Button); });
        }
        Other.move(400, 0);
    }

    // Clears the record, sends one synthetic click and returns true only when exactly this button
    // registered it.
    bool ClickReaches(QPushButton* AButton)
    {
        Clicked.clear();
        ClickWindow(AButton);
        return Clicked == QList<QPushButton*>{AButton};
    }

    QWidget Owner;
    QWidget Other;
    QPushButton* OwnerButton;
    QPushButton* OtherButton;
    QList<QPushButton*> Clicked;
};

TEST_F(BaseFrmTest, ModalFormBlocksOnlyItsOwnersWindow)
{
    TDesk Desk;
    // The owner is a button, and the test expects the window holding that button to become the
    // transient parent and the only window blocked.
    std::unique_ptr<TBaseForm> Form(QVCreate<TBaseForm>(Desk.OwnerButton));
    bool OwnerBlocked = false, OtherUsable = false, OwnerLooksTheSame = false;
    WhenModal<TBaseForm>([&](TBaseForm* AForm) {
        OwnerBlocked = !Desk.ClickReaches(Desk.OwnerButton);
        OtherUsable = Desk.ClickReaches(Desk.OtherButton);
        // Blocking must not disable the owner or its button, so the owner window does not change
        // its look.
        OwnerLooksTheSame = Desk.Owner.isEnabled() && Desk.OwnerButton->isEnabled();
        EXPECT_TRUE(AForm->InModalRun());
        EXPECT_EQ(AForm->windowHandle()->transientParent(), Desk.Owner.windowHandle());
        AForm->SetModalResult(1);
    });
    EXPECT_EQ(Form->ShowModal(), 1);
    EXPECT_TRUE(OwnerBlocked);
    EXPECT_TRUE(OtherUsable);
    EXPECT_TRUE(OwnerLooksTheSame);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_FALSE(Form->InModalRun());
    // After the run the transient parent is cleared and clicks reach the owner again.
    EXPECT_EQ(Form->windowHandle()->transientParent(), nullptr);
    EXPECT_TRUE(Desk.ClickReaches(Desk.OwnerButton));
}

TEST_F(BaseFrmTest, FormWithoutOwnerBlocksEveryWindow)
{
    TDesk Desk;
    std::unique_ptr<TBaseForm> Form(QVCreate<TBaseForm>());
    bool OtherBlocked = false;
    WhenModal<TBaseForm>([&](TBaseForm* AForm) {
        OtherBlocked = !Desk.ClickReaches(Desk.OtherButton);
        AForm->close();
    });
    // Closing the form without setting a result ends the run with 2.
    EXPECT_EQ(Form->ShowModal(), 2);
    EXPECT_TRUE(OtherBlocked);
    EXPECT_TRUE(Desk.ClickReaches(Desk.OtherButton));
}

TEST_F(BaseFrmTest, VisibleFormCannotBeShownModally)
{
    TDesk Desk;
    std::unique_ptr<TBaseForm> Form(QVCreate<TBaseForm>(&Desk.Owner));
    Form->show();
    try {
        Form->ShowModal();
        ADD_FAILURE() << "no error";
    } catch (const EInvalidOperation& E) {
        EXPECT_EQ(E.Message(), "Cannot make a visible window modal");
    }
    // A refused ShowModal leaves no transient parent, no modal run and no blocked owner.
    EXPECT_EQ(Form->windowHandle()->transientParent(), nullptr);
    EXPECT_FALSE(Form->InModalRun());
    EXPECT_TRUE(Desk.ClickReaches(Desk.OwnerButton));
}

TEST_F(BaseFrmTest, ClosingIsAskedAndAFailureKeepsTheRunGoing)
{
    TDesk Desk;
    std::unique_ptr<TClosingForm> Form(QVCreate<TClosingForm>(&Desk.Owner));
    Form->Fail = true;
    WhenModal<TClosingForm>([&](TClosingForm* AForm) {
        AForm->close(); // the close query fails: the run goes on
        // Each next step is queued with a zero-delay timer, so it runs only after the current
        // close or result has been handled by the modal loop.
        QTimer::singleShot(0, AForm, [&Desk, AForm] {
            EXPECT_TRUE(AForm->isVisible());
            EXPECT_FALSE(Desk.ClickReaches(Desk.OwnerButton));
            AForm->Fail = false;
            AForm->Refuse = true;
            AForm->SetModalResult(1); // refused: the run goes on
            QTimer::singleShot(0, AForm, [AForm] {
                EXPECT_TRUE(AForm->isVisible());
                EXPECT_EQ(AForm->GetModalResult(), 0);
                AForm->Refuse = false;
                AForm->SetModalResult(1);
            });
        });
    });
    EXPECT_EQ(Form->ShowModal(), 1);
    // The three queries come from the close that threw, the refused SetModalResult (which puts the
    // result back to 0) and the final accepted SetModalResult.
    EXPECT_EQ(Form->Queries, 3);
    EXPECT_TRUE(Desk.ClickReaches(Desk.OwnerButton));
}

TEST_F(BaseFrmTest, CloseActionsOfAModalRun)
{
    TDesk Desk;
    QPointer<TBaseForm> Form = QVCreate<TBaseForm>(&Desk.Owner);
    int Closes = 0;
    // The handler runs on each close and sets the action that decides what the close does.
    Form->OnClose = [&Closes](TBaseForm*, TCloseAction& AAction) {
        // The first close is turned down, the second releases the form.
        AAction = ++Closes == 1 ? caNone : caFree;
    };
    WhenModal<TBaseForm>([](TBaseForm* AForm) {
        AForm->close();
        QTimer::singleShot(0, AForm, [AForm] {
            EXPECT_TRUE(AForm->isVisible());
            AForm->close();
        });
    });
    EXPECT_EQ(Form->ShowModal(), 2);
    EXPECT_EQ(Closes, 2);
    // Released once control is back in the program's own loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Form.isNull());
    EXPECT_TRUE(Desk.ClickReaches(Desk.OwnerButton));
}

TEST_F(BaseFrmTest, EndingProgramEndsTheRunWithCancel)
{
    TDesk Desk;
    std::unique_ptr<TBaseForm> Form(QVCreate<TBaseForm>(&Desk.Owner));
    // Asking the application to exit from inside the modal run ends that run with the result 2.
    WhenModal<TBaseForm>([](TBaseForm*) { QCoreApplication::exit(0); });
    EXPECT_EQ(Form->ShowModal(), 2);
    EXPECT_FALSE(Form->isVisible());
    // Let the test's later event loops run again: a run of the application's loop clears the exit.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

TEST_F(BaseFrmTest, ScreenCentredFormIsCentredWhenShown)
{
    std::unique_ptr<TBaseForm> Form(QVCreate<TBaseForm>());
    Form->SetPosition(poScreenCenter);
    Form->resize(300, 200);
    Form->show();
    const QRect Screen = QGuiApplication::primaryScreen()->geometry();
    // On failure the message also prints the frame x, to show how far off the horizontal centre
    // is.
    EXPECT_EQ(Form->frameGeometry().center(), Screen.center()) << Form->frameGeometry().x();
}

} // namespace

#include "BaseFrmTest.moc"
