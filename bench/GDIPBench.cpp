/*
 * Times how our point list and graphics code compare with a plain peer: 1.2 million points loaded
 * and saved as XML text by TQVPointFList against pugixml filling plain structs, and a 2,000-point
 * antialiased stroke drawn by TGPGraphics against QPainter. Every list benchmark and the heap
 * report share one text, made once by our own writer. Each pair is registered with Google
 * Benchmark, and both printers, the point list's size and the ratios with heap bytes per point,
 * are handed to RunPaintingBenchmarks.
 */
#include "GPGraphics.h"
#include "QVGDIPUtils.h"
#include "QVXmlUtils.h"
#include "BenchSupport.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int ListPointCount = 1200000;
constexpr int StrokePointCount = 2000;

// Saved by our own writer, so the text is what the program itself writes and reads.
const QByteArray& ListText()
{
    // A function-local static, so the costly text is built on the first call only and every later
    // caller gets the same bytes.
    static const QByteArray Text = [] {
        TCoordinateSource Source;
        TQVPointFList List;
        for (int I = 0; I < ListPointCount; ++I) {
            // X is taken in a statement of its own because the order in which function arguments
            // are evaluated is unspecified; written inline, X and Y could swap from one compiler
            // to another.
            const float X = Source.Next();
            List.AddPoint(X, Source.Next());
        }
        QBuffer Buffer;
        Buffer.open(QIODevice::WriteOnly);
        List.SaveToStream(&Buffer);
        return Buffer.data();
    }();
    return Text;
}

struct TPlainPoint {
    float X;
    float Y;
};

float AttributeFloat(const pugi::xml_node& ANode, const char* AName)
{
    const char* Text = ANode.attribute(AName).value();
    double Value = 0;
    // If the text does not parse, from_chars leaves Value untouched, so the coordinate comes out
    // as 0.
    std::from_chars(Text, Text + std::strlen(Text), Value);
    return float(Value);
}

void LoadOurs(benchmark::State& AState)
{
    const QByteArray& Text = ListText();
    for (auto Pass : AState) {
        TQVPointFList List;
        List.LoadFromUtf8(Text);
        benchmark::DoNotOptimize(List.Count());
    }
    AState.SetItemsProcessed(AState.iterations() * ListPointCount);
}

void LoadPugixml(benchmark::State& AState)
{
    const QByteArray& Text = ListText();
    for (auto Pass : AState) {
        pugi::xml_document Document;
        Document.load_buffer(Text.constData(), size_t(Text.size()), pugi::parse_default, pugi::encoding_utf8);
        std::vector<TPlainPoint> Points;
        // Reserved up front so that vector growth does not enter the timing.
        Points.reserve(ListPointCount);
        // The document's first child is the list element; each of its children is one point.
        for (const pugi::xml_node& Node : Document.first_child().children())
            Points.push_back({AttributeFloat(Node, "X"), AttributeFloat(Node, "Y")});
        benchmark::DoNotOptimize(Points.data());
    }
    AState.SetItemsProcessed(AState.iterations() * ListPointCount);
}

void SaveOurs(benchmark::State& AState)
{
    TQVPointFList List;
    // Loaded once outside the loop, so only the writing is timed.
    List.LoadFromUtf8(ListText());
    for (auto Pass : AState) {
        QBuffer Buffer;
        Buffer.open(QIODevice::WriteOnly);
        List.SaveToStream(&Buffer);
        benchmark::DoNotOptimize(Buffer.data().constData());
    }
    AState.SetItemsProcessed(AState.iterations() * ListPointCount);
}

// The same 15 significant digits as our writer.
void SetFloat(pugi::xml_node& ANode, const char* AName, float AValue)
{
    char Buffer[32];
    // The end is one short of the buffer, so the terminator always fits; 15 significant digits in
    // scientific form need well under 31 characters.
    const auto Result =
        std::to_chars(Buffer, Buffer + sizeof Buffer - 1, double(AValue), std::chars_format::general, 15);
    *Result.ptr = 0;
    ANode.append_attribute(AName).set_value(Buffer);
}

void SavePugixml(benchmark::State& AState)
{
    std::vector<TPlainPoint> Points;
    TCoordinateSource Source;
    for (int I = 0; I < ListPointCount; ++I) {
        // As in ListText, X in its own statement, so both sides draw the same sequence of
        // coordinates.
        const float X = Source.Next();
        Points.push_back({X, Source.Next()});
    }
    for (auto Pass : AState) {
        pugi::xml_document Document;
        pugi::xml_node Root = Document.append_child("TQVPointFList");
        for (const TPlainPoint& P : Points) {
            pugi::xml_node Node = Root.append_child("TQVPointF");
            SetFloat(Node, "X", P.X);
            SetFloat(Node, "Y", P.Y);
        }
        TStringWriter Writer;
        // Four spaces of indent per level.
        Document.save(Writer, "    ", pugi::format_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(Writer.Text().data());
    }
    AState.SetItemsProcessed(AState.iterations() * ListPointCount);
}

// A hand-drawn stroke: a wandering curve across a board-sized canvas.
std::vector<TGPPointF> StrokePoints()
{
    std::vector<TGPPointF> Points;
    for (int I = 0; I < StrokePointCount; ++I) {
        // T runs from 0 to 1999/2000, so X goes from 100 to about 1499 with a wobble of 40 either
        // way, and Y stays between 150 and 1050, all inside the 1600 x 1200 canvas.
        const double T = double(I) / StrokePointCount;
        Points.push_back({float(100 + 1400 * T + 40 * std::sin(T * 90)), float(600 + 450 * std::sin(T * 7))});
    }
    return Points;
}

void StrokeOurs(benchmark::State& AState)
{
    const std::vector<TGPPointF> Points = StrokePoints();
    QImage Canvas(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    Canvas.fill(Qt::white);
    TGPGraphics Graphics(&Canvas);
    Graphics.SetSmoothingMode(SmoothingModeAntiAlias);
    const TGPPen Pen(0xFFFF0000u, 3);
    // Each pass draws the same stroke again on the same canvas, so every pass meets the same
    // painter state.
    for (auto Pass : AState)
        Graphics.DrawLines(Pen, Points.data(), int(Points.size()));
}

void StrokePlainQPen(benchmark::State& AState)
{
    std::vector<QPointF> Points;
    for (const TGPPointF& P : StrokePoints())
        Points.emplace_back(P.X, P.Y);
    QImage Canvas(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    Canvas.fill(Qt::white);
    QPainter Painter(&Canvas);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(QPen(QColor(255, 0, 0), 3));
    for (auto Pass : AState)
        Painter.drawPolyline(Points.data(), int(Points.size()));
}

// Wall-clock time with at least 3 seconds per benchmark, so that a load of 1.2 million points
// still gets several iterations.
BENCHMARK(LoadOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(LoadPugixml)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(SaveOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(SavePugixml)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(StrokeOurs)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(StrokePlainQPen)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

// What a loaded point list keeps on the heap, per point; the parsed document stays alive throughout.
void ReportPointHeap()
{
    TXmlDocument Document;
    Document.LoadFromUtf8(ListText());
    {
        // Builds the property tables once, so that only the list's own growth is measured below.
        TQVPointFList Warm;
        Warm.LoadFromUtf8("<L><TQVPointF X=\"1\" Y=\"2\"/></L>");
    }
    TQVPointFList List;
    // The document was parsed before this point and the warm-up list is gone, so the difference
    // holds only what LoadFromNode adds to the list.
    const size_t Before = HeapInUse();
    List.LoadFromNode(Document.Root());
    const size_t After = HeapInUse();
    std::printf("heap bytes per loaded TQVPointF: %.1f (target <= 40)\n",
                (double(After) - double(Before)) / double(List.Count()));
}

void PrintPointList()
{
    // The size is cast to long long so that it matches %lld whatever integer type QByteArray uses
    // for its size.
    std::printf("point list text: %lld bytes, %d points\n", static_cast<long long>(ListText().size()),
                ListPointCount);
}

void PrintFigures(const TTimeRatioReporter& AReporter)
{
    std::printf("\n");
    AReporter.PrintRatio("point list load", "LoadOurs", "LoadPugixml", 0);
    AReporter.PrintRatio("point list save", "SaveOurs", "SavePugixml", 0);
    AReporter.PrintRatio("2,000-point stroke", "StrokeOurs", "StrokePlainQPen", 1.5);
    ReportPointHeap();
}

} // namespace

int main(int argc, char** argv)
{
    return RunPaintingBenchmarks(argc, argv, PrintPointList, PrintFigures);
}
