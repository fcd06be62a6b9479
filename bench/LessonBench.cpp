// A lesson as a teacher takes it, through the program's own windows on a private desktop that the benchmark
// starts (scripts/x11-test-env, with picom where it is installed): the board opened and filled, heavy boards
// opened, a large picture inserted, the page index pane over photos, a recording stopped, the camera opened
// and closed, the ring's tracking while another client holds the display, and the slide-show sector's open
// dialog (where LibreOffice is installed). For each step it prints how long the main thread stopped answering
// at a stretch: the longest gap between the beats of a 5 ms timer of the main thread.

#include "BoardBenchSupport.h"
#include "BoardFrm.h"
#include "DesktopBenchSupport.h"
#include "IconsFrm.h"
#include "MainFrm.h"
#include "MyVideoRenderer.h"
#include "OfficePresentation.h"
#include "PPT.h"
#include "QVBitmap.h"
#include "QVCreate.h"
#include "VeloraAppObj.h"
#include "VeloraInfos.h"
#include "VideoCapFrm.h"
#include "WBCanvas.h"
#include "WBController.h"
#include "WBFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Every message box that comes up is answered no, as a teacher who goes on with the lesson would.
class TBoxAnswerer {
public:
    // The timer polls every 50 ms instead of waiting on a signal, and a QTimer fires in whatever
    // event loop the main thread is running. So a box shown modally from inside a step is still
    // answered on the next beat, and every visible box is checked on each beat.
    TBoxAnswerer()
    {
        FTimer.callOnTimeout([] {
            for (QWidget* Top : QApplication::topLevelWidgets())
                if (auto* Box = qobject_cast<QMessageBox*>(Top); Box && Box->isVisible()) {
                    // A box that offers No gets it clicked, so its caller goes on as it would
                    // after that answer; a box without a No button is rejected instead.
                    if (QAbstractButton* No = Box->button(QMessageBox::No))
                        No->click();
                    else
                        Box->reject();
                }
        });
        FTimer.start(50);
    }

private:
    // Held by value, so the polling stops when the answerer is destroyed, which in TLesson::Run
    // happens when Run returns.
    QTimer FTimer;
};

// Another client that holds the display for a while, again and again, as a starting office does. It lets go
// at once when it goes.
class TDisplayHolder {
public:
    // The worker thread opens its own connection to the default display, so its grab competes with
    // the program's connection instead of sharing it. With 300 and 300, the display is held for
    // about 300 ms out of every 600 until the holder is destroyed.
    TDisplayHolder(int AHoldMs, int AFreeMs)
    {
        FThread = std::thread([this, AHoldMs, AFreeMs] {
            xcb_connection_t* C = xcb_connect(nullptr, nullptr);
            // The lock is held for the whole loop and let go only inside the two waits. So the
            // destructor can set FStop only while the thread waits, and the wait's predicate then
            // ends that wait at once.
            std::unique_lock Lock(FLock);
            while (!FStop) {
                xcb_grab_server(C);
                // xcb_grab_server only queues the grab request. Waiting for this reply sends it
                // and makes sure the server has taken the grab before the hold is timed; the reply
                // itself is freed unused.
                std::free(xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr));
                FChanged.wait_for(Lock, std::chrono::milliseconds(AHoldMs), [this] { return FStop; });
                // The ungrab follows the hold wait even when that wait ends early for a stop, and
                // the flush sends it at once, so the thread never leaves the loop with the display
                // still grabbed.
                xcb_ungrab_server(C);
                xcb_flush(C);
                FChanged.wait_for(Lock, std::chrono::milliseconds(AFreeMs), [this] { return FStop; });
            }
            xcb_disconnect(C);
        });
    }
    // FStop is set and the waits are woken under the lock. Then join waits for the ungrab and the
    // disconnect, so no grab remains once the destructor returns.
    ~TDisplayHolder()
    {
        {
            std::lock_guard Lock(FLock);
            FStop = true;
            FChanged.notify_all();
        }
        FThread.join();
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FStop = false;
    std::thread FThread;
};

// The office as the ring knows it, but never started: the open dialog, cancelled, would start it.
class TUnstartedOffice : public TOfficePresentation {
public:
    // Both report false and start nothing, so whatever the slide-show sector asks of this
    // presentation fails without any office process.
    bool BringToFront() override { return false; }
    bool Open(const QString&) override { return false; }
};

// The boards and pictures of the lesson, made before anything is measured.
struct TLessonFiles {
    // Declared first, so the directory exists before the constructor body writes into it. Every
    // file below is removed with it when the TLessonFiles is destroyed, and the QString members
    // hold full paths inside it.
    QTemporaryDir Dir;
    QString Lesson, Strokes, Brush200k, Brush20k, Scribble, Photos, LargePicture;

    // Writes the board to AName inside ADir and returns that full path, which the steps later hand
    // to the board's own open command.
    static QString Write(const QTemporaryDir& ADir, const char* AName, TWBFile& ABoard)
    {
        const QString Name = ADir.filePath(QLatin1String(AName));
        ABoard.WriteBoardFile(Name);
        return Name;
    }
    // The page is added to the board's page list before it is returned, so metas added through the
    // pointer end up in the written file.
    static TWBPage* NewPage(TWBFile& ABoard)
    {
        auto* Page = new TWBPage;
        ABoard.GetPages()->Add(Page);
        return Page;
    }
    // Sets the pen's colour and width and returns the same meta, so a stroke can be made, styled
    // and added in one expression.
    template <typename T> static T* Pen(T* AMeta, TGPColor AColor, float AWidth)
    {
        AMeta->GetPen()->SetColor(AColor);
        AMeta->GetPen()->SetWidth(AWidth);
        return AMeta;
    }
    static TWBMeta* Brush(int APoints)
    {
        TRandom Random;
        auto* Brush = Pen(Wander<TPaiPenMeta>(Random, APoints, 3), 0xFFFF0000, 12);
        return Brush;
    }

    // Each board is filled in a block of its own and written before the block ends, so only one
    // board is held in memory at a time. All of this runs before the main window exists, so none
    // of it falls inside any measurement.
    TLessonFiles()
    {
        TRandom Random;
        {
            // An ordinary lesson: 30 pages of handwriting.
            TWBFile Board;
            // 30 pages of 600 strokes of 40 points each: 18,000 strokes and 720,000 points in all.
            for (int P = 0; P < 30; ++P) {
                TWBPage* Page = NewPage(Board);
                for (int S = 0; S < 600; ++S)
                    Page->GetMetas()->Add(Pen(Wander<TNormalPenMeta>(Random, 40, 4), 0xFFFFFFFF, 3));
            }
            Lesson = Write(Dir, "lesson.bod", Board);
        }
        {
            TWBFile Board;
            TWBPage* Page = NewPage(Board);
            // 20,000 strokes of 20 points each, all on a single page: 400,000 points.
            for (int S = 0; S < 20000; ++S)
                Page->GetMetas()->Add(Pen(Wander<TNormalPenMeta>(Random, 20, 4), 0xFFFFFFFF, 3));
            Strokes = Write(Dir, "strokes.bod", Board);
        }
        // Each tuple gives the member to fill, the point count and the file name. The first pass
        // writes brush200k.bod with a 200,000-point stroke and stores its path in Brush200k.
        for (const auto& [File, Points, Name] :
             {std::tuple(&Brush200k, 200000, "brush200k.bod"), std::tuple(&Brush20k, 20000, "brush20k.bod")}) {
            TWBFile Board;
            NewPage(Board)->GetMetas()->Add(Brush(Points));
            *File = Write(Dir, Name, Board);
        }
        {
            TWBFile Board;
            auto* Scribble = Pen(new TNormalPenMeta, 0xFFFFFF00, 2);
            // Each point is Random.Next() scaled by the screen's width and height, so successive
            // points of this one stroke jump across the whole page.
            for (int I = 0; I < 1000000; ++I)
                Scribble->GetPoints()->AddPoint(Random.Next() * ScreenWidth, Random.Next() * ScreenHeight);
            NewPage(Board)->GetMetas()->Add(Scribble);
            // this-> is needed because the local Scribble above hides the member of the same name.
            this->Scribble = Write(Dir, "scribble.bod", Board);
        }
        {
            // Thirty pages of phone photos, six of them taken in turn.
            std::vector<QString> Shots;
            for (int I = 0; I < 6; ++I) {
                // Six 4000 x 3000 JPEGs at quality 85. The page at index P gets shot P mod 6, so
                // index 7 shows photo1, and the thirty pages hold six distinct pictures five times
                // each.
                const QImage Photo = CameraPicture(4000, 3000, Random, I);
                Shots.push_back(Dir.filePath(QStringLiteral("photo%1.jpg").arg(I)));
                Photo.save(Shots.back(), "JPG", 85);
            }
            TWBFile Board;
            for (int P = 0; P < 30; ++P) {
                auto* Picture = new TGraphicMeta;
                Picture->GetGraphic()->LoadPictureFile(Shots[size_t(P) % Shots.size()]);
                // The two points span 1200 x 900 on the page, the same 4:3 shape as the photos.
                Picture->GetPoints()->AddPoint(160, 90);
                Picture->GetPoints()->AddPoint(1360, 990);
                NewPage(Board)->GetMetas()->Add(Picture);
            }
            Photos = Write(Dir, "photos.bod", Board);
        }
        // The large picture is written as a plain file for the insert step, not as a board. Red
        // grows across X and green down Y (at X = 4000, red is 4000 * 255 / 8000 = 127), and a
        // small XOR pattern in blue makes neighbouring pixels differ.
        QImage Large(8000, 6000, QImage::Format_RGB32);
        for (int Y = 0; Y < Large.height(); ++Y) {
            auto* Line = reinterpret_cast<QRgb*>(Large.scanLine(Y));
            for (int X = 0; X < Large.width(); ++X)
                Line[X] = qRgb(X * 255 / Large.width(), Y * 255 / Large.height(), (X ^ Y) & 0x3F);
        }
        LargePicture = Dir.filePath(QStringLiteral("large.png"));
        Large.save(LargePicture, "PNG", 50);
    }
};

// Ms stays -1 unless Step fills it in with the meter's longest gap.
struct TStepResult {
    QString Name;
    double Ms = -1;
    // Mended on another branch; measured all the same.
    const char* Elsewhere = nullptr;
};

class TLesson {
public:
    // FRing is made with no parent and is owned only by the unique_ptr. FFiles is declared before
    // it, so every lesson file is written before the main window is constructed.
    TLesson() : FRing(QVCreate<TMainForm>(nullptr)) {}

    // Returns 1, with no step run, if the main window never becomes exposed or its encoder does
    // not load. Otherwise every step runs in the fixed order below and Run returns 0. The first
    // step opens the board window that every later step reaches through Board(), so it must stay
    // first.
    int Run()
    {
        FRing->show();
        if (!RunUntil([&] { return FRing->windowHandle() && FRing->windowHandle()->isExposed(); }) ||
            !FRing->LoadFFmpeg()) {
            std::fprintf(stderr, "the ring did not show or its encoder did not load\n");
            return 1;
        }
        // Half a second of settling, so startup work still queued is not charged to the first
        // step.
        RunFor(500);
        // Made after startup and kept until Run returns, so boxes raised by any step are answered,
        // but not boxes raised during startup.
        const TBoxAnswerer Boxes;
        Step("board window first shown", nullptr, [&] {
            FRing->ShowBoard();
            // The step ends only when the board window is exposed, so its first paint falls inside
            // the measurement.
            RunUntil([&] { return Board() && Board()->windowHandle() && Board()->windowHandle()->isExposed(); });
        });
        OpenStep("first board open (30-page lesson)", FFiles.Lesson);
        OpenStep("30-page lesson opened again", FFiles.Lesson);
        OpenStep("page of 20,000 strokes opened", FFiles.Strokes);
        OpenStep("brush stroke of 200,000 points opened", FFiles.Brush200k);
        OpenStep("brush stroke of 20,000 points opened", FFiles.Brush20k);
        OpenStep("scribble of 1,000,000 points opened", FFiles.Scribble);
        // On a page of its own, not over the last board's.
        Board()->NextPage();
        RunFor(500);
        Step("large picture inserted (8000 x 6000 PNG)", "pictures", [&] {
            // Inserted at the centre of the canvas. The following second keeps decoding and
            // painting that happen after the call inside the measured span.
            Board()->InsertFiles({FFiles.LargePicture}, {Board()->Canvas->width() / 2, Board()->Canvas->height() / 2});
            RunFor(1000);
        });
        OpenStep("30 photo pages opened", FFiles.Photos, "pictures");
        Step("page index pane over 30 photo pages", "pictures", [&] {
            // Shown, given four seconds to fill with the thirty pages while measured, then hidden
            // so it does not weigh on later steps.
            Board()->ToggleResource();
            RunFor(4000);
            Board()->HideResource();
        });
        RecordStep();
        CameraStep(6);
        Step("target tracking while another client holds the display", nullptr, [&] {
            // Made inside the step, so its five seconds of holding are measured, and its
            // destructor has released the display before Step's closing 300 ms.
            const TDisplayHolder Holder(300, 300);
            RunFor(5000);
        });
        // Measured only when an office can be created and none is running already; otherwise the
        // report has no such step and a line says why.
        if (TPPTInfo::CanCreatePowerPoint() && !TPPTInfo::IsPowerPointRunning())
            Step("slide-show sector's open dialog (shown, a path typed, cancelled)", "slide show",
                 [&] { OpenDialogStep(); });
        else
            std::printf("(the slide-show sector's open dialog is not measured: no office, or one runs already)\n");
        Report();
        return 0;
    }

private:
    // Looked up anew on each call. It is null when the ring has no board window or that window is
    // not a TBoardForm, and steps after the first call through it without checking.
    TBoardForm* Board() const { return qobject_cast<TBoardForm*>(FRing->BoardWindow()); }

    // The 300 ms before the restart keep earlier work out of the step, and the 300 ms after keep
    // the step's tail in. The step's figure is the meter's longest gap over both. A line such as "
    // recording stopped: 42 ms" is printed and flushed at once, so progress shows even if a later
    // step hangs.
    void Step(const QString& AName, const char* AElsewhere, const std::function<void()>& AAct)
    {
        RunFor(300);
        FMeter.Restart();
        AAct();
        RunFor(300);
        FResults.push_back({AName, FMeter.LongestMs(), AElsewhere});
        std::printf("  %s: %.0f ms%s\n", qPrintable(AName), FResults.back().Ms,
                    AElsewhere ? qPrintable(QStringLiteral(" (mended on the %1 branch)").arg(QLatin1String(AElsewhere)))
                               : "");
        std::fflush(stdout);
    }

    // Opened from the board's own command, until the page shows its objects.
    void OpenStep(const QString& AName, const QString& AFile, const char* AElsewhere = nullptr)
    {
        // The lambda captures by reference, which holds because Step calls it before returning.
        Step(AName, AElsewhere, [&] {
            // A file that fails to open is reported, but the step still runs and its stall is
            // recorded.
            if (!Board()->OpenFile(AFile))
                std::fprintf(stderr, "%s did not open\n", qPrintable(AFile));
            TWBController* Controller = Board()->Controller();
            // Painted once, so that a page drawn later is being drawn.
            RunFor(100);
            // Once the current page no longer reports itself as drawing, half a second more lets
            // the painting of its objects finish inside the step.
            RunUntil([&] { return !Controller->PageDrawing(Controller->CurrentPage()); });
            RunFor(500);
        });
    }

    // The recording is started and run for two seconds outside any step, so only stopping it is
    // measured, up to the moment IsRecording turns false. When it fails to start, no step is
    // recorded.
    void RecordStep()
    {
        FRing->ToggleRecording();
        if (!FRing->IsRecording()) {
            std::printf("(the recording is not measured: it did not start)\n");
            return;
        }
        RunFor(2000);
        Step("recording stopped", nullptr, [&] {
            FRing->ToggleRecording();
            RunUntil([&] { return !FRing->IsRecording(); });
        });
    }

    // All cycles fall in one step, so its figure is the longest stall over every open and close.
    // Each cycle waits until the camera window runs and its renderer has produced a frame, shows
    // it for a second, closes it through its own close action, and waits until the ring no longer
    // returns a camera window. The form is looked up afresh each time because the window it
    // returned is gone after a close.
    void CameraStep(int ACycles)
    {
        Step(QStringLiteral("camera opened and closed (%1 times)").arg(ACycles), nullptr, [&] {
            for (int Cycle = 0; Cycle < ACycles; ++Cycle) {
                FRing->ShowVideoCap();
                const auto Form = [&] { return qobject_cast<TVideoCapForm*>(FRing->VideoCapWindow()); };
                RunUntil([&] {
                    return Form() && Form()->GetRunning() && Form()->GetRenderer() &&
                           Form()->GetRenderer()->GetComposer().RenderedFrames() > 0;
                });
                RunFor(1000);
                if (Form())
                    Form()->acClose->trigger();
                RunUntil([&] { return !Form(); });
                RunFor(1000);
            }
        });
    }

    // The dialog is shown, a folder's path typed into its name a key at a time, and it is cancelled.
    void OpenDialogStep()
    {
        QTimer Typist;
        QString Typed = QDir::tempPath() + QStringLiteral("/lesson/");
        int Next = -10;
        Typist.callOnTimeout([&] {
            auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!Dialog || !Dialog->isVisible())
                return;
            if (++Next < 0)
                return;
            QWidget* Focus = QApplication::focusWidget();
            if (Next < Typed.size() && Focus) {
                for (const QEvent::Type Type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    QKeyEvent Key(Type, 0, Qt::NoModifier, Typed.mid(Next, 1));
                    QApplication::sendEvent(Focus, &Key);
                }
            } else if (Next > Typed.size() + 10) {
                Dialog->reject();
            }
        });
        Typist.start(60);
        FRing->OpenPPT();
    }

    // Longest keeps the first step with the highest figure, since a later equal one does not
    // replace it. With AAll false it skips steps marked as mended elsewhere, and either line is
    // left out when no step qualifies.
    void Report()
    {
        const auto Longest = [&](bool AAll) {
            const TStepResult* Found = nullptr;
            for (const TStepResult& Result : FResults)
                if ((AAll || !Result.Elsewhere) && (!Found || Result.Ms > Found->Ms))
                    Found = &Result;
            return Found;
        };
        if (const TStepResult* All = Longest(true))
            std::printf("lesson steps longest main-thread stall ms: %.0f (%s) (target <= 100)\n", All->Ms,
                        qPrintable(All->Name));
        if (const TStepResult* Own = Longest(false))
            std::printf("lesson steps longest main-thread stall ms, without those mended on other branches: %.0f "
                        "(%s)\n",
                        Own->Ms, qPrintable(Own->Name));
    }

    // Members are destroyed in reverse order, so the files and their directory outlive the main
    // window.
    TLessonFiles FFiles;
    std::unique_ptr<TMainForm> FRing;
    TStallMeter FMeter;
    std::vector<TStepResult> FResults;
};

} // namespace

int main(int argc, char** argv)
{
    // The private desktop is entered before the QApplication is constructed, since that is when Qt
    // connects to the display.
    EnterPrivateDesktop("VELORA_LESSON_BENCH_DESKTOP", VELORA_DESKTOP_SCRIPT, {argv[0]});
    // Recordings go there too.
    QTemporaryDir Folder;
    // Folder outlives the application and the lesson, and the recordings saved under it are
    // removed with it.
    UsePrivateProgramFolders(Folder);
    QApplication Application(argc, argv);
    // The desktop of the lesson had a compositor.
    QProcess Compositor;
    // The compositor is started only when it is found on the path, using its xrender backend. It
    // is terminated at the end, with up to five seconds to exit.
    const QString Picom = QStandardPaths::findExecutable(QStringLiteral("picom"));
    if (!Picom.isEmpty())
        Compositor.start(Picom, {QStringLiteral("--backend"), QStringLiteral("xrender")});
    // Recordings, including the one stopped in the lesson, are saved under Records in the private
    // folder.
    AppInfo().GetSettingsInfo()->GetRecordSettings()->SetSavePath(Folder.filePath(QStringLiteral("Records")));
    std::printf("making the lesson's boards and pictures...\n");
    std::fflush(stdout);
    CreateIconsForm();
    TPPTInfo::SetPresentation(std::make_unique<TUnstartedOffice>());
    int Result = 0;
    {
        TLesson Lesson;
        Result = Lesson.Run();
    }
    TPPTInfo::SetPresentation(nullptr);
    FreeIconsForm();
    Compositor.terminate();
    Compositor.waitForFinished(5000);
    return Result;
}
