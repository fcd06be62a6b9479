/*
 * Runs the user-details dialog modally against a local HTTP test server. WhenModal handlers type
 * the province and school, press buttons and close any boxes that come up. The fixture points the
 * service address at the server. On teardown it drops leftover handlers and waits for every
 * request thread to end, because the server's handler reads the fixture's status. The tests check
 * which missing detail is asked for first and where focus goes, the query sent on success, and
 * that a failed send reports the status and allows a retry.
 */
#include "SubmitUserInfoFrm.h"

#include "CallHttpThread.h"
#include "HttpTestServer.h"
#include "ServiceTestSupport.h"
#include "TestSupport.h"
#include "foundation/ModalTestSupport.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

class SubmitUserInfoFrmTest : public ::testing::Test {
protected:
    void SetUp() override { SetServiceSetting("ServiceUrl", FServer.Url()); }
    void TearDown() override
    {
        EndModalActions();
        EXPECT_TRUE(WaitFor([] { return TCallHttpThread::Running() == 0; }));
    }

    int FStatus = 200;
    THttpTestServer FServer{[this](const THttpTestRequest&) { return THttpTestReply{FStatus, {}, {}}; }};
};

} // namespace

TEST_F(SubmitUserInfoFrmTest, MissingDetailsAreAskedForInTurn)
{
    const struct {
        const char* Name;
        QString Province, School;
        QString Box;
        const char* Focus;
    } Cases[] = {
        {"no province", QStringLiteral("  "), QStringLiteral(u"某校"), QStringLiteral(u"请输入省份."),
         "edtProvince"},
        {"no school", QStringLiteral(u"浙江"), QStringLiteral("\t"), QStringLiteral(u"请输入学校."),
         "edtSchool"},
        {"neither", QString(), QString(), QStringLiteral(u"请输入省份."), "edtProvince"},
    };
    // Province is checked before school, so with both missing only the province is asked for, and
    // whitespace alone counts as missing. Focus starts on Cancel, so the later focus check shows
    // that the dialog moved focus to the empty field.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QString Box;
        QString Focus;
        WhenModal<TSubmitUserInfoForm>([&](TSubmitUserInfoForm* AForm) {
            AForm->edtProvince->setText(Case.Province);
            AForm->edtSchool->setText(Case.School);
            AForm->btnCancel->setFocus();
            WhenModal<QMessageBox>([&](QMessageBox* ABox) {
                Box = ABox->text();
                ABox->buttons().first()->click();
                // Runs when the dialog is modal again after the box closes. Focus is read as an
                // object name, empty when no widget has focus.
                WhenModal<TSubmitUserInfoForm>([&](TSubmitUserInfoForm* AForm) {
                    Focus = AForm->focusWidget() ? AForm->focusWidget()->objectName() : QString();
                    AForm->btnCancel->click();
                });
            });
            AForm->btnOk->click();
        });
        EXPECT_FALSE(TSubmitUserInfoForm::Execute(nullptr));
        EXPECT_EQ(Box, Case.Box);
        EXPECT_EQ(Focus, QLatin1String(Case.Focus));
        EXPECT_TRUE(FServer.Requests.isEmpty());
    }
}

TEST_F(SubmitUserInfoFrmTest, DetailsAreSentAndTheDialogClosesWithOk)
{
    WhenModal<TSubmitUserInfoForm>([](TSubmitUserInfoForm* AForm) {
        EXPECT_EQ(AForm->windowTitle(), QStringLiteral(u"欢迎使用"));
        EXPECT_EQ(AForm->btnOk->text(), QStringLiteral(u"确定"));
        EXPECT_EQ(AForm->focusWidget(), AForm->edtProvince);
        // The province must be trimmed. The school's "&school=x" must be encoded so it stays
        // inside the school value instead of adding a second school key.
        AForm->edtProvince->setText(QStringLiteral(u" 浙江 "));
        AForm->edtSchool->setText(QStringLiteral(u"第一中学&school=x"));
        AForm->btnOk->click();
        EXPECT_FALSE(AForm->btnOk->isEnabled());
    });
    EXPECT_TRUE(TSubmitUserInfoForm::Execute(nullptr));
    ASSERT_EQ(FServer.Requests.size(), 1);
    const QByteArray Target = FServer.Requests[0].Target;
    // The province key is spelled "provice" in the query, and the test expects that exact
    // spelling.
    EXPECT_TRUE(Target.startsWith("/velora/submitinfo.php?provice=")) << Target.constData();
    EXPECT_EQ(QueryValue(Target, "provice"), QStringLiteral(u"浙江"));
    EXPECT_EQ(QueryValue(Target, "school"), QStringLiteral(u"第一中学&school=x"));
    EXPECT_LT(Target.indexOf("&school="), Target.indexOf("&version=")) << "keys in the order of the format";
    EXPECT_LT(Target.indexOf("&version="), Target.indexOf("&machinecode="));
}

TEST_F(SubmitUserInfoFrmTest, FailedSendShowsTheErrorAndAllowsAnotherTry)
{
    // With a 404 the box names the status code, and Ok must be enabled again for another try.
    FStatus = 404;
    QString Box;
    bool OkAgain = false;
    WhenModal<TSubmitUserInfoForm>([&](TSubmitUserInfoForm* AForm) {
        AForm->edtProvince->setText(QStringLiteral("P"));
        AForm->edtSchool->setText(QStringLiteral("S"));
        WhenModal<QMessageBox>([&](QMessageBox* ABox) {
            Box = ABox->text();
            ABox->buttons().first()->click();
            WhenModal<TSubmitUserInfoForm>([&](TSubmitUserInfoForm* AForm) {
                OkAgain = AForm->btnOk->isEnabled();
                AForm->btnCancel->click();
            });
        });
        AForm->btnOk->click();
    });
    EXPECT_FALSE(TSubmitUserInfoForm::Execute(nullptr));
    EXPECT_EQ(Box, QStringLiteral(u"提交失败:服务器出错（状态码 404），请稍后再试。"));
    EXPECT_TRUE(OkAgain);
}
