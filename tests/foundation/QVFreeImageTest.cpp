/*
 * Tests the adapter that exposes a Qt device through FreeImage's read, write, seek and tell
 * callbacks. Positions count from wherever the device stood when the adapter was made. It also
 * tests the object that collects FreeImage's last error message and throws it on a failure, and
 * the loader that resolves FreeImage's functions from a shared library by name.
 */
#include "QVFreeImage.h"

#include "QVBitmap.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

TEST(QVFreeImageIO, CountsPositionsFromWhereTheDeviceStood)
{
    QByteArray Data("skip|picture");
    QBuffer Buffer(&Data);
    Buffer.open(QIODevice::ReadOnly);
    Buffer.seek(5);
    // Made at device position 5, so offset 0 for FreeImage is the 'p' of "picture".
    TQVFreeImageIO Record(&Buffer);
    FreeImageIO* IO = Record.IO();

    char Bytes[4];
    // Two items of two bytes each; tell then reports 4, that is device position 9 minus the start
    // of 5.
    EXPECT_EQ(IO->read_proc(Bytes, 2, 2, Record.Handle()), 2u);
    EXPECT_EQ(QByteArray(Bytes, 4), "pict");
    EXPECT_EQ(IO->tell_proc(Record.Handle()), 4);
    EXPECT_EQ(IO->seek_proc(Record.Handle(), 1, SEEK_SET), 0);
    EXPECT_EQ(Buffer.pos(), 6);
    // The data is 12 bytes, so the end minus 2 is device position 10, reported as 5.
    EXPECT_EQ(IO->seek_proc(Record.Handle(), -2, SEEK_END), 0);
    EXPECT_EQ(IO->tell_proc(Record.Handle()), 5);

    // Nothing before the picture's start, nothing beyond the end of data that cannot grow.
    EXPECT_NE(IO->seek_proc(Record.Handle(), -1, SEEK_SET), 0);
    EXPECT_NE(IO->seek_proc(Record.Handle(), 1, SEEK_END), 0);
    // Adding the largest long to the current position is refused instead of wrapping, and the
    // position stays at 5 as checked next.
    EXPECT_NE(IO->seek_proc(Record.Handle(), std::numeric_limits<long>::max(), SEEK_CUR), 0);
    EXPECT_EQ(IO->tell_proc(Record.Handle()), 5);
    // Rewind goes back to the device position recorded at construction, not to 0.
    ASSERT_TRUE(Record.Rewind());
    EXPECT_EQ(Buffer.pos(), 5);
}

TEST(QVFreeImageIO, ReadsWholeItemsAndZerosPastTheEnd)
{
    QByteArray Data("abcde");
    QBuffer Buffer(&Data);
    Buffer.open(QIODevice::ReadOnly);
    TQVFreeImageIO Record(&Buffer);
    char Bytes[8];
    std::memset(Bytes, 'x', sizeof Bytes);
    // Eight bytes are asked for and only five exist, so two whole items are counted. The three
    // bytes beyond the data become zeros instead of keeping 'x'.
    EXPECT_EQ(Record.IO()->read_proc(Bytes, 2, 4, Record.Handle()), 2u);
    EXPECT_EQ(QByteArray(Bytes, 8), QByteArray("abcde\0\0\0", 8));
}

TEST(QVFreeImageIO, WritesAtTheDevicePosition)
{
    QByteArray Data("head");
    QBuffer Buffer(&Data);
    Buffer.open(QIODevice::ReadWrite);
    Buffer.seek(4);
    TQVFreeImageIO Record(&Buffer);
    char Bytes[] = "body";
    // The device is open for writing, so the buffer grows past "head". tell then reports 4 because
    // the adapter started at device position 4.
    EXPECT_EQ(Record.IO()->write_proc(Bytes, 1, 4, Record.Handle()), 4u);
    EXPECT_EQ(Record.IO()->tell_proc(Record.Handle()), 4);
    EXPECT_EQ(Data, "headbody");
}

TEST(QVFreeImageCall, RaisesTheLastMessageOnlyForAFailure)
{
    // Without any message, Fail returns false instead of throwing.
    TQVFreeImageCall Quiet;
    EXPECT_FALSE(Quiet.Fail());

    TQVFreeImageCall Call;
    FreeImage_OutputMessageProc(FIF_PNG, "a warning");
    FreeImage_OutputMessageProc(FIF_JPEG, "Not a JPEG file");
    // Only the latest message is kept, prefixed with its format's name and ": ".
    EXPECT_EQ(Call.Message().toStdString(), "JPEG: Not a JPEG file");
    try {
        Call.Fail();
        ADD_FAILURE() << "no exception";
    } catch (const EFreeImageException& E) {
        EXPECT_STREQ(E.what(), "JPEG: Not a JPEG file");
    }
    FreeImage_OutputMessageProc(FIF_UNKNOWN, "no format");
    // An unknown format gives an empty prefix, and a Call made afterwards starts with no message.
    EXPECT_EQ(Call.Message().toStdString(), ": no format");
    EXPECT_TRUE(TQVFreeImageCall().Message().isEmpty());
}

// The program loads FreeImage at its first picture: a library that is missing, or that lacks one of the
// functions, is named with the reason, and no function of it is left to call.
TEST(QVFreeImageLib, NamesAMissingLibraryOrFunction)
{
    const struct {
        const char* Library;
        const char* Reason;
    } Cases[] = {
        {"libvelora-no-such-library.so.3", "libvelora-no-such-library.so.3: cannot open shared object file"},
        {"libz.so.1", "libz.so.1 has no FreeImage_Allocate"},
    };
    // Load returns an empty string on success, or the reason for failure; in each failing case the
    // checked function pointers stay null.
    for (const auto& Case : Cases) {
        TQVFreeImageLib Functions;
        const QString Reason = Functions.Load(Case.Library);
        EXPECT_TRUE(Reason.startsWith(QLatin1String(Case.Reason))) << Reason.toStdString();
        EXPECT_EQ(Functions.Allocate, nullptr) << Case.Library;
        EXPECT_EQ(Functions.FlipVertical, nullptr) << Case.Library;
    }
    TQVFreeImageLib Functions;
    EXPECT_TRUE(Functions.Load(FreeImageLibraryName).isEmpty());
    // A successful load resolves the same functions the test binary links against.
    EXPECT_EQ(Functions.FlipVertical, &FreeImage_FlipVertical);
    EXPECT_EQ(FI().FlipVertical, &FreeImage_FlipVertical);
}

} // namespace
