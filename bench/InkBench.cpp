#include "BenchSupport.h"
#include "WBController.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A full-screen board: handwriting all over it, and one photo that the drag benchmarks move.
constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;
constexpr int StrokePointCount = 20;
constexpr int SmallPage = 1000;
constexpr int LargePage = 20000;
// A stroke starts afresh now and then, as a writer's do.
constexpr int MovesPerStroke = 500;

class TRandom {
public:
    // In [0, 1).
    float Next()
    {
        FState = FState * 1664525u + 1013904223u;
        return float(FState >> 8) / float(1 << 24);
    }

private:
    quint32 FState = 2024;
};

// A surface as the canvas is one: a back buffer that a repaint paints through the controller.
class TBenchHost : public IWBControllerHost {
public:
    QImage* PaintTarget() override { return &Buffer; }
    void SetBoardCursor(TCursor ACursor) override {}
    void Invalidate() override {}
    void Repaint() override
    {
        QPainter Painter(&Buffer);
        Controller->Paint(Painter, Buffer.rect(), true, true);
    }
    void Flush(const QRect& ARect) override {}
    QPoint ScreenOffset() override { return {}; }

    QImage Buffer{ScreenWidth, ScreenHeight, QImage::Format_ARGB32_Premultiplied};
    TWBController* Controller = nullptr;
};

struct TBoard {
    TBenchHost Host;
    TWBController Controller{&Host};
    TGraphicMeta* Photo = nullptr;
};

// A board of that many strokes, painted once, with its photo in the middle; made once for each size.
TBoard& Board(int AStrokes)
{
    static std::map<int, std::unique_ptr<TBoard>> Boards;
    std::unique_ptr<TBoard>& Board = Boards[AStrokes];
    if (Board)
        return *Board;
    Board = std::make_unique<TBoard>();
    Board->Host.Controller = &Board->Controller;
    TWBPage* Page = Board->Controller.CurrentPage();
    TRandom Random;
    for (int I = 0; I < AStrokes; ++I) {
        auto* Stroke = new TNormalPenMeta;
        Stroke->GetPen()->SetColor(0xFF000000 | TGPColor(Random.Next() * 0xFFFFFF));
        Stroke->GetPen()->SetWidth(2 + Random.Next() * 4);
        float X = Random.Next() * ScreenWidth;
        float Y = Random.Next() * ScreenHeight;
        for (int P = 0; P < StrokePointCount; ++P) {
            Stroke->GetPoints()->AddPoint(X, Y);
            X += Random.Next() * 12 - 6;
            Y += Random.Next() * 12 - 6;
        }
        // The photo lies among the strokes: some under it, some over it.
        if (I == AStrokes / 2) {
            Board->Photo = new TGraphicMeta;
            QImage Image(640, 480, QImage::Format_RGB32);
            Image.fill(Qt::darkCyan);
            Board->Photo->GetGraphic()->Assign(Image);
            Board->Photo->GetPoints()->AddPoint(640, 300);
            Board->Photo->GetPoints()->AddPoint(1280, 780);
            Page->GetMetas()->Add(Board->Photo);
        }
        Page->GetMetas()->Add(Stroke);
    }
    Board->Host.Repaint();
    return *Board;
}

// Time of each move, for the medians.
std::map<std::string, std::vector<double>>& MoveTimes()
{
    static std::map<std::string, std::vector<double>> Times;
    return Times;
}

double Median(std::vector<double> ATimes)
{
    if (ATimes.empty())
        return 0;
    std::nth_element(ATimes.begin(), ATimes.begin() + ATimes.size() / 2, ATimes.end());
    return ATimes[ATimes.size() / 2];
}

// The pen's path: a zigzag across the screen, a few pixels a move.
QPoint PenPoint(int AMove)
{
    const int Step = AMove % 400;
    return {200 + Step * 3, 400 + (AMove / 400 % 2 == 0 ? Step % 20 : 20 - Step % 20) * 2};
}

void PenMove(benchmark::State& AState)
{
    TBoard& B = Board(int(AState.range(0)));
    TWBController& C = B.Controller;
    C.SetPenWidth(3);
    C.SetPenColor(0xFFFF0000);
    std::vector<double>& Times = MoveTimes()["PenMove/" + std::to_string(AState.range(0))];
    int Move = 0;
    QElapsedTimer Timer;
    for (auto _ : AState) {
        if (Move % MovesPerStroke == 0) {
            // The right button drops the stroke, so the page stays as it is.
            C.MouseUp(Qt::RightButton, Qt::NoModifier, 0, 0);
            C.SetTool(wtNormalPen);
            const QPoint Start = PenPoint(Move);
            C.MouseDown(Qt::LeftButton, Qt::NoModifier, Start.x(), Start.y());
        }
        const QPoint P = PenPoint(++Move);
        Timer.start();
        C.MouseMove(Qt::NoModifier, P.x(), P.y());
        const double Seconds = double(Timer.nsecsElapsed()) * 1e-9;
        AState.SetIterationTime(Seconds);
        Times.push_back(Seconds);
    }
    C.MouseUp(Qt::RightButton, Qt::NoModifier, 0, 0);
}

// The reference: the same segments drawn with a plain QPainter on the same buffer.
void PlainLine(benchmark::State& AState)
{
    QImage Buffer(ScreenWidth, ScreenHeight, QImage::Format_ARGB32_Premultiplied);
    Buffer.fill(Qt::black);
    std::vector<double>& Times = MoveTimes()["PlainLine"];
    int Move = 0;
    QElapsedTimer Timer;
    for (auto _ : AState) {
        const QPoint From = PenPoint(Move);
        const QPoint To = PenPoint(++Move);
        Timer.start();
        {
            QPainter Painter(&Buffer);
            Painter.setRenderHint(QPainter::Antialiasing);
            Painter.setPen(QPen(QColor(255, 0, 0), 3));
            Painter.drawLine(From, To);
        }
        const double Seconds = double(Timer.nsecsElapsed()) * 1e-9;
        AState.SetIterationTime(Seconds);
        Times.push_back(Seconds);
    }
}

// A move of the photo by the select tool: each one repaints the surface.
void DragMove(benchmark::State& AState)
{
    TBoard& B = Board(int(AState.range(0)));
    TWBController& C = B.Controller;
    C.SetTool(wtSelect);
    C.CurrentPage()->Selection()->Clear();
    // On the body, away from the centre handle that a selected photo shows.
    const TGPPointF Center = B.Photo->GetCenter();
    const QPoint Start(int(Center.X) + 100, int(Center.Y) + 60);
    C.MouseMove(Qt::NoModifier, Start.x(), Start.y());
    C.MouseDown(Qt::LeftButton, Qt::NoModifier, Start.x(), Start.y());
    // The first move draws the layers under and over the photo.
    C.MouseMove(Qt::NoModifier, Start.x() + 1, Start.y());
    std::vector<double>& Times = MoveTimes()["DragMove/" + std::to_string(AState.range(0))];
    int Move = 0;
    QElapsedTimer Timer;
    for (auto _ : AState) {
        const int Offset = ++Move % 40 < 20 ? Move % 20 : 20 - Move % 20;
        Timer.start();
        C.MouseMove(Qt::NoModifier, Start.x() + Offset, Start.y() + Offset / 2);
        const double Seconds = double(Timer.nsecsElapsed()) * 1e-9;
        AState.SetIterationTime(Seconds);
        Times.push_back(Seconds);
    }
    // Back where it began: the page keeps no record of the benchmark.
    C.MouseUp(Qt::LeftButton, Qt::NoModifier, Start.x(), Start.y());
}

BENCHMARK(PenMove)->Arg(SmallPage)->Arg(LargePage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLine)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(DragMove)->Arg(SmallPage)->Arg(LargePage)->UseManualTime()->Unit(benchmark::kMicrosecond);

double MedianRatio(const std::string& AOurs, const std::string& APeer)
{
    const double Peer = Median(MoveTimes()[APeer]);
    return Peer > 0 ? Median(MoveTimes()[AOurs]) / Peer : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Painting on images needs the font and platform set-up of an application, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication Application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("pages of %d and %d strokes of %d points and one photo of 640 x 480, on %d x %d\n", SmallPage,
                LargePage, StrokePointCount, ScreenWidth, ScreenHeight);
    TTimeRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const std::string Small = std::to_string(SmallPage);
    const std::string Large = std::to_string(LargePage);
    std::printf("\ntargets: pen move ratio <= 1.1, drag move ratio <= 1.2, pen move per segment <= 3\n");
    std::printf("pen move ratio 20k/1k: %.2f\n", MedianRatio("PenMove/" + Large, "PenMove/" + Small));
    std::printf("drag move ratio 20k/1k: %.2f\n", MedianRatio("DragMove/" + Large, "DragMove/" + Small));
    std::printf("pen move per segment vs plain QPainter line: %.2f\n",
                MedianRatio("PenMove/" + Large, "PlainLine"));
    benchmark::Shutdown();
    return 0;
}
