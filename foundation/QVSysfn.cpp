#include "QVSysfn.h"

#include "Parallelfn.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileDevice>
#include <QScopeGuard>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// zlib counts in 32 bits; larger buffers go through in pieces.
constexpr qint64 MaxZlibChunk = std::numeric_limits<uInt>::max();

void EmptyDevice(QIODevice* ADevice)
{
    if (auto* Buffer = qobject_cast<QBuffer*>(ADevice)) {
        Buffer->seek(0);
        Buffer->buffer().clear(); // setData() refuses an open buffer
        return;
    }
    if (ADevice->isSequential())
        return;
    ADevice->seek(0);
    if (auto* File = qobject_cast<QFileDevice*>(ADevice))
        File->resize(0);
    if (ADevice->size() != 0)
        throw EWriteError(QStringLiteral("The destination stream cannot be emptied"));
}

// Reads the whole source from position 0; false when it cannot be read in full.
bool ReadWholeDevice(QIODevice* ADevice, QByteArray& AData)
{
    if (ADevice->isSequential() || !ADevice->seek(0))
        return false;
    const qint64 Size = ADevice->size();
    AData.resize(qsizetype(std::max<qint64>(Size, 0)));
    qint64 Done = 0;
    while (Done < Size) {
        const qint64 Count = ADevice->read(AData.data() + Done, Size - Done);
        if (Count <= 0)
            return false;
        Done += Count;
    }
    return true;
}

void WriteWhole(QIODevice* ADevice, const char* AData, qint64 ASize)
{
    qint64 Done = 0;
    while (Done < ASize) {
        const qint64 Count = ADevice->write(AData + Done, ASize - Done);
        if (Count <= 0)
            throw EWriteError(
                QStringLiteral("Cannot write the destination stream: %1").arg(ADevice->errorString()));
        Done += Count;
    }
}

QString ZlibMessage(int ACode, const z_stream* AStream = nullptr)
{
    if (AStream && AStream->msg)
        return QString::fromLatin1(AStream->msg);
    return QString::fromLatin1(zError(ACode));
}

// Big texts are deflated in pieces on several threads, as pigz does: each piece is a raw deflate run
// primed with the 32 KiB before it and ended on a byte boundary (a sync flush), the last one final; the
// pieces joined under one zlib header and the combined checksum make one standard stream.
constexpr qsizetype ParallelPiece = 1 << 20;
constexpr uInt Window = 32768;

QByteArray ZlibHeader(int ALevel)
{
    // The level field is only a hint to readers; the check bits make the pair a multiple of 31.
    if (ALevel == 0 || ALevel == 1)
        return QByteArray("\x78\x01", 2);
    if (ALevel >= 2 && ALevel <= 5)
        return QByteArray("\x78\x5E", 2);
    if (ALevel >= 7)
        return QByteArray("\x78\xDA", 2);
    return QByteArray("\x78\x9C", 2);
}

QByteArray CompressInPieces(const QByteArray& AData, int ALevel, int AThreads)
{
    const qsizetype Size = AData.size();
    const qsizetype Count = (Size + ParallelPiece - 1) / ParallelPiece;
    const auto* Data = reinterpret_cast<const Bytef*>(AData.constData());
    const auto PieceCount = size_t(Count);
    std::vector<QByteArray> Pieces(PieceCount);
    std::vector<uLong> Checks(PieceCount);
    std::vector<int> Codes(PieceCount, Z_OK);
    TParallelfn::ForEach(Count, AThreads, [&](long long I) {
        const qsizetype Start = I * ParallelPiece;
        const auto Length = uInt(std::min(ParallelPiece, Size - Start));
        Checks[size_t(I)] = adler32(adler32(0, nullptr, 0), Data + Start, Length);
        z_stream Stream{};
        int Code = deflateInit2(&Stream, ALevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        // Also when the piece's buffer cannot be had.
        const auto End = qScopeGuard([&] { deflateEnd(&Stream); });
        if (Code == Z_OK && I > 0)
            Code = deflateSetDictionary(&Stream, Data + Start - Window, Window);
        QByteArray& Piece = Pieces[size_t(I)];
        if (Code == Z_OK) {
            Piece.resize(qsizetype(deflateBound(&Stream, Length)) + 64);
            Stream.next_in = const_cast<Bytef*>(Data + Start);
            Stream.avail_in = Length;
            Stream.next_out = reinterpret_cast<Bytef*>(Piece.data());
            Stream.avail_out = uInt(Piece.size());
            const bool Last = I == Count - 1;
            Code = deflate(&Stream, Last ? Z_FINISH : Z_SYNC_FLUSH);
            if (Code == (Last ? Z_STREAM_END : Z_OK) && Stream.avail_in == 0 && Stream.avail_out > 0)
                Code = Z_OK;
            else if (Code == Z_OK || Code == Z_STREAM_END)
                Code = Z_BUF_ERROR;
            Piece.truncate(qsizetype(Stream.total_out));
        }
        Codes[size_t(I)] = Code;
    });

    QByteArray Output = ZlibHeader(ALevel);
    qsizetype Total = Output.size() + 4;
    for (qsizetype I = 0; I < Count; ++I) {
        if (Codes[size_t(I)] != Z_OK)
            throw EZCompressionError(ZlibMessage(Codes[size_t(I)]));
        Total += Pieces[size_t(I)].size();
    }
    Output.reserve(Total);
    uLong Check = Checks[0];
    for (qsizetype I = 0; I < Count; ++I) {
        Output += Pieces[size_t(I)];
        Pieces[size_t(I)] = QByteArray();
        if (I > 0)
            Check = adler32_combine(Check, Checks[size_t(I)],
                                    z_off_t(std::min(ParallelPiece, Size - I * ParallelPiece)));
    }
    const char Trailer[4] = {char(Check >> 24), char(Check >> 16), char(Check >> 8), char(Check)};
    Output.append(Trailer, 4);
    return Output;
}

// The packed input of an inflate: bytes in memory, or a random-access device read a piece at a time from
// position 0, so that a large file is never held whole. Each stream reading it keeps a cursor of its own.
class TInflateInput {
public:
    explicit TInflateInput(const QByteArray& AData) : FData(&AData), FSize(AData.size()) {}
    explicit TInflateInput(QIODevice* ADevice) : FDevice(ADevice), FSize(ADevice->size()) {}

    qint64 Size() const { return FSize; }

    // Gives the stream the input from where it stands once it has used up what it had; none is left at
    // the end of the input.
    class TCursor {
    public:
        explicit TCursor(const TInflateInput& AInput) : FInput(AInput) {}
        void Feed(z_stream& AStream);

    private:
        const TInflateInput& FInput;
        QByteArray FPiece;
    };

private:
    static constexpr qint64 PieceSize = 1 << 20;

    const QByteArray* FData = nullptr;
    QIODevice* FDevice = nullptr;
    qint64 FSize;
};

void TInflateInput::TCursor::Feed(z_stream& AStream)
{
    if (AStream.avail_in != 0)
        return;
    const qint64 Done = qint64(AStream.total_in);
    if (FInput.FData) {
        AStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(FInput.FData->constData())) + Done;
        AStream.avail_in = uInt(std::min(FInput.FSize - Done, MaxZlibChunk));
        return;
    }
    QIODevice* Device = FInput.FDevice;
    FPiece.resize(qsizetype(std::clamp<qint64>(FInput.FSize - Done, 0, PieceSize)));
    qint64 Count = 0;
    if (!FPiece.isEmpty()) {
        if (Device->pos() != Done && !Device->seek(Done))
            throw EReadError(
                QStringLiteral("Cannot read the compressed data: %1").arg(Device->errorString()));
        Count = Device->read(FPiece.data(), FPiece.size());
        if (Count < 0)
            throw EReadError(
                QStringLiteral("Cannot read the compressed data: %1").arg(Device->errorString()));
    }
    // A device that ends early leaves the stream without input, which it reports as cut short.
    AStream.next_in = reinterpret_cast<Bytef*>(FPiece.data());
    AStream.avail_in = uInt(Count);
}

// Frees the inflate state on every way out.
class TInflater {
public:
    TInflater()
    {
        const int Code = inflateInit(&FStream);
        if (Code != Z_OK)
            throw EZDecompressionError(ZlibMessage(Code, &FStream));
    }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;
    ~TInflater() { inflateEnd(&FStream); }

    QByteArray Inflate(const TInflateInput& AInput, const TInflateLimits& ALimits);

private:
    qint64 CountTotal(const TInflateInput& AInput, qint64 ALimit);

    z_stream FStream{};
};

// The whole output's size, up to ALimit, found by a copy of the stream that writes into a small scratch
// buffer; an error stops the count where the stream itself will stop.
qint64 TInflater::CountTotal(const TInflateInput& AInput, qint64 ALimit)
{
    z_stream Copy{};
    if (inflateCopy(&Copy, &FStream) != Z_OK)
        throw EZDecompressionError(QStringLiteral("Out of memory"));
    const auto End = qScopeGuard([&Copy] { inflateEnd(&Copy); });
    // The copy reads on by itself from where the stream stands (the input it still has is the stream's).
    Copy.next_in = nullptr;
    Copy.avail_in = 0;
    TInflateInput::TCursor Cursor(AInput);
    QByteArray Scratch(64 * 1024, Qt::Uninitialized);
    while (qint64(Copy.total_out) < ALimit) {
        Cursor.Feed(Copy);
        Copy.next_out = reinterpret_cast<Bytef*>(Scratch.data());
        Copy.avail_out = uInt(Scratch.size());
        if (inflate(&Copy, Z_NO_FLUSH) != Z_OK)
            break;
    }
    return qint64(Copy.total_out);
}

QByteArray TInflater::Inflate(const TInflateInput& AInput, const TInflateLimits& ALimits)
{
    constexpr qint64 Largest = std::numeric_limits<qint64>::max() - 1;
    const qint64 MaxSize = std::clamp<qint64>(ALimits.MaxSize, 0, Largest);
    const qint64 InputSize = AInput.Size();
    qint64 RatioCap = Largest;
    if (ALimits.MaxRatio > 0 && InputSize < Largest / ALimits.MaxRatio)
        RatioCap = std::max(ALimits.HeldAtOnce, ALimits.MaxRatio * InputSize);
    const auto TooLarge = [&] {
        if (RatioCap < MaxSize)
            return EZLimitError(
                QStringLiteral("Decompressed data exceeds %1 times its packed size").arg(ALimits.MaxRatio));
        return EZLimitError(QStringLiteral("Decompressed data exceeds %1 bytes").arg(MaxSize));
    };
    // Room for one byte beyond the cap shows that the cap was passed.
    const qint64 Limit = std::min(MaxSize, RatioCap) + 1;
    // Nothing past the held part is kept before the whole was counted, however large the input.
    const qint64 Uncounted = std::min(std::max<qint64>(ALimits.HeldAtOnce, 0), Limit);
    TInflateInput::TCursor Cursor(AInput);
    Cursor.Feed(FStream);
    if (FStream.avail_in >= 2) {
        const unsigned Method = FStream.next_in[0], Flags = FStream.next_in[1];
        if ((Method & 0x0F) != Z_DEFLATED || (Method >> 4) > 7 || (Method << 8 | Flags) % 31 != 0)
            throw EZFormatError(QStringLiteral("The data is not a zlib stream"));
    }
    QByteArray Output;
    Output.resize(qsizetype(std::min(std::max<qint64>(InputSize * 4, 4096), Uncounted)));
    bool Counted = false;
    for (;;) {
        const qint64 OutputDone = qint64(FStream.total_out);
        Cursor.Feed(FStream);
        if (OutputDone == Output.size()) {
            if (OutputDone >= Limit)
                throw TooLarge();
            // More than was counted: the input changed while it was read.
            if (Counted)
                throw EZDecompressionError(QStringLiteral("The compressed data changed while it was read"));
            if (OutputDone >= Uncounted) {
                // Past this, the rest is counted before it is held: refusing a bomb costs no more memory.
                const qint64 Total = CountTotal(AInput, Limit);
                if (Total >= Limit)
                    throw TooLarge();
                Counted = true;
                Output.resize(qsizetype(std::max(Total + 1, OutputDone + 1)));
            } else {
                Output.resize(qsizetype(std::min(std::max<qint64>(OutputDone * 2, 4096), Uncounted)));
            }
        }
        FStream.next_out = reinterpret_cast<Bytef*>(Output.data()) + OutputDone;
        FStream.avail_out = uInt(std::min(qint64(Output.size()) - OutputDone, MaxZlibChunk));

        const int Code = inflate(&FStream, Z_NO_FLUSH);
        if (Code == Z_STREAM_END)
            break;
        // With room to write and input left, no progress means the input is used up.
        if (Code == Z_BUF_ERROR)
            throw EZDecompressionError(QStringLiteral("The compressed data ends too early"));
        if (Code != Z_OK)
            throw EZDecompressionError(ZlibMessage(Code, &FStream));
    }
    if (qint64(FStream.total_out) >= Limit)
        throw TooLarge();
    Output.resize(qsizetype(FStream.total_out));
    return Output;
}

} // namespace

void TQVSysfn::CompressStream(QIODevice* ASource, QIODevice* ADest, int ALevel)
{
    EmptyDevice(ADest);
    QByteArray Input;
    if (!ReadWholeDevice(ASource, Input))
        throw EZCompressionError(QStringLiteral("Cannot read the whole source stream"));
    const QByteArray Output = Compress(Input, ALevel);
    WriteWhole(ADest, Output.constData(), Output.size());
}

QByteArray TQVSysfn::Compress(const QByteArray& AData, int ALevel)
{
    if (AData.isEmpty())
        return {};
    const int Threads = TParallelfn::Threads(AData.size(), ParallelPiece, 8);
    if (Threads > 1 && AData.size() >= 4 * ParallelPiece)
        return CompressInPieces(AData, ALevel, Threads);
    const uLong InputSize = uLong(AData.size());
    uLongf OutputSize = compressBound(InputSize);
    QByteArray Output(qsizetype(OutputSize), Qt::Uninitialized);
    const int Code = compress2(reinterpret_cast<Bytef*>(Output.data()), &OutputSize,
                               reinterpret_cast<const Bytef*>(AData.constData()), InputSize, ALevel);
    if (Code != Z_OK)
        throw EZCompressionError(ZlibMessage(Code));
    Output.truncate(qsizetype(OutputSize));
    return Output;
}

void TQVSysfn::DecompressStream(QIODevice* ASource, QIODevice* ADest, qint64 AMaxSize)
{
    EmptyDevice(ADest);
    QByteArray Input;
    if (!ReadWholeDevice(ASource, Input))
        throw EZDecompressionError(QStringLiteral("Cannot read the whole source stream"));
    const QByteArray Output = Decompress(Input, AMaxSize);
    WriteWhole(ADest, Output.constData(), Output.size());
}

QByteArray TQVSysfn::Decompress(const QByteArray& AData, qint64 AMaxSize)
{
    TInflateLimits Limits;
    Limits.MaxSize = AMaxSize;
    return Decompress(AData, Limits);
}

QByteArray TQVSysfn::Decompress(const QByteArray& AData, const TInflateLimits& ALimits)
{
    if (AData.isEmpty())
        return {};
    return TInflater().Inflate(TInflateInput(AData), ALimits);
}

QByteArray TQVSysfn::Decompress(QIODevice* ASource, const TInflateLimits& ALimits)
{
    if (!ASource->isReadable() || ASource->isSequential() || !ASource->seek(0))
        throw EReadError(QStringLiteral("Cannot read the compressed data: %1").arg(ASource->errorString()));
    if (ASource->size() == 0)
        return {};
    return TInflater().Inflate(TInflateInput(ASource), ALimits);
}

bool TInflateLimits::Admits(qint64 ASize, qint64 APackedSize) const
{
    if (ASize > MaxSize)
        return false;
    // ASize <= MaxRatio * APackedSize, without the product
    return MaxRatio <= 0 || ASize <= HeldAtOnce || APackedSize >= (ASize + MaxRatio - 1) / MaxRatio;
}
