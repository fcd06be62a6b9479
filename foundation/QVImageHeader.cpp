/*
 * Reads a picture's pixel size straight from the header bytes of a BMP, JPEG, PNG, GIF or icon
 * file without decoding it, and estimates the coefficient memory a JPEG decoder will hold. Every
 * format reader works through one bounds-checked cursor, so a read past the end becomes a false
 * result rather than a bad access. QVReadImageSize picks the reader by the kind it is given. The
 * JPEG marker walk is shared: it stops at the frame when only the size is wanted, or goes on to
 * the first scan for the coefficient estimate.
 */
#include "QVImageHeader.h"

#include <QtEndian>

#include <algorithm>

namespace {

// Bounds-checked reads; every getter fails once the data is exhausted.
class TByteReader {
public:
    explicit TByteReader(QByteArrayView AData) : FData(AData) {}

    // Written as FPos <= size - ACount so that a huge ACount cannot overflow FPos + ACount, and a
    // negative count is refused. With 10 bytes and FPos 8, Has(2) is true and Has(3) false.
    bool Has(qsizetype ACount) const { return ACount >= 0 && FPos <= FData.size() - ACount; }
    bool Skip(qsizetype ACount)
    {
        if (!Has(ACount))
            return false;
        FPos += ACount;
        return true;
    }
    bool Byte(quint8& AValue)
    {
        if (!Has(1))
            return false;
        AValue = quint8(FData[FPos++]);
        return true;
    }
    bool Word16BE(quint16& AValue) { return Read(AValue, true); }
    bool Word16LE(quint16& AValue) { return Read(AValue, false); }
    bool Word32BE(quint32& AValue) { return Read(AValue, true); }
    bool Word32LE(quint32& AValue) { return Read(AValue, false); }
    // Only looks and leaves the position where it is, so each caller follows a match with a Skip
    // of the same length.
    bool Matches(QByteArrayView AText) const
    {
        return Has(AText.size()) && FData.sliced(FPos).startsWith(AText);
    }

private:
    // The whole width is checked first, so a failed read leaves both AValue and the position
    // untouched.
    template <typename T> bool Read(T& AValue, bool ABigEndian)
    {
        if (!Has(qsizetype(sizeof(T))))
            return false;
        const void* Src = FData.data() + FPos;
        AValue = ABigEndian ? qFromBigEndian<T>(Src) : qFromLittleEndian<T>(Src);
        FPos += qsizetype(sizeof(T));
        return true;
    }

    QByteArrayView FData;
    qsizetype FPos = 0;
};

bool ReadPNG(TByteReader& AReader, TQVImageSize& ASize)
{
    quint32 Length, Width, Height;
    // The signature, then the first chunk, which must be a 13-byte IHDR whose data opens with the
    // big-endian width and height.
    if (!AReader.Matches("\x89PNG\r\n\x1A\n") || !AReader.Skip(8) || !AReader.Word32BE(Length) ||
        Length != 13 || !AReader.Matches("IHDR") || !AReader.Skip(4) || !AReader.Word32BE(Width) ||
        !AReader.Word32BE(Height))
        return false;
    ASize = {Width, Height};
    return true;
}

bool ReadBMP(TByteReader& AReader, TQVImageSize& ASize)
{
    quint32 HeaderSize;
    // Matches only looks at the two letters; Skip(14) passes the whole file header to reach the
    // size field of the info header that follows it.
    if (!AReader.Matches("BM") || !AReader.Skip(14) || !AReader.Word32LE(HeaderSize))
        return false;
    // A 12-byte header stores the sides as 16-bit values. Larger headers store them as 32-bit
    // signed values, and a header under 16 bytes cannot hold them.
    if (HeaderSize == 12) {
        quint16 Width, Height;
        if (!AReader.Word16LE(Width) || !AReader.Word16LE(Height))
            return false;
        ASize = {Width, Height};
        return true;
    }
    quint32 Width, Height;
    if (HeaderSize < 16 || !AReader.Word32LE(Width) || !AReader.Word32LE(Height) || qint32(Width) < 0)
        return false;
    // A negative height marks rows stored top-down.
    ASize = {qint32(Width), qAbs(qint64(qint32(Height)))};
    return true;
}

// Sub-blocks are length-prefixed. A zero length ends the list, so the loop stops after consuming
// that terminator.
bool SkipGIFSubBlocks(TByteReader& AReader)
{
    quint8 Size;
    do {
        if (!AReader.Byte(Size) || !AReader.Skip(Size))
            return false;
    } while (Size != 0);
    return true;
}

bool ReadGIF(TByteReader& AReader, TQVImageSize& ASize)
{
    quint16 ScreenWidth, ScreenHeight;
    quint8 Flags;
    if ((!AReader.Matches("GIF87a") && !AReader.Matches("GIF89a")) || !AReader.Skip(6) ||
        !AReader.Word16LE(ScreenWidth) || !AReader.Word16LE(ScreenHeight) || !AReader.Byte(Flags) ||
        !AReader.Skip(2))
        return false;
    // Bit 7 flags a global colour table of 3 << (n + 1) bytes, where n is the low three bits; n =
    // 7 gives 768 bytes.
    if ((Flags & 0x80) && !AReader.Skip(3 << ((Flags & 7) + 1)))
        return false;
    // Extensions (0x21) are passed over by their label byte and sub-blocks. The first image
    // descriptor (0x2C) gives the frame size after its 4-byte position. Any other byte, the
    // trailer included, ends the walk with false.
    for (;;) {
        quint8 Introducer;
        if (!AReader.Byte(Introducer))
            return false;
        if (Introducer == 0x21) {
            if (!AReader.Skip(1) || !SkipGIFSubBlocks(AReader))
                return false;
            continue;
        }
        quint16 Width, Height;
        if (Introducer != 0x2C || !AReader.Skip(4) || !AReader.Word16LE(Width) || !AReader.Word16LE(Height))
            return false;
        // A frame may reach beyond the logical screen, so each side takes the larger value: a 100
        // x 50 screen with a 120 x 40 frame gives 120 x 50.
        ASize = {std::max(ScreenWidth, Width), std::max(ScreenHeight, Height)};
        return true;
    }
}

bool IsStartOfFrame(quint8 AMarker)
{
    return AMarker >= 0xC0 && AMarker <= 0xCF && AMarker != 0xC4 && AMarker != 0xC8 && AMarker != 0xCC;
}

bool IsProgressiveFrame(quint8 AMarker)
{
    return AMarker == 0xC2 || AMarker == 0xC6 || AMarker == 0xCA || AMarker == 0xCE;
}

// What the decoder learns before it allocates: the frame and the first scan's component count (0 when
// the data ends before a scan).
struct TJpegHeader {
    TQVImageSize Size;
    bool Progressive = false;
    int Components = 0;
    quint8 Sampling[4][2] = {};
    int ScanComponents = 0;
};

// The decoder takes one to four components of sampling factors 1 to 4; anything else it refuses.
bool ReadJpegFrame(TByteReader& AReader, quint8 AMarker, TJpegHeader& AHeader)
{
    // The frame header skips the precision byte, then reads height before width, then the
    // component count.
    quint16 Width, Height;
    quint8 Count;
    if (!AReader.Skip(1) || !AReader.Word16BE(Height) || !AReader.Word16BE(Width) || !AReader.Byte(Count))
        return false;
    AHeader.Size = {Width, Height};
    AHeader.Progressive = IsProgressiveFrame(AMarker);
    AHeader.Components = Count;
    // Each component takes 3 bytes (id, factors, table), with the horizontal factor in the high
    // nibble. Only four components are stored, but a larger count stays in Components so that the
    // caller can refuse it.
    for (int I = 0; I < Count && I < 4; ++I) {
        quint8 Factors;
        if (!AReader.Skip(1) || !AReader.Byte(Factors) || !AReader.Skip(1))
            return false;
        AHeader.Sampling[I][0] = Factors >> 4;
        AHeader.Sampling[I][1] = Factors & 15;
    }
    return true;
}

// Walks the markers as the decoder does, up to the frame, or with AToScan up to the first scan.
bool ReadJpegHeader(TByteReader& AReader, TJpegHeader& AHeader, bool AToScan)
{
    if (!AReader.Matches("\xFF\xD8") || !AReader.Skip(2))
        return false;
    // Set once the frame is read. Every early end of data returns it, so a walk that runs out
    // after the frame still counts as success.
    bool Framed = false;
    for (;;) {
        // Stray bytes before a marker are skipped, as the decoder skips them.
        quint8 Byte, Marker;
        do {
            if (!AReader.Byte(Byte))
                return Framed;
        } while (Byte != 0xFF);
        do {
            if (!AReader.Byte(Marker))
                return Framed;
        } while (Marker == 0xFF);
        // These markers stand alone, with no length field after them.
        if (Marker == 0x01 || (Marker >= 0xD0 && Marker <= 0xD7))
            continue;
        // The pixels start at the scan; a size must have come before.
        if (Marker == 0xD9 || (Marker == 0xDA && !Framed))
            return Framed;
        // The length counts its own two bytes, so anything under 2 is malformed.
        quint16 Length;
        if (!AReader.Word16BE(Length) || Length < 2)
            return Framed;
        if (Marker == 0xDA) {
            quint8 Count;
            // A missing count byte leaves ScanComponents at 0, the same value the caller sees when
            // the data never reaches a scan.
            if (AReader.Byte(Count))
                AHeader.ScanComponents = Count;
            return true;
        }
        if (IsStartOfFrame(Marker) && !Framed) {
            // The frame is parsed on a copy, so the walk itself still skips the segment by its
            // length.
            TByteReader Frame = AReader;
            if (!ReadJpegFrame(Frame, Marker, AHeader))
                return false;
            // Only the first frame counts; a later one is skipped like any other segment.
            if (!AToScan)
                return true;
            Framed = true;
        }
        if (!AReader.Skip(Length - 2))
            return Framed;
    }
}

bool ReadJPEG(TByteReader& AReader, TQVImageSize& ASize)
{
    TJpegHeader Header;
    if (!ReadJpegHeader(AReader, Header, false))
        return false;
    ASize = Header.Size;
    return true;
}

// The first image of the directory, from its own header: the directory's bytes for the size may say 0
// for 256 and may lie.
bool ReadICO(TByteReader& AReader, QByteArrayView AData, TQVImageSize& ASize)
{
    quint16 Reserved, Type, Count;
    quint32 Offset;
    // Skip(12) passes the start of the first directory entry to reach its image offset.
    if (!AReader.Word16LE(Reserved) || !AReader.Word16LE(Type) || !AReader.Word16LE(Count) || Reserved != 0 ||
        Type != 1 || Count == 0 || !AReader.Skip(12) || !AReader.Word32LE(Offset) || Offset >= AData.size())
        return false;
    // The offset was checked to lie below the data size, so the slice is not empty.
    TByteReader Image(AData.sliced(Offset));
    if (Image.Matches("\x89PNG"))
        return ReadPNG(Image, ASize);
    // A device-independent bitmap whose height counts the colour rows and the mask rows.
    quint32 HeaderSize, Width, Height;
    if (!Image.Word32LE(HeaderSize) || HeaderSize < 40 || !Image.Word32LE(Width) || !Image.Word32LE(Height) ||
        qint32(Width) < 0)
        return false;
    // For example, a 32 x 32 icon stores height 64: 32 colour rows plus 32 mask rows.
    ASize = {qint32(Width), qAbs(qint64(qint32(Height))) / 2};
    return true;
}

} // namespace

bool QVReadImageSize(TQVImageKind AKind, QByteArrayView AData, TQVImageSize& ASize)
{
    TByteReader Reader(AData);
    // The kind is taken as given; a reader fed bytes of another format simply fails.
    switch (AKind) {
    case ikBMP:
        return ReadBMP(Reader, ASize);
    case ikJPEG:
        return ReadJPEG(Reader, ASize);
    case ikPNG:
        return ReadPNG(Reader, ASize);
    case ikGIF:
        return ReadGIF(Reader, ASize);
    case ikICO:
        return ReadICO(Reader, AData, ASize);
    }
    return false;
}

bool QVWithinPixels(const TQVImageSize& ASize, qint64 ALimit)
{
    // Sides of up to 2^32 each: their product needs more than 64 bits.
    if (ASize.Width <= 0 || ASize.Height <= 0)
        return ALimit >= 0;
    // A side of 0 or less means no pixels, which fits any limit that is not negative. Dividing
    // instead of multiplying keeps the test exact: 3000 x 2000 against 5,000,000 compares 3000
    // with 2500 and fails.
    return ASize.Width <= ALimit / ASize.Height;
}

bool QVReadJpegCoefficientBytes(QByteArrayView AData, qint64& ABytes)
{
    TByteReader Reader(AData);
    TJpegHeader Header;
    // AToScan keeps the walk going past the frame, so the first scan's component count is known.
    if (!ReadJpegHeader(Reader, Header, true) || Header.Components < 1 || Header.Components > 4)
        return false;
    // The largest factors set the MCU at 8 * MaxH by 8 * MaxV pixels.
    int MaxH = 1, MaxV = 1;
    for (int I = 0; I < Header.Components; ++I) {
        const int H = Header.Sampling[I][0], V = Header.Sampling[I][1];
        if (H < 1 || H > 4 || V < 1 || V > 4)
            return false;
        MaxH = std::max(MaxH, H);
        MaxV = std::max(MaxV, V);
    }
    ABytes = 0;
    // A scan that leaves components out, or one the data never reaches, is taken as the decoder must
    // take it: one of several.
    if (!Header.Progressive && Header.ScanComponents == Header.Components)
        return true;
    const auto RoundUp = [](qint64 AValue, qint64 AMultiple) { return (AValue + AMultiple - 1) / AMultiple * AMultiple; };
    // Each component's blocks come from its own scaled size, padded to whole MCUs. For 100 x 50 at
    // 4:2:0, luma (2 x 2) gives 13 x 7 blocks padded to 14 x 8, and each chroma component gives 7
    // x 4. That is (112 + 28 + 28) x 128 = 21504 bytes.
    for (int I = 0; I < Header.Components; ++I) {
        const qint64 H = Header.Sampling[I][0], V = Header.Sampling[I][1];
        const qint64 BlocksWide = (Header.Size.Width * H + MaxH * 8 - 1) / (MaxH * 8);
        const qint64 BlocksHigh = (Header.Size.Height * V + MaxV * 8 - 1) / (MaxV * 8);
        ABytes += RoundUp(BlocksWide, H) * RoundUp(BlocksHigh, V) * 128;
    }
    return true;
}
