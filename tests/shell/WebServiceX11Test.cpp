/*
 * Runs the ring form on an X11 display against a loopback HTTP test server. The first test answers
 * the update check with a signed setup and clicks through the offer and the feedback dialog; the
 * second answers the start-up question check and clicks Yes or No on the box above the ring. Each
 * modal box is answered by a callback registered with WhenModal before the call that opens it, and
 * service settings point the form at the server's URL.
 */
#include "CallHttpThread.h"
#include "HttpTestServer.h"
#include "MainFrm.h"
#include "MinisignTestSupport.h"
#include "RingBoxX11Support.h"
#include "SubmitQuestionFrm.h"
#include "TestSupport.h"
#include "foundation/ModalTestSupport.h"
#include "ServiceTestSupport.h"

#include <QAction>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Registered during static initialisation, so gtest sets up the xcb environment before any test
// here runs.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));

} // namespace

// The shown ring on the test desktop against a loopback service: the update offer, its question box
// owned by the ring, and the feedback dialog clicked through.
TEST(WebServiceX11Test, ChecksAndFeedbackOnTheDesktop)
{
    const TTestSigner Signer;
    const QByteArray Setup = "#!/bin/sh\n";
    QByteArray SetupUrl;
    // Routes by request target; the handler captures SetupUrl by reference, so the update reply
    // carries the URL filled in after the server has started.
    THttpTestServer Server([&](const THttpTestRequest& ARequest) {
        if (ARequest.Target.startsWith("/velora/checkquestion.php"))
            return THttpTestReply{200, {}, {}};
        if (ARequest.Target.startsWith("/velora/checkupdate.php"))
            return THttpTestReply{200,
                                  "<r><newversion>3.0.0.0</newversion><downloadurl>" + SetupUrl +
                                      "</downloadurl></r>",
                                  {}};
        if (ARequest.Target == "/s.exe")
            return THttpTestReply{200, Setup, {}};
        // Signed by the same test signer whose public key line is set below, over the same bytes
        // served at /s.exe.
        if (ARequest.Target == "/s.exe.minisig")
            return THttpTestReply{200, Signer.Sign(Setup, "version=3.0.0.0"), {}};
        return THttpTestReply{200, "<r/>", {}};
    });
    SetupUrl = Server.Url().toUtf8() + "/s.exe";
    SetServiceSetting("ServiceUrl", Server.Url());
    SetServiceSetting("SetupPublicKey", QString::fromLatin1(Signer.PublicKeyLine()));

    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    QStringList Runs;
    // Records the path instead of running a setup, so Runs counts how often the form tried to run
    // one.
    Ring->SetSetupRunner([&](const QString& APath) { Runs.append(APath); });
    Ring->show();
    ASSERT_TRUE(WaitFor([&] { return Ring->isVisible(); }));

    QString Offer;
    WhenModal<QMessageBox>([&](QMessageBox* ABox) {
        Offer = ABox->text();
        ClickWindow(ABox->button(QMessageBox::Yes));
    });
    Ring->CheckQuestion();
    // The checks run on HTTP threads; waiting until none run lets the offer box and the setup run
    // finish before the checks below.
    ASSERT_TRUE(WaitFor([] { return TCallHttpThread::Running() == 0; }));
    EXPECT_EQ(Offer, Ring->property("ResNewVersionFound").toString());
    EXPECT_EQ(Runs.size(), 1);

    QStringList Boxes;
    // The nested handler answers the result box that opens after OK by clicking its first button.
    WhenModal<TSubmitQuestionForm>([&](TSubmitQuestionForm* AForm) {
        AForm->memQuestion->setPlainText(QStringLiteral(u"桌面上的问题"));
        WhenModal<QMessageBox>([&](QMessageBox* ABox) {
            Boxes.append(ABox->text());
            ClickWindow(ABox->buttons().first());
        });
        ClickWindow(AForm->btnOk);
    });
    Ring->MenuAction(mmiSubmitQuestion)->trigger();
    EndModalActions();
    EXPECT_EQ(Boxes, QStringList{QStringLiteral(u"提交成功.")});
    // The typed text travels as the question query value of the last request the server saw.
    EXPECT_EQ(QueryValue(Server.Requests.last().Target, "question"), QStringLiteral(u"桌面上的问题"));
}

// The start-up question about an answered feedback opens above the ring and its buttons take real
// clicks: Yes fetches the new setup, No fetches nothing.
TEST(WebServiceX11Test, TheStartUpQuestionStandsAboveTheRingAndItsButtonsAct)
{
    QByteArray SetupUrl;
    THttpTestServer Server([&](const THttpTestRequest& ARequest) {
        if (ARequest.Target.startsWith("/velora/checkquestion.php"))
            return THttpTestReply{200,
                                  "<r><newversion>3.0.0.0</newversion><downloadurl>" + SetupUrl +
                                      "</downloadurl><question>Q1</question></r>",
                                  {}};
        // Every other target, /s.exe included, gets 404; the cases only compare whether /s.exe was
        // requested.
        return THttpTestReply{404, {}, {}};
    });
    SetupUrl = Server.Url().toUtf8() + "/s.exe";
    SetServiceSetting("ServiceUrl", Server.Url());
    // No setup of that version is here yet, or the question would be skipped.
    QFile::remove(TVeloraService::SetupPath());
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    Ring->SetSetupRunner([](const QString&) {});
    ASSERT_TRUE(WaitShown(Ring.get()));
    const struct {
        const char* Name;
        QMessageBox::StandardButton Answer;
        bool Downloads;
    } Cases[] = {{"Yes", QMessageBox::Yes, true}, {"No", QMessageBox::No, false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Cleared per case so a fetch from the Yes round cannot count for No.
        Server.Requests.clear();
        QString Question;
        bool Closed = false;
        WhenModal<QMessageBox>([&](QMessageBox* ABox) {
            Question = ABox->text();
            Closed = ClickRingBox(ABox, Ring.get(), Case.Answer);
        });
        Ring->CheckQuestion();
        // Both must hold: a seen question shows the box was answered, and no HTTP thread still
        // runs a download started by Yes.
        ASSERT_TRUE(WaitFor([&] { return !Question.isEmpty() && TCallHttpThread::Running() == 0; }));
        EndModalActions();
        EXPECT_EQ(Question, QStringLiteral(u"您所反馈的问题 Q1 已经处理，您现在就要升级吗？"));
        EXPECT_TRUE(Closed);
        const bool Fetched = std::any_of(Server.Requests.begin(), Server.Requests.end(),
                                         [](const THttpTestRequest& R) { return R.Target == "/s.exe"; });
        EXPECT_EQ(Fetched, Case.Downloads);
    }
}
