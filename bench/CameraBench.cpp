#include "BenchSupport.h"
#include "DesktopBenchSupport.h"
#include "IconsFrm.h"
#include "MainFrm.h"
#include "MjpegDecoder.h"
#include "MyVideoRenderer.h"
#include "SyntheticDevice.h"
#include "Velorafn.h"
#include "VideoCapFrm.h"
#include "X11XTest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

// The camera's frame path at 1920 x 1080: a YUYV frame turned a quarter, zoomed 2 and composed into a
// 1920 x 1080 back buffer, against memcpy of the bytes that path writes; an MJPEG frame through decoding and
// the same path, against libavcodec's decoding alone. With --synthetic-run=SECONDS it instead streams the
// synthetic camera at 30 frames per second into a shown renderer and reports the dropped frames.
// With --window-shown[=RUNS] it starts a private desktop (scripts/x11-test-env) and times a click on the
// ring's Camera sector until the camera window's first paint, with the synthetic 1280 x 720 camera, against
// the same click showing a bare maximised window.
namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

struct TFixture {
    std::vector<std::uint8_t> Yuyv;
    TCaptureFrame YuyvFrame = TSyntheticDevice::PatternFrame(Width, Height, 7, 128, Yuyv);
    std::vector<std::uint8_t> Source = std::vector<std::uint8_t>(std::size_t(Width) * Height * 4);
    std::vector<std::uint8_t> Target = std::vector<std::uint8_t>(std::size_t(Width) * Height * 4);
    QByteArray Jpeg;
    TMyVideoRenderer Renderer;

    TFixture()
    {
        QImage Picture(Width, Height, QImage::Format_RGB32);
        for (int Y = 0; Y < Height; ++Y)
            for (int X = 0; X < Width; ++X)
                Picture.setPixel(X, Y, qRgb(X * 255 / Width, Y * 255 / Height, (X ^ Y) & 0xFF));
        TQVBitmap Bitmap;
        Bitmap.Assign(Picture);
        Bitmap.AssignToJPEG(Jpeg);
        Renderer.SetMediaType({0, Width, Height, 16, 1, 30});
        Renderer.VideoWindow()->resize(Width, Height);
        Renderer.VideoResize();
        Renderer.SetRotateAngle(1);
        Renderer.SetZoomRate(2.0f);
    }
};

TFixture& Fixture()
{
    static TFixture Instance;
    return Instance;
}

void CameraFrame(benchmark::State& AState)
{
    TFixture& F = Fixture();
    for (auto _ : AState)
        F.Renderer.DoRenderSample(F.YuyvFrame);
}

void MemcpyFloor(benchmark::State& AState)
{
    TFixture& F = Fixture();
    for (auto _ : AState) {
        std::memcpy(F.Target.data(), F.Source.data(), F.Target.size());
        benchmark::ClobberMemory();
    }
}

void MjpegFrame(benchmark::State& AState)
{
    TFixture& F = Fixture();
    TMjpegDecoder Decoder;
    TCaptureFrame Frame;
    for (auto _ : AState) {
        if (!Decoder.Decode(reinterpret_cast<const std::uint8_t*>(F.Jpeg.constData()), std::size_t(F.Jpeg.size()), Frame))
            AState.SkipWithError("decode failed");
        F.Renderer.DoRenderSample(Frame);
    }
}

void MjpegDecode(benchmark::State& AState)
{
    TFixture& F = Fixture();
    TMjpegDecoder Decoder;
    TCaptureFrame Frame;
    for (auto _ : AState)
        if (!Decoder.Decode(reinterpret_cast<const std::uint8_t*>(F.Jpeg.constData()), std::size_t(F.Jpeg.size()), Frame))
            AState.SkipWithError("decode failed");
}

BENCHMARK(CameraFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5);
BENCHMARK(MemcpyFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5);
BENCHMARK(MjpegFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5);
BENCHMARK(MjpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5);

// Shows the usual table and keeps each benchmark's best time per pass over its repetitions: on a loaded
// machine other programs only ever add time, to the path and to its reference alike but not at the same
// moments.
class TBestTimeReporter : public benchmark::ConsoleReporter {
public:
    TBestTimeReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& AReports) override
    {
        for (const Run& Report : AReports) {
            if (Report.error_occurred || Report.run_type != Run::RT_Iteration || Report.iterations == 0)
                continue;
            const double Seconds = Report.real_accumulated_time / double(Report.iterations);
            const auto Known = FSeconds.find(Report.run_name.function_name);
            if (Known == FSeconds.end() || Seconds < Known->second)
                FSeconds[Report.run_name.function_name] = Seconds;
        }
        ConsoleReporter::ReportRuns(AReports);
    }

    // Best time per pass of AOurs over APeer's; 0 when either did not run.
    double Ratio(const char* AOurs, const char* APeer) const
    {
        const auto Ours = FSeconds.find(AOurs);
        const auto Peer = FSeconds.find(APeer);
        return Ours == FSeconds.end() || Peer == FSeconds.end() || Peer->second <= 0 ? 0 : Ours->second / Peer->second;
    }

private:
    std::map<std::string, double> FSeconds;
};

// The synthetic camera at 30 frames per second into a shown renderer for ASeconds, the main loop painting.
int SyntheticRun(int ASeconds)
{
    TMyVideoRenderer Renderer;
    Renderer.SetMediaType({0, Width, Height, 16, 1, 30});
    Renderer.VideoWindow()->resize(Width, Height);
    Renderer.SetZoomRate(1.0f);
    Renderer.Active();
    TSyntheticDevice Device(Width, Height, 30);
    Device.Start(Device.Formats().front(), [&](const TCaptureFrame& AFrame) { Renderer.DoRenderSample(AFrame); }, {});
    QTimer::singleShot(ASeconds * 1000, qApp, &QCoreApplication::quit);
    QApplication::exec();
    Device.Stop();
    std::printf("synthetic camera %d x %d at 30 fps for %d s: %llu frames delivered, %llu dropped, %llu rendered\n",
                Width, Height, ASeconds, static_cast<unsigned long long>(Device.DeliveredFrames()),
                static_cast<unsigned long long>(Device.DroppedFrames()),
                static_cast<unsigned long long>(Renderer.GetComposer().RenderedFrames()));
    return 0;
}

// Milliseconds from AClick until the first paint of a window that AIsWindow picks; below 0 when none painted
// within ten seconds.
class TFirstPaint : public QObject {
public:
    double Measure(const std::function<void()>& AClick, const std::function<bool(QWidget*)>& AIsWindow)
    {
        FIsWindow = AIsWindow;
        FPainted = -1;
        QElapsedTimer Clock;
        qApp->installEventFilter(this);
        Clock.start();
        FClock = &Clock;
        AClick();
        while (FPainted < 0 && Clock.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        qApp->removeEventFilter(this);
        return FPainted;
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        auto* Widget = qobject_cast<QWidget*>(AWatched);
        if (AEvent->type() == QEvent::Paint && FPainted < 0 && Widget && FIsWindow(Widget->window()))
            FPainted = double(FClock->nsecsElapsed()) / 1e6;
        return false;
    }

private:
    std::function<bool(QWidget*)> FIsWindow;
    QElapsedTimer* FClock = nullptr;
    double FPainted = -1;
};

bool WaitUntil(const std::function<bool()>& ACondition, int AMilliseconds = 10000)
{
    QElapsedTimer Clock;
    Clock.start();
    while (!ACondition()) {
        if (Clock.elapsed() > AMilliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    const size_t Middle = AValues.size() / 2;
    return AValues.size() % 2 ? AValues[Middle] : (AValues[Middle - 1] + AValues[Middle]) / 2;
}

// The ring's Camera sector clicked through the X server, until the camera window's first paint, against the
// same click showing a bare maximised window instead, in turns; each camera window streams a moment and is
// closed before the next run.
int WindowShownRun(int ARuns)
{
    CreateIconsForm();
    std::unique_ptr<TMainForm> Ring(QVCreate<TMainForm>(nullptr));
    Ring->show();
    // Painted, and the encoder loaded, as it is before the user's first click.
    if (!WaitUntil([&] { return Ring->windowHandle()->isExposed(); })) {
        std::fprintf(stderr, "the ring did not show\n");
        return 1;
    }
    if (!Ring->LoadFFmpeg()) {
        std::fprintf(stderr, "the encoder's libraries did not load\n");
        return 1;
    }
    Settle(500);
    // The pointer rests on the sector before the press, as the user's hand does: the ring has lit the sector
    // and shown its hint by then.
    const QPoint Sector = Ring->mapToGlobal(Ring->Sector(mbiVideoCap).IconCenter);
    const auto Hover = [Sector] {
        TX11XTest::MoveTo(Sector + QPoint(0, -8));
        Settle(100);
        TX11XTest::MoveTo(Sector);
        Settle(400);
    };
    const auto Click = [] { TX11XTest::Press(1) && TX11XTest::Release(1); };
    std::unique_ptr<QWidget> Bare;
    const auto ShowBare = [&] {
        Bare = std::make_unique<QWidget>();
        Bare->setWindowFlag(Qt::FramelessWindowHint);
        Bare->setWindowState(Qt::WindowMaximized);
        TVelorafn::BringToFront(Bare.get());
    };
    TFirstPaint Watch;
    std::vector<double> Camera, Reference;
    for (int Run = 0; Run < ARuns; ++Run) {
        Ring->SetButtonAction(mbiVideoCap, [&] { Ring->ShowVideoCap(); });
        Hover();
        const double CameraMs =
            Watch.Measure(Click, [](QWidget* AWindow) { return qobject_cast<TVideoCapForm*>(AWindow); });
        // Streaming before it goes: the device start belongs to the window's opening too.
        const auto Form = [&] { return qobject_cast<TVideoCapForm*>(Ring->VideoCapWindow()); };
        if (!WaitUntil([&] { return Form() && Form()->GetRunning() && Form()->GetRenderer()->GetComposer().RenderedFrames() > 0; })) {
            std::fprintf(stderr, "the synthetic camera did not stream\n");
            return 1;
        }
        Form()->acClose->trigger();
        WaitUntil([&] { return !Form(); });
        Settle(200);
        Ring->SetButtonAction(mbiVideoCap, ShowBare);
        Hover();
        const double BareMs = Watch.Measure(Click, [&](QWidget* AWindow) { return AWindow == Bare.get(); });
        Bare.reset();
        Settle(200);
        if (CameraMs < 0 || BareMs < 0) {
            std::fprintf(stderr, "a window did not paint\n");
            return 1;
        }
        Camera.push_back(CameraMs);
        Reference.push_back(BareMs);
    }
    const double CameraMedian = Median(Camera), BareMedian = Median(Reference);
    std::printf("target: camera window shown ms <= 150\n");
    std::printf("camera window shown ms: %.0f (median of %d, first %.0f, slowest %.0f)\n", CameraMedian, ARuns,
                Camera.front(), *std::max_element(Camera.begin(), Camera.end()));
    std::printf("bare maximised window shown ms: %.0f\n", BareMedian);
    std::printf("camera window shown ratio vs bare window: %.2f\n", CameraMedian / BareMedian);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (int I = 1; I < argc; ++I)
        if (std::strncmp(argv[I], "--window-shown", 14) == 0) {
            const int Runs = argv[I][14] == '=' ? std::max(1, std::atoi(argv[I] + 15)) : 9;
            EnterPrivateDesktop("VELORA_CAMERA_BENCH_DESKTOP", VELORA_DESKTOP_SCRIPT, argv[0],
                                "--window-shown=" + QByteArray::number(Runs));
            QTemporaryDir Folder;
            UsePrivateSettings(Folder);
            qputenv("VELORA_SYNTHETIC_CAMERA", "1280x720");
            QApplication Application(argc, argv);
            return WindowShownRun(Runs);
        }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    for (int I = 1; I < argc; ++I)
        if (std::strncmp(argv[I], "--synthetic-run=", 16) == 0)
            return SyntheticRun(std::atoi(argv[I] + 16));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Fixture();
    TBestTimeReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    std::printf("\ntargets: camera frame <= 2.5, mjpeg frame <= 1.5 (best pass of five repetitions each)\n");
    std::printf("camera frame ratio vs memcpy floor: %.2f\n", Reporter.Ratio("CameraFrame", "MemcpyFloor"));
    std::printf("mjpeg frame ratio vs decode alone: %.2f\n", Reporter.Ratio("MjpegFrame", "MjpegDecode"));
    benchmark::Shutdown();
    return 0;
}
