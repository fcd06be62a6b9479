// Thumbnails of a folder of large photos: the thumbnail list (decoding on its loader, results handed to the
// main thread) against the same library decoding the same files at the same reduced scale alone; and how
// long the main thread is kept busy at a stretch while the thumbnails arrive.

#include "BenchSupport.h"
#include "QVBitmap.h"
#include "ThumbImageList.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <FreeImage.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int FileCount = 100;
constexpr int PhotoWidth = 4000, PhotoHeight = 3000;
constexpr int PassCount = 3;

// A photo-like picture: gradients with fine detail, different for every file, so each one costs a real
// decode.
QImage Photo(int ASeed)
{
    QImage Image(PhotoWidth, PhotoHeight, QImage::Format_RGB888);
    for (int Y = 0; Y < PhotoHeight; ++Y) {
        uchar* Line = Image.scanLine(Y);
        for (int X = 0; X < PhotoWidth; ++X) {
            const unsigned Noise = (unsigned(X) * 2654435761u ^ unsigned(Y + ASeed) * 40503u) >> 27;
            Line[3 * X] = uchar((X / 16 + ASeed * 7) + Noise);
            Line[3 * X + 1] = uchar((Y / 12) + Noise);
            Line[3 * X + 2] = uchar(((X + Y) / 24 + ASeed * 3) ^ Noise);
        }
    }
    return Image;
}

struct TFixture {
    QTemporaryDir Dir;
    QStringList Files;
    double LongestStallMs = 0;
    double IconStageMs = 0;
};

TFixture& Fixture()
{
    static TFixture* Instance = [] {
        auto* F = new TFixture;
        for (int I = 0; I < FileCount; ++I) {
            const QString Name = F->Dir.filePath(QStringLiteral("photo%1.jpg").arg(I, 3, 10, QLatin1Char('0')));
            TQVBitmap Bitmap;
            Bitmap.Assign(Photo(I));
            Bitmap.SaveToFile(Name);
            F->Files.append(Name);
        }
        return F;
    }();
    return *Instance;
}

// Times the busy stretches of the main loop: from waking up to going to sleep again.
class TStallMeter {
public:
    TStallMeter()
    {
        QAbstractEventDispatcher* Dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(Dispatcher, &QAbstractEventDispatcher::awake, &FContext, [this] { FTimer.start(); });
        QObject::connect(Dispatcher, &QAbstractEventDispatcher::aboutToBlock, &FContext, [this] {
            if (FTimer.isValid())
                FLongestMs = std::max(FLongestMs, FTimer.nsecsElapsed() / 1e6);
        });
    }
    double LongestMs() const { return FLongestMs; }

private:
    QObject FContext;
    QElapsedTimer FTimer;
    double FLongestMs = 0;
};

void ThumbnailList(benchmark::State& AState)
{
    TFixture& F = Fixture();
    for (auto Pass : AState) {
        TThumbImageList List;
        int Arrived = 0;
        QObject::connect(&List, &TThumbImageList::ImageChanged, [&] { ++Arrived; });
        QElapsedTimer Icons;
        Icons.start();
        for (const QString& File : F.Files)
            List.GetImageIndex(File);
        F.IconStageMs = std::max(F.IconStageMs, Icons.nsecsElapsed() / 1e6);
        const TStallMeter Meter;
        while (Arrived < FileCount)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        F.LongestStallMs = std::max(F.LongestStallMs, Meter.LongestMs());
    }
}

void DecodeAlone(benchmark::State& AState)
{
    TFixture& F = Fixture();
    for (auto Pass : AState)
        for (const QString& File : F.Files) {
            FIBITMAP* Image = FreeImage_Load(FIF_JPEG, QFile::encodeName(File).constData(), 64 << 16);
            benchmark::DoNotOptimize(Image);
            FreeImage_Unload(Image);
        }
}

BENCHMARK(ThumbnailList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(PassCount);
BENCHMARK(DecodeAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(PassCount);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("%d JPEG files of %d x %d\n", FileCount, PhotoWidth, PhotoHeight);
    Fixture();
    TTimeRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const double Ratio = Reporter.Ratio("DecodeAlone", "ThumbnailList");
    std::printf("\ntarget: thumbnails per second vs decode alone >= 0.8\n");
    std::printf("icons for %d files, longest pass: %.1f ms\n", FileCount, Fixture().IconStageMs);
    std::printf("main thread's longest stall while the thumbnails load: %.2f ms\n", Fixture().LongestStallMs);
    std::printf("thumbnails per second vs decode alone: %.2f\n", Ratio);
    benchmark::Shutdown();
    return 0;
}
