#include "OfficeHelperClient.h"
#include "OfficePresentation.h"
#include "PPT.h"
#include "PPTToolBarFrm.h"
#include "PresentationRules.h"
#include "TestSupport.h"
#include "X11fn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("xcb"));

// The office's first start with a fresh profile is slow on a loaded machine.
constexpr int OfficeStart = 180000;
constexpr int Answer = 20000;

// Three slides, in the office's single-file format.
const char Deck[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:body><office:presentation>
  <draw:page draw:name="one"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="10cm" svg:height="3cm"><draw:text-box><text:p>One</text:p></draw:text-box></draw:frame></draw:page>
  <draw:page draw:name="two"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="10cm" svg:height="3cm"><draw:text-box><text:p>Two</text:p></draw:text-box></draw:frame></draw:page>
  <draw:page draw:name="three"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="10cm" svg:height="3cm"><draw:text-box><text:p>Three</text:p></draw:text-box></draw:frame></draw:page>
 </office:presentation></office:body>
</office:document>
)";

class TTargetHost : public IPPTToolBarHost {
public:
    bool Target = true;
    bool IsSlideShowTarget() const override { return Target; }
    uchar ToolBarAlphaValue() const override { return 255; }
    QIcon BoardImage(int) const override { return {}; }
    QPixmap ToolBarBackground() const override { return {}; }
};

// A real office with a deck of the test open read-only and its show running, driven through TPPTInfo.
class OfficePresentationX11Test : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    // A pipe of this test's own, apart from any other office of the user.
    QString Pipe = QStringLiteral("velora_test_%1").arg(QCoreApplication::applicationPid());
    TOfficePresentation* Office = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(TOfficePresentation().IsInstalled())
            << "the office is missing: run scripts/install-deps.sh";
        auto Owned = std::make_unique<TOfficePresentation>(VELORA_OFFICE_HELPER, Pipe);
        Office = Owned.get();
        Office->SetTimeout(Answer);
        TPPTInfo::SetPresentation(std::move(Owned));
    }
    void TearDown() override
    {
        TPPTInfo::SetPresentation(nullptr);
        if (const qint64 Pid = OurOffice()) {
            ::kill(pid_t(Pid), SIGCONT);
            ::kill(pid_t(Pid), SIGKILL);
        }
    }

    // The office that has this test's deck open.
    qint64 OurOffice() const
    {
        for (const qint64 Pid : TOfficePresentation::OfficeProcesses()) {
            QFile CommandLine(QStringLiteral("/proc/%1/cmdline").arg(Pid));
            if (CommandLine.open(QIODevice::ReadOnly) && CommandLine.readAll().contains(Dir.path().toUtf8()))
                return Pid;
        }
        return 0;
    }
    QString WriteDeck()
    {
        const QString Name = Dir.filePath("deck.fodp");
        QFile File(Name);
        EXPECT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Deck);
        return Name;
    }
    static quint32 WindowOfKind(TPresentationWindowKind AKind)
    {
        for (const quint32 Window : TX11fn::ClientList()) {
            if (ClassifyPresentationWindow(Window) == AKind)
                return Window;
        }
        return 0;
    }
    static int Slide()
    {
        TPresentationShow Show;
        return TPPTInfo::Presentation().GetShow(Show) ? Show.SlideIndex : -2;
    }

    // Opens the deck (with a lock file left behind as by a crash) and starts its show.
    void OpenAndStart()
    {
        const QString Name = WriteDeck();
        QFile Lock(Dir.filePath(".~lock.deck.fodp#"));
        ASSERT_TRUE(Lock.open(QIODevice::WriteOnly));
        Lock.write("Someone,somewhere,host,01.01.2020 10:00,file:///home/someone/.config/libreoffice/4;");
        Lock.close();

        ASSERT_TRUE(TPPTInfo::OpenPresentation(Name));
        ASSERT_TRUE(WaitFor([] { return TPPTInfo::IsPowerPointRunning(); }, OfficeStart));
        ASSERT_TRUE(WaitFor([] { return WindowOfKind(pwkEditor) != 0; }, OfficeStart));
        EXPECT_TRUE(TPPTInfo::IsPowerPointWindow(WindowOfKind(pwkEditor)));
        EXPECT_TRUE(TPPTInfo::IsPowerPointProcess(WindowOfKind(pwkEditor)));
        ASSERT_TRUE(TPPTInfo::StartSlideShow());
        ASSERT_TRUE(WaitFor([] { return WindowOfKind(pwkShow) != 0; }, Answer));
        EXPECT_TRUE(TPPTInfo::IsSlideShowWindow(WindowOfKind(pwkShow)));
        EXPECT_FALSE(TPPTInfo::IsSlideShowWindow(WindowOfKind(pwkEditor)));
        EXPECT_EQ(Slide(), 0);
    }
};

TEST_F(OfficePresentationX11Test, TurnsTheShowsPagesAndSetsItsPen)
{
    OpenAndStart();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(TPPTInfo::CanCreatePowerPoint());
    EXPECT_TRUE(TPPTInfo::ShowPowerPoint());
    EXPECT_TRUE(WaitFor([] { return TX11fn::ActiveWindow() == WindowOfKind(pwkShow); }, Answer));

    TPPTInfo::SendPageDownKey();
    EXPECT_TRUE(WaitFor([] { return Slide() == 1; }, Answer));
    TPPTInfo::SendPageDownKey();
    EXPECT_TRUE(WaitFor([] { return Slide() == 2; }, Answer));
    TPPTInfo::SendPageUpKey();
    EXPECT_TRUE(WaitFor([] { return Slide() == 1; }, Answer));
    TPPTInfo::SendHomeKey();
    EXPECT_TRUE(WaitFor([] { return Slide() == 0; }, Answer));

    TPPTInfo::SetPenPointer();
    EXPECT_EQ(TPPTInfo::GetPointerType(), TPPTInfo::pptPen);
    TPPTInfo::SetPenColor(0x00FF0000); // blue
    EXPECT_EQ(TPPTInfo::GetPenColor(), 0x00FF0000u);
    EXPECT_EQ(TPPTInfo::GetPointerType(), TPPTInfo::pptPen);
    TPPTInfo::SetEraserPointer();
    EXPECT_EQ(TPPTInfo::GetPointerType(), TPPTInfo::pptEraser);
    // A colour written in arrow mode leaves the arrow.
    TPPTInfo::SetArrowPointer();
    TPPTInfo::SetPenColor(0x0000FF00);
    EXPECT_EQ(TPPTInfo::GetPointerType(), TPPTInfo::pptAutoArrow);
    EXPECT_EQ(TPPTInfo::GetPenColor(), 0x0000FF00u);
    TPPTInfo::SetPenPointer();
    EXPECT_EQ(TPPTInfo::GetPointerType(), TPPTInfo::pptPen);

    // The bars mirror the show as they appear.
    TTargetHost Host;
    std::unique_ptr<TPPTToolBarForm> Bar(QVCreate<TPPTToolBarForm>(nullptr, quint8(0), &Host));
    EXPECT_TRUE(Bar->isVisible());
    EXPECT_EQ(Bar->Tool, wtPaiPen);
    EXPECT_EQ(Bar->PenColor, 0xFF00FF00u);
}

TEST_F(OfficePresentationX11Test, AStoppedOfficeFreezesNothing)
{
    OpenAndStart();
    if (HasFatalFailure())
        return;
    const qint64 Pid = OurOffice();
    ASSERT_NE(Pid, 0);
    Office->SetTimeout(2000);
    TTargetHost Host;
    std::unique_ptr<TPPTToolBarForm> Bar(QVCreate<TPPTToolBarForm>(nullptr, quint8(0), &Host));
    ASSERT_TRUE(Bar->isVisible());

    ASSERT_EQ(::kill(pid_t(Pid), SIGSTOP), 0);
    Bar->btnRotateLeft->click();
    // The click came back; the office does not answer, so the show reads as none.
    EXPECT_FALSE(Office->Helper().IsResponsive());
    EXPECT_EQ(TPPTInfo::GetPointerType(), 0);
    // The bars go on following the ring's target by their own timers.
    Host.Target = false;
    EXPECT_TRUE(WaitFor([&] { return !Bar->isVisible(); }));

    ASSERT_EQ(::kill(pid_t(Pid), SIGCONT), 0);
    ASSERT_TRUE(WaitFor([&] { return Office->Helper().IsResponsive(); }, Answer));
    // The page command that timed out may still have run, but only once.
    const int AfterStop = Slide();
    EXPECT_TRUE(AfterStop == 0 || AfterStop == 1) << AfterStop;
    TPPTInfo::SendPageDownKey();
    EXPECT_TRUE(WaitFor([&] { return Slide() == AfterStop + 1; }, Answer));
}

TEST_F(OfficePresentationX11Test, AnOfficeTheUserStartsListensOnceTheProfileSaysSo)
{
    const QString Soffice = TOfficePresentation::ProgramFolder() + "/soffice";
    // A profile with a setting of the user's, as the office leaves it.
    const QString Settings = TOfficePresentation::ProfileSettingsFile();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Settings).path()));
    QFile File(Settings);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
               "xmlns:oor=\"http://openoffice.org/2001/registry\" "
               "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
               "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"ShowTipOfTheDay\" "
               "oor:op=\"fuse\"><value>false</value></prop></item>\n</oor:items>\n");
    File.close();
    ASSERT_TRUE(Office->EnsureProfileListens());
    // Started as the user would, without the accept argument.
    ASSERT_TRUE(QProcess::startDetached(Soffice, {"--norestore", WriteDeck()}));
    ASSERT_TRUE(WaitFor([] { return TPPTInfo::IsPowerPointRunning(); }, OfficeStart));
    ASSERT_TRUE(TPPTInfo::StartSlideShow());
    EXPECT_EQ(Slide(), 0);
}

} // namespace
