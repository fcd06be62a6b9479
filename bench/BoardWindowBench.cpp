// The board window as the user meets it: how long its main thread stops answering at a stretch while a
// large board opens, while a panorama is inserted, and while the page list serves a board of 100,000 pages.
// A stall is the longest gap between the ticks of a 5 ms timer on the main thread.

#include "BoardBenchSupport.h"
#include "BoardFrm.h"
#include "DesktopBenchSupport.h"
#include "IconsFrm.h"
#include "PageThumbFram.h"
#include "PageThumbListBox.h"
#include "QVBitmap.h"
#include "QVCreate.h"
#include "WBCanvas.h"
#include "WBController.h"
#include "WBFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// A lesson of 35 pages: 20,000 strokes spread over them and a 12-megapixel camera photo on each of 9.
constexpr int LessonPages = 35;
constexpr int LessonStrokes = 20000;
constexpr int PhotoPages = 9;
constexpr int CameraWidth = 4000, CameraHeight = 3000;
constexpr int PanoramaWidth = 20000, PanoramaHeight = 2000;
constexpr int ListPages = 100000;
// Measure keeps the largest stall and the largest action time over these passes, so each printed
// figure is the worst of three runs.
constexpr int PassCount = 3;

// A camera photo: smooth light and grain, saved as a camera saves it, so that it packs as a photo does.
QString CameraPhoto(const QTemporaryDir& ADir)
{
    // A fresh generator starts from the same fixed seed, so the photo's grain is identical on
    // every run of the benchmark.
    TRandom Random;
    QImage Camera(CameraWidth, CameraHeight, QImage::Format_RGB888);
    for (int Y = 0; Y < CameraHeight; ++Y) {
        uchar* Line = Camera.scanLine(Y);
        for (int X = 0; X < CameraWidth; ++X) {
            // Light runs from 0 to 1. Red and green follow it and blue follows its inverse, so at
            // X = 0 the sine is 0, Light is 0.5 and red is 105 plus a grain of 0 to 15.
            const float Light = 0.5f + 0.5f * std::sin(X * 0.003f) * std::cos(Y * 0.004f);
            const int Grain = int(Random.Next() * 16);
            Line[X * 3] = uchar(std::min(255, int(210 * Light) + Grain));
            Line[X * 3 + 1] = uchar(std::min(255, int(170 * Light) + Grain));
            Line[X * 3 + 2] = uchar(std::min(255, int(120 * (1 - Light)) + Grain));
        }
    }
    const QString Name = ADir.filePath(QStringLiteral("camera.jpg"));
    // Saved as JPEG at quality 80, so the board file carries a compressed photo rather than raw
    // pixels.
    Camera.save(Name, "JPG", 80);
    return Name;
}

QString LessonFile(const QTemporaryDir& ADir)
{
    const QString Photo = CameraPhoto(ADir);
    // Again seeded the same, so the strokes wander along the same paths on every run.
    TRandom Random;
    TWBFile Board;
    for (int PageIndex = 0; PageIndex < LessonPages; ++PageIndex) {
        auto* Page = new TWBPage;
        Board.GetPages()->Add(Page);
        // 20,000 / 35 is 571 remainder 15. Pages 0 to 14 take 572 strokes and pages 15 to 34 take
        // 571, which adds up to exactly LessonStrokes.
        const int Strokes = LessonStrokes / LessonPages + (PageIndex < LessonStrokes % LessonPages ? 1 : 0);
        for (int Stroke = 0; Stroke < Strokes; ++Stroke)
            Page->GetMetas()->Add(Wander<TNormalPenMeta>(Random, 60, 4));
        // The photos sit on every fourth page, the first page among them.
        if (PageIndex % 4 == 0 && PageIndex / 4 < PhotoPages) {
            // Pages 0, 4, …, 32 qualify: nine pages, all below 35, each loading the same JPEG.
            auto* Picture = new TGraphicMeta;
            Picture->GetGraphic()->LoadPictureFile(Photo);
            // The two points are 1000 by 750 apart, the same 4:3 proportion as the 4000 x 3000
            // photo.
            Picture->GetPoints()->AddPoint(100, 100);
            Picture->GetPoints()->AddPoint(1100, 850);
            Page->GetMetas()->Add(Picture);
        }
    }
    const QString Name = ADir.filePath(QStringLiteral("lesson.bod"));
    Board.WriteBoardFile(Name);
    return Name;
}

QString PanoramaFile(const QTemporaryDir& ADir)
{
    // 20,000 x 2,000 pixels at 3 bytes is 120,000,000 bytes of raw image.
    QImage Image(PanoramaWidth, PanoramaHeight, QImage::Format_RGB888);
    for (int Y = 0; Y < PanoramaHeight; ++Y) {
        uchar* Line = Image.scanLine(Y);
        for (int X = 0; X < PanoramaWidth; ++X) {
            // The divisors keep every channel within a byte without wrapping: 19,999 / 80 is 249,
            // 1,999 / 8 is 249 and 21,998 / 90 is 244. This gives smooth gradients across the
            // panorama.
            Line[X * 3] = uchar(X / 80);
            Line[X * 3 + 1] = uchar(Y / 8);
            Line[X * 3 + 2] = uchar((X + Y) / 90);
        }
    }
    const QString Name = ADir.filePath(QStringLiteral("panorama.png"));
    Image.save(Name);
    return Name;
}

std::unique_ptr<TBoardForm> ShownBoard()
{
    std::unique_ptr<TBoardForm> Board(QVCreate<TBoardForm>(nullptr));
    // Sized to the full screen shared with the other board benchmarks, then left to settle so
    // showing it is not part of any measurement.
    Board->resize(ScreenWidth, ScreenHeight);
    Board->show();
    Settle(200);
    return Board;
}

// StallMs is the longest main-thread gap and Ms the longest time the action's own call took, each
// the maximum over all passes.
struct TMeasure {
    double StallMs = 0;
    double Ms = 0;
};

// The longest stall and the time of AAction over the passes, each on a board window of its own, the
// window settling for a while after the action so that what it set off is measured too.
TMeasure Measure(const std::function<void(TBoardForm*)>& APrepare,
                 const std::function<void(TBoardForm*)>& AAction)
{
    TMeasure Result;
    for (int Pass = 0; Pass < PassCount; ++Pass) {
        // A new window each pass, destroyed when the pass ends, so no pass inherits another's
        // board.
        const std::unique_ptr<TBoardForm> Board = ShownBoard();
        if (APrepare)
            APrepare(Board.get());
        // Lets the work set off by the preparation finish before the gaps start being counted.
        Settle(100);
        // Created after the preparation and just before the action, so only gaps from here on
        // count.
        const TTickGaps Gaps;
        QElapsedTimer Timer;
        Timer.start();
        AAction(Board.get());
        // Ms covers only the call itself, while the stall also covers the 500 ms that follow.
        Result.Ms = std::max(Result.Ms, Timer.nsecsElapsed() / 1e6);
        Settle(500);
        Result.StallMs = std::max(Result.StallMs, Gaps.LongestMs());
    }
    return Result;
}

void TurnThroughTheList(TBoardForm* ABoard)
{
    TPageThumbListBox* List = ABoard->PageThumbFrame()->ListBox;
    // The viewport's centre, where the wheel, move and press below all land.
    const QPoint Inside(List->viewport()->width() / 2, List->viewport()->height() / 2);
    // Each step settles for 50 ms, so whatever it sets off runs before the next step begins.
    const auto Step = [&](const std::function<void()>& AStep) {
        AStep();
        Settle(50);
    };
    // Jumps to page 50,000, then 99,999, then past the last with NextPage, then back to the first.
    Step([&] { ABoard->Controller()->SetPageIndex(ListPages / 2); });
    Step([&] { ABoard->Controller()->SetPageIndex(ListPages - 1); });
    Step([&] { ABoard->NextPage(); });
    Step([&] { ABoard->FirstPage(); });
    Step([&] {
        // An angle delta of -600 is five 120-unit notches turned toward the user, which scrolls
        // the list down.
        QWheelEvent Wheel(Inside, List->viewport()->mapToGlobal(Inside), {}, {0, -120 * 5}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(List->viewport(), &Wheel);
    });
    Step([&] { List->verticalScrollBar()->setValue(List->verticalScrollBar()->maximum() / 3); });
    Step([&] {
        // A hover and then a press at the same point, on whichever thumbnail sits at the centre
        // after the scrolling.
        QMouseEvent Move(QEvent::MouseMove, Inside, List->viewport()->mapToGlobal(Inside), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(List->viewport(), &Move);
    });
    Step([&] {
        QMouseEvent Press(QEvent::MouseButtonPress, Inside, List->viewport()->mapToGlobal(Inside),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(List->viewport(), &Press);
    });
}

} // namespace

int main(int argc, char** argv)
{
    // All files the benchmark writes, settings included, live here and go when main returns.
    QTemporaryDir Private;
    // Set before QApplication is constructed, so the offscreen platform and these locations are in
    // force from the start.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_DATA_HOME", Private.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", Private.filePath(QStringLiteral("config")).toUtf8());
    qputenv("VELORA_REGISTRY_FILE", Private.filePath(QStringLiteral("registry.json")).toUtf8());
    qputenv("VELORA_TEST_RUNTIME_DIR", Private.path().toUtf8());
    QApplication Application(argc, argv);
    CreateIconsForm();
    // Line-buffered, so each result line appears as soon as it is printed, even through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // One case when named ("open", "insert", "list"), else all.
    const QString Only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // With no argument every case runs. An unrecognised name runs none.
    const auto Runs = [&Only](const char* ACase) { return Only.isEmpty() || Only == QLatin1String(ACase); };

    if (Runs("open")) {
        // The lesson is built and written before any timing starts.
        const QString Lesson = LessonFile(Private);
        std::printf(
            "lesson: %d pages, %d strokes, a %d x %d photo (JPEG of %lld bytes) on %d pages; file %lld "
            "bytes\n",
            LessonPages, LessonStrokes, CameraWidth, CameraHeight,
            static_cast<long long>(QFile(Private.filePath(QStringLiteral("camera.jpg"))).size()), PhotoPages,
            static_cast<long long>(QFile(Lesson).size()));
        const auto OpenLesson = [&](TBoardForm* ABoard) { ABoard->OpenFile(Lesson); };
        // An empty preparation is skipped by Measure.
        const TMeasure Fresh = Measure({}, OpenLesson);
        // The lesson again over itself: the board it replaces goes too.
        const TMeasure Again = Measure(OpenLesson, OpenLesson);
        std::printf("board open longest main-thread stall ms: %.0f (target <= 100; into a new board %.0f, over "
                    "the open lesson %.0f); board open ms: %.0f\n",
                    std::max(Fresh.StallMs, Again.StallMs), Fresh.StallMs, Again.StallMs,
                    std::max(Fresh.Ms, Again.Ms));
    }

    if (Runs("insert")) {
        const QString Panorama = PanoramaFile(Private);
        const TMeasure Insert = Measure({}, [&](TBoardForm* ABoard) {
            ABoard->InsertFiles({Panorama},
                                QPoint(ABoard->Canvas->width() / 2, ABoard->Canvas->height() / 2));
        });
        std::printf(
            "picture insert longest main-thread stall ms: %.0f (target <= 100; a %d x %d PNG); insert ms: "
            "%.0f\n",
            Insert.StallMs, PanoramaWidth, PanoramaHeight, Insert.Ms);
    }

    if (Runs("list")) {
        // Filled in the preparation, outside the timing, and handed over in the action. Each pass
        // builds it afresh because the previous pass moved it away.
        std::unique_ptr<TWBFile> Pages;
        const TMeasure List = Measure(
            [&Pages](TBoardForm* ABoard) {
                ABoard->ToggleResource();
                Pages = std::make_unique<TWBFile>();
                for (int I = 0; I < ListPages; ++I)
                    Pages->GetPages()->Add(new TWBPage);
            },
            [&Pages](TBoardForm* ABoard) {
                // Ownership passes to the board, leaving Pages empty until the next pass's
                // preparation refills it.
                ABoard->SetDocument(std::move(Pages));
                Settle(50);
                TurnThroughTheList(ABoard);
            });
        // Only the stall is reported for the list; its action time is not printed.
        std::printf("page list longest stall ms (100,000 pages): %.0f (target <= 100)\n", List.StallMs);
    }
    // Paired with CreateIconsForm and called while the application still exists.
    FreeIconsForm();
    return 0;
}
