#pragma once

#include "QVExceptions.h"

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

class EZlibError : public Exception {
public:
    using Exception::Exception;
};

class EZCompressionError : public EZlibError {
public:
    using EZlibError::EZlibError;
};

class EZDecompressionError : public EZlibError {
public:
    using EZlibError::EZlibError;
};

// The data does not start as a zlib stream.
class EZFormatError : public EZDecompressionError {
public:
    using EZDecompressionError::EZDecompressionError;
};

// The output passed the limits it was read with.
class EZLimitError : public EZDecompressionError {
public:
    using EZDecompressionError::EZDecompressionError;
};

// What inflating outside input may cost.
struct TInflateLimits {
    // Output beyond this is refused.
    qint64 MaxSize = qint64(1) << 30;
    // Output past this is counted before it is kept, so that refusing a stream holds no more than this
    // (and, read from a device, none of the input at once).
    qint64 HeldAtOnce = qint64(64) << 20;
    // Past HeldAtOnce, output may be at most this many times the packed input (0: any): a stream that
    // packs tighter than any real data is a bomb, refused while it is counted.
    qint64 MaxRatio = 0;

    // Whether a text of ASize bytes, packed into APackedSize, is within these limits.
    bool Admits(qint64 ASize, qint64 APackedSize) const;
};

// Whole-stream zlib (RFC 1950) helpers. Both read the whole source from position 0 (it must be
// random-access) and replace the destination's content, leaving it positioned at its end. The
// destination is emptied first: a QBuffer loses its data, a QFileDevice is resized to 0, any other
// random-access device must already be empty, and a sequential one is written to as it stands.
class TQVSysfn {
public:
    static constexpr qint64 MaxDecompressedSize = TInflateLimits().MaxSize;
    static constexpr qint64 CountedBeyond = TInflateLimits().HeldAtOnce;

    TQVSysfn() = delete;

    // Level 9 unless told (zlib's 0-9, -1 its default), so the output starts with 78 DA; an empty source
    // gives an empty destination.
    static void CompressStream(QIODevice* ASource, QIODevice* ADest, int ALevel = 9);
    // The zlib stream of AData, as CompressStream writes it. A few MiB and more are deflated in 1 MiB
    // pieces on up to eight threads, joined into one standard stream (a little larger than one run's).
    static QByteArray Compress(const QByteArray& AData, int ALevel = 9);
    // Header and Adler-32 trailer are checked; bytes after the end of the stream are ignored. On any
    // error the destination is left empty.
    static void DecompressStream(QIODevice* ASource, QIODevice* ADest,
                                 qint64 AMaxSize = MaxDecompressedSize);
    // The same for data in memory, without a stream's copy of the result.
    static QByteArray Decompress(const QByteArray& AData, qint64 AMaxSize = MaxDecompressedSize);
    static QByteArray Decompress(const QByteArray& AData, const TInflateLimits& ALimits);
    // The same for a random-access device read from position 0 a piece at a time, the input never held
    // whole; a counted stream past the limits stops being read there. A device that cannot be read
    // raises EReadError.
    static QByteArray Decompress(QIODevice* ASource, const TInflateLimits& ALimits);
};
