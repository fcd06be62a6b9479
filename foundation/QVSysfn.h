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

// Whole-stream zlib (RFC 1950) helpers. Both read the whole source from position 0 (it must be
// random-access) and replace the destination's content, leaving it positioned at its end. The
// destination is emptied first: a QBuffer loses its data, a QFileDevice is resized to 0, any other
// random-access device must already be empty, and a sequential one is written to as it stands.
class TQVSysfn {
public:
    // Inflate output beyond this is refused: board files are outside input.
    static constexpr qint64 MaxDecompressedSize = qint64(1) << 30;
    // Output past this much is counted before it is kept, so that refusing a larger stream than allowed
    // holds no more than this.
    static constexpr qint64 CountedBeyond = qint64(64) << 20;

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
};
