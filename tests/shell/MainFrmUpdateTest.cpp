/*
 * Drives the main form's update checks end to end against a local HTTP test server, with message
 * boxes answered automatically and the setup runner swapped for a recorder. Each case sets the
 * replies for the question check, the update check, the setup and its minisign signature, and may
 * seed a signed setup on disk. It then calls CheckQuestion and waits until no HTTP thread is
 * running. Afterwards it compares the request paths in order, the box texts, the recorded runs and
 * the file left at the service's setup path. SetUp must run before every case because it resets
 * the settings, deletes the setup files and recreates the form.
 */
#include "CallHttpThread.h"
#include "MainFrm.h"
#include "VeloraService.h"

#include "HttpTestServer.h"
#include "MinisignTestSupport.h"
#include "ServiceTestSupport.h"
#include "foundation/ModalTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

// The result is held in a const so the offscreen environment is registered during static
// initialisation, before any test runs.
const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// The served setup. Its bytes are compared with the file on disk, and its length, 19 bytes, is the
// size the progress log reports.
const QByteArray NewSetup = "#!/bin/sh\necho 2.0\n";
const QString NewVersionFound = QStringLiteral(u"检测到有新的版本,你要更新吗?");

QString QuestionText(const QString& AQuestion)
{
    // The server's question text goes into the box unchanged, apart from XML decoding. A reply
    // holding "%s &lt;b&gt;…" is therefore expected here as "%s <b>…", with the %s kept literal.
    return QStringLiteral(u"您所反馈的问题 ") + AQuestion + QStringLiteral(u" 已经处理，您现在就要升级吗？");
}

const QString NotVerified = QStringLiteral(u"无法验证更新程序的签名，更新未安装。");

// What the service serves as the setup and its signature.
enum TServed { svGood, svTampered, svOtherVersion, svEmpty, svPlain };
// What lies in the data folder before the checks.
enum TSeed { sdNone, sdSameVersion, sdOtherVersion, sdTampered, sdOwnVersion };

struct TFlowCase {
    const char* Name;
    QByteArray QuestionReply; // "$URL" stands for the setup's address
    QByteArray UpdateReply;
    TSeed Seed;
    TServed Served;
    std::deque<bool> Answers;
    QStringList Boxes;
    QByteArrayList Paths;
    bool Runs;
    bool NewSetupOnDisk;
};

// Offer has no question element. As a question reply it brings no box and no update check, as the
// "no question element" case shows.
const QByteArray Offer = "<reply><newversion>2.0.0.0</newversion><downloadurl>$URL</downloadurl></reply>";
const QByteArray Answered = "<reply><newversion>2.0.0.0</newversion><downloadurl>$URL</downloadurl>"
                            "<question>%s &lt;b&gt;打印机</question></reply>";
// "$RUN" stands for the running program's own version.
const QByteArray OwnOffer = "<reply><newversion>$RUN</newversion><downloadurl>$URL</downloadurl></reply>";
const QByteArray OwnAnswered = "<reply><newversion>$RUN</newversion><downloadurl>$URL</downloadurl>"
                               "<question>q</question></reply>";
// The two checks carry a query string, so the server handler matches them by prefix. The setup and
// its signature are matched exactly.
const QByteArray CheckQuestion = "/velora/checkquestion.php";
const QByteArray CheckUpdate = "/velora/checkupdate.php";
const QByteArray SetupFile = "/setup.exe";
const QByteArray Signature = "/setup.exe.minisig";

class MainFrmUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetServiceSetting("ServiceUrl", FServer.Url() + QStringLiteral("/"));
        SetServiceSetting("SetupPublicKey", QString::fromLatin1(FSigner.PublicKeyLine()));
        // Deletes whatever an earlier case left, so a case starts without a setup on disk unless
        // it calls Seed.
        QFile::remove(SetupPath());
        QFile::remove(SetupPath() + QStringLiteral(".minisig"));
        FServer.Requests.clear();
        FBoxes.clear();
        FRuns.clear();
        // The form is recreated for every case. Its runner only records the path, so no test
        // except VerifiedSetupStartsWithItsParametersInItsFolder executes a setup.
        FRing.reset(QVCreate<TMainForm>(nullptr));
        FRing->SetSetupRunner([this](const QString& APath) { FRuns.append(APath); });
    }

    void TearDown() override { EndModalActions(); }

    static QString SetupPath() { return TVeloraService::SetupPath(); }

    void Seed(const QByteArray& ASetup, const QByteArray& ASigned, const QByteArray& AVersion)
    {
        QFile File(SetupPath());
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(ASetup);
        File.close();
        QFile Sig(SetupPath() + QStringLiteral(".minisig"));
        ASSERT_TRUE(Sig.open(QIODevice::WriteOnly));
        Sig.write(FSigner.Sign(ASigned, "version=" + AVersion));
    }

    // Answers the yes/no boxes in turn, noting their texts.
    void Answer(std::deque<bool> AAnswers)
    {
        // Each call arms a handler for one box only; the handler re-arms itself with the remaining
        // answers, so answers are used in the order the boxes appear.
        if (AAnswers.empty())
            return;
        const bool Yes = AAnswers.front();
        AAnswers.pop_front();
        // AAnswers is captured by value, since the handler runs after this call has returned.
        WhenModal<QMessageBox>([this, Yes, AAnswers](QMessageBox* ABox) {
            FBoxes.append(ABox->text());
            QAbstractButton* Button = ABox->button(Yes ? QMessageBox::Yes : QMessageBox::No);
            // A message without a choice is closed with its only button.
            (Button ? Button : ABox->buttons().first())->click();
            Answer(AAnswers);
        });
    }

    // Sends the question check and waits until every request it led to is over.
    void RunChecks()
    {
        FRing->CheckQuestion();
        // WaitFor returning false, for example on a timeout, fails the case here instead of
        // comparing half-finished results.
        ASSERT_TRUE(WaitFor([] { return TCallHttpThread::Running() == 0; }));
    }

    QByteArrayList Paths() const
    {
        QByteArrayList Result;
        // Cuts each target at its first '?'. For example, "/velora/checkupdate.php?version=…"
        // becomes "/velora/checkupdate.php"; a target without '?' is kept whole.
        for (const THttpTestRequest& Request : FServer.Requests)
            Result.append(Request.Target.left(Request.Target.indexOf('?') < 0 ? Request.Target.size()
                                                                               : Request.Target.indexOf('?')));
        return Result;
    }

    QByteArray SignedVersionOnDisk()
    {
        QString Version, Error;
        return TVeloraService::VerifySetupFile(Version, Error) ? Version.toUtf8() : QByteArray();
    }

    TTestSigner FSigner;
    QByteArray FQuestionReply, FUpdateReply, FSetup = NewSetup, FSignature;
    // The question check's HTTP status; FailedQuestionCheckEndsTheChecksQuietly sets it to 404.
    int FQuestionStatus = 200;
    // "$URL" becomes this server's absolute setup address and "$RUN" becomes the running program's
    // version. Any other target gets a 404.
    THttpTestServer FServer{[this](const THttpTestRequest& ARequest) {
        const QByteArray Url = FServer.Url().toUtf8() + SetupFile;
        const QByteArray Own = TVeloraService::ProgramVersion().toUtf8();
        if (ARequest.Target.startsWith(CheckQuestion))
            return THttpTestReply{FQuestionStatus,
                                  QByteArray(FQuestionReply).replace("$URL", Url).replace("$RUN", Own), {}};
        if (ARequest.Target.startsWith(CheckUpdate))
            return THttpTestReply{200, QByteArray(FUpdateReply).replace("$URL", Url).replace("$RUN", Own), {}};
        if (ARequest.Target == SetupFile)
            return THttpTestReply{200, FSetup, {}};
        if (ARequest.Target == Signature)
            return THttpTestReply{200, FSignature, {}};
        return THttpTestReply{404, {}, {}};
    }};
    std::unique_ptr<TMainForm> FRing;
    QStringList FBoxes;
    QStringList FRuns;
};

} // namespace

TEST_F(MainFrmUpdateTest, RepliesLeadToQuestionsDownloadsAndTheSetup)
{
    const TFlowCase Cases[] = {
        {"empty question reply: the update downloads and asks after", "", Offer, sdNone, svGood, {true},
         {NewVersionFound}, {CheckQuestion, CheckUpdate, SetupFile, Signature}, true, true},
        {"answered question, yes: download, then asked again", Answered, "", sdNone, svGood, {true, true},
         {QuestionText(QStringLiteral(u"%s <b>打印机")), NewVersionFound}, {CheckQuestion, SetupFile, Signature}, true,
         true},
        {"answered question, no: nothing more", Answered, "", sdNone, svGood, {false},
         {QuestionText(QStringLiteral(u"%s <b>打印机"))}, {CheckQuestion}, false, false},
        {"no question element: nothing, no update check", Offer, Offer, sdNone, svGood, {}, {}, {CheckQuestion},
         false, false},
        {"the named version on disk is offered at once", Answered, "", sdSameVersion, svGood, {true},
         {NewVersionFound}, {CheckQuestion}, true, true},
        {"a declined setup stays on disk", Answered, "", sdSameVersion, svGood, {false}, {NewVersionFound},
         {CheckQuestion}, false, true},
        {"another version on disk is downloaded over", "", Offer, sdOtherVersion, svGood, {true}, {NewVersionFound},
         {CheckQuestion, CheckUpdate, SetupFile, Signature}, true, true},
        {"a tampered setup on disk goes and is fetched again", "", Offer, sdTampered, svGood, {false},
         {NewVersionFound}, {CheckQuestion, CheckUpdate, SetupFile, Signature}, false, true},
        {"element names in other letter case",
         "<R><NEWVERSION>2.0.0.0</NEWVERSION><DownloadUrl>$URL</DownloadUrl><Question>q</Question></R>", "", sdNone,
         svGood, {true, false}, {QuestionText(QStringLiteral("q")), NewVersionFound},
         {CheckQuestion, SetupFile, Signature}, false, true},
        {"an empty question element still asks", "<r><newversion>2.0.0.0</newversion><downloadurl>$URL</downloadurl>"
         "<question/></r>", "", sdNone, svGood, {false}, {QuestionText(QString())}, {CheckQuestion}, false, false},
        {"a reply that does not parse", "<reply><newversion>", Offer, sdNone, svGood, {}, {}, {CheckQuestion}, false,
         false},
        {"a reply without elements", "just text", Offer, sdNone, svGood, {}, {}, {CheckQuestion}, false, false},
        {"an empty version", "<r><newversion/><downloadurl>$URL</downloadurl></r>", "", sdNone, svGood, {}, {},
         {CheckQuestion}, false, false},
        {"empty update reply ends the checks", "", "", sdNone, svGood, {}, {}, {CheckQuestion, CheckUpdate}, false,
         false},
        {"a tampered download never runs", "", Offer, sdNone, svTampered, {}, {},
         {CheckQuestion, CheckUpdate, SetupFile, Signature}, false, false},
        {"a download signed as another version never runs", "", Offer, sdNone, svOtherVersion, {}, {},
         {CheckQuestion, CheckUpdate, SetupFile, Signature}, false, false},
        {"an empty setup is still offered", "", Offer, sdNone, svEmpty, {true}, {NewVersionFound},
         {CheckQuestion, CheckUpdate, SetupFile, Signature}, true, false},
        {"yes on a tampered download tells the user", Answered, "", sdNone, svTampered, {true, true},
         {QuestionText(QStringLiteral(u"%s <b>打印机")), NotVerified}, {CheckQuestion, SetupFile, Signature}, false,
         false},
        {"a setup signed in the plain form is refused: only the prehashed one is checked as it arrives", "", Offer,
         sdNone, svPlain, {}, {}, {CheckQuestion, CheckUpdate, SetupFile, Signature}, false, false},
        {"an offer of the program's own version is not fetched", "", OwnOffer, sdNone, svGood, {}, {},
         {CheckQuestion, CheckUpdate}, false, false},
        {"nor asked about after a question", OwnAnswered, "", sdNone, svGood, {}, {}, {CheckQuestion}, false,
         false},
        {"a validly signed setup of the program's own version on disk is not offered", "", OwnOffer, sdOwnVersion,
         svGood, {}, {}, {CheckQuestion, CheckUpdate}, false, false},
    };
    for (const TFlowCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // All cases share one test body, so the fixture is torn down and set up again by hand for
        // each.
        TearDown();
        SetUp();
        FQuestionReply = Case.QuestionReply;
        FUpdateReply = Case.UpdateReply;
        // svEmpty serves zero bytes but still signs them correctly. svTampered signs different
        // bytes, and svOtherVersion signs 1.9.0.0. svPlain passes false as Sign's third argument,
        // the form its case name calls plain.
        FSetup = Case.Served == svEmpty ? QByteArray() : NewSetup;
        FSignature = FSigner.Sign(Case.Served == svTampered ? QByteArray("another setup") : FSetup,
                                  Case.Served == svOtherVersion ? "version=1.9.0.0" : "version=2.0.0.0",
                                  Case.Served != svPlain);
        // The seeds in order: the offered version with a valid signature, an older valid setup,
        // content that differs from what was signed, and a valid setup of the running version.
        if (Case.Seed == sdSameVersion)
            Seed(NewSetup, NewSetup, "2.0.0.0");
        else if (Case.Seed == sdOtherVersion)
            Seed("old", "old", "1.0.0.0");
        else if (Case.Seed == sdTampered)
            Seed("old, changed", "old", "2.0.0.0");
        else if (Case.Seed == sdOwnVersion)
            Seed(NewSetup, NewSetup, TVeloraService::ProgramVersion().toUtf8());
        Answer(Case.Answers);
        RunChecks();

        EXPECT_EQ(Paths(), Case.Paths);
        EXPECT_EQ(FBoxes, Case.Boxes);
        EXPECT_EQ(FRuns, Case.Runs ? QStringList{SetupPath()} : QStringList());
        if (Case.NewSetupOnDisk) {
            EXPECT_EQ(SignedVersionOnDisk(), "2.0.0.0");
            QFile File(SetupPath());
            ASSERT_TRUE(File.open(QIODevice::ReadOnly));
            EXPECT_EQ(File.readAll(), NewSetup);
            // A sdSameVersion file was written by Seed, not downloaded, so only a downloaded file
            // is checked for the executable bit.
            if (Case.Seed != sdSameVersion) {
                EXPECT_TRUE(QFileInfo(SetupPath()).isExecutable()) << "a download is kept ready to run";
            }
        } else if (Case.Seed == sdNone) {
            // With no seed and no new setup expected, only the empty served setup is left at the
            // path; every refused download must be gone.
            EXPECT_EQ(QFile::exists(SetupPath()), Case.Served == svEmpty) << "a refused setup is never kept";
        }
        if (Case.Seed == sdTampered) {
            EXPECT_EQ(SignedVersionOnDisk(), "2.0.0.0") << "the tampered file was replaced";
        }
    }
}

TEST_F(MainFrmUpdateTest, ChecksCarryTheVersionAndTheInstallIdentifier)
{
    FQuestionReply = "";
    FUpdateReply = "";
    RunChecks();
    // Both replies are empty, so exactly the two checks are sent.
    ASSERT_EQ(FServer.Requests.size(), 2);
    // The query must be a four-part dotted version, then a machine code of 32 lowercase hex digits
    // followed by "01" and one digit from 0 to 8.
    const QRegularExpression Query(QStringLiteral(R"(^\?version=\d+\.\d+\.\d+\.\d+&machinecode=[0-9a-f]{32}01[0-8]$)"));
    for (const THttpTestRequest& Request : FServer.Requests) {
        const QByteArray Target = Request.Target;
        EXPECT_TRUE(Query.match(QString::fromLatin1(Target.mid(Target.indexOf('?')))).hasMatch()) << Target.constData();
        EXPECT_EQ(Request.Method, "GET");
    }
}

TEST_F(MainFrmUpdateTest, WithoutAServiceAddressNoCheckIsSent)
{
    // Defaults stays in scope until the test ends. The test name says no service address is in
    // effect while it does.
    const TDefaultServiceSettings Defaults;
    FRing->CheckQuestion();
    // This is checked straight after the call and before any event processing, so no HTTP thread
    // may have been started at all.
    EXPECT_EQ(TCallHttpThread::Running(), 0) << "nothing is sent, not even to a default address";
    // Lets any queued work run before the server's request list and the boxes are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(FServer.Requests.isEmpty());
    EXPECT_TRUE(FBoxes.isEmpty());
}

TEST_F(MainFrmUpdateTest, ARefusedDownloadLeavesTheSetupOnDiskAsItWas)
{
    // A setup of another version lies ready; the new one fails its check and must not replace it.
    Seed("old", "old", "1.5.0.0");
    FUpdateReply = Offer;
    FSignature = FSigner.Sign("another setup", "version=2.0.0.0");
    RunChecks();
    QFile File(SetupPath());
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    EXPECT_EQ(File.readAll(), "old");
    EXPECT_EQ(SignedVersionOnDisk(), "1.5.0.0");
    // Only the setup and its signature may remain in the folder, so a failed download leaves no
    // temporary file next to them.
    const QStringList Left = QFileInfo(SetupPath()).dir().entryList(QDir::Files);
    EXPECT_EQ(Left, QStringList({QStringLiteral("VeloraSetup.exe"), QStringLiteral("VeloraSetup.exe.minisig")}))
        << "no temporary is left behind";
}

TEST_F(MainFrmUpdateTest, FailedQuestionCheckEndsTheChecksQuietly)
{
    // The question check fails while the update reply offers a setup, so the offer must never be
    // requested.
    FQuestionStatus = 404;
    FUpdateReply = Offer;
    RunChecks();
    EXPECT_EQ(Paths(), QByteArrayList{CheckQuestion});
    EXPECT_TRUE(FBoxes.isEmpty());
}

TEST_F(MainFrmUpdateTest, DownloadReportsItsProgress)
{
    // Static because the handler is a captureless lambda converted to a QtMessageHandler, and such
    // a lambda cannot capture a local.
    static QStringList Lines;
    Lines.clear();
    const QtMessageHandler Previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& AText) {
        Lines.append(AText);
    });
    FUpdateReply = Offer;
    FSignature = FSigner.Sign(FSetup, "version=2.0.0.0");
    Answer({false});
    RunChecks();
    // The previous handler is restored before the assertions, so a failing expectation does not
    // log into Lines.
    qInstallMessageHandler(Previous);
    const QString Size = QString::number(NewSetup.size());
    // The download finishes in one step, so exactly one progress line is expected, for example
    // "Downloading: 19/19". The user's "no" leaves the runner uncalled.
    EXPECT_EQ(Lines.filter(QStringLiteral("Download")),
              QStringList({QStringLiteral("Download Begin: ") + Size,
                           QStringLiteral("Downloading: %1/%1").arg(Size), QStringLiteral("Download End")}));
}

TEST_F(MainFrmUpdateTest, VerifiedSetupStartsWithItsParametersInItsFolder)
{
    // An empty runner makes the form execute the downloaded setup itself.
    FRing->SetSetupRunner({});
    // The script writes its arguments to ran.tmp and renames it, so the marker only appears once
    // it is complete. The relative path shows which working directory the setup is started in.
    FSetup = "#!/bin/sh\necho \"$*\" > ran.tmp && mv ran.tmp ran\n";
    FSignature = FSigner.Sign(FSetup, "version=2.0.0.0");
    FUpdateReply = Offer;
    Answer({true});
    RunChecks();
    const QString Marker = QFileInfo(SetupPath()).dir().filePath(QStringLiteral("ran"));
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(Marker); }));
    QFile File(Marker);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    // The expected line is the argument list the form passes to the setup.
    EXPECT_EQ(File.readAll(), "setup.exe /sp- /silent /norestart\n");
    QFile::remove(Marker);
}
