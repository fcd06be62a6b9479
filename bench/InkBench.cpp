#include "BenchSupport.h"
#include "BoardBenchSupport.h"
#include "WBController.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A full-screen board: handwriting all over it, and one photo that the drag benchmarks move.
constexpr int StrokePointCount = 20;
constexpr int SmallPage = 1000;
constexpr int LargePage = 20000;
// A stroke starts afresh now and then, as a writer's do.
constexpr int MovesPerStroke = 500;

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

// This thread's processor time: the machine's other work barely moves it, as it moves the clock.
double ThreadSeconds()
{
    timespec Now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
    return double(Now.tv_sec) + double(Now.tv_nsec) * 1e-9;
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

// One pen move on the page of that many strokes, timed; a stroke starts afresh now and then.
double PenStep(int AStrokes, int AMove)
{
    TWBController& C = Board(AStrokes).Controller;
    if (AMove % MovesPerStroke == 0) {
        // The right button drops the stroke, so the page stays as it is.
        C.MouseUp(Qt::RightButton, Qt::NoModifier, 0, 0);
        C.SetTool(wtNormalPen);
        C.SetPenWidth(3);
        C.SetPenColor(0xFFFF0000);
        const QPoint Start = PenPoint(AMove);
        C.MouseDown(Qt::LeftButton, Qt::NoModifier, Start.x(), Start.y());
    }
    const QPoint P = PenPoint(AMove + 1);
    const double Began = ThreadSeconds();
    C.MouseMove(Qt::NoModifier, P.x(), P.y());
    return ThreadSeconds() - Began;
}

// The small and the large page take turns, so that both see the machine as it is at that moment.
void PenMove(benchmark::State& AState)
{
    std::vector<double>& Small = MoveTimes()["PenMove/small"];
    std::vector<double>& Large = MoveTimes()["PenMove/large"];
    int Move = 0;
    for (auto _ : AState) {
        Small.push_back(PenStep(SmallPage, Move));
        Large.push_back(PenStep(LargePage, Move));
        AState.SetIterationTime(Small.back() + Large.back());
        ++Move;
    }
    Board(SmallPage).Controller.MouseUp(Qt::RightButton, Qt::NoModifier, 0, 0);
    Board(LargePage).Controller.MouseUp(Qt::RightButton, Qt::NoModifier, 0, 0);
}

// The reference: the same segments drawn with a plain QPainter on the same buffer.
void PlainLine(benchmark::State& AState)
{
    QImage Buffer(ScreenWidth, ScreenHeight, QImage::Format_ARGB32_Premultiplied);
    Buffer.fill(Qt::black);
    std::vector<double>& Times = MoveTimes()["PlainLine"];
    int Move = 0;
    for (auto _ : AState) {
        const QPoint From = PenPoint(Move);
        const QPoint To = PenPoint(++Move);
        const double Began = ThreadSeconds();
        {
            QPainter Painter(&Buffer);
            Painter.setRenderHint(QPainter::Antialiasing);
            Painter.setPen(QPen(QColor(255, 0, 0), 3));
            Painter.drawLine(From, To);
        }
        const double Seconds = ThreadSeconds() - Began;
        AState.SetIterationTime(Seconds);
        Times.push_back(Seconds);
    }
}

// A long stroke and a short one drawn in circles round the middle of the page, 100 moves a turn: the cost of
// a move must not grow with the stroke.
constexpr int ShortStroke = 50;
constexpr int LongStroke = 5000;

QPoint CirclePoint(int AMove)
{
    const double Angle = AMove * 2 * 3.14159265358979 / 100;
    const double Radius = 150 + 40 * std::sin(AMove * 0.013);
    return {960 + int(std::lround(Radius * std::cos(Angle))), 540 + int(std::lround(Radius * std::sin(Angle)))};
}

struct TLongStroke {
    TWBTool Tool;
    int Length;
    int Points = 0;
};

// One timed move on a stroke of the tool of about ALength points, on its own board.
double LongStrokeStep(TLongStroke& AStroke, int AStrokes)
{
    TWBController& C = Board(AStrokes).Controller;
    // A tenth more and the stroke starts afresh, grown again untimed to its length.
    if (AStroke.Points == 0 || AStroke.Points >= AStroke.Length + AStroke.Length / 10) {
        C.MouseUp(Qt::RightButton, Qt::NoModifier, 0, 0);
        C.SetTool(AStroke.Tool);
        C.SetPenWidth(16);
        C.SetPenColor(AStroke.Tool == wtAlphaPen ? 0x80FFFF00 : 0xFF2040C0);
        const QPoint Start = CirclePoint(0);
        C.MouseDown(Qt::LeftButton, Qt::NoModifier, Start.x(), Start.y());
        for (AStroke.Points = 1; AStroke.Points < AStroke.Length; ++AStroke.Points) {
            const QPoint P = CirclePoint(AStroke.Points);
            C.MouseMove(Qt::NoModifier, P.x(), P.y());
        }
    }
    const QPoint P = CirclePoint(AStroke.Points++);
    const double Began = ThreadSeconds();
    C.MouseMove(Qt::NoModifier, P.x(), P.y());
    return ThreadSeconds() - Began;
}

// The short and the long stroke take turns, each on a board of its own.
void LongStrokeMove(benchmark::State& AState, TWBTool ATool, const std::string& AName)
{
    TLongStroke Short{ATool, ShortStroke}, Long{ATool, LongStroke};
    std::vector<double>& ShortTimes = MoveTimes()[AName + "/short"];
    std::vector<double>& LongTimes = MoveTimes()[AName + "/long"];
    for (auto _ : AState) {
        ShortTimes.push_back(LongStrokeStep(Short, SmallPage));
        LongTimes.push_back(LongStrokeStep(Long, SmallPage + 1));
        AState.SetIterationTime(ShortTimes.back() + LongTimes.back());
    }
    for (const int Strokes : {SmallPage, SmallPage + 1})
        Board(Strokes).Controller.MouseUp(Qt::RightButton, Qt::NoModifier, 0, 0);
}

void BrushMove(benchmark::State& AState)
{
    LongStrokeMove(AState, wtPaiPen, "BrushMove");
}

void HighlighterMove(benchmark::State& AState)
{
    LongStrokeMove(AState, wtAlphaPen, "HighlighterMove");
}

// Where the drag of the photo takes hold: on its body, away from the centre handle of a selected photo.
QPoint DragPoint(int AStrokes)
{
    const TGPPointF Center = Board(AStrokes).Photo->GetCenter();
    return {int(Center.X) + 100, int(Center.Y) + 60};
}

void StartDrag(int AStrokes)
{
    TWBController& C = Board(AStrokes).Controller;
    C.SetTool(wtSelect);
    C.CurrentPage()->Selection()->Clear();
    const QPoint Start = DragPoint(AStrokes);
    C.MouseMove(Qt::NoModifier, Start.x(), Start.y());
    C.MouseDown(Qt::LeftButton, Qt::NoModifier, Start.x(), Start.y());
    // The first move draws the layers under and over the photo.
    C.MouseMove(Qt::NoModifier, Start.x() + 1, Start.y());
}

// One move of the dragged photo, timed: each one repaints the surface.
double DragStep(int AStrokes, int AMove)
{
    const QPoint Start = DragPoint(AStrokes);
    const int Offset = AMove % 40 < 20 ? AMove % 20 : 20 - AMove % 20;
    const double Began = ThreadSeconds();
    Board(AStrokes).Controller.MouseMove(Qt::NoModifier, Start.x() + Offset, Start.y() + Offset / 2);
    return ThreadSeconds() - Began;
}

void DragMove(benchmark::State& AState)
{
    StartDrag(SmallPage);
    StartDrag(LargePage);
    std::vector<double>& Small = MoveTimes()["DragMove/small"];
    std::vector<double>& Large = MoveTimes()["DragMove/large"];
    int Move = 0;
    for (auto _ : AState) {
        ++Move;
        Small.push_back(DragStep(SmallPage, Move));
        Large.push_back(DragStep(LargePage, Move));
        AState.SetIterationTime(Small.back() + Large.back());
    }
    // Back where it began: the page keeps no record of the benchmark.
    for (const int Strokes : {SmallPage, LargePage}) {
        TWBController& C = Board(Strokes).Controller;
        const TGPPointF Down = C.GetDownPoint();
        C.MouseMove(Qt::NoModifier, int(Down.X), int(Down.Y));
        C.MouseUp(Qt::LeftButton, Qt::NoModifier, int(Down.X), int(Down.Y));
    }
}

// Each iteration of the page benchmarks is a move on either page.
BENCHMARK(PenMove)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLine)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(DragMove)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BrushMove)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(HighlighterMove)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

double MedianRatio(const std::string& AOurs, const std::string& APeer)
{
    const double Peer = Median(MoveTimes()[APeer]);
    return Peer > 0 ? Median(MoveTimes()[AOurs]) / Peer : 0;
}

void PrintPages()
{
    std::printf("pages of %d and %d strokes of %d points and one photo of 640 x 480, on %d x %d\n", SmallPage,
                LargePage, StrokePointCount, ScreenWidth, ScreenHeight);
}

// The ratios are medians of the repetitions, not the reporter's means.
void PrintFigures(const TTimeRatioReporter&)
{
    std::printf("\ntargets: pen move ratio <= 1.1, drag move ratio <= 1.2, pen move per segment <= 3, brush and "
                "highlighter move ratio <= 1.2\n");
    std::printf("pen move ratio 20k/1k: %.2f\n", MedianRatio("PenMove/large", "PenMove/small"));
    std::printf("drag move ratio 20k/1k: %.2f\n", MedianRatio("DragMove/large", "DragMove/small"));
    std::printf("pen move per segment vs plain QPainter line: %.2f\n",
                MedianRatio("PenMove/large", "PlainLine"));
    std::printf("brush move ratio %d/%d: %.2f\n", LongStroke, ShortStroke,
                MedianRatio("BrushMove/long", "BrushMove/short"));
    std::printf("highlighter move ratio %d/%d: %.2f\n", LongStroke, ShortStroke,
                MedianRatio("HighlighterMove/long", "HighlighterMove/short"));
}

} // namespace

int main(int argc, char** argv)
{
    return RunPaintingBenchmarks(argc, argv, PrintPages, PrintFigures);
}
