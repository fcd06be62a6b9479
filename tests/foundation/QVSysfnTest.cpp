/*
 * Tests TQVSysfn's zlib helpers over QIODevice streams, byte arrays and files. TStream wraps a
 * byte array in a read-write QBuffer positioned at its end, so a destination can be seeded with
 * stale bytes to see whether the helpers reset it; Noise and Text give incompressible and
 * repetitive input of exact sizes. The tests require one standard zlib stream that zlib's
 * uncompress reads, including big inputs deflated in pieces, and require bad input or exceeded
 * size or ratio limits to throw and leave the destination empty, with file input acting like
 * memory.
 */
#include "QVSysfn.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// A buffer opened for reading and writing, positioned at its end like a freshly written stream.
class TStream {
public:
    explicit TStream(const QByteArray& AData = {}) : FData(AData)
    {
        FBuffer.setBuffer(&FData);
        FBuffer.open(QIODevice::ReadWrite);
        // A source left at its end still gets compressed whole, so the helpers must read from the
        // start themselves.
        FBuffer.seek(FData.size());
    }
    QBuffer* operator->() { return &FBuffer; }
    // Lets a TStream be passed where the helpers take a QIODevice pointer.
    operator QIODevice*() { return &FBuffer; }
    const QByteArray& Data() const { return FData; }

private:
    QByteArray FData;
    QBuffer FBuffer;
};

QByteArray Noise(qsizetype ASize)
{
    // The fixed seed makes the noise identical on every run, so failures reproduce.
    QRandomGenerator Random(42);
    QByteArray Data(ASize, Qt::Uninitialized);
    for (char& Byte : Data)
        Byte = char(Random.bounded(256));
    return Data;
}

QByteArray Text(qsizetype ASize)
{
    // One repeated line, cut to the exact size, so the last copy may be partial.
    const QByteArray Line = "<TQVPoint X=\"12\" Y=\"34\"/>\r\n";
    QByteArray Data;
    while (Data.size() < ASize)
        Data += Line;
    Data.truncate(ASize);
    return Data;
}

QByteArray Compressed(const QByteArray& AData)
{
    TStream Source(AData), Dest;
    TQVSysfn::CompressStream(Source, Dest);
    return Dest.Data();
}

QByteArray Decompressed(const QByteArray& AData, qint64 AMaxSize = TQVSysfn::MaxDecompressedSize)
{
    TStream Source(AData), Dest;
    TQVSysfn::DecompressStream(Source, Dest, AMaxSize);
    return Dest.Data();
}

} // namespace

TEST(QVSysfnTest, RoundTrips)
{
    const QByteArray Cases[] = {{}, "a", Noise(1000), Text(1000), Noise(8 << 20), Text(8 << 20)};
    for (const QByteArray& Original : Cases) {
        SCOPED_TRACE(Original.size());
        // Stale content in the destinations must go.
        TStream Source(Original), Packed("stale bytes"), Unpacked("stale bytes");
        TQVSysfn::CompressStream(Source, Packed);
        // Position at size means the destination holds only the new bytes and is left positioned
        // after them.
        EXPECT_EQ(Packed->pos(), Packed->size());
        // Empty input gives empty output, not a bare header; otherwise the first two bytes are the
        // header this default path writes.
        if (Original.isEmpty())
            EXPECT_TRUE(Packed.Data().isEmpty());
        else
            EXPECT_EQ(Packed.Data().first(2), QByteArray("\x78\xDA"));
        TQVSysfn::DecompressStream(Packed, Unpacked);
        EXPECT_EQ(Unpacked.Data(), Original);
        EXPECT_EQ(Unpacked->pos(), Unpacked->size());
    }
}

TEST(QVSysfnTest, CompressedBytesAreOneStandardZlibStream)
{
    const QByteArray Original = Text(5000);
    const QByteArray Packed = Compressed(Original);
    QByteArray Unpacked(Original.size(), Qt::Uninitialized);
    uLongf Size = uLongf(Unpacked.size());
    // uncompress returns Z_OK only for one complete stream with a valid trailer that fits the
    // buffer, so this proves the format.
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(Unpacked.data()), &Size,
                         reinterpret_cast<const Bytef*>(Packed.constData()), uLong(Packed.size())),
              Z_OK);
    EXPECT_EQ(Unpacked, Original);
}

TEST(QVSysfnTest, BigTextsDeflatedInPiecesAreOneStandardStream)
{
    // Past a few MiB the text is deflated in 1 MiB pieces on several threads: whatever the size and the
    // level, zlib itself must read the joined pieces as the one stream of the text.
    constexpr qsizetype MiB = 1 << 20;
    // Sizes sit on and around piece boundaries: exactly four, four plus a byte, five minus a byte,
    // and a mixed 9 MiB-plus; each row names the header its level must produce.
    const struct {
        const char* Name;
        QByteArray Original;
        int Level;
        QByteArray Header;
    } Rows[] = {
        {"text of exactly four pieces, default level", Text(4 * MiB), Z_DEFAULT_COMPRESSION, "\x78\x9C"},
        {"one byte into a fifth piece", Text(4 * MiB + 1), Z_DEFAULT_COMPRESSION, "\x78\x9C"},
        {"one byte short of five pieces, fastest", Noise(5 * MiB - 1), 1, "\x78\x01"},
        {"noise and text, highest level", Noise(3 * MiB) + Text(6 * MiB + 12345), 9, "\x78\xDA"},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        const QByteArray Packed = TQVSysfn::Compress(Row.Original, Row.Level);
        EXPECT_EQ(Packed.first(2), Row.Header);
        QByteArray Unpacked(Row.Original.size(), Qt::Uninitialized);
        uLongf Size = uLongf(Unpacked.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(Unpacked.data()), &Size,
                             reinterpret_cast<const Bytef*>(Packed.constData()), uLong(Packed.size())),
                  Z_OK);
        EXPECT_EQ(qsizetype(Size), Row.Original.size());
        EXPECT_TRUE(Unpacked == Row.Original);
        // The library's own Decompress must also accept the joined stream.
        EXPECT_TRUE(TQVSysfn::Decompress(Packed) == Row.Original);
    }
}

TEST(QVSysfnTest, BadInputRaisesAndLeavesDestEmpty)
{
    const QByteArray Good = Compressed(Text(1000));
    QByteArray WrongTrailer = Good;
    WrongTrailer[WrongTrailer.size() - 1] = char(WrongTrailer.back() ^ 1);
    QByteArray WrongData = Good;
    WrongData[Good.size() / 2] = char(WrongData[Good.size() / 2] ^ 0x55);
    // Each case spoils a valid stream a different way: bad header check bits, a flipped trailer
    // bit, a flipped middle byte, or cuts at half, one byte short, and after one byte.
    const QByteArray Cases[] = {
        "not a zlib stream at all",
        QByteArray("\x78\xDB") + Good.mid(2), // header check bits wrong
        WrongTrailer,
        WrongData,
        Good.first(Good.size() / 2),
        Good.first(Good.size() - 1),
        Good.first(1),
    };
    for (const QByteArray& Input : Cases) {
        SCOPED_TRACE(Input.toHex().left(40).toStdString());
        TStream Source(Input), Dest("stale bytes");
        EXPECT_THROW(TQVSysfn::DecompressStream(Source, Dest), EZDecompressionError);
        // Even on failure the stale destination content is gone.
        EXPECT_TRUE(Dest.Data().isEmpty());
    }
}

TEST(QVSysfnTest, BytesAfterTheStreamAreIgnored)
{
    // Inflating stops at the end of the stream; trailing bytes neither fail it nor reach the
    // output.
    EXPECT_EQ(Decompressed(Compressed("payload") + "trailing"), QByteArray("payload"));
}

TEST(QVSysfnTest, OutputCap)
{
    const QByteArray Original = Text(100000);
    const QByteArray Packed = Compressed(Original);
    EXPECT_EQ(Decompressed(Packed, Original.size()), Original);
    // Caps of 0, 4096 and one under the exact size all refuse, while the exact size passes above,
    // so the cap is inclusive.
    for (qint64 Cap : {qint64(0), qint64(4096), Original.size() - 1}) {
        TStream Source(Packed), Dest;
        EXPECT_THROW(TQVSysfn::DecompressStream(Source, Dest, Cap), EZDecompressionError) << Cap;
        EXPECT_TRUE(Dest.Data().isEmpty());
    }
}

// Past the part held at once, the rest is counted first; the stream must still come out whole, and a
// fault or the cap found while counting still refuses it.
TEST(QVSysfnTest, OutputPastTheCountedPartComesOutWholeOrIsRefused)
{
    // 3 MiB and 7 bytes past CountedBeyond, so the counted part is large and does not end on a
    // round boundary.
    const qint64 Size = TQVSysfn::CountedBeyond + 3 * 1024 * 1024 + 7;
    QByteArray Original(qsizetype(Size), 'a');
    // A changed byte every 4093 bytes keeps the runs of "a" from packing to almost nothing.
    for (qint64 I = 0; I < Size; I += 4093)
        Original[I] = char('b' + I % 20);
    const QByteArray Packed = Compressed(Original);
    QByteArray WrongTrailer = Packed;
    WrongTrailer[WrongTrailer.size() - 1] = char(WrongTrailer.back() ^ 1);
    EXPECT_EQ(TQVSysfn::Decompress(Packed), Original);
    EXPECT_EQ(TQVSysfn::Decompress(Packed, Size), Original);
    // Size-1 refuses by one byte, CountedBeyond+1 refuses just after the held part, and a bad
    // checksum or a stream cut by 8 bytes must fail even under the largest cap.
    const struct {
        const char* name;
        QByteArray Packed;
        qint64 Cap;
    } Refused[] = {
        {"one byte past the cap", Packed, Size - 1},
        {"cap just past the held part", Packed, TQVSysfn::CountedBeyond + 1},
        {"wrong checksum", WrongTrailer, TQVSysfn::MaxDecompressedSize},
        {"cut short", Packed.first(Packed.size() - 8), TQVSysfn::MaxDecompressedSize},
    };
    for (const auto& Row : Refused)
        EXPECT_THROW(TQVSysfn::Decompress(Row.Packed, Row.Cap), EZDecompressionError) << Row.name;
}

// Past the part held at once, a stream may not pack tighter than the ratio: a bomb far under the size cap
// is refused while it is counted, and inflating refuses exactly what the limits' own test refuses.
TEST(QVSysfnTest, PastTheHeldPartTheRatioBoundsTheOutput)
{
    QByteArray Original(1 << 20, 'a');
    for (qsizetype I = 0; I < Original.size(); I += 997)
        Original[I] = char('b' + I % 7);
    const QByteArray Packed = Compressed(Original);
    // Integer ratio of output to packed size, truncated; above 4 it keeps 1 and Ratio-1 apart in
    // the loop.
    const qint64 Ratio = Original.size() / Packed.size();
    ASSERT_GT(Ratio, 4);
    for (const qint64 MaxRatio : {qint64(1), Ratio - 1, Ratio, Ratio + 1, Ratio * 100}) {
        SCOPED_TRACE(MaxRatio);
        // A 1 GiB cap, 64 KiB held and the ratio under test, so nearly all of the 1 MiB output
        // lies past the held part.
        const TInflateLimits Limits{qint64(1) << 30, 64 * 1024, MaxRatio};
        const bool Admitted = Limits.Admits(Original.size(), Packed.size());
        // Admits is strict against the truncated ratio: if that ratio is 12, MaxRatio 12 is
        // refused and 13 admitted.
        EXPECT_EQ(Admitted, MaxRatio > Ratio);
        if (Admitted)
            EXPECT_EQ(TQVSysfn::Decompress(Packed, Limits), Original);
        else
            EXPECT_THROW(TQVSysfn::Decompress(Packed, Limits), EZDecompressionError);
    }
    // All of it within the held part: no ratio applies.
    const TInflateLimits Held{qint64(1) << 30, Original.size(), 1};
    EXPECT_TRUE(Held.Admits(Original.size(), Packed.size()));
    EXPECT_EQ(TQVSysfn::Decompress(Packed, Held), Original);
}

TEST(QVSysfnTest, UnreadableSourceRaises)
{
    QByteArray Data = "content that cannot be read back";
    QBuffer WriteOnly(&Data);
    ASSERT_TRUE(WriteOnly.open(QIODevice::WriteOnly));
    TStream Dest;
    // A write-only device cannot be read, and each direction reports it with its own exception
    // type.
    EXPECT_THROW(TQVSysfn::CompressStream(&WriteOnly, Dest), EZCompressionError);
    EXPECT_THROW(TQVSysfn::DecompressStream(&WriteOnly, Dest), EZDecompressionError);
}

TEST(QVSysfnTest, FileDestIsTruncated)
{
    QTemporaryFile File;
    ASSERT_TRUE(File.open());
    File.write(QByteArray(100000, 'x'));
    TStream Source("short");
    // The old 100000 bytes outlast the new output, so the file equals the fresh stream only if the
    // helper truncates it and writes from the start.
    TQVSysfn::CompressStream(Source, &File);
    ASSERT_TRUE(File.seek(0));
    EXPECT_EQ(File.readAll(), Compressed("short"));
}

// Read from a file a piece at a time, the output is the same as from memory, also where the part past the
// held one is counted first; a stream past the limits is refused alike.
TEST(QVSysfnTest, FileInputInflatesAsMemoryDoes)
{
    // Text followed by noise, so both the held and the counted parts mix repetitive and
    // incompressible data.
    const QByteArray Original = Text(3 << 20) + Noise(3 << 20);
    const QByteArray Packed = Compressed(Original);
    QTemporaryFile File;
    ASSERT_TRUE(File.open());
    ASSERT_EQ(File.write(Packed), Packed.size());
    // A ratio of 0 refuses nothing here, as the admitted counted row shows; the refused rows cap
    // one byte under the output, once mostly counted and once all held, and both must throw
    // EZLimitError.
    const struct {
        const char* name;
        TInflateLimits Limits;
        bool Refused;
    } Rows[] = {
        {"all of it held", {qint64(1) << 30, qint64(1) << 30, 0}, false},
        {"counted past 64 KiB", {qint64(1) << 30, 64 * 1024, 0}, false},
        {"counted, then past the cap", {Original.size() - 1, 64 * 1024, 0}, true},
        {"held, then past the cap", {Original.size() - 1, qint64(1) << 30, 0}, true},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.name);
        if (Row.Refused) {
            EXPECT_THROW(TQVSysfn::Decompress(&File, Row.Limits), EZLimitError);
            EXPECT_THROW(TQVSysfn::Decompress(Packed, Row.Limits), EZLimitError);
        } else {
            // The file is reused each row without rewinding, so Decompress must position the
            // device itself.
            EXPECT_TRUE(TQVSysfn::Decompress(&File, Row.Limits) == Original);
            EXPECT_TRUE(TQVSysfn::Decompress(Packed, Row.Limits) == Original);
        }
    }
}
