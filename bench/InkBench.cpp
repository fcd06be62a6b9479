#include "BenchSupport.h"
#include "BoardBenchSupport.h"
#include "QVBitmap.h"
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

// A surface as the canvas is one: a back buffer that a repaint paints through the controller, and that an
// invalidation leaves to be painted when it is next wanted.
class TBenchHost : public IWBControllerHost {
public:
    QImage* PaintTarget() override
    {
        PaintIfDue();
        return &Buffer;
    }
    void SetBoardCursor(TCursor ACursor) override {}
    void Invalidate() override { Due = true; }
    void Repaint() override
    {
        Due = false;
        QPainter Painter(&Buffer);
        Controller->Paint(Painter, Buffer.rect(), true, true);
    }
    // What the canvas does when the events have been handled.
    void PaintIfDue()
    {
        if (Due)
            Repaint();
    }
    void Flush(const QRect& ARect) override {}
    QPoint ScreenOffset() override { return {}; }

    QImage Buffer{ScreenWidth, ScreenHeight, QImage::Format_ARGB32_Premultiplied};
    TWBController* Controller = nullptr;
    bool Due = true;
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
    Board(AStrokes).Host.PaintIfDue();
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
    return {960 + int(std::lround(Radius * std::cos(Angle))),
            540 + int(std::lround(Radius * std::sin(Angle)))};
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
    Board(AStrokes).Host.PaintIfDue();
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
    Board(AStrokes).Host.PaintIfDue();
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

// The eraser crosses the page in 100 moves, a little up and down, as a hand wipes.
constexpr int EraserMoves = 100;
constexpr int EraserRadius = 50;

QPoint EraserPoint(int AMove)
{
    return {100 + AMove * 17, 540 + int(std::lround(120 * std::sin(AMove * 0.09)))};
}

// One eraser stroke across the controller's page, each move timed; the right button then drops it, so the
// page stays as it is. The surface has shown the page before.
void EraserStroke(TWBController& AController, std::vector<double>& ATimes)
{
    AController.SetTool(wtEraser);
    AController.SetEraserRadius(EraserRadius);
    static_cast<TBenchHost*>(AController.GetHost())->PaintIfDue();
    const QPoint Start = EraserPoint(0);
    AController.MouseMove(Qt::NoModifier, Start.x(), Start.y());
    AController.MouseDown(Qt::LeftButton, Qt::NoModifier, Start.x(), Start.y());
    for (int Move = 1; Move <= EraserMoves; ++Move) {
        const QPoint P = EraserPoint(Move);
        const double Began = WallSeconds();
        AController.MouseMove(Qt::NoModifier, P.x(), P.y());
        ATimes.push_back(WallSeconds() - Began);
    }
    AController.MouseUp(Qt::RightButton, Qt::NoModifier, 0, 0);
}

// A page as a lesson leaves it: a spiral drawn in 20 seconds (1,600 points) and 50 strokes of handwriting.
struct TSpiralBoard {
    TBenchHost Host;
    TWBController Controller{&Host};

    TSpiralBoard()
    {
        Host.Controller = &Controller;
        TWBPage* Page = Controller.CurrentPage();
        auto* Spiral = new TNormalPenMeta;
        Spiral->GetPen()->SetColor(0xFFFFFFFF);
        Spiral->GetPen()->SetWidth(3);
        for (int I = 0; I < 1600; ++I) {
            const double Turn = I / 200.0;
            const double Radius = 20 + 55 * Turn;
            Spiral->GetPoints()->AddPoint(float(960 + Radius * std::cos(Turn * 6.2832)),
                                          float(540 + Radius * std::sin(Turn * 6.2832)));
        }
        Page->GetMetas()->Add(Spiral);
        TRandom Random;
        for (int I = 0; I < 50; ++I) {
            auto* Stroke = Wander<TNormalPenMeta>(Random, 60, 4);
            Stroke->GetPen()->SetColor(0xFF000000 | TGPColor(Random.Next() * 0xFFFFFF));
            Stroke->GetPen()->SetWidth(3);
            Page->GetMetas()->Add(Stroke);
        }
        Host.Repaint();
    }
};

void EraserMove(benchmark::State& AState)
{
    static TSpiralBoard Spiral;
    std::vector<double>& Times = MoveTimes()["EraserMove"];
    for (auto _ : AState) {
        const size_t Before = Times.size();
        EraserStroke(Spiral.Controller, Times);
        double Seconds = 0;
        for (size_t I = Before; I < Times.size(); ++I)
            Seconds += Times[I];
        AState.SetIterationTime(Seconds);
    }
}

// The small and the large page take turns, a stroke each.
void EraserPages(benchmark::State& AState)
{
    std::vector<double>& Small = MoveTimes()["EraserPages/small"];
    std::vector<double>& Large = MoveTimes()["EraserPages/large"];
    for (auto _ : AState) {
        const size_t SmallBefore = Small.size(), LargeBefore = Large.size();
        EraserStroke(Board(SmallPage).Controller, Small);
        EraserStroke(Board(LargePage).Controller, Large);
        double Seconds = 0;
        for (size_t I = SmallBefore; I < Small.size(); ++I)
            Seconds += Small[I];
        for (size_t I = LargeBefore; I < Large.size(); ++I)
            Seconds += Large[I];
        AState.SetIterationTime(Seconds);
    }
}

// Four photos from a 12-megapixel camera, inserted as the board inserts them (fitted to 70 % of the screen),
// overlapping one another, on a page of handwriting.
constexpr int CameraWidth = 4000;
constexpr int CameraHeight = 3000;
constexpr int PhotoCount = 4;

struct TPhotoBoard {
    TBenchHost Host;
    TWBController Controller{&Host};
    std::vector<TGraphicMeta*> Photos;

    TPhotoBoard()
    {
        Host.Controller = &Controller;
        TWBPage* Page = Controller.CurrentPage();
        TRandom Random;
        for (int I = 0; I < PhotoCount; ++I) {
            for (int S = 0; S < 10; ++S)
                Page->GetMetas()->Add(Wander<TNormalPenMeta>(Random, 60, 4));
            auto* Photo = new TGraphicMeta;
            TQVBitmap* Bitmap = Photo->GetGraphic();
            // 24 bits, as a camera's JPEG decodes.
            Bitmap->New(CameraWidth, CameraHeight, 24);
            for (int Y = 0; Y < CameraHeight; ++Y) {
                quint8* Line = Bitmap->ScanLine(Y);
                for (int X = 0; X < CameraWidth; ++X) {
                    Line[X * 3] = quint8(X * 7 + I * 50);
                    Line[X * 3 + 1] = quint8(Y * 5);
                    Line[X * 3 + 2] = quint8((X ^ Y) + I * 30);
                }
            }
            const float Left = 80 + 240 * I, Top = 40 + 60 * I;
            Photo->GetPoints()->AddPoint(Left, Top);
            Photo->GetPoints()->AddPoint(Left + 1008, Top + 756);
            Page->GetMetas()->Add(Photo);
            Photos.push_back(Photo);
        }
        Host.Repaint();
    }

    // A point on the second photo's body, away from its handles and from the photos over it.
    QPoint Body() const
    {
        const TGPRectF B = Photos[1]->GetPoints()->Bounds();
        return {int(B.X) + 120, int(B.Y) + 600};
    }
};

TPhotoBoard& PhotoBoard()
{
    static TPhotoBoard Board;
    return Board;
}

// Selects the second photo with a click on its body and the paint after it (timed), and leaves it selected.
double SelectPhoto()
{
    TPhotoBoard& B = PhotoBoard();
    TWBController& C = B.Controller;
    C.SetTool(wtSelect);
    C.CurrentPage()->Selection()->Clear();
    B.Host.Repaint();
    const QPoint P = B.Body();
    C.MouseMove(Qt::NoModifier, P.x(), P.y());
    const double Began = WallSeconds();
    C.MouseDown(Qt::LeftButton, Qt::NoModifier, P.x(), P.y());
    C.MouseUp(Qt::LeftButton, Qt::NoModifier, P.x(), P.y());
    B.Host.PaintIfDue();
    return WallSeconds() - Began;
}

// A drag from AFrom through 40 moves there and back along ADelta, each move timed; the photo ends where it
// began.
void PhotoDrag(QPoint AFrom, QPoint ADelta, std::vector<double>& ATimes)
{
    TWBController& C = PhotoBoard().Controller;
    PhotoBoard().Host.PaintIfDue();
    C.MouseMove(Qt::NoModifier, AFrom.x(), AFrom.y());
    C.MouseDown(Qt::LeftButton, Qt::NoModifier, AFrom.x(), AFrom.y());
    for (int Move = 1; Move <= 40; ++Move) {
        const int Step = Move <= 20 ? Move : 40 - Move;
        const QPoint P = AFrom + ADelta * Step / 20;
        const double Began = WallSeconds();
        C.MouseMove(Qt::NoModifier, P.x(), P.y());
        ATimes.push_back(WallSeconds() - Began);
    }
    C.MouseUp(Qt::LeftButton, Qt::NoModifier, AFrom.x(), AFrom.y());
}

void PhotoSelect(benchmark::State& AState)
{
    std::vector<double>& Times = MoveTimes()["PhotoSelect"];
    for (auto _ : AState) {
        Times.push_back(SelectPhoto());
        AState.SetIterationTime(Times.back());
    }
}

void PhotoMove(benchmark::State& AState, const std::string& AName, QPoint (*AGrip)(const TGPRectF&),
               QPoint ADelta)
{
    std::vector<double>& Times = MoveTimes()[AName];
    for (auto _ : AState) {
        SelectPhoto();
        const size_t Before = Times.size();
        PhotoDrag(AGrip(PhotoBoard().Photos[1]->GetPoints()->Bounds()), ADelta, Times);
        double Seconds = 0;
        for (size_t I = Before; I < Times.size(); ++I)
            Seconds += Times[I];
        AState.SetIterationTime(Seconds);
    }
}

void PhotoDragMove(benchmark::State& AState)
{
    PhotoMove(AState, "PhotoDrag", [](const TGPRectF& B) { return QPoint(int(B.X) + 120, int(B.Y) + 600); },
              {300, 100});
}

// The bottom-right handle.
void PhotoResize(benchmark::State& AState)
{
    PhotoMove(AState, "PhotoResize",
              [](const TGPRectF& B) { return QPoint(int(B.X + B.Width), int(B.Y + B.Height)); },
              {-300, -200});
}

// The rotate handle, 64 pixels right of the frame's middle.
void PhotoTurn(benchmark::State& AState)
{
    PhotoMove(AState, "PhotoTurn",
              [](const TGPRectF& B) { return QPoint(int(B.X + B.Width + 64), int(B.Y + B.Height / 2)); },
              {-100, 300});
}

// Each iteration of the page benchmarks is a move on either page.
BENCHMARK(PenMove)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLine)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(DragMove)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BrushMove)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(HighlighterMove)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);
// Each iteration is a whole stroke or drag of many moves.
BENCHMARK(EraserMove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(EraserPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PhotoSelect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PhotoDragMove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PhotoResize)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PhotoTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

double MeanMs(const std::string& AName)
{
    const std::vector<double>& Times = MoveTimes()[AName];
    double Sum = 0;
    for (double Seconds : Times)
        Sum += Seconds;
    return Times.empty() ? 0 : Sum / double(Times.size()) * 1e3;
}

double MaxMs(const std::string& AName)
{
    const std::vector<double>& Times = MoveTimes()[AName];
    return Times.empty() ? 0 : *std::max_element(Times.begin(), Times.end()) * 1e3;
}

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
    std::printf(
        "\ntargets: pen move ratio <= 1.1, drag move ratio <= 1.2, pen move per segment <= 3, brush and "
        "highlighter move ratio <= 1.2\n");
    std::printf("pen move ratio 20k/1k: %.2f\n", MedianRatio("PenMove/large", "PenMove/small"));
    std::printf("drag move ratio 20k/1k: %.2f\n", MedianRatio("DragMove/large", "DragMove/small"));
    std::printf("pen move per segment vs plain QPainter line: %.2f\n",
                MedianRatio("PenMove/large", "PlainLine"));
    std::printf("brush move ratio %d/%d: %.2f\n", LongStroke, ShortStroke,
                MedianRatio("BrushMove/long", "BrushMove/short"));
    std::printf("highlighter move ratio %d/%d: %.2f\n", LongStroke, ShortStroke,
                MedianRatio("HighlighterMove/long", "HighlighterMove/short"));
    std::printf("\ntargets: eraser move ms <= 16, eraser move ratio <= 1.2, picture moves ms <= 16 (means "
                "per move of the time waited, paint included; the longest move beside them)\n");
    std::printf("eraser move ms: %.2f (longest %.1f; %d moves of radius %d over a 1,600-point spiral and 50 "
                "strokes)\n",
                MeanMs("EraserMove"), MaxMs("EraserMove"), EraserMoves, EraserRadius);
    std::printf("eraser move ratio 20k/1k: %.2f\n", MedianRatio("EraserPages/large", "EraserPages/small"));
    std::printf("picture select ms: %.2f (longest %.1f; %d photos of %d x %d shown at 1008 x 756)\n",
                MeanMs("PhotoSelect"), MaxMs("PhotoSelect"), PhotoCount, CameraWidth, CameraHeight);
    std::printf("picture drag move ms: %.2f (longest %.1f)\n", MeanMs("PhotoDrag"), MaxMs("PhotoDrag"));
    std::printf("picture resize move ms: %.2f (longest %.1f)\n", MeanMs("PhotoResize"), MaxMs("PhotoResize"));
    std::printf("picture turn move ms: %.2f (longest %.1f)\n", MeanMs("PhotoTurn"), MaxMs("PhotoTurn"));
}

} // namespace

int main(int argc, char** argv)
{
    return RunPaintingBenchmarks(argc, argv, PrintPages, PrintFigures);
}
