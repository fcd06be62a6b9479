/*
 * Benchmarks opening, saving and painting a board file against plain references built on zlib,
 * pugixml and QPainter, then prints the ratios, heap bytes per point, single-stroke timings and a
 * large re-save. A synthetic lesson board and a photo board are each built once on first use and
 * shared by every run. Each benchmark runs a fixed number of passes in wall time. The main frame
 * prints the board's size before the runs and the figures after them, taking times from the ratio
 * reporter.
 */
#include "BenchSupport.h"
#include "BoardBenchSupport.h"
#include "GPGraphics.h"
#include "QVBitmap.h"
#include "WBFile.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A full-screen board of a long lesson: handwriting, erasers now and then, and photos.
constexpr int StrokeCount = 20000;
// Points in each lesson stroke; the strokes of the large re-save board are shorter
// (ResavePointCount).
constexpr int StrokePointCount = 60;
constexpr int ResavePointCount = 40;
constexpr int StrokesPerEraser = 100; // 200 erasers
constexpr int EraserPointCount = 30;
constexpr int StrokesPerPhoto = 2000; // 10 photos
constexpr int PhotoWidth = 640;
constexpr int PhotoHeight = 480;
// Every benchmark runs exactly this many passes.
constexpr int PassCount = 3;

// Smooth light and a little grain, so that the picture packs as a photo does, not as a flat colour.
QImage Photo(TRandom& ARandom)
{
    // RGB888 uses three bytes per pixel, filled one scan line at a time.
    QImage Image(PhotoWidth, PhotoHeight, QImage::Format_RGB888);
    const float Tint = ARandom.Next();
    for (int Y = 0; Y < PhotoHeight; ++Y) {
        uchar* Line = Image.scanLine(Y);
        for (int X = 0; X < PhotoWidth; ++X) {
            // The sine-cosine product lies in [-1, 1], so Light lies in [0, 1] and shades smoothly
            // across the picture.
            const float Light = 0.5f + 0.5f * std::sin(X * 0.01f + Tint * 6) * std::cos(Y * 0.013f);
            const int Grain = int(ARandom.Next() * 24);
            // Grain breaks up runs of equal bytes; std::min caps each channel at 255.
            Line[X * 3] = uchar(std::min(255, int(200 * Light) + Grain));
            Line[X * 3 + 1] = uchar(std::min(255, int(160 * Light * Tint) + Grain));
            Line[X * 3 + 2] = uchar(std::min(255, int(120 * (1 - Light)) + Grain));
        }
    }
    return Image;
}

std::unique_ptr<TWBFile> MakeBoard(int AStrokeCount = StrokeCount, int APointCount = StrokePointCount)
{
    TRandom Random;
    auto Board = std::make_unique<TWBFile>();
    auto* Page = new TWBPage;
    Board->GetPages()->Add(Page);
    for (int Stroke = 0; Stroke < AStrokeCount; ++Stroke) {
        auto* Pen = Wander<TNormalPenMeta>(Random, APointCount, 4);
        Pen->GetPen()->SetColor(0xFF000000u | (quint32(Random.Next() * 0xFFFFFF) & 0xFFFFFF));
        Pen->GetPen()->SetWidth(3 + Random.Next() * 5);
        Page->GetMetas()->Add(Pen);
        // Photos go in after strokes 1000, 3000, ... 19000: ten photos for 20000 strokes.
        if (Stroke % StrokesPerPhoto == StrokesPerPhoto / 2) {
            auto* Picture = new TGraphicMeta;
            Picture->GetGraphic()->Assign(Photo(Random));
            // Each photo is placed at half size (320 x 240), with its corner kept far enough from
            // the right and bottom edges that at least half of it lies on the screen.
            const float X = Random.Next() * (ScreenWidth - PhotoWidth / 2);
            const float Y = Random.Next() * (ScreenHeight - PhotoHeight / 2);
            Picture->GetPoints()->AddPoint(X, Y);
            Picture->GetPoints()->AddPoint(X + PhotoWidth / 2, Y + PhotoHeight / 2);
            Page->GetMetas()->Add(Picture);
        }
        // An eraser follows strokes 99, 199, ... 19999: 200 erasers.
        if (Stroke % StrokesPerEraser == StrokesPerEraser - 1) {
            auto* Eraser = Wander<TEraserMeta>(Random, EraserPointCount, 8);
            Eraser->GetPen()->SetWidth(40);
            Page->GetMetas()->Add(Eraser);
        }
    }
    return Board;
}

struct TFixture {
    QTemporaryDir Dir;
    QString FileName;
    QByteArray FileBytes;
    QByteArray XmlText;
    std::unique_ptr<TWBFile> Board;
    qint64 PointCount = 0;
};

TFixture& Fixture()
{
    // Built on first use and kept until the program ends, so the temporary directory and its file
    // serve every benchmark and the figures printed afterwards.
    static TFixture* Result = [] {
        auto* F = new TFixture;
        F->Board = MakeBoard();
        F->FileName = F->Dir.filePath("lesson.bod");
        // The board is written once, and its packed bytes are kept for the size report.
        F->Board->WriteBoardFile(F->FileName);
        QFile File(F->FileName);
        File.open(QIODevice::ReadOnly);
        F->FileBytes = File.readAll();
        // XmlText is the unpacked tree from SaveToStream. It gives the XML size and is the input
        // that SaveReference writes again.
        F->XmlText = [&] {
            QBuffer Buffer;
            Buffer.open(QIODevice::WriteOnly);
            F->Board->SaveToStream(&Buffer);
            return Buffer.data();
        }();
        const TMetaList* Metas = F->Board->GetPage(0)->GetMetas();
        // Counts the points of every meta, erasers and each picture's two corners included.
        for (int I = 0; I < Metas->Count(); ++I)
            F->PointCount += Metas->GetItem(I)->GetPoints()->Count();
        return F;
    }();
    return *Result;
}

// zlib's inflate into a buffer that grows as needed, as a reader that does not know the size would.
std::string Inflate(const QByteArray& APacked)
{
    // The buffer starts at four times the packed size and doubles whenever inflate fills it.
    std::string Result(size_t(APacked.size()) * 4, '\0');
    z_stream Stream{};
    inflateInit(&Stream);
    Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(APacked.constData()));
    Stream.avail_in = uInt(APacked.size());
    int Code = Z_OK;
    while (Code == Z_OK) {
        // total_out equals the size only when the previous call filled the buffer completely.
        if (Stream.total_out == Result.size())
            Result.resize(Result.size() * 2);
        Stream.next_out = reinterpret_cast<Bytef*>(Result.data() + Stream.total_out);
        Stream.avail_out = uInt(Result.size() - Stream.total_out);
        Code = inflate(&Stream, Z_NO_FLUSH);
    }
    // Shrinks the string to the bytes actually produced.
    Result.resize(Stream.total_out);
    inflateEnd(&Stream);
    return Result;
}

float ReadFloat(const pugi::xml_attribute& AAttribute)
{
    const char* Text = AAttribute.value();
    float Value = 0;
    // If the text does not parse, Value stays 0.
    std::from_chars(Text, Text + std::strlen(Text), Value);
    return Value;
}

// The file's bytes to coordinates: inflate, parse, convert; nothing is built.
double ReadReference(const QString& AFileName)
{
    QFile File(AFileName);
    File.open(QIODevice::ReadOnly);
    std::string Text = Inflate(File.readAll());
    pugi::xml_document Document;
    Document.load_buffer_inplace(Text.data(), Text.size(), pugi::parse_default, pugi::encoding_utf8);
    double Sum = 0;
    // Walks root, Pages, each page's Metas and each meta's Points, summing X and Y so that the
    // conversions have a use; no objects are built.
    for (const pugi::xml_node& Page : Document.first_child().child("Pages").children())
        for (const pugi::xml_node& Meta : Page.child("Metas").children())
            for (const pugi::xml_node& Point : Meta.child("Points").children())
                Sum += ReadFloat(Point.attribute("X")) + ReadFloat(Point.attribute("Y"));
    return Sum;
}

void OpenBoard(benchmark::State& AState)
{
    const TFixture& F = Fixture();
    for (auto Pass : AState) {
        std::unique_ptr<TWBFile> Board = TWBFile::ReadBoardFile(F.FileName);
        benchmark::DoNotOptimize(Board.get());
        // Freeing the board is kept out of the timed part.
        AState.PauseTiming();
        Board.reset();
        AState.ResumeTiming();
    }
}

void OpenReference(benchmark::State& AState)
{
    const TFixture& F = Fixture();
    for (auto Pass : AState)
        benchmark::DoNotOptimize(ReadReference(F.FileName));
}

void SaveBoard(benchmark::State& AState)
{
    const TFixture& F = Fixture();
    const QString Name = F.Dir.filePath("saved.bod");
    for (auto Pass : AState)
        F.Board->WriteBoardFile(Name);
}

// pugixml writes the same tree with the same indent, zlib packs it at the board file's level.
void SaveReference(benchmark::State& AState)
{
    const TFixture& F = Fixture();
    // The tree is parsed once, outside the loop, so only writing and compressing are timed.
    pugi::xml_document Document;
    Document.load_buffer(F.XmlText.constData(), size_t(F.XmlText.size()), pugi::parse_default,
                         pugi::encoding_utf8);
    for (auto Pass : AState) {
        // Reserving the XML size means the appends do not reallocate.
        TStringWriter Writer(size_t(F.XmlText.size()));
        Document.save(Writer, "    ", pugi::format_default, pugi::encoding_utf8);
        const std::string& Text = Writer.Text();
        // compressBound gives room for any input; compress2 then sets Size to the packed length.
        uLongf Size = compressBound(uLong(Text.size()));
        std::string Packed(Size, '\0');
        compress2(reinterpret_cast<Bytef*>(Packed.data()), &Size, reinterpret_cast<const Bytef*>(Text.data()),
                  uLong(Text.size()), Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(Packed.data());
    }
}

// As the canvas paints: over the page colour, smoothed, the page translated by its offset.
void PaintPage(benchmark::State& AState)
{
    // Uses the lesson fixture's only page, with every stroke, eraser and photo.
    TWBPage* Page = Fixture().Board->GetPage(0);
    QImage Canvas(ScreenWidth, ScreenHeight, QImage::Format_ARGB32_Premultiplied);
    const auto Paint = [&] {
        Canvas.fill(Qt::white);
        QPainter Painter(&Canvas);
        TGPGraphics Graphics(&Painter);
        Graphics.SetSmoothingMode(SmoothingModeAntiAlias);
        Graphics.TranslateTransform(Page->GetOffsetX(), Page->GetOffsetY());
        Page->DrawMetas(Graphics, nullptr);
    };
    Paint(); // the erasers' regions are built once, as on the first paint
    for (auto Pass : AState)
        Paint();
}

void PaintPolylines(benchmark::State& AState)
{
    const TMetaList* Metas = Fixture().Board->GetPage(0)->GetMetas();
    // The reference draws only the pen strokes as plain polylines with flat caps and mitre joins;
    // erasers and pictures are skipped.
    struct TLine {
        std::vector<QPointF> Points;
        QPen Pen;
    };
    std::vector<TLine> Lines;
    for (int I = 0; I < Metas->Count(); ++I) {
        const auto* Pen = dynamic_cast<const TNormalPenMeta*>(Metas->GetItem(I));
        if (!Pen)
            continue;
        TLine Line{{},
                   QPen(QColor::fromRgba(Pen->GetPen()->GetColor()), Pen->GetPen()->GetWidth(), Qt::SolidLine,
                        Qt::FlatCap, Qt::MiterJoin)};
        for (int P = 0; P < Pen->GetPoints()->Count(); ++P)
            Line.Points.emplace_back(Pen->GetPoints()->Points(P).X, Pen->GetPoints()->Points(P).Y);
        Lines.push_back(std::move(Line));
    }
    QImage Canvas(ScreenWidth, ScreenHeight, QImage::Format_ARGB32_Premultiplied);
    // The same canvas is cleared to white on every pass.
    for (auto Pass : AState) {
        Canvas.fill(Qt::white);
        QPainter Painter(&Canvas);
        Painter.setRenderHint(QPainter::Antialiasing);
        for (const TLine& Line : Lines) {
            Painter.setPen(Line.Pen);
            Painter.drawPolyline(Line.Points.data(), int(Line.Points.size()));
        }
    }
}

// A lesson of 35 pages with one 12-megapixel photo from a camera, inserted from its JPEG file.
constexpr int PhotoBoardPages = 35;
constexpr int CameraWidth = 4000;
constexpr int CameraHeight = 3000;

struct TPhotoFixture {
    QTemporaryDir Dir;
    QByteArray Jpeg;
    std::unique_ptr<TWBFile> Board;
};

TPhotoFixture& PhotoFixture()
{
    // A 12-megapixel, 24-bit bitmap is saved as JPEG through TQVBitmap. Its file bytes are kept
    // for the hex reference.
    static TPhotoFixture* Result = [] {
        auto* F = new TPhotoFixture;
        TRandom Random;
        TQVBitmap Camera;
        Camera.New(CameraWidth, CameraHeight, 24);
        for (int Y = 0; Y < CameraHeight; ++Y) {
            quint8* Line = Camera.ScanLine(Y);
            for (int X = 0; X < CameraWidth; ++X) {
                const float Light = 0.5f + 0.5f * std::sin(X * 0.003f) * std::cos(Y * 0.004f);
                const int Grain = int(Random.Next() * 16);
                Line[X * 3] = quint8(std::min(255, int(120 * (1 - Light)) + Grain));
                Line[X * 3 + 1] = quint8(std::min(255, int(170 * Light) + Grain));
                Line[X * 3 + 2] = quint8(std::min(255, int(210 * Light) + Grain));
            }
        }
        const QString Name = F->Dir.filePath("camera.jpg");
        Camera.SaveToFile(Name);
        QFile File(Name);
        File.open(QIODevice::ReadOnly);
        F->Jpeg = File.readAll();
        F->Board = std::make_unique<TWBFile>();
        for (int PageIndex = 0; PageIndex < PhotoBoardPages; ++PageIndex) {
            auto* Page = new TWBPage;
            F->Board->GetPages()->Add(Page);
            // Ten strokes on each page: 350 strokes in all.
            for (int Stroke = 0; Stroke < 10; ++Stroke)
                Page->GetMetas()->Add(Wander<TNormalPenMeta>(Random, StrokePointCount, 4));
            // Only the first page holds the photo, loaded from its JPEG file and stretched over
            // 800 x 600.
            if (PageIndex == 0) {
                auto* Picture = new TGraphicMeta;
                Picture->GetGraphic()->LoadFromFile(Name);
                Picture->GetPoints()->AddPoint(100, 100);
                Picture->GetPoints()->AddPoint(900, 700);
                Page->GetMetas()->Add(Picture);
            }
        }
        return F;
    }();
    return *Result;
}

void SavePhotoBoard(benchmark::State& AState)
{
    TPhotoFixture& F = PhotoFixture();
    const QString Name = F.Dir.filePath("photos.bod");
    for (auto Pass : AState)
        F.Board->WriteBoardFile(Name);
}

// The photo's file as upper-case hex text, deflated at zlib's default level, and nothing else.
void SavePhotoReference(benchmark::State& AState)
{
    const TPhotoFixture& F = PhotoFixture();
    for (auto Pass : AState) {
        // Hex doubles the size: each JPEG byte becomes two characters.
        const QByteArray Hex = F.Jpeg.toHex().toUpper();
        uLongf Size = compressBound(uLong(Hex.size()));
        std::string Packed(Size, '\0');
        compress2(reinterpret_cast<Bytef*>(Packed.data()), &Size,
                  reinterpret_cast<const Bytef*>(Hex.constData()), uLong(Hex.size()), Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(Packed.data());
    }
}

BENCHMARK(OpenBoard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(PassCount);
BENCHMARK(OpenReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(PassCount);
BENCHMARK(SaveBoard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(PassCount);
BENCHMARK(SaveReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(PassCount);
BENCHMARK(PaintPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(PassCount);
BENCHMARK(PaintPolylines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(PassCount);
BENCHMARK(SavePhotoBoard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(PassCount);
BENCHMARK(SavePhotoReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(PassCount);

// What an opened board keeps on the heap: objects, pens, pictures and all.
double BoardHeapBytes()
{
    const TFixture& F = Fixture();
    // A first read takes the one-time allocations, so they do not count in the difference.
    TWBFile::ReadBoardFile(F.FileName).reset(); // the class tables and the like, once
    // Trimming before each reading returns freed memory to the system, so the difference reflects
    // the live board.
    malloc_trim(0);
    const size_t Before = HeapInUse();
    const std::unique_ptr<TWBFile> Board = TWBFile::ReadBoardFile(F.FileName);
    malloc_trim(0);
    const size_t After = HeapInUse();
    // Subtracting as doubles gives a negative result, instead of a wrapped one, if the heap
    // shrank.
    return double(After) - double(Before);
}

// One long pen stroke's region, from its points on: the widened outline that hit tests, extents and
// erasers use.
double StrokeRegionMs(int APointCount)
{
    TRandom Random;
    const std::unique_ptr<TNormalPenMeta> Pen(Wander<TNormalPenMeta>(Random, APointCount, 4));
    QElapsedTimer Timer;
    Timer.start();
    // GetBounds forces the region to be built, and only that is timed.
    benchmark::DoNotOptimize(Pen->GetRegion().GetBounds());
    return double(Timer.nsecsElapsed()) / 1e6;
}

// One stroke painted as the canvas paints its page, the median of three paints in wall time (a long
// stroke's bands are composed on several threads, and the user waits for all); the pen of the board's
// default width.
double StrokePaintMs(const std::vector<TGPPointF>& APoints)
{
    TWBPage Page;
    auto* Pen = new TNormalPenMeta;
    // A white pen three wide on a dark cyan background.
    Pen->GetPen()->SetColor(0xFFFFFFFF);
    Pen->GetPen()->SetWidth(3);
    for (const TGPPointF& P : APoints)
        Pen->GetPoints()->AddPoint(P.X, P.Y);
    Page.GetMetas()->Add(Pen);
    QImage Canvas(ScreenWidth, ScreenHeight, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> Times;
    for (int Pass = 0; Pass < 3; ++Pass) {
        Canvas.fill(QColor(0, 64, 64));
        const double Began = WallSeconds();
        {
            QPainter Painter(&Canvas);
            TGPGraphics Graphics(&Painter);
            Graphics.SetSmoothingMode(SmoothingModeAntiAlias);
            Page.DrawMetas(Graphics, nullptr);
        }
        Times.push_back((WallSeconds() - Began) * 1e3);
    }
    std::sort(Times.begin(), Times.end());
    // With three sorted times, index 1 is the median.
    return Times[1];
}

// A scribble: points anywhere on the screen, each joined to the one before.
std::vector<TGPPointF> Scribble(int ACount)
{
    TRandom Random;
    std::vector<TGPPointF> Result;
    for (int I = 0; I < ACount; ++I)
        Result.push_back({Random.Next() * ScreenWidth, Random.Next() * ScreenHeight});
    return Result;
}

// 200 turns out to a radius of 500 round the middle of the screen.
std::vector<TGPPointF> Spiral(int ACount)
{
    std::vector<TGPPointF> Result;
    for (int I = 0; I < ACount; ++I) {
        // T runs from 0 to just under 1, so the angle covers 200 full turns and the radius grows
        // from 10 to 500; a million points give 5000 points per turn.
        const double T = double(I) / ACount;
        const double Angle = T * 200 * 2 * 3.14159265358979;
        const double Radius = 10 + 490 * T;
        Result.push_back({float(ScreenWidth / 2 + Radius * std::cos(Angle)),
                          float(ScreenHeight / 2 + Radius * std::sin(Angle))});
    }
    return Result;
}

// Saving a board ten times the lesson's again, as the menu's save does: the whole write, once. Its strokes
// are shorter than the lesson's, so that its file opens again (text under 1 GiB).
double ResaveMs(int AStrokeCount)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath("big.bod");
    const std::unique_ptr<TWBFile> Board = MakeBoard(AStrokeCount, ResavePointCount);
    // The first write is not timed, so the timed one overwrites an existing file as a second save
    // would.
    Board->WriteBoardFile(Name);
    QElapsedTimer Timer;
    Timer.start();
    Board->WriteBoardFile(Name);
    return double(Timer.nsecsElapsed()) / 1e6;
}

void PrintBoard()
{
    const TFixture& F = Fixture();
    std::printf(
        "board: %d strokes, %lld points, %d erasers, %d photos of %d x %d on %d x %d; file %lld bytes, "
        "XML %lld bytes\n",
        StrokeCount, static_cast<long long>(F.PointCount), StrokeCount / StrokesPerEraser,
        StrokeCount / StrokesPerPhoto, PhotoWidth, PhotoHeight, ScreenWidth, ScreenHeight,
        static_cast<long long>(F.FileBytes.size()), static_cast<long long>(F.XmlText.size()));
}

void PrintFigures(const TTimeRatioReporter& AReporter)
{
    const TFixture& F = Fixture();
    // Reads the board again outside the benchmark library, so it is done before anything is
    // printed.
    const double Heap = BoardHeapBytes();
    std::printf("\ntargets: open <= 1.5, save <= 1.5, paint <= 2.0, bytes per point <= 40, photo board save "
                "<= 1.5\n");
    // Ratio gives 0 when either benchmark was filtered out of the run.
    std::printf("board open ratio: %.2f\n", AReporter.Ratio("OpenBoard", "OpenReference"));
    std::printf("board save ratio: %.2f\n", AReporter.Ratio("SaveBoard", "SaveReference"));
    std::printf("page paint ratio: %.2f\n", AReporter.Ratio("PaintPage", "PaintPolylines"));
    std::printf("bytes per point: %.1f\n", Heap / double(F.PointCount));
    std::printf("board heap: %.1f MB for %d strokes\n", Heap / 1e6, StrokeCount);
    std::printf("photo board save ratio: %.2f (%d pages, a %d x %d JPEG of %lld bytes)\n",
                AReporter.Ratio("SavePhotoBoard", "SavePhotoReference"), PhotoBoardPages, CameraWidth,
                CameraHeight, static_cast<long long>(PhotoFixture().Jpeg.size()));
    // These figures are measured once each, at print time, outside the benchmark library.
    std::printf("one 200k-point stroke region ms: %.0f (1,000 points: %.2f ms)\n", StrokeRegionMs(200000),
                StrokeRegionMs(1000));
    std::printf("\ntargets: scribble paint ms <= 100, spiral paint ms <= 1000\n");
    std::printf("scribble paint ms (10,000 random points): %.1f (1,000 points: %.1f)\n",
                StrokePaintMs(Scribble(10000)), StrokePaintMs(Scribble(1000)));
    std::printf("spiral paint ms (1,000,000 points): %.1f (100,000 points: %.1f)\n",
                StrokePaintMs(Spiral(1000000)), StrokePaintMs(Spiral(100000)));
    std::printf("re-save of a 200,000-stroke board ms: %.0f (strokes of %d points)\n", ResaveMs(200000),
                ResavePointCount);
}

} // namespace

int main(int argc, char** argv)
{
    // PrintBoard builds the lesson fixture before the runs, and PrintFigures receives the reporter
    // that holds their times.
    return RunPaintingBenchmarks(argc, argv, PrintBoard, PrintFigures);
}
