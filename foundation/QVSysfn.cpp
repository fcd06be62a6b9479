#include "QVSysfn.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileDevice>

#include <zlib.h>

#include <algorithm>
#include <limits>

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

    QByteArray Inflate(const QByteArray& AInput, qint64 AMaxSize);

private:
    void FeedInput(z_stream& AStream, const QByteArray& AInput) const;
    qint64 CountTotal(const QByteArray& AInput, qint64 ALimit);

    z_stream FStream{};
};

void TInflater::FeedInput(z_stream& AStream, const QByteArray& AInput) const
{
    if (AStream.avail_in != 0)
        return;
    const qint64 InputDone = qint64(AStream.total_in);
    AStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AInput.constData())) + InputDone;
    AStream.avail_in = uInt(std::min(qint64(AInput.size()) - InputDone, MaxZlibChunk));
}

// The whole output's size, up to ALimit, found by a copy of the stream that writes into a small scratch
// buffer; an error stops the count where the stream itself will stop.
qint64 TInflater::CountTotal(const QByteArray& AInput, qint64 ALimit)
{
    z_stream Copy{};
    if (inflateCopy(&Copy, &FStream) != Z_OK)
        throw EZDecompressionError(QStringLiteral("Out of memory"));
    QByteArray Scratch(64 * 1024, Qt::Uninitialized);
    while (qint64(Copy.total_out) < ALimit) {
        FeedInput(Copy, AInput);
        Copy.next_out = reinterpret_cast<Bytef*>(Scratch.data());
        Copy.avail_out = uInt(Scratch.size());
        if (inflate(&Copy, Z_NO_FLUSH) != Z_OK)
            break;
    }
    const qint64 Result = qint64(Copy.total_out);
    inflateEnd(&Copy);
    return Result;
}

QByteArray TInflater::Inflate(const QByteArray& AInput, qint64 AMaxSize)
{
    const auto TooLarge = [AMaxSize] {
        return EZDecompressionError(QStringLiteral("Decompressed data exceeds %1 bytes").arg(AMaxSize));
    };
    // Room for one byte beyond the cap shows that the cap was passed.
    const qint64 Limit = std::clamp<qint64>(AMaxSize, 0, std::numeric_limits<qint64>::max() - 1) + 1;
    QByteArray Output;
    Output.resize(qsizetype(std::min(std::max<qint64>(qint64(AInput.size()) * 4, 4096), Limit)));
    bool Counted = false;
    for (;;) {
        const qint64 OutputDone = qint64(FStream.total_out);
        FeedInput(FStream, AInput);
        if (OutputDone == Output.size()) {
            if (OutputDone >= Limit)
                throw TooLarge();
            if (!Counted && OutputDone >= TQVSysfn::CountedBeyond) {
                // Past this, the rest is counted before it is held: refusing a bomb costs no more memory.
                const qint64 Total = CountTotal(AInput, Limit);
                if (Total >= Limit)
                    throw TooLarge();
                Counted = true;
                Output.resize(qsizetype(std::max(Total + 1, OutputDone + 1)));
            } else {
                Output.resize(qsizetype(std::min(OutputDone * 2, Limit)));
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
    if (AData.isEmpty())
        return {};
    return TInflater().Inflate(AData, AMaxSize);
}
