// The PPT sector's open dialog as the user meets it: how long the main thread stops answering at a stretch
// while the dialog opens on a click of the ring, and while a path is typed into it, against Qt's own file
// dialog opened and typed into alike. A stall is the longest gap between the ticks of a 5 ms timer on the
// main thread. It starts a private desktop (scripts/x11-test-env) and drives the ring through the X server.
// Usage: dialog_bench [RUNS]

#include "DesktopBenchSupport.h"
#include "IconsFrm.h"
#include "MainFrm.h"
#include "OfficePresentation.h"
#include "PPT.h"
#include "QVCreate.h"
#include "X11XTest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr quint32 EscapeKey = 0xff1b;
// Typed into the file name box, a key every 100 ms as a quick hand types: the path of a lesson's deck.
const char TypedPath[] = "lessons/deck1";
constexpr int LessonDecks = 40;

// The office as it stands before the first lesson: installed and not running. Showing it (what a cancelled
// dialog does) and opening a deck start nothing, so that every run meets the same desktop.
class TIdleOffice : public TOfficePresentation {
public:
    bool BringToFront() override { return true; }
    bool Open(const QString&) override { return true; }
};

struct TStalls {
    std::vector<double> Open, Typing;
};

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    const size_t Middle = AValues.size() / 2;
    return AValues.size() % 2 ? AValues[Middle] : (AValues[Middle - 1] + AValues[Middle]) / 2;
}

// Inside the modal loop of the dialog that AClick opens: the stall from the click until the dialog has been
// on the screen for a moment, then the stall while the path is typed; the dialog is cancelled after.
// AClick runs the main loop until its argument says the run is over.
bool MeasureRun(const std::function<void(const std::function<bool()>&)>& AClick, TStalls& AStalls)
{
    bool Shown = false;
    bool Finished = false;
    double OpenMs = 0, TypingMs = 0;
    std::unique_ptr<TStallMeter> Gaps;
    QTimer Watch;
    QElapsedTimer SinceShown;
    int Typed = 0;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!Shown) {
            if (!Dialog || !Dialog->windowHandle() || !Dialog->windowHandle()->isExposed())
                return;
            Shown = true;
            SinceShown.start();
            return;
        }
        if (SinceShown.elapsed() < 500)
            return;
        if (OpenMs == 0) {
            OpenMs = Gaps->LongestMs();
            Gaps = std::make_unique<TStallMeter>();
        }
        if (Typed < int(std::strlen(TypedPath))) {
            const quint32 Key = quint32(uchar(TypedPath[Typed++]));
            TX11XTest::KeyDown(Key);
            TX11XTest::KeyUp(Key);
            return;
        }
        if (TypingMs == 0) {
            TypingMs = Gaps->LongestMs();
            TX11XTest::KeyDown(EscapeKey);
            TX11XTest::KeyUp(EscapeKey);
        } else if (Dialog) {
            Dialog->reject();
        } else {
            Finished = true;
        }
    });
    Gaps = std::make_unique<TStallMeter>();
    Watch.start(100);
    AClick([&] { return Finished; });
    Watch.stop();
    if (!Shown || TypingMs == 0)
        return false;
    AStalls.Open.push_back(OpenMs);
    AStalls.Typing.push_back(TypingMs);
    return true;
}

void Print(const char* AWhat, const std::vector<double>& AOurs, const std::vector<double>& AQts)
{
    const double Ours = Median(AOurs), Qts = Median(AQts);
    std::printf("ppt dialog %s longest main-thread stall ms: %.0f (target <= 100; median of %zu, first %.0f, "
                "slowest %.0f)\n",
                AWhat, Ours, AOurs.size(), AOurs.front(), *std::max_element(AOurs.begin(), AOurs.end()));
    std::printf("qt file dialog %s longest main-thread stall ms: %.0f\n", AWhat, Qts);
    std::printf("ppt dialog %s stall ratio vs qt file dialog: %.2f\n", AWhat, Qts > 0 ? Ours / Qts : 0.0);
}

int Run(int ARuns)
{
    const QString Documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(Documents + QStringLiteral("/lessons"));
    for (int Deck = 1; Deck <= LessonDecks; ++Deck)
        QFile(Documents + QStringLiteral("/lessons/deck%1.pptx").arg(Deck)).open(QIODevice::WriteOnly);
    TPPTInfo::SetPresentation(std::make_unique<TIdleOffice>());
    if (!TPPTInfo::CanCreatePowerPoint()) {
        std::fprintf(stderr, "the office is missing: run scripts/install-deps.sh\n");
        return 1;
    }
    CreateIconsForm();
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    Ring->show();
    // As before the user's first click: the ring has loaded its encoder and made what it makes at rest.
    RunFor(5000);
    const QPoint Sector = Ring->mapToGlobal(Ring->Sector(mbiPPT).IconCenter);
    // The pointer rests on the sector before the press, as the user's hand does.
    const auto Click = [Sector](const std::function<bool()>& AFinished) {
        TX11XTest::MoveTo(Sector + QPoint(0, -8));
        RunFor(100);
        TX11XTest::MoveTo(Sector);
        RunFor(400);
        TX11XTest::Press(1);
        TX11XTest::Release(1);
        // The release runs the dialog's modal loop inside this one.
        QElapsedTimer Timer;
        Timer.start();
        while (!AFinished() && Timer.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    // Qt's own dialog in its place, as Qt makes it: a new one for each click, in the same folder.
    const auto QtDialog = [&] {
        QFileDialog Dialog(Ring.get());
        Dialog.setOption(QFileDialog::DontUseNativeDialog);
        Dialog.setWindowModality(Qt::WindowModal);
        Dialog.setFileMode(QFileDialog::ExistingFile);
        Dialog.setDirectory(Documents);
        Dialog.setNameFilter(QStringLiteral("Presentations (*.ppt *.pptx *.pps *.ppsx *.odp *.fodp)"));
        Dialog.exec();
    };
    TStalls Ours, Qts;
    for (int Run = 0; Run < ARuns; ++Run) {
        Ring->SetButtonAction(mbiPPT, [&] { Ring->OpenPPT(); });
        if (!MeasureRun(Click, Ours)) {
            std::fprintf(stderr, "the ring's dialog did not come up\n");
            return 1;
        }
        RunFor(300);
        Ring->SetButtonAction(mbiPPT, QtDialog);
        if (!MeasureRun(Click, Qts)) {
            std::fprintf(stderr, "Qt's dialog did not come up\n");
            return 1;
        }
        RunFor(300);
    }
    Print("open", Ours.Open, Qts.Open);
    Print("typing", Ours.Typing, Qts.Typing);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int Runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QByteArray RunsArgument = QByteArray::number(Runs);
    EnterPrivateDesktop("VELORA_DIALOG_BENCH_DESKTOP", VELORA_DESKTOP_SCRIPT, {argv[0], RunsArgument.constData()});
    // An office profile and documents of its own too.
    QTemporaryDir Folder;
    qputenv("HOME", Folder.path().toUtf8());
    UsePrivateProgramFolders(Folder);
    QApplication Application(argc, argv);
    const int Result = Run(Runs);
    TPPTInfo::SetPresentation(nullptr);
    return Result;
}
