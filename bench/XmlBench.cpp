/*
 * Measures the program's own XML reader and writer against pugixml on the same texts, with Google
 * Benchmark. A board text is built once as a tree of pens and points and saved by the program's
 * writer, then parsed and written by both libraries. A point-list text with two float attributes
 * per element feeds the float read and write pairs, and a one-element document gives the
 * small-document parse cost. Each benchmark reports its input text's size times its iterations as
 * bytes, and TRatioReporter keeps those rates so main can print ours/pugixml ratios after the
 * runs. ReportPointHeap then measures heap growth per point and load speed of a point list read
 * from an already parsed tree.
 */
#include "QVGDIPUtils.h"
#include "QVXmlUtils.h"
#include "BenchSupport.h"

#include <QBuffer>
#include <QByteArray>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// About 20 MB of board text in pens of 60 points each.
constexpr int BoardPenCount = 5000;
// With the pen count this gives 300000 point elements and 600000 float attributes in the board
// text.
constexpr int PenPointCount = 60;
// Used only by ReportPointHeap, whose heap figure divides the measured growth by this count.
constexpr int HeapPointCount = 1200000;

// Writes one point element by hand: ADepth times four spaces of indent, X and then Y from two
// successive Next() calls, and a CRLF line end; depth 1 gives four spaces.
void AppendPoint(QByteArray& AText, int ADepth, TCoordinateSource& ASource)
{
    AText.append(qsizetype(ADepth) * 4, ' ');
    AText += "<TQVPointF X=\"";
    AText += FloatToXmlText(ASource.Next());
    AText += "\" Y=\"";
    AText += FloatToXmlText(ASource.Next());
    AText += "\"/>\r\n";
}

// Built as a tree and saved by our writer, so the text is what the program itself writes.
QByteArray MakeBoardText()
{
    // Two Next() calls per point, X before Y, the same order AppendPoint uses.
    TCoordinateSource Source;
    TXmlDocument Document(u"TWBFile");
    for (int Pen = 0; Pen < BoardPenCount; ++Pen) {
        TXmlNode* PenNode = Document.Root()->AddNode(u"TWBPen");
        PenNode->AttributeByName(u"Color")->SetValue(-65536);
        PenNode->AttributeByName(u"Width")->SetValue(3);
        TXmlNode* Points = PenNode->AddNode(u"Points");
        for (int Point = 0; Point < PenPointCount; ++Point) {
            TXmlNode* PointNode = Points->AddNode(u"TQVPointF");
            PointNode->AttributeByName(u"X")->SetValue(double(Source.Next()));
            PointNode->AttributeByName(u"Y")->SetValue(double(Source.Next()));
        }
    }
    // The whole document as UTF-8 bytes; BoardText calls this once and keeps the result.
    return Document.SaveToUtf8();
}

// Builds a point list as text directly, without a tree; the reserve guesses 64 bytes per point
// line, and a count of 0 still gives the declaration with an empty root element.
QByteArray MakePointListText(int ACount)
{
    TCoordinateSource Source;
    QByteArray Text;
    Text.reserve(qsizetype(ACount) * 64);
    Text += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TQVPointFList>\r\n";
    for (int Point = 0; Point < ACount; ++Point)
        AppendPoint(Text, 1, Source);
    Text += "</TQVPointFList>\r\n";
    return Text;
}

// A function-local static: built on first call, then shared by every board benchmark and
// PrintBoardSize.
const QByteArray& BoardText()
{
    static const QByteArray Text = MakeBoardText();
    return Text;
}

// One document is reused across passes, so each pass loads into a document that already holds the
// previous pass's tree.
void ParseOurs(benchmark::State& AState)
{
    const QByteArray& Text = BoardText();
    TXmlDocument Document;
    for (auto Pass : AState) {
        Document.LoadFromUtf8(Text);
        benchmark::DoNotOptimize(Document.Root());
    }
    AState.SetBytesProcessed(AState.iterations() * Text.size());
}

// In place is pugixml's fastest mode; the fresh copy it needs each pass is not timed.
void ParsePugixml(benchmark::State& AState, unsigned AOptions)
{
    const QByteArray& Text = BoardText();
    // Sized exactly to the text; the length is passed to pugixml, so no terminating zero is
    // needed.
    std::vector<char> Buffer(size_t(Text.size()));
    pugi::xml_document Document;
    for (auto Pass : AState) {
        AState.PauseTiming();
        std::memcpy(Buffer.data(), Text.constData(), Buffer.size());
        AState.ResumeTiming();
        const pugi::xml_parse_result Result =
            Document.load_buffer_inplace(Buffer.data(), Buffer.size(), AOptions, pugi::encoding_utf8);
        // On failure the run is marked with pugixml's own description and stops; the reporter then
        // keeps no rate for it, so its ratio is not printed.
        if (!Result) {
            AState.SkipWithError(Result.description());
            break;
        }
        benchmark::DoNotOptimize(Document.first_child());
    }
    AState.SetBytesProcessed(AState.iterations() * Text.size());
}

void ParsePugixmlDefault(benchmark::State& AState)
{
    // pugixml's default options: escapes, line-end normalisation and the rest of its usual text
    // processing.
    ParsePugixml(AState, pugi::parse_default);
}

void ParsePugixmlMinimal(benchmark::State& AState)
{
    // pugixml's minimal options turn its optional text processing off.
    ParsePugixml(AState, pugi::parse_minimal);
}

// Both writers count the board's text size as their bytes, so the rates compare time for the same tree.
void WriteOurs(benchmark::State& AState)
{
    // The tree is loaded once before the loop; each pass only saves it, and OutSize keeps the last
    // pass's output size for the label.
    const QByteArray& Text = BoardText();
    TXmlDocument Document;
    Document.LoadFromUtf8(Text);
    qsizetype OutSize = 0;
    for (auto Pass : AState) {
        const QByteArray Out = Document.SaveToUtf8();
        benchmark::DoNotOptimize(Out.constData());
        OutSize = Out.size();
    }
    AState.SetBytesProcessed(AState.iterations() * Text.size());
    // Larger than the board text: the loader keeps the containers' white space as their values.
    AState.SetLabel("own output " + std::to_string(OutSize) + " bytes");
}

void WritePugixml(benchmark::State& AState)
{
    const QByteArray& Text = BoardText();
    pugi::xml_document Document;
    // Parsed once, untimed, with the default options; each pass below only saves.
    Document.load_buffer(Text.constData(), size_t(Text.size()), pugi::parse_default, pugi::encoding_utf8);
    size_t OutSize = 0;
    for (auto Pass : AState) {
        // A new writer each pass, constructed with the board text's size.
        TStringWriter Writer(size_t(Text.size()));
        // Four-space indent, the same indent AppendPoint writes per level.
        Document.save(Writer, "    ", pugi::format_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(Writer.Text().data());
        OutSize = Writer.Text().size();
    }
    AState.SetBytesProcessed(AState.iterations() * Text.size());
    AState.SetLabel("own output " + std::to_string(OutSize) + " bytes (LF line ends)");
}

// A settings part or a service reply: what a tiny document costs to parse, start to end.
const QByteArray SmallText = "<TAppInfo A=\"1\"/>";

// A new document each pass, so its construction and destruction are timed with the parse, unlike
// ParseOurs.
void ParseSmallOurs(benchmark::State& AState)
{
    for (auto Pass : AState) {
        TXmlDocument Document;
        Document.LoadFromUtf8(SmallText);
        benchmark::DoNotOptimize(Document.Root());
    }
    AState.SetBytesProcessed(AState.iterations() * SmallText.size());
}

// A new pugixml document per pass, matching ParseSmallOurs.
void ParseSmallPugixml(benchmark::State& AState)
{
    for (auto Pass : AState) {
        pugi::xml_document Document;
        Document.load_buffer(SmallText.constData(), size_t(SmallText.size()), pugi::parse_default,
                             pugi::encoding_utf8);
        benchmark::DoNotOptimize(Document.first_child());
    }
    AState.SetBytesProcessed(AState.iterations() * SmallText.size());
}

// A point list as a board holds it: two float attributes per element, nothing else.
constexpr int FloatPointCount = 200000;

// Built on first use and shared by the four float benchmarks.
const QByteArray& FloatText()
{
    static const QByteArray Text = MakePointListText(FloatPointCount);
    return Text;
}

// The list is loaded once; each pass writes into a fresh buffer, so output never accumulates
// across passes.
void WriteFloatsOurs(benchmark::State& AState)
{
    TQVPointFList List;
    List.LoadFromUtf8(FloatText());
    for (auto Pass : AState) {
        QBuffer Buffer;
        Buffer.open(QIODevice::WriteOnly);
        List.SaveToStream(&Buffer);
        benchmark::DoNotOptimize(Buffer.data().constData());
    }
    AState.SetBytesProcessed(AState.iterations() * FloatText().size());
}

// The same tree built and written by pugixml with 15 significant digits, as our text has.
void WriteFloatsPugixml(benchmark::State& AState)
{
    // The floats come from the program's own loader and are widened to double below.
    TQVPointFList List;
    List.LoadFromUtf8(FloatText());
    // Each pass builds the whole pugixml tree before saving it, so tree construction is timed
    // along with the write.
    for (auto Pass : AState) {
        pugi::xml_document Document;
        pugi::xml_node Root = Document.append_child("TQVPointFList");
        for (int I = 0; I < List.Count(); ++I) {
            pugi::xml_node Point = Root.append_child("TQVPointF");
            Point.append_attribute("X").set_value(double(List.Points(I).X), 15);
            Point.append_attribute("Y").set_value(double(List.Points(I).Y), 15);
        }
        TStringWriter Writer(size_t(FloatText().size()));
        Document.save(Writer, "    ", pugi::format_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(Writer.Text().data());
    }
    AState.SetBytesProcessed(AState.iterations() * FloatText().size());
}

// Parsing and building a new list are both timed, each pass from an empty list.
void ReadFloatsOurs(benchmark::State& AState)
{
    for (auto Pass : AState) {
        TQVPointFList List;
        List.LoadFromUtf8(FloatText());
        benchmark::DoNotOptimize(List.Count());
    }
    AState.SetBytesProcessed(AState.iterations() * FloatText().size());
}

void ReadFloatsPugixml(benchmark::State& AState)
{
    // Reused across passes: clear keeps the capacity reached in the first pass.
    std::vector<std::pair<float, float>> Points;
    for (auto Pass : AState) {
        pugi::xml_document Document;
        Document.load_buffer(FloatText().constData(), size_t(FloatText().size()), pugi::parse_default,
                             pugi::encoding_utf8);
        Points.clear();
        // Under parse_default pugixml keeps no node for the XML declaration, so the first child is
        // the TQVPointFList root.
        for (pugi::xml_node Point : Document.first_child().children())
            Points.emplace_back(Point.attribute("X").as_float(), Point.attribute("Y").as_float());
        benchmark::DoNotOptimize(Points.data());
    }
    AState.SetBytesProcessed(AState.iterations() * FloatText().size());
}

// First, while the heap is as fresh as a starting program's: later benchmarks leave big blocks cached.
BENCHMARK(ParseSmallOurs)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(ParseSmallPugixml)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
// The large documents run for at least two seconds each, reported in milliseconds; real time makes
// the byte rates wall-clock rates.
BENCHMARK(ParseOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(ParsePugixmlDefault)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(ParsePugixmlMinimal)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(WriteOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(WritePugixml)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(WriteFloatsOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(WriteFloatsPugixml)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(ReadFloatsOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(ReadFloatsPugixml)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Shows the usual table and keeps each benchmark's byte rate for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, as the default reporter does.
    TRatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    // Keeps bytes_per_second of each plain iteration run, keyed by function name; aggregate rows
    // and failed runs are skipped, and a later run of the same name overwrites the earlier rate.
    void ReportRuns(const std::vector<Run>& AReports) override
    {
        for (const Run& Report : AReports) {
            const auto It = Report.counters.find("bytes_per_second");
            if (!Report.error_occurred && Report.run_type == Run::RT_Iteration && It != Report.counters.end())
                FRates[Report.run_name.function_name] = It->second.value;
        }
        ConsoleReporter::ReportRuns(AReports);
    }

    // A target of zero prints the ratio for information only.
    void PrintRatio(const char* ATitle, const char* AOurs, const char* APeer, double ATarget) const
    {
        // Nothing is printed when either rate is missing or the peer's is not positive, so the
        // division below never sees zero.
        const auto Ours = FRates.find(AOurs);
        const auto Peer = FRates.find(APeer);
        if (Ours == FRates.end() || Peer == FRates.end() || Peer->second <= 0)
            return;
        // Example: ours at 90 MB/s against pugixml at 100 MB/s prints 0.90, which meets a 0.9
        // target.
        std::printf("%s ratio ours/pugixml: %.2f", ATitle, Ours->second / Peer->second);
        if (ATarget > 0)
            std::printf(" (target >= %.1f)", ATarget);
        std::printf("\n");
    }

    void PrintRates() const
    {
        // The map orders the rows alphabetically by function name; MB here is 1e6 bytes.
        for (const auto& [Name, Rate] : FRates)
            std::printf("%-20s %8.1f MB/s\n", Name.c_str(), Rate / 1e6);
    }

private:
    std::map<std::string, double> FRates;
};

void PrintBoardSize()
{
    // Builds the board text here if no board benchmark ran, for instance under a name filter.
    const QByteArray& Text = BoardText();
    std::printf("board text: %lld bytes, %d pens of %d points\n", static_cast<long long>(Text.size()),
                BoardPenCount, PenPointCount);
}

// What a loaded point list keeps on the heap, per point; the parsed document stays alive throughout.
void ReportPointHeap()
{
    // Parsed before the first heap reading, so the document's own memory is not counted.
    TXmlDocument Document;
    Document.LoadFromUtf8(MakePointListText(HeapPointCount));
    {
        // Builds the property tables once, so only the list's own growth is measured below.
        TQVPointFList Warm;
        Warm.LoadFromUtf8(MakePointListText(2));
    }
    TQVPointFList List;
    // Only LoadFromNode runs between the two heap readings and the two time marks.
    const size_t Before = HeapInUse();
    const auto Start = std::chrono::steady_clock::now();
    List.LoadFromNode(Document.Root());
    const std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Start;
    const size_t After = HeapInUse();
    // A wrong count prints a warning and no figures, since a per-point figure would divide by the
    // wrong number.
    if (List.Count() != HeapPointCount) {
        std::printf("warning: point list holds %d points, not %d\n", List.Count(), HeapPointCount);
        return;
    }
    // Example: 48,000,000 bytes of growth over 1,200,000 points is 40.0 bytes per point, just
    // within the target.
    std::printf("heap bytes per TQVPointF: %.1f (target <= 40)\n",
                (double(After) - double(Before)) / double(HeapPointCount));
    std::printf("point list load: %d points in %.0f ms (%.2f M points/s)\n", HeapPointCount,
                Elapsed.count() * 1e3, HeapPointCount / Elapsed.count() / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    // Takes the benchmark library's own flags out of argc and argv; anything left over is reported
    // and ends the run with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    std::printf("\n");
    // After the runs: building the board beforehand would leave the heap warm for the small document.
    PrintBoardSize();
    Reporter.PrintRates();
    Reporter.PrintRatio("parse", "ParseOurs", "ParsePugixmlDefault", 0.9);
    Reporter.PrintRatio("parse (pugixml parse_minimal)", "ParseOurs", "ParsePugixmlMinimal", 0);
    Reporter.PrintRatio("write", "WriteOurs", "WritePugixml", 1.0);
    Reporter.PrintRatio("small document parse", "ParseSmallOurs", "ParseSmallPugixml", 0);
    Reporter.PrintRatio("float attributes write", "WriteFloatsOurs", "WriteFloatsPugixml", 0);
    Reporter.PrintRatio("float attributes read", "ReadFloatsOurs", "ReadFloatsPugixml", 0);
    // Runs last and prints its own lines under the ratios.
    ReportPointHeap();
    benchmark::Shutdown();
    return 0;
}
