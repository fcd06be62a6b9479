/*
 * Tests TAboutForm with a local THttpTestServer whose URL is written into the ServiceUrl setting.
 * Every request is answered with FStatus and FReply, and while FHold is set the reply waits until
 * the server's Release. The tests cover parsing the install count, the title, version and links,
 * and opening the dialog from the ring's menu, including closing it before its request is
 * answered.
 */
#include "AboutFrm.h"

#include "CallHttpThread.h"
#include "HttpTestServer.h"
#include "LogFrm.h"
#include "MainFrm.h"
#include "ServiceTestSupport.h"
#include "TestSupport.h"
#include "VeloraConsts.h"
#include "foundation/ModalTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

class AboutFrmTest : public ::testing::Test {
protected:
    void SetUp() override { SetServiceSetting("ServiceUrl", FServer.Url()); }
    void TearDown() override { EndModalActions(); }

    int FStatus = 200;
    QByteArray FReply;
    // Replies wait for the server's Release while set.
    bool FHold = false;
    // The handler reads the fields when each request arrives, so a test can change status, body or
    // holding between cases.
    THttpTestServer FServer{[this](const THttpTestRequest&) {
        THttpTestReply Reply{FStatus, FReply, {}};
        Reply.Held = FHold;
        return Reply;
    }};
};

} // namespace

TEST_F(AboutFrmTest, InstallCountShownOnceTheServiceReports)
{
    const struct {
        const char* Name;
        QByteArray Reply;
        QString Count; // empty: the line stays hidden
    } Cases[] = {
        {"a count", "<info><SetupCount>12345</SetupCount></info>", QStringLiteral(u"装机量: 12345")},
        {"other letter case", "<info><setupcount>7</setupcount></info>", QStringLiteral(u"装机量: 7")},
        {"markup stays text", "<info><SetupCount>&lt;b&gt;9&lt;/b&gt;</SetupCount></info>",
         QStringLiteral(u"装机量: <b>9</b>")},
        {"no count", "<info><Other>1</Other></info>", QString()},
        {"an empty reply", "", QString()},
    };
    // Case variants: the tag's letter case does not matter, and decoded entities must show as
    // literal text. A missing count or an empty body leaves the line hidden.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        FReply = Case.Reply;
        FServer.Requests.clear();
        std::unique_ptr<TAboutForm> Form(QVCreate<TAboutForm>(nullptr));
        // Waits until no request thread is running, so the reply has been applied before the
        // checks.
        ASSERT_TRUE(WaitFor([] { return TCallHttpThread::Running() == 0; }));
        ASSERT_EQ(FServer.Requests.size(), 1);
        EXPECT_TRUE(FServer.Requests[0].Target.startsWith("/velora/getinfo.php?version="));
        EXPECT_EQ(QueryValue(FServer.Requests[0].Target, "machinecode").size(), 35);
        // isVisibleTo is used because the form itself is never shown.
        EXPECT_EQ(Form->lblSetupCount->isVisibleTo(Form.get()), !Case.Count.isEmpty());
        if (!Case.Count.isEmpty()) {
            EXPECT_EQ(Form->lblSetupCount->text(), Case.Count);
            // Plain text keeps the decoded "<b>" from being rendered as bold.
            EXPECT_EQ(Form->lblSetupCount->textFormat(), Qt::PlainText);
        }
    }
}

TEST_F(AboutFrmTest, TitleVersionAndLinks)
{
    SetServiceSetting("HomePage", QStringLiteral("https://example.org/home"));
    std::unique_ptr<TAboutForm> Form(QVCreate<TAboutForm>(nullptr));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral(u"关于 ") + AppStr().GetAppTitle());
    EXPECT_EQ(Form->lblAppTitle->text(), AppStr().GetAppTitle());
    EXPECT_TRUE(Form->lblCurrentVersion->text().contains(
        QRegularExpression(QStringLiteral(u"^版本: \\d+\\.\\d+\\.\\d+\\.\\d+$"))))
        << Form->lblCurrentVersion->text().toStdString();
    EXPECT_EQ(Form->lblHomePage->text(), QStringLiteral("https://example.org/home"));
    EXPECT_EQ(Form->lblAppTitle->font().pointSize(), 24);
    EXPECT_TRUE(Form->btnOk->isVisibleTo(Form.get()));
    EXPECT_FALSE(Form->btnCancel->isVisibleTo(Form.get()));
    ASSERT_TRUE(WaitFor([] { return TCallHttpThread::Running() == 0; }));
}

TEST_F(AboutFrmTest, RingMenuOpensTheDialogAndClosingItEarlyIsSafe)
{
    const struct {
        const char* Name;
        int Status;
        bool ClosedFirst;
        // Lines about the request in the log afterwards.
        int Logged;
    } Cases[] = {
        {"the count arrives while it is open", 200, false, 0},
        {"a failure arrives while it is open", 500, false, 1},
        // A count reaching the freed dialog would use freed memory; a failure would be logged.
        {"closed before the count arrives", 200, true, 0},
        {"closed before a failure arrives", 500, true, 0},
    };
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    ASSERT_TRUE(Ring->MenuAction(mmiAbout)->isEnabled());
    FReply = "<info><SetupCount>12345</SetupCount></info>";
    // Counts mentions of the request's path in the log form, which is how failures show up there.
    auto LoggedFailures = [] { return LogForm()->memLog->toPlainText().count(QStringLiteral("getinfo")); };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        FStatus = Case.Status;
        FServer.Requests.clear();
        // Each reply is held so the test decides whether it arrives before or after the dialog
        // closes.
        FHold = true;
        const qsizetype FailuresBefore = LoggedFailures();
        bool Shown = false;
        // The handler runs while the dialog is modal; Shown is checked once trigger returns.
        WhenModal<TAboutForm>([&](TAboutForm* AForm) {
            Shown = true;
            // The request is out and its reply held: the test decides which comes first.
            EXPECT_TRUE(WaitFor([&] { return FServer.HeldOpen() == 1; }));
            if (!Case.ClosedFirst) {
                FServer.Release();
                if (Case.Logged) {
                    EXPECT_TRUE(WaitFor([&] { return LoggedFailures() == FailuresBefore + Case.Logged; }));
                } else {
                    EXPECT_TRUE(WaitFor([&] { return AForm->lblSetupCount->isVisibleTo(AForm); }));
                    EXPECT_EQ(AForm->lblSetupCount->text(), QStringLiteral(u"装机量: 12345"));
                }
            }
            AForm->btnOk->click();
        });
        Ring->MenuAction(mmiAbout)->trigger();
        EXPECT_TRUE(Shown);
        // With the dialog already closed, its request must still be running, because the reply has
        // been held the whole time.
        if (Case.ClosedFirst) {
            EXPECT_EQ(TCallHttpThread::Running(), 1) << "the dialog is gone before its reply";
        }
        FServer.Release();
        EXPECT_TRUE(WaitFor([] { return TCallHttpThread::Running() == 0; }));
        EXPECT_EQ(FServer.Requests.size(), 1);
        // A failure is logged only while the dialog is open; once it is closed, neither a count
        // nor a failure leaves a trace.
        EXPECT_EQ(LoggedFailures(), FailuresBefore + Case.Logged);
    }
}
