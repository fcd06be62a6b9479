/*
 * Drives the question dialog modally against a local HTTP test server. Handlers queued with
 * WhenModal fill in the question, press buttons and close each information box, recording its
 * text. The fixture points the service address at the server before each test. Each test sets the
 * server's reply status and stalling through fixture fields before it runs the dialog. The tests
 * cover a trimmed and encoded send, the empty, failing and unconfigured cases, closing while the
 * request runs, the length limit and opening from the ring menu.
 */
#include "SubmitQuestionFrm.h"

#include "CallHttpThread.h"
#include "HttpTestServer.h"
#include "LogFrm.h"
#include "MainFrm.h"
#include "ServiceTestSupport.h"
#include "TestSupport.h"
#include "foundation/ModalTestSupport.h"

#include <QAction>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

class SubmitQuestionFrmTest : public ::testing::Test {
protected:
    void SetUp() override { SetServiceSetting("ServiceUrl", FServer.Url()); }
    // Drops handlers a failed test left queued, then waits until no HTTP thread runs. The server's
    // handler captures this fixture, so no request may outlive it.
    void TearDown() override
    {
        EndModalActions();
        EXPECT_TRUE(WaitFor([] { return TCallHttpThread::Running() == 0; }));
    }

    // Closes the next information box, noting its text; then runs AThen in the dialog.
    void OnInfo(std::function<void(TSubmitQuestionForm*)> AThen)
    {
        // With an empty AThen only the box is closed; otherwise the follow-up handler runs once
        // the dialog is modal again after the box is gone.
        WhenModal<QMessageBox>([this, AThen](QMessageBox* ABox) {
            FBoxes.append(ABox->text());
            ABox->buttons().first()->click();
            if (AThen)
                WhenModal<TSubmitQuestionForm>(AThen);
        });
    }

    // Status the server replies with; a test sets 404 to make the send fail.
    int FStatus = 200;
    // Goes into the reply's fourth field; DialogClosedWhileItsRequestRuns sets it so the request
    // is still in flight when the dialog is cancelled.
    bool FStall = false;
    THttpTestServer FServer{[this](const THttpTestRequest&) {
        return THttpTestReply{FStatus, "<r/>", {}, FStall};
    }};
    // Text of every information box, in the order shown.
    QStringList FBoxes;
};

void Cancel(TSubmitQuestionForm* AForm)
{
    AForm->btnCancel->click();
}

} // namespace

TEST_F(SubmitQuestionFrmTest, QuestionIsTrimmedSentAndAcknowledged)
{
    WhenModal<TSubmitQuestionForm>([this](TSubmitQuestionForm* AForm) {
        EXPECT_EQ(AForm->windowTitle(), QStringLiteral(u"问题反馈"));
        EXPECT_EQ(AForm->btnOk->text(), QStringLiteral(u"提交"));
        EXPECT_EQ(AForm->focusWidget(), AForm->memQuestion);
        // Outer blanks must be trimmed while the inner space stays. The "&x=1" must be encoded so
        // it reaches the server inside the question value rather than as a parameter of its own.
        AForm->memQuestion->setPlainText(QStringLiteral(u" \t打印机 无法使用 &x=1\n "));
        OnInfo({});
        AForm->btnOk->click();
        // Read right after the click, while the request is still running.
        EXPECT_FALSE(AForm->btnOk->isEnabled()) << "one request at a time";
    });
    EXPECT_TRUE(TSubmitQuestionForm::Execute(nullptr));
    ASSERT_EQ(FServer.Requests.size(), 1);
    const QByteArray Target = FServer.Requests[0].Target;
    EXPECT_TRUE(Target.startsWith("/velora/submitquestion.php?question=")) << Target.constData();
    EXPECT_EQ(QueryValue(Target, "question"), QStringLiteral(u"打印机 无法使用 &x=1"));
    // The test expects a 35-character machine code in the query.
    EXPECT_EQ(QueryValue(Target, "machinecode").size(), 35);
    EXPECT_EQ(FBoxes, QStringList{QStringLiteral(u"提交成功.")});
}

TEST_F(SubmitQuestionFrmTest, EmptyQuestionIsNeverSent)
{
    WhenModal<TSubmitQuestionForm>([this](TSubmitQuestionForm* AForm) {
        // Whitespace alone counts as empty: nothing is sent, a box asks for the question and focus
        // returns to the memo.
        AForm->memQuestion->setPlainText(QStringLiteral(" \t\r\n "));
        OnInfo([](TSubmitQuestionForm* AForm) {
            EXPECT_EQ(AForm->focusWidget(), AForm->memQuestion);
            Cancel(AForm);
        });
        AForm->btnOk->click();
    });
    EXPECT_FALSE(TSubmitQuestionForm::Execute(nullptr));
    EXPECT_TRUE(FServer.Requests.isEmpty());
    EXPECT_EQ(FBoxes, QStringList{QStringLiteral(u"请输入您要反馈的问题.")});
}

TEST_F(SubmitQuestionFrmTest, FailedSendKeepsTheDialogOpenForAnotherTry)
{
    // A 404 puts the status code in the box, keeps the typed text and re-enables Ok; the response
    // status line also reaches the log form.
    FStatus = 404;
    WhenModal<TSubmitQuestionForm>([this](TSubmitQuestionForm* AForm) {
        AForm->memQuestion->setPlainText(QStringLiteral("why"));
        OnInfo([](TSubmitQuestionForm* AForm) {
            EXPECT_TRUE(AForm->btnOk->isEnabled());
            EXPECT_EQ(AForm->memQuestion->toPlainText(), QStringLiteral("why"));
            Cancel(AForm);
        });
        AForm->btnOk->click();
    });
    EXPECT_FALSE(TSubmitQuestionForm::Execute(nullptr));
    EXPECT_EQ(FBoxes, QStringList{QStringLiteral(u"提交失败:服务器出错（状态码 404），请稍后再试。")});
    EXPECT_TRUE(LogForm()->memLog->toPlainText().contains(QStringLiteral("HTTP/1.1 404 Not Found")));
}

TEST_F(SubmitQuestionFrmTest, WithoutAServiceAddressTheDialogSaysSoAndSendsNothing)
{
    // Default service settings leave no address, so the dialog must refuse before starting any
    // request thread.
    const TDefaultServiceSettings Defaults;
    WhenModal<TSubmitQuestionForm>([this](TSubmitQuestionForm* AForm) {
        AForm->memQuestion->setPlainText(QStringLiteral("why"));
        OnInfo([](TSubmitQuestionForm* AForm) {
            EXPECT_TRUE(AForm->btnOk->isEnabled());
            Cancel(AForm);
        });
        AForm->btnOk->click();
    });
    EXPECT_FALSE(TSubmitQuestionForm::Execute(nullptr));
    EXPECT_EQ(TCallHttpThread::Running(), 0);
    EXPECT_TRUE(FServer.Requests.isEmpty());
    EXPECT_EQ(FBoxes, QStringList{QStringLiteral(u"提交失败:未设置网络服务地址")});
}

TEST_F(SubmitQuestionFrmTest, DialogClosedWhileItsRequestRuns)
{
    FStall = true;
    WhenModal<TSubmitQuestionForm>([this](TSubmitQuestionForm* AForm) {
        AForm->memQuestion->setPlainText(QStringLiteral("late"));
        AForm->btnOk->click();
        // Waits inside the modal handler until the server has the request, so Cancel lands while
        // it runs.
        ASSERT_TRUE(WaitFor([this] { return !FServer.Requests.isEmpty(); }));
        Cancel(AForm);
    });
    EXPECT_FALSE(TSubmitQuestionForm::Execute(nullptr));
    // The dialog is gone; the request ends without reaching it (TearDown waits for that).
    EXPECT_TRUE(FBoxes.isEmpty());
}

TEST_F(SubmitQuestionFrmTest, QuestionHoldsAtMost255Characters)
{
    std::unique_ptr<TSubmitQuestionForm> Form(QVCreate<TSubmitQuestionForm>(nullptr));
    // 300 characters are set, but the memo keeps only the first 255.
    Form->memQuestion->setPlainText(QString(300, u'问'));
    EXPECT_EQ(Form->memQuestion->toPlainText(), QString(255, u'问'));
}

TEST_F(SubmitQuestionFrmTest, RingMenuOpensTheDialog)
{
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    ASSERT_TRUE(Ring->MenuAction(mmiSubmitQuestion)->isEnabled());
    bool Shown = false;
    WhenModal<TSubmitQuestionForm>([&Shown](TSubmitQuestionForm* AForm) {
        // Opened from the ring, the dialog has an owner, unlike the Execute(nullptr) calls above.
        Shown = AForm->GetOwner() != nullptr;
        Cancel(AForm);
    });
    Ring->MenuAction(mmiSubmitQuestion)->trigger();
    EXPECT_TRUE(Shown);
}
