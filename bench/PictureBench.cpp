/*
 * Measures how much memory the program takes when handed oversized pictures and board files. Run
 * with no arguments, it builds each file in a temporary directory and, for each case, starts its
 * own executable again with a case name and the file's path. Run with those two arguments, it
 * performs that one case and prints its resident size before, its peak resident size after, and an
 * outcome. The parent reads that line and prints the peak above idle in MB, so every case starts
 * in a fresh process and no case's peak hides another's. Last, the office helper is fed an
 * overlong request line and its own peak is read.
 */
#include "QVBitmap.h"
#include "ThumbImageList.h"
#include "WBFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>

// Peak memory of outside pictures and board files, each case in a process of its own that reports its
// resident size before the case (idle) and its peak after: a 16000 x 16000 PNG of under a megabyte opened
// inside a board, made into a thumbnail and put on a board, a zlib bomb opened as a board file, progressive
// JPEGs of a few hundred bytes claiming 40000 x 40000 and more taken every way a picture comes in, and a
// board of twenty 7000 x 7000 pictures.

namespace {

// Decoded as RGBA, this is 16000 * 16000 * 4 = 1,024,000,000 bytes.
constexpr int PictureSide = 16000;
// Each picture decodes to 7000 * 7000 * 4 = 196,000,000 bytes, so twenty of them come to
// 3,920,000,000.
constexpr int BoardPictureSide = 7000;
constexpr int BoardPictureCount = 20;
// 1200 MiB: 1,258,291,200 bytes of text.
constexpr qint64 BombTextSize = qint64(1200) << 20;
// One MiB short of a GiB: 1,073,741,824 - 1,048,576 = 1,072,693,248 bytes.
constexpr qint64 NearCapBombTextSize = (qint64(1) << 30) - (qint64(1) << 20);
// 1 KiB past a GiB: 1,073,742,848 bytes.
constexpr qint64 StoredTextSize = (qint64(1) << 30) + 1024;

// Streams what a generator gives through deflate, so that the plain data is never held.
QByteArray Deflate(qint64 ASize, const std::function<void(QByteArray&, qint64)>& AFill, bool ARaw = false)
{
    // Level 9 and memory level 9. ARaw gives a bare deflate stream with no zlib header or check;
    // otherwise the result is a zlib stream.
    z_stream Stream{};
    deflateInit2(&Stream, 9, Z_DEFLATED, ARaw ? -15 : 15, 9, Z_DEFAULT_STRATEGY);
    QByteArray Result;
    QByteArray Chunk;
    QByteArray Out(1 << 20, Qt::Uninitialized);
    // AFill gets an empty chunk and the count done so far, and appends the next slice. The loop
    // ends after the call that brings the count to ASize or past it, and that call's chunk is
    // packed whole under Z_FINISH. With ASize 0 the loop runs once without calling AFill, to
    // finish an empty stream.
    for (qint64 Done = 0; Done <= ASize;) {
        Chunk.clear();
        if (Done < ASize)
            AFill(Chunk, Done);
        Done += Chunk.size();
        const bool Last = Done >= ASize;
        Stream.next_in = reinterpret_cast<Bytef*>(Chunk.data());
        Stream.avail_in = uInt(Chunk.size());
        int Code;
        // Output is drained 1 MiB at a time until the buffer is left with room and, on the last
        // pass, the stream has ended.
        do {
            Stream.next_out = reinterpret_cast<Bytef*>(Out.data());
            Stream.avail_out = uInt(Out.size());
            Code = deflate(&Stream, Last ? Z_FINISH : Z_NO_FLUSH);
            Result.append(Out.constData(), Out.size() - qsizetype(Stream.avail_out));
        } while (Stream.avail_out == 0 || (Last && Code != Z_STREAM_END));
        if (Last)
            break;
    }
    deflateEnd(&Stream);
    return Result;
}

void Chunk(QByteArray& APng, const char* AType, const QByteArray& AData)
{
    // A PNG chunk: the data's length as four big-endian bytes, then the type and the data, then
    // the CRC-32 of type and data, also big-endian.
    const quint32 Size = quint32(AData.size());
    const char Length[4] = {char(Size >> 24), char(Size >> 16), char(Size >> 8), char(Size)};
    APng.append(Length, 4);
    const QByteArray Body = QByteArray(AType, 4) + AData;
    APng.append(Body);
    const quint32 Crc =
        quint32(crc32(0, reinterpret_cast<const Bytef*>(Body.constData()), uInt(Body.size())));
    const char CrcBytes[4] = {char(Crc >> 24), char(Crc >> 16), char(Crc >> 8), char(Crc)};
    APng.append(CrcBytes, 4);
}

// A valid RGBA PNG of one colour: tiny packed, a gigabyte decoded at 16000 a side.
QByteArray FlatPng(int ASide)
{
    // Only the low two bytes of width and height are set, so ASide must stay below 65536. The zero
    // bytes after the colour type leave compression, filter and interlace at 0.
    QByteArray Header(13, '\0');
    for (int I = 0; I < 2; ++I) {
        Header[I * 4 + 2] = char(ASide >> 8);
        Header[I * 4 + 3] = char(ASide & 0xFF);
    }
    Header[8] = 8; // bits per channel
    Header[9] = 6; // RGBA
    // Each row is filter byte 0 and ASide pixels of bytes 0xC0. At 16000 a row is 64,001 bytes and
    // the image 1,024,016,000 bytes before packing, handed to Deflate 64 rows per call.
    const qint64 Row = 1 + qint64(ASide) * 4;
    const QByteArray Image = Deflate(Row * ASide, [Row](QByteArray& AChunk, qint64) {
        for (int I = 0; I < 64; ++I) {
            AChunk.append('\0');
            AChunk.append(QByteArray(qsizetype(Row - 1), char(0xC0)));
        }
    });
    QByteArray Png("\x89PNG\r\n\x1A\n", 8);
    Chunk(Png, "IHDR", Header);
    Chunk(Png, "IDAT", Image);
    Chunk(Png, "IEND", {});
    return Png;
}

QByteArray BoardWithPicture(const QByteArray& APicture, int ACount = 1)
{
    // The picture goes in as upper-case hex, twice its size, inside a graphic meta marked PNG that
    // spans (0, 0) to (100, 100). ACount copies share one page, and the text is packed into a zlib
    // stream 1 MiB at a time.
    const QByteArray Picture = "<TGraphicMeta><Points><TQVPointF X=\"0\" Y=\"0\"/><TQVPointF X=\"100\" Y=\"100\"/>"
                               "</Points><Graphic Format=\"PNG\"><Data>" +
                               APicture.toHex().toUpper() + "</Data></Graphic></TGraphicMeta>";
    const QByteArray Text =
        "<TWBFile><Pages><TWBPage><Metas>" + Picture.repeated(ACount) + "</Metas></TWBPage></Pages></TWBFile>";
    return Deflate(Text.size(), [&](QByteArray& AChunk, qint64 ADone) { AChunk = Text.mid(ADone, 1 << 20); });
}

// A progressive JPEG of a few hundred bytes whose frame claims ASide x ASide: its decoder would hold 128
// bytes for every 8 x 8 block of every component before the first pixel.
QByteArray ProgressiveBomb(int ASide, QImage::Format AFormat)
{
    // A real 16 x 16 picture is written as a progressive JPEG, then its frame header is altered.
    // An empty array comes back when the writer produced no such frame.
    QImage Image(16, 16, AFormat);
    Image.fill(Qt::darkCyan);
    QByteArray Data;
    QBuffer Buffer(&Data);
    Buffer.open(QIODevice::WriteOnly);
    QImageWriter Writer(&Buffer, "jpeg");
    Writer.setProgressiveScanWrite(true);
    Writer.write(Image);
    const qsizetype Frame = Data.indexOf("\xFF\xC2");
    if (Frame < 0)
        return {};
    // After the FF C2 marker come two length bytes and one precision byte, so the height sits at
    // Frame + 5 and the width at Frame + 7; both are set big-endian to ASide. At 56000 grey, the
    // single component has 7000 x 7000 blocks, claiming 49,000,000 * 128 = 6,272,000,000 bytes.
    for (const qsizetype At : {Frame + 5, Frame + 7}) {
        Data[At] = char(ASide >> 8);
        Data[At + 1] = char(ASide & 0xFF);
    }
    return Data;
}

// A board file of stored (unpacked) blocks whose text is ATextSize bytes, written as it is made: a file past
// the size cap that packs no tighter than any real board.
bool WriteStoredBoard(const QString& AFileName, qint64 ATextSize)
{
    QFile File(AFileName);
    if (!File.open(QIODevice::WriteOnly))
        return false;
    z_stream Stream{};
    // Z_NO_COMPRESSION, so the file is as large as the text plus the block framing.
    deflateInit(&Stream, Z_NO_COMPRESSION);
    // Only the first 1 MiB slice starts with the board tag; after it the slice is refilled with
    // spaces. The last slice is cut to what remains, so 1 GiB + 1024 gives 1024 full slices and
    // then 1024 bytes.
    QByteArray Chunk = "<TWBFile>" + QByteArray((1 << 20) - 9, ' ');
    QByteArray Out(2 << 20, Qt::Uninitialized);
    bool Written = true;
    for (qint64 Done = 0;;) {
        const qint64 Size = std::min<qint64>(Chunk.size(), ATextSize - Done);
        Stream.next_in = reinterpret_cast<Bytef*>(Chunk.data());
        Stream.avail_in = uInt(Size);
        Done += Size;
        const bool Last = Done >= ATextSize;
        int Code;
        do {
            Stream.next_out = reinterpret_cast<Bytef*>(Out.data());
            Stream.avail_out = uInt(Out.size());
            Code = deflate(&Stream, Last ? Z_FINISH : Z_NO_FLUSH);
            const qint64 Count = Out.size() - qsizetype(Stream.avail_out);
            // Output goes to the file 2 MiB at a time. A short write makes the loop stop and the
            // function return false.
            Written = Written && File.write(Out.constData(), Count) == Count;
        } while (Stream.avail_out == 0 || (Last && Code != Z_STREAM_END));
        if (Last || !Written)
            break;
        Chunk.fill(' ');
    }
    deflateEnd(&Stream);
    return Written;
}

QByteArray Bomb(qint64 ATextSize)
{
    // The board tag, then 1 MiB runs of spaces packed at level 9, so the text of more than a
    // gigabyte packs into a small file.
    return Deflate(ATextSize, [](QByteArray& AChunk, qint64 ADone) {
        AChunk = ADone == 0 ? QByteArray("<TWBFile>") : QByteArray(1 << 20, ' ');
    });
}

qint64 StatusKb(const char* AField, const QString& AProcess = QStringLiteral("self"))
{
    // Reads the status of the named process (this one by default) and returns the first number
    // after the field name, in kB. It returns 0 when the field is absent or the file cannot be
    // read. VmRSS is the current resident size; VmHWM is the peak so far.
    QFile Status(QStringLiteral("/proc/%1/status").arg(AProcess));
    Status.open(QIODevice::ReadOnly);
    for (const QByteArray& Line : Status.readAll().split('\n'))
        if (Line.startsWith(AField))
            return Line.mid(qsizetype(strlen(AField))).trimmed().split(' ').first().toLongLong();
    return 0;
}

int RunCase(const QString& ACase, const QString& AFile)
{
    // Idle is read before any work and the peak after, in a process that did only this case, so
    // peak minus idle is what the case cost. An unknown case leaves the outcome empty.
    const qint64 Idle = StatusKb("VmRSS:");
    QString Outcome;
    try {
        if (ACase == QLatin1String("open")) {
            TWBFile::ReadBoardFile(AFile);
            Outcome = QStringLiteral("opened");
        } else if (ACase == QLatin1String("thumbnail")) {
            Outcome = TGetThumbThread::MakeThumbnail(AFile, {64, 64}).isNull()
                          ? QStringLiteral("no thumbnail")
                          : QStringLiteral("made");
        } else if (ACase == QLatin1String("insert")) {
            TQVBitmap Bitmap;
            Outcome = Bitmap.LoadPictureFile(AFile) ? QStringLiteral("taken") : QStringLiteral("refused");
        } else if (ACase == QLatin1String("every way")) {
            // Put on a board, made into a thumbnail, and found inside a board file.
            TQVBitmap Inserted;
            const bool Taken = Inserted.LoadPictureFile(AFile);
            const bool Thumbnail = !TGetThumbThread::MakeThumbnail(AFile, {64, 64}).isNull();
            QFile Picture(AFile);
            Picture.open(QIODevice::ReadOnly);
            // The picture file's bytes are wrapped in a board as if they were a PNG and read back.
            // The count of pages losing a picture shows whether the board kept it.
            const std::unique_ptr<TWBFile> Board = TWBFile::ReadBoard(BoardWithPicture(Picture.readAll()));
            Outcome = QStringLiteral("inserted: %1, thumbnail: %2, pages losing a picture in a board: %3")
                          .arg(Taken ? "yes" : "no", Thumbnail ? "yes" : "no",
                               QString::number(Board->LoadNotes().PagesLosingPictures.size()));
        }
    } catch (const std::exception& E) {
        // The first 60 characters of the exception's message are kept, so the whole outcome stays
        // on the one output line.
        Outcome = QStringLiteral("refused (%1)").arg(QString::fromUtf8(E.what()).left(60));
    }
    const qint64 Peak = StatusKb("VmHWM:");
    std::printf("%lld %lld %s\n", static_cast<long long>(Idle), static_cast<long long>(Peak),
                Outcome.toUtf8().constData());
    return 0;
}

void Measure(const char* ALabel, const QString& ACase, const QString& AFile)
{
    QProcess Child;
    // Starts this same executable with the case and the file, which sends main down the child
    // path, and waits with no time limit.
    Child.start(QCoreApplication::applicationFilePath(), {ACase, AFile});
    Child.waitForFinished(-1);
    const QList<QByteArray> Fields = Child.readAllStandardOutput().trimmed().split(' ');
    // Fewer than three fields, as when the child crashes or the case is unknown, counts as a
    // failure. The outcome may itself contain spaces, so everything from the third field on is
    // joined back.
    if (Fields.size() < 3) {
        std::printf("%s: the case failed\n", ALabel);
        return;
    }
    // kB become MB by dividing by 1024: an idle of 40,960 and a peak of 1,089,536 print as 1024 MB
    // above an idle of 40 MB.
    const double Idle = Fields[0].toDouble() / 1024, Peak = Fields[1].toDouble() / 1024;
    std::printf("%s peak MB above idle: %.0f (idle %.0f MB, %s)\n", ALabel, Peak - Idle, Idle,
                Fields.mid(2).join(' ').constData());
}

// The office helper fed one request line far past its bound, then a short one: the long line must be
// dropped as it arrives, not held.
void MeasureHelperLine()
{
    const char* const Label = "office helper fed a 64 MiB request line";
    QProcess Helper;
    // The helper is given a pipe name where no office listens. A first state request must get an
    // answer line before anything is measured.
    Helper.start(QStringLiteral(VELORA_OFFICE_HELPER),
                 {QStringLiteral("pipe,name=velora_no_office_here;urp")});
    const auto Answer = [&Helper] {
        // Waits up to 60 s for each arrival of data, until a whole line is there or nothing more
        // comes.
        while (!Helper.canReadLine() && Helper.waitForReadyRead(60000)) {
        }
        return Helper.readLine().trimmed();
    };
    // Written before waitForStarted; QProcess keeps the bytes and sends them once the process
    // runs.
    Helper.write("{\"id\": 1, \"cmd\": \"state\"}\n");
    if (!Helper.waitForStarted() || Answer().isEmpty()) {
        std::printf("%s: the helper did not answer\n", Label);
        return;
    }
    const QString Pid = QString::number(Helper.processId());
    // The idle figure is the helper's own peak so far, read by its process id.
    const double Idle = double(StatusKb("VmHWM:", Pid)) / 1024;
    const QByteArray Chunk(1 << 20, 'x');
    // Sixty-four 1 MiB blocks with no newline, each drained before the next. The newline that
    // follows ends the 64 MiB line and a second request comes after it, so two answers are read:
    // one for the long line and one for request 2.
    for (int I = 0; I < 64; ++I) {
        Helper.write(Chunk);
        while (Helper.bytesToWrite() > 0 && Helper.waitForBytesWritten(30000)) {
        }
    }
    Helper.write("\n{\"id\": 2, \"cmd\": \"state\"}\n");
    const QByteArray Refusal = Answer();
    const QByteArray Next = Answer();
    const double Peak = double(StatusKb("VmHWM:", Pid)) / 1024;
    std::printf("%s peak MB above idle: %.0f (idle %.0f MB; answers: %s %s)\n", Label, Peak - Idle, Idle,
                Refusal.constData(), Next.constData());
    // Closing its input lets the helper see end of input; waitForFinished then waits up to its
    // default 30 s.
    Helper.closeWriteChannel();
    Helper.waitForFinished();
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the picture code run with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication Application(argc, argv);
    // With exactly two arguments the process is a child that runs one case. Otherwise it is the
    // parent, which builds every file and measures each one in turn.
    if (argc == 3)
        return RunCase(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));

    QTemporaryDir Dir;
    const QByteArray Png = FlatPng(PictureSide);
    // Writes AData to AName in the temporary directory and returns the path. Everything written is
    // removed with the directory when main returns.
    const auto Write = [&](const char* AName, const QByteArray& AData) {
        const QString Name = Dir.filePath(QLatin1String(AName));
        QFile File(Name);
        File.open(QIODevice::WriteOnly);
        File.write(AData);
        return Name;
    };
    const QString PngFile = Write("flat.png", Png);
    const QByteArray BoardBytes = BoardWithPicture(Png);
    const QString BoardFile = Write("picture.bod", BoardBytes);
    const QByteArray BombBytes = Bomb(BombTextSize);
    const QString BombFile = Write("bomb.bod", BombBytes);
    // Under the size cap: only the pack ratio tells it from a board.
    const QByteArray SmallBombBytes = Bomb(NearCapBombTextSize);
    const QString SmallBombFile = Write("small-bomb.bod", SmallBombBytes);
    std::printf("picture: %d x %d RGBA PNG, %lld bytes (%lld inside a board file); bomb: %lld bytes packing "
                "%lld bytes; bomb under the cap: %lld bytes packing %lld bytes\n",
                PictureSide, PictureSide, static_cast<long long>(Png.size()),
                static_cast<long long>(BoardBytes.size()), static_cast<long long>(BombBytes.size()),
                static_cast<long long>(BombTextSize), static_cast<long long>(SmallBombBytes.size()),
                static_cast<long long>(NearCapBombTextSize));
    Measure("picture opened in a board", QStringLiteral("open"), BoardFile);
    Measure("picture as a 64 x 64 thumbnail", QStringLiteral("thumbnail"), PngFile);
    Measure("picture inserted", QStringLiteral("insert"), PngFile);
    Measure("bomb opened as a board", QStringLiteral("open"), BombFile);
    Measure("bomb under the size cap opened as a board", QStringLiteral("open"), SmallBombFile);
    // The colour bomb claims 40000 a side and the grey one 56000; each is taken in every way a
    // picture comes in.
    const QByteArray JpegBomb = ProgressiveBomb(40000, QImage::Format_RGB32);
    const QByteArray GreyJpegBomb = ProgressiveBomb(56000, QImage::Format_Grayscale8);
    std::printf("progressive JPEG bombs: 40000 x 40000 colour, %lld bytes; 56000 x 56000 grey, %lld bytes\n",
                static_cast<long long>(JpegBomb.size()), static_cast<long long>(GreyJpegBomb.size()));
    Measure("progressive JPEG bomb", QStringLiteral("every way"), Write("bomb.jpg", JpegBomb));
    Measure("grey progressive JPEG bomb", QStringLiteral("every way"), Write("grey-bomb.jpg", GreyJpegBomb));
    const QByteArray Twenty = BoardWithPicture(FlatPng(BoardPictureSide), BoardPictureCount);
    std::printf("board of %d RGBA PNGs of %d x %d: %lld bytes\n", BoardPictureCount, BoardPictureSide,
                BoardPictureSide, static_cast<long long>(Twenty.size()));
    Measure("twenty 7000 x 7000 pictures", QStringLiteral("open"), Write("twenty.bod", Twenty));
    {
        // Made and removed here: a gigabyte on the disk only while it is measured.
        const QString Stored = Dir.filePath(QStringLiteral("stored.bod"));
        if (WriteStoredBoard(Stored, StoredTextSize)) {
            std::printf("stored board: %lld bytes packing %lld bytes\n",
                        static_cast<long long>(QFileInfo(Stored).size()),
                        static_cast<long long>(StoredTextSize));
            Measure("refused 1 GiB stored board", QStringLiteral("open"), Stored);
        } else {
            std::printf("refused 1 GiB stored board: the file could not be written\n");
        }
        // Runs whether or not the write succeeded, so a partly written file is removed as well.
        QFile::remove(Stored);
    }
    // Runs last, after every picture and board case.
    MeasureHelperLine();
    return 0;
}
