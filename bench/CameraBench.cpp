#include "BenchSupport.h"
#include "MjpegDecoder.h"
#include "MyVideoRenderer.h"
#include "SyntheticDevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <vector>

// The camera's frame path at 1920 x 1080: a YUYV frame turned a quarter, zoomed 2 and composed into a
// 1920 x 1080 back buffer, against memcpy of the bytes that path writes; an MJPEG frame through decoding and
// the same path, against libavcodec's decoding alone. With --synthetic-run=SECONDS it instead streams the
// synthetic camera at 30 frames per second into a shown renderer and reports the dropped frames.
namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

struct TFixture {
    std::vector<std::uint8_t> Yuyv = std::vector<std::uint8_t>(std::size_t(Width) * Height * 2);
    std::vector<std::uint8_t> Source = std::vector<std::uint8_t>(std::size_t(Width) * Height * 4);
    std::vector<std::uint8_t> Target = std::vector<std::uint8_t>(std::size_t(Width) * Height * 4);
    QByteArray Jpeg;
    TMyVideoRenderer Renderer;

    TFixture()
    {
        TSyntheticDevice::MakeFrame(Width, Height, 7, 128, Yuyv.data());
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

    TCaptureFrame YuyvFrame() const
    {
        TCaptureFrame Frame;
        Frame.PixelFormat = cpfYUYV;
        Frame.Width = Width;
        Frame.Height = Height;
        Frame.Planes[0] = Yuyv.data();
        Frame.Strides[0] = Width * 2;
        Frame.Size = Yuyv.size();
        return Frame;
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
    const TCaptureFrame Frame = F.YuyvFrame();
    for (auto _ : AState)
        F.Renderer.DoRenderSample(Frame);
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

} // namespace

int main(int argc, char** argv)
{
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
