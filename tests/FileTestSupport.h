#pragma once

#include "QVXmlPersistent.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSize>
#include <QString>
#include <QRgb>

#include <algorithm>
#include <array>
#include <csignal>
#include <sys/resource.h>
#include <zlib.h>

// Small file and text helpers the tests share.

// The object's XML text as SaveToStream writes it.
inline QByteArray SaveText(const TXmlBaseObject& AObject)
{
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    AObject.SaveToStream(&Buffer);
    return Buffer.data();
}

// Writes a fixture file plainly (not the way the program saves), making its folder.
inline bool WriteFile(const QString& AFileName, const QByteArray& ABytes)
{
    QDir().mkpath(QFileInfo(AFileName).absolutePath());
    QFile File(AFileName);
    return File.open(QIODevice::WriteOnly) && File.write(ABytes) == ABytes.size();
}

// Names AFolder as the user's folder AKey ("XDG_PICTURES_DIR") in the config folder that the test set up,
// in place of any other; the folder itself is not made.
inline bool WriteUserDir(const QByteArray& AKey, const QString& AFolder)
{
    const QString Config = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    return !Config.isEmpty() && WriteFile(Config + QStringLiteral("/user-dirs.dirs"),
                                          AKey + "=\"" + QFile::encodeName(AFolder) + "\"\n");
}

// The file's bytes; empty when it cannot be read.
inline QByteArray ReadFile(const QString& AFileName)
{
    QFile File(AFileName);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// Lets files grow to at most ABytes while it lives, as a full disk would; binds the superuser too.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t ABytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit Limit = FOld;
        Limit.rlim_cur = ABytes;
        setrlimit(RLIMIT_FSIZE, &Limit);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, SIG_DFL);
    }

private:
    rlimit FOld{};
};

// A one-colour PNG of any size, kind and depth, its rows streamed through zlib: huge pictures cost their
// packed bytes only. APixel: the bytes of one pixel as the file holds them (for depths below 8, of one byte
// of pixels); AChunks (type and data) go before the pixels: PLTE, tRNS. AInterlaced writes it in Adam7's
// seven passes.
inline QByteArray StreamedPng(int AWidth, int AHeight, int ADepth, int AColourType, const QByteArray& APixel,
                              bool AInterlaced = false, const QList<std::pair<QByteArray, QByteArray>>& AChunks = {})
{
    const auto BigEndian = [](QByteArray& AOut, quint32 AValue) {
        for (int Shift = 24; Shift >= 0; Shift -= 8)
            AOut.append(char(AValue >> Shift));
    };
    const auto Chunk = [&](QByteArray& AOut, const char* AType, const QByteArray& AData) {
        BigEndian(AOut, quint32(AData.size()));
        const QByteArray Typed = QByteArray(AType) + AData;
        AOut += Typed;
        BigEndian(AOut, quint32(crc32(0, reinterpret_cast<const Bytef*>(Typed.constData()), uInt(Typed.size()))));
    };
    const int Channels = std::array{1, 0, 3, 1, 2, 0, 4}[AColourType];
    // The bytes of a row of AWidth pixels, the filter byte first.
    const auto RowBytes = [&](int AWidth) { return 1 + (qsizetype(AWidth) * Channels * ADepth + 7) / 8; };
    QByteArray Header;
    BigEndian(Header, quint32(AWidth));
    BigEndian(Header, quint32(AHeight));
    Header.append(char(ADepth)).append(char(AColourType)).append(char(0)).append(char(0));
    Header.append(char(AInterlaced ? 1 : 0));
    QByteArray Row(RowBytes(AWidth), Qt::Uninitialized);
    Row[0] = 0;
    for (qsizetype I = 1; I < Row.size(); ++I)
        Row[I] = APixel[(I - 1) % APixel.size()];
    // The rows of each pass: one pass of whole rows, or Adam7's seven passes of sub-images (start x, start y,
    // step x, step y); a pass with no pixels has no rows.
    QList<QSize> Passes;
    if (!AInterlaced)
        Passes.append(QSize(AWidth, AHeight));
    else
        for (const auto [X0, Y0, DX, DY] : {std::array{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}) {
            const QSize Pass((AWidth - X0 + DX - 1) / DX, (AHeight - Y0 + DY - 1) / DY);
            if (Pass.width() > 0 && Pass.height() > 0)
                Passes.append(Pass);
        }
    z_stream Stream{};
    deflateInit(&Stream, Z_DEFAULT_COMPRESSION);
    QByteArray Packed;
    QByteArray Buffer(1 << 16, Qt::Uninitialized);
    const auto Deflate = [&](const char* AData, qsizetype ASize, int AFlush) {
        Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData));
        Stream.avail_in = uInt(ASize);
        do {
            Stream.next_out = reinterpret_cast<Bytef*>(Buffer.data());
            Stream.avail_out = uInt(Buffer.size());
            deflate(&Stream, AFlush);
            Packed.append(Buffer.constData(), Buffer.size() - qsizetype(Stream.avail_out));
        } while (Stream.avail_out == 0);
    };
    for (const QSize& Pass : Passes)
        for (int Y = 0; Y < Pass.height(); ++Y)
            Deflate(Row.constData(), RowBytes(Pass.width()), Z_NO_FLUSH);
    Deflate(nullptr, 0, Z_FINISH);
    deflateEnd(&Stream);
    QByteArray Result("\x89PNG\r\n\x1a\n", 8);
    Chunk(Result, "IHDR", Header);
    for (const auto& [Type, Data] : AChunks)
        Chunk(Result, Type.constData(), Data);
    Chunk(Result, "IDAT", Packed);
    Chunk(Result, "IEND", {});
    return Result;
}

// A one-colour 8-bit RGB PNG of any size (RGBA with AAlpha).
inline QByteArray SolidPng(int AWidth, int AHeight, QRgb AColor, bool AInterlaced = false, bool AAlpha = false)
{
    const char Pixel[4] = {char(qRed(AColor)), char(qGreen(AColor)), char(qBlue(AColor)), char(qAlpha(AColor))};
    return StreamedPng(AWidth, AHeight, 8, AAlpha ? 6 : 2, QByteArray(Pixel, AAlpha ? 4 : 3), AInterlaced);
}
