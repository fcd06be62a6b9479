#include "BoardTestSupport.h"
#include "GPGraphics.h"
#include "WBFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

// Font look-ups for the measured arrow's label fill fontconfig's caches, which live until exit (the tests
// ignore them through tests/lsan.supp; a fuzz run has no such file).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// The board loader: board files arrive by mail and on USB sticks. An input that starts with '<' is the XML
// text inside a board file (packed here, so that the fuzzer need not get past zlib's checksum); any other
// input is a board file's bytes as they stand. What loads must draw, and must come back from its own file
// unchanged.

namespace {

[[noreturn]] void Fail(const char* AWhat, const QByteArray& AText, const QByteArray& AThen = {})
{
    std::fprintf(stderr, "%s\n--- text:\n%s\n", AWhat, AText.constData());
    if (!AThen.isEmpty())
        std::fprintf(stderr, "--- then:\n%s\n", AThen.constData());
    std::abort();
}

// The board's own inflate limits scaled down to what inputs of a few KiB can reach: the part held at
// once, the pack ratio and the size cap are each passed by some input.
constexpr TInflateLimits Limits{32 * 1024, 8 * 1024, TWBFile::MaxPackRatio};

std::unique_ptr<TWBFile> Read(const QByteArray& ABytes)
{
    return TWBFile::ReadBoard(ABytes, Limits);
}

QByteArray XmlText(const TWBFile& ABoard)
{
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    ABoard.SaveToStream(&Buffer);
    return Buffer.data();
}

// A board file is inflated from the file, a piece at a time: it must give what the bytes in memory give,
// or be refused alike.
void CompareDeviceInflate(QByteArray ABytes)
{
    QByteArray FromMemory, FromDevice;
    bool MemoryRefused = false, DeviceRefused = false;
    try {
        FromMemory = TQVSysfn::Decompress(ABytes, Limits);
    } catch (const std::exception&) {
        MemoryRefused = true;
    }
    QBuffer Device(&ABytes);
    Device.open(QIODevice::ReadOnly);
    try {
        FromDevice = TQVSysfn::Decompress(&Device, Limits);
    } catch (const std::exception&) {
        DeviceRefused = true;
    }
    if (MemoryRefused != DeviceRefused || FromMemory != FromDevice)
        Fail("a board file inflates otherwise from a device", ABytes.toHex(), FromDevice);
}

// As the board shows a page and its thumbnail.
void Show(TWBPage* APage)
{
    RenderPage(APage, {64, 48});
    TQVBitmap Thumbnail;
    if (Thumbnail.New(32, 24, 32))
        APage->DrawThumbnail(&Thumbnail, aclWhite);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* AArgc, char*** AArgv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication Application(*AArgc, *AArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const char* Text = reinterpret_cast<const char*>(AData);
    QByteArray Bytes(Text, qsizetype(ASize));
    if (ASize > 0 && AData[0] == '<') {
        // The fastest packing: the fuzzer makes many.
        Bytes = BoardBytesOf(Bytes, 1);
        if (Bytes.isEmpty())
            std::abort();
    }
    CompareDeviceInflate(Bytes);
    std::unique_ptr<TWBFile> Board;
    try {
        Board = Read(Bytes);
    } catch (const std::exception&) {
        return 0; // refused, as opening refuses it
    }
    if (Board->GetPages()->Count() == 0)
        Fail("a board opened without a page", Bytes);
    try {
        Show(Board->GetPage(0));
    } catch (const std::exception&) {
        // Drawing errors reach the caller as they would from GDI+.
    }

    // The first save rounds and normalises what the input held; from its file on, nothing may change.
    const QByteArray First = XmlText(*Board);
    QByteArray Saved;
    try {
        Saved = Board->BoardBytes(Limits);
    } catch (const EWriteError&) {
        return 0; // past the limits once normalised: refused, as saving refuses it
    }
    std::unique_ptr<TWBFile> Second;
    try {
        Second = Read(Saved);
    } catch (const std::exception& E) {
        Fail("a saved board does not open", First, E.what());
    }
    const QByteArray SecondText = XmlText(*Second);
    if (SecondText != First)
        Fail("a reopened board saves different text", First, SecondText);
    return 0;
}
