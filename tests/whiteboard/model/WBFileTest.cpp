/*
 * Tests how board files are read and written. A board file is zlib-packed XML text, made either by
 * the board's own writer or directly by zlib through BoardBytesOf. The text is read back through
 * TWBFile::ReadBoard or ReadBoardFile under TInflateLimits, which SizeLimit derives from the
 * board's own limits. Each test starts the offscreen test application and gets a fresh temporary
 * folder for the files it writes. Three checks need a process of their own: refusal under a
 * bounded address space, a save killed by the file size limit, and a full disk. They start probe
 * programs from the VELORA_PROBES folder through QProcess and judge them by output and exit.
 * Picture losses are read from LoadNotes and open failures from FaultOf.
 */
#include "WBFile.h"

#include "BoardFixtures.h"
#include "BoardTestSupport.h"
#include "FileTestSupport.h"
#include "TestSupport.h"

#include "QVXmlUtils.h"

#include "GPGraphics.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// Copies every other field of TWBFile::BoardLimits, so a test that narrows the text cap changes
// nothing else about how the stream is inflated.
TInflateLimits SizeLimit(qint64 AMaxXmlSize)
{
    TInflateLimits Result = TWBFile::BoardLimits;
    Result.MaxSize = AMaxXmlSize;
    return Result;
}

// Reads from memory rather than from a file. With no cap given it uses the board's own MaxXmlSize,
// so a test that passes a smaller cap sees only that difference.
std::unique_ptr<TWBFile> ReadBytes(const QByteArray& ABytes, qint64 AMaxXmlSize = TWBFile::MaxXmlSize)
{
    return TWBFile::ReadBoard(ABytes, SizeLimit(AMaxXmlSize));
}

// Gives the image's PNG bytes as upper-case hexadecimal, the form a picture's Data element holds
// in the board's text, as the photo test checks for JPEG.
QByteArray PngHex(const QImage& AImage)
{
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    AImage.save(&Buffer, "PNG");
    return Buffer.data().toHex().toUpper();
}

// A PNG whose header claims a size that no stored picture may have.
QByteArray HugePngHex()
{
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    QImage(1, 1, QImage::Format_RGB32).save(&Buffer, "PNG");
    // Png starts as a valid 1 by 1 file, and only its header's width and height are overwritten
    // below.
    QByteArray Png = Buffer.data();
    // IHDR's width and height follow the signature, the chunk length and the chunk type.
    const char Side[4] = {0, 0, char(0x4E), char(0x20)}; // 20000
    Png.replace(16, 4, QByteArray(Side, 4));
    Png.replace(20, 4, QByteArray(Side, 4));
    // Upper-cased like PngHex, so the reopen test can search the saved text for these exact
    // characters.
    return Png.toHex().toUpper();
}

// Each test gets its own QTemporaryDir, which is removed with the fixture, so files written by one
// test never meet another.
class WBFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TestApplication is asked for the offscreen platform, so the image and painting code used
        // by these tests runs without a display.
        TestApplication("offscreen");
        ASSERT_TRUE(FDir.isValid());
    }

    QTemporaryDir FDir;
};

TEST_F(WBFileTest, SavedBoardReopensAsItWas)
{
    const std::unique_ptr<TWBFile> Board = MakeEveryKindBoard();
    // The sub/folder part does not exist before the save, so WriteBoardFile has to create the
    // folders on the way.
    const QString Name = FDir.filePath("sub/folder/board.bod");
    Board->WriteBoardFile(Name);
    const QByteArray Bytes = ReadFile(Name);
    ASSERT_GE(Bytes.size(), 2);
    // A zlib stream at zlib's default level: photos would take seconds at the highest.
    EXPECT_EQ(Bytes.left(2).toHex(), "789c");

    // Loaded is compared with the board it came from in three ways: by its saved text, by the
    // brush region rebuilt from points, and by the pixels of a whole page.
    const std::unique_ptr<TWBFile> Loaded = TWBFile::ReadBoardFile(Name);
    ASSERT_EQ(Loaded->GetPages()->Count(), 2);
    // Every page, offset, object, point, angle, pen and picture: the text holds them all.
    EXPECT_EQ(SaveText(*Loaded).toStdString(), SaveText(*Board).toStdString());
    TWBPage* Page = Loaded->GetPage(0);
    EXPECT_EQ(Page->GetOffsetX(), 12.5f);
    EXPECT_EQ(Page->GetMetas()->Count(), 12);
    // A page that has just been read has no selection and no undo steps.
    EXPECT_EQ(Page->Selection()->Count(), 0);
    EXPECT_EQ(Page->ReUndoMgr()->Count(), 0);
    auto* Picture = static_cast<TGraphicMeta*>(Page->GetMetas()->GetItem(11));
    // Both images are converted to RGB32, so only the pixels count and not whether the stored
    // format has alpha.
    EXPECT_EQ(Picture->GetGraphic()->GPBitmap()->convertToFormat(QImage::Format_RGB32), StepImage(24, 16));
    EXPECT_TRUE(Picture->GetIsWebPicture());
    // The brush rebuilt from its points covers what it covered while drawn point by point.
    auto* Brush = static_cast<TPaiPenMeta*>(Page->GetMetas()->GetItem(3));
    auto* Original = static_cast<TPaiPenMeta*>(Board->GetPage(0)->GetMetas()->GetItem(3));
    EXPECT_EQ(Brush->GetRegion().GetBounds(), Original->GetRegion().GetBounds());
    // AAtOffset is off, so the page's 12.5 offset cannot push any object out of the 400 by 400
    // picture.
    EXPECT_EQ(RenderPage(Page, {400, 400}, false), RenderPage(Board->GetPage(0), {400, 400}, false));
}

TEST_F(WBFileTest, HandMadeBoardFileReads)
{
    // The text is shaped the way a file made elsewhere might be. It has CRLF line ends, a comma as
    // decimal point in one X, colours as signed 32-bit numbers, an eraser element in mixed case
    // and an element of a class the reader does not know.
    const QByteArray Text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                            "<TWBFile>\r\n"
                            "  <Pages>\r\n"
                            "    <TWBPage OffsetX=\"12.5\" OffsetY=\"-3\">\r\n"
                            "      <Metas>\r\n"
                            "        <TNormalPenMeta Angle=\"10\">\r\n"
                            "          <Points>\r\n"
                            "            <TQVPointF X=\"10\" Y=\"20\"/>\r\n"
                            "            <TQVPointF X=\"30,5\" Y=\"40.25\"/>\r\n"
                            "          </Points>\r\n"
                            "          <Pen Color=\"-65536\" Width=\"8\"/>\r\n"
                            "        </TNormalPenMeta>\r\n"
                            "        <TChalkMeta Angle=\"3\"><Points><TQVPointF X=\"1\" Y=\"1\"/></Points></TChalkMeta>\r\n"
                            "        <teraserMETA><Points/><Pen Color=\"-1\" Width=\"64\"/></teraserMETA>\r\n"
                            "        <TGraphicMeta Angle=\"0\" IsWebPicture=\"True\">\r\n"
                            "          <Points><TQVPointF X=\"0\" Y=\"0\"/><TQVPointF X=\"24\" Y=\"16\"/></Points>\r\n"
                            "          <Graphic Format=\"PNG\"><Data>" +
                            PngHex(StepImage(24, 16)) +
                            "</Data></Graphic>\r\n"
                            "        </TGraphicMeta>\r\n"
                            "      </Metas>\r\n"
                            "    </TWBPage>\r\n"
                            "    <TWBPage/>\r\n"
                            "  </Pages>\r\n"
                            "</TWBFile>\r\n";
    const std::unique_ptr<TWBFile> Board = ReadBytes(BoardBytesOf(Text));
    ASSERT_EQ(Board->GetPages()->Count(), 2);
    TWBPage* Page = Board->GetPage(0);
    EXPECT_EQ(Page->GetOffsetX(), 12.5f);
    EXPECT_EQ(Page->GetOffsetY(), -3.0f);
    // Pen, eraser and picture are kept, while TChalkMeta is not a known class and is dropped.
    ASSERT_EQ(Page->GetMetas()->Count(), 3) << "the unknown element is skipped";
    auto* Pen = dynamic_cast<TNormalPenMeta*>(Page->GetMetas()->GetItem(0));
    ASSERT_NE(Pen, nullptr);
    EXPECT_EQ(Pen->GetAngle(), 10.0f);
    ASSERT_EQ(Pen->GetPoints()->Count(), 2);
    // "30,5" is read as 30.5, so a comma written as the decimal separator is accepted.
    EXPECT_EQ(Pen->GetPoints()->Points(1), (TGPPointF{30.5f, 40.25f}));
    // -65536 as a signed 32-bit value is 0xFFFF0000, which is opaque red in ARGB.
    EXPECT_EQ(Pen->GetPen()->GetColor(), 0xFFFF0000u);
    EXPECT_EQ(Pen->GetPen()->GetWidth(), 8.0f);
    // Item 1 is the eraser because the skipped TChalkMeta took no slot.
    EXPECT_NE(dynamic_cast<TEraserMeta*>(Page->GetMetas()->GetItem(1)), nullptr) << "class names ignore case";
    auto* Picture = dynamic_cast<TGraphicMeta*>(Page->GetMetas()->GetItem(2));
    ASSERT_NE(Picture, nullptr);
    EXPECT_TRUE(Picture->GetIsWebPicture());
    EXPECT_EQ(Picture->GetGraphic()->GPBitmap()->convertToFormat(QImage::Format_RGB32), StepImage(24, 16));
    // "<TWBPage/>" still gives a page, one with an empty Metas list.
    EXPECT_EQ(Board->GetPage(1)->GetMetas()->Count(), 0);
}

TEST_F(WBFileTest, BoardWithoutPagesGetsOneEmptyPage)
{
    const struct {
        const char* name;
        QByteArray Text;
    } Rows[] = {
        {"no Pages element", "<TWBFile/>"},
        {"empty Pages element", "<TWBFile><Pages/></TWBFile>"},
        {"another root name", "<Board><Pages></Pages></Board>"},
    };
    for (const auto& Row : Rows) {
        const std::unique_ptr<TWBFile> Board = ReadBytes(BoardBytesOf(Row.Text));
        // A board never opens with zero pages: when no page is read, one empty page is supplied.
        // The root's name is not checked either, as the third row shows.
        ASSERT_EQ(Board->GetPages()->Count(), 1) << Row.name;
        EXPECT_EQ(Board->GetPage(0)->GetMetas()->Count(), 0) << Row.name;
    }
}

TEST_F(WBFileTest, BrokenBoardFilesRaise)
{
    const QByteArray Good = MakeEveryKindBoard()->BoardBytes();
    QByteArray BadChecksum = Good;
    // XOR with 0x55 changes bits in the last byte, which belongs to the zlib stream's trailing
    // Adler-32 checksum. The packed data stays intact, so only the checksum check can refuse this
    // row.
    BadChecksum[BadChecksum.size() - 1] = char(BadChecksum.back() ^ 0x55);
    const struct {
        const char* name;
        QByteArray Bytes;
        // Rows keep the board's own cap unless they test the cap itself.
        qint64 MaxXmlSize = TWBFile::MaxXmlSize;
    } Rows[] = {
        {"not a zlib stream", "<TWBFile/>"},
        {"empty file", ""},
        {"truncated stream", Good.left(Good.size() / 2)},
        {"wrong checksum", BadChecksum},
        {"closing tag without an opening one", BoardBytesOf("<TWBFile/></Pages>")},
        {"cut inside a tag", BoardBytesOf("<TWBFile><Pages><TWBPage OffsetX=\"1")},
        {"not XML", BoardBytesOf("\x01\x02 plain bytes")},
        {"nested too deeply", BoardBytesOf(QByteArray("<a>").repeated(TXmlDocument::MaxDepth + 10))},
        {"text beyond the inflate cap", Good, 4096},
    };
    for (const auto& Row : Rows)
        EXPECT_ANY_THROW(ReadBytes(Row.Bytes, Row.MaxXmlSize)) << Row.name;
    // The unaltered bytes read without error, so each refusal above comes from that row's change
    // alone.
    EXPECT_NO_THROW(ReadBytes(Good));
}

// A page's text holding one picture element of the given Format and Data.
QByteArray PictureElement(const QByteArray& AFormat, const QByteArray& AData)
{
    // The two points span 0,0 to 24,16, the size of the step image the tests put inside.
    return "<TWBPage><Metas><TGraphicMeta><Points><TQVPointF X=\"0\" Y=\"0\"/><TQVPointF X=\"24\" Y=\"16\"/>"
           "</Points><Graphic Format=\"" + AFormat + "\"><Data>" + AData + "</Data></Graphic></TGraphicMeta></Metas></TWBPage>";
}

// Looks at item 0 only, which suits pages built by PictureElement. If the first object is of
// another class, the dynamic_cast gives null.
TGraphicMeta* PictureOf(TWBPage* APage)
{
    return dynamic_cast<TGraphicMeta*>(APage->GetMetas()->GetItem(0));
}

// One picture that cannot be read never costs the board: it stays empty, its page is named, and saving
// gives its data back.
TEST_F(WBFileTest, APictureThatCannotBeReadLosesOnlyItselfAndItsPageIsNamed)
{
    const QByteArray Good = PngHex(StepImage(24, 16));
    const QByteArray Huge = HugePngHex();
    // The pages in order are a good PNG, a PNG with a huge header, a JPEG whose data is not
    // hexadecimal, an empty page, and a good PNG labelled TIFF.
    const QByteArray Text = "<TWBFile><Pages>" + PictureElement("PNG", Good) + PictureElement("PNG", Huge) + PictureElement("JPEG", "not hexadecimal") +
                            "<TWBPage/>" + PictureElement("TIFF", Good) + "</Pages></TWBFile>";
    std::unique_ptr<TWBFile> Board;
    ASSERT_NO_THROW(Board = ReadBytes(BoardBytesOf(Text)));
    ASSERT_EQ(Board->GetPages()->Count(), 5);
    EXPECT_EQ(PictureOf(Board->GetPage(0))->GetGraphic()->GPBitmap()->convertToFormat(QImage::Format_RGB32),
              StepImage(24, 16));
    EXPECT_TRUE(PictureOf(Board->GetPage(1))->GetGraphic()->IsEmpty());
    EXPECT_TRUE(PictureOf(Board->GetPage(2))->GetGraphic()->IsEmpty());
    EXPECT_FALSE(PictureOf(Board->GetPage(4))->GetGraphic()->IsEmpty()) << "Format names nothing the reader needs";
    // The page numbers here count from 1. Pages 2 and 3 hold the huge PNG and the bad JPEG, while
    // the empty page and the mislabelled PNG lose nothing.
    EXPECT_EQ(Board->LoadNotes().PagesLosingPictures, QList<int>({2, 3}));
    EXPECT_FALSE(Board->LoadNotes().PicturesReduced);

    // Reading the saved board again names only page 2. The huge picture's data is written back as
    // it came and fails again, while page 3 no longer counts as losing a picture.
    const std::unique_ptr<TWBFile> Again = ReadBytes(Board->BoardBytes());
    EXPECT_EQ(Again->LoadNotes().PagesLosingPictures, QList<int>({2}));
    const QByteArray Saved = TQVSysfn::Decompress(Board->BoardBytes());
    EXPECT_TRUE(Saved.contains("<Data>" + Huge + "</Data>")) << "the picture that could not be read is kept as it came";
}

TEST_F(WBFileTest, PicturesPastTheBoardsBudgetOpenReducedAndSaySo)
{
    QByteArray Pages;
    for (int I = 0; I < 3; ++I)
        Pages += PictureElement("PNG", PngHex(StepImage(100, 100)));
    const QByteArray Bytes = BoardBytesOf("<TWBFile><Pages>" + Pages + "</Pages></TWBFile>");
    // The third argument is the budget for pictures. Three 100 by 100 pictures fit in 30000 but
    // not in 15000.
    const std::unique_ptr<TWBFile> Roomy = TWBFile::ReadBoard(Bytes, TWBFile::BoardLimits, 30000);
    const std::unique_ptr<TWBFile> Tight = TWBFile::ReadBoard(Bytes, TWBFile::BoardLimits, 15000);
    EXPECT_FALSE(Roomy->LoadNotes().PicturesReduced);
    EXPECT_TRUE(Tight->LoadNotes().PicturesReduced);
    EXPECT_TRUE(Tight->LoadNotes().PagesLosingPictures.isEmpty());
    for (int I = 0; I < 3; ++I) {
        EXPECT_EQ(PictureOf(Roomy->GetPage(I))->GetGraphic()->GetWidth(), 100);
        // Under the tight budget each picture opens 70 wide instead of 100. PicturesReduced
        // reports this, and no page is listed as losing its picture.
        EXPECT_EQ(PictureOf(Tight->GetPage(I))->GetGraphic()->GetWidth(), 70);
    }
}

// A photo keeps its own JPEG bytes in the board, and Format says so.
TEST_F(WBFileTest, APhotoIsSavedAsItsJpegUnderFormatJpegAndReopens)
{
    QImage Photo(40, 30, QImage::Format_RGB32);
    Photo.fill(qRgb(200, 120, 40));
    const QString Name = FDir.filePath("photo.jpg");
    ASSERT_TRUE(Photo.save(Name, "JPEG"));
    auto Board = std::make_unique<TWBFile>();
    auto* Page = new TWBPage;
    Board->GetPages()->Add(Page);
    auto* Picture = new TGraphicMeta;
    // LoadPictureFile is given the JPEG file itself, and the saved text is then checked for
    // exactly that file's bytes in hex.
    ASSERT_TRUE(Picture->GetGraphic()->LoadPictureFile(Name));
    Picture->GetPoints()->AddPoint(0, 0);
    Picture->GetPoints()->AddPoint(40, 30);
    Page->GetMetas()->Add(Picture);

    const QByteArray Bytes = Board->BoardBytes();
    const QByteArray Text = TQVSysfn::Decompress(Bytes);
    EXPECT_TRUE(Text.contains("<Graphic Format=\"JPEG\">"));
    // Data holds the file's own bytes, not a new encoding of the decoded image.
    EXPECT_TRUE(Text.contains("<Data>" + ReadFile(Name).toHex().toUpper() + "</Data>"));
    const std::unique_ptr<TWBFile> Reopened = ReadBytes(Bytes);
    const TQVBitmap* Graphic = PictureOf(Reopened->GetPage(0))->GetGraphic();
    EXPECT_EQ(QSize(Graphic->GetWidth(), Graphic->GetHeight()), QSize(40, 30));
}

// Saving and opening keep one rule: a board saves exactly when its file opens again, so no file is
// written that never opens.
TEST_F(WBFileTest, ABoardSavesExactlyWhenItsFileOpensAgain)
{
    const std::unique_ptr<TWBFile> Board = MakeEveryKindBoard();
    const QByteArray Bytes = Board->BoardBytes();
    const qint64 TextSize = TQVSysfn::Decompress(Bytes).size();
    // Ratio is the text size divided by the packed size, rounded down. The two ratio rows set the
    // third limit just above it and exactly at it.
    const qint64 Ratio = TextSize / Bytes.size();
    ASSERT_GT(Ratio, 1);
    // 2^30 bytes is far above this text, so rows with this cap test only the other limits.
    constexpr qint64 Any = qint64(1) << 30;
    const struct {
        const char* name;
        TInflateLimits Limits;
        bool Fits;
    } Rows[] = {
        {"the board's own", TWBFile::BoardLimits, true},
        {"size cap at the text", {TextSize, 1024, 0}, true},
        {"size cap one byte short", {TextSize - 1, 1024, 0}, false},
        {"ratio above the board's", {Any, 1024, Ratio + 1}, true},
        {"ratio under the board's", {Any, 1024, Ratio}, false},
        {"all of it in the held part", {Any, TextSize, 1}, true},
    };
    // For each row, BoardBytes under the limits either gives bytes that ReadBoard accepts under
    // the same limits, or throws EWriteError with the user's message. The bytes made under the
    // board's own limits must then read, or be refused, to match.
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.name);
        QByteArray Saved;
        try {
            Saved = Board->BoardBytes(Row.Limits);
        } catch (const EWriteError& E) {
            // This is the one fixed message shown when the board is too large to be saved as a
            // single file.
            EXPECT_EQ(E.Message(), QStringLiteral(u"白板内容太多，无法保存为一个白板文件，请删除部分内容后再试。"));
        }
        // Saved stays empty only when the throw skipped the assignment, so an empty result stands
        // for "did not fit".
        EXPECT_EQ(!Saved.isEmpty(), Row.Fits);
        if (Row.Fits) {
            EXPECT_NO_THROW(TWBFile::ReadBoard(Saved, Row.Limits));
            EXPECT_NO_THROW(TWBFile::ReadBoard(Bytes, Row.Limits));
        } else {
            // The board's own bytes hold the same text, so a limit that refuses the new save must
            // refuse them too, with a decompression error.
            EXPECT_THROW(TWBFile::ReadBoard(Bytes, Row.Limits), EZDecompressionError);
        }
    }
}

TEST_F(WBFileTest, UnreadableFilesRaise)
{
    EXPECT_THROW(TWBFile::ReadBoardFile(FDir.filePath("missing.bod")), EFOpenError);
    EXPECT_ANY_THROW(TWBFile::ReadBoardFile(FDir.path())) << "a folder";
    // /dev/zero never ends, so reading it whole could never finish.
    EXPECT_ANY_THROW(TWBFile::ReadBoardFile("/dev/zero")) << "a device without end";
    // Opening a pipe for reading waits for a writer: it must be refused without being opened that way.
    const QString Pipe = FDir.filePath("x.bod");
    // mkfifo makes the named pipe with read and write rights for the owner only (0600).
    ASSERT_EQ(::mkfifo(QFile::encodeName(Pipe).constData(), 0600), 0);
    EXPECT_THROW(TWBFile::ReadBoardFile(Pipe), EFOpenError) << "a named pipe";
    // Larger than any packed text of 1000 bytes can be: refused before it is read.
    const QString Large = FDir.filePath("large.bod");
    ASSERT_TRUE(WriteFile(Large, QByteArray(2000, 'x')));
    EXPECT_THROW(TWBFile::ReadBoardFile(Large, SizeLimit(1000)), EZDecompressionError);
}

// What the user is told rests on why a board did not open; a text that cannot be read whole is refused
// rather than opened in part.
TEST_F(WBFileTest, FailedOpensTellWhy)
{
    const QByteArray Good = MakeEveryKindBoard()->BoardBytes();
    const QByteArray Text =
        "<TWBFile><Pages><TWBPage><Metas><TNormalPenMeta><Points><TQVPointF X=\"1\" Y=\"2\"/>"
        "</Points></TNormalPenMeta></Metas></TWBPage></Pages></TWBFile>";
    // This is the same text behind a byte order mark. Its raw UTF-16 bytes inflate fine but must
    // not be taken for a board.
    const QString Utf16 = QChar(QChar::ByteOrderMark) + QString::fromUtf8(Text);
    // size() counts 16-bit units, so it is doubled to get bytes, which keep the machine's byte
    // order.
    const QByteArray Utf16Bytes(reinterpret_cast<const char*>(Utf16.utf16()), Utf16.size() * 2);
    // The plain text reads, so each row's fault comes from its own change.
    ASSERT_NO_THROW(ReadBytes(BoardBytesOf(Text)));
    const struct {
        const char* name;
        QByteArray Bytes; // written as the file unless it is a folder or missing
        TBoardFault Fault;
        qint64 MaxXmlSize = TWBFile::MaxXmlSize;
    } Rows[] = {
        {"not a zlib stream", Text, bfNotBoard},
        {"empty file", "", bfNotBoard},
        {"no element in the text", BoardBytesOf("just words"), bfNotBoard},
        {"UTF-16 text", BoardBytesOf(Utf16Bytes), bfNotBoard},
        {"stream cut short", Good.left(Good.size() / 2), bfDamaged},
        {"text cut short inside the board", BoardBytesOf(Text.left(Text.indexOf("</Metas>"))), bfDamaged},
        {"closing tag without an opening one", BoardBytesOf("<TWBFile/></Pages>"), bfDamaged},
        {"text past the size cap", Good, bfTooLarge, 4096},
        {"file larger than any board of the cap", QByteArray(20000, 'x'), bfTooLarge, 1000},
        {"missing", "missing", bfUnreadable},
        {"folder", "folder", bfUnreadable},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.name);
        // Each row's name is also its file name, so rows never collide in the shared folder.
        const QString Name = FDir.filePath(QString::fromLatin1(Row.name));
        // For the rows named "missing" and "folder", Bytes is only a marker. The folder is made
        // with mkpath, and the missing file is never written.
        if (Row.Fault == bfUnreadable && Row.Bytes == "folder") {
            ASSERT_TRUE(QDir().mkpath(Name));
        } else if (Row.Fault != bfUnreadable) {
            ASSERT_TRUE(WriteFile(Name, Row.Bytes));
        }
        try {
            TWBFile::ReadBoardFile(Name, SizeLimit(Row.MaxXmlSize));
            ADD_FAILURE() << "opened";
        } catch (const std::exception& E) {
            // FaultOf sorts the thrown exception into one of the bf values the user's message
            // rests on.
            EXPECT_EQ(TWBFile::FaultOf(E), Row.Fault) << E.what();
        }
    }
}

// A file packed as stored blocks inflates to about its own size. Refusing one a little past the cap holds
// no more than the part before the count, not the file nor the text: the probe has room for neither.
TEST_F(WBFileTest, RefusingAStoredBoardPastTheCapHoldsNeitherTheFileNorTheText)
{
    // The cap is 64 MiB, the held part 1 MiB and the extra address space 24 MiB. That is room for
    // the held part, but not for the file of over 64 MiB nor for its text.
    constexpr qint64 Cap = qint64(64) << 20;
    constexpr qint64 Held = qint64(1) << 20;
    constexpr qint64 Room = qint64(24) << 20;
    const QString Name = FDir.filePath(QStringLiteral("stored.bod"));
    // Level 0 packs the text as stored blocks, so the file is a little larger than its text. The
    // text itself is Cap + 1043 bytes: 1024 spaces plus the 19 bytes of the two tags.
    ASSERT_TRUE(WriteFile(Name, BoardBytesOf("<TWBFile>" + QByteArray(Cap + 1024, ' ') + "</TWBFile>", 0)));
    QProcess Probe;
    Probe.start(QStringLiteral(VELORA_PROBES "/BoardRefusalProbe"),
                {Name, QString::number(Cap), QString::number(Held), QString::number(Room)});
    ASSERT_TRUE(Probe.waitForFinished(60000));
    // The probe prints exactly "refused" only when EZLimitError was thrown inside its address
    // limit. Running out of room prints "out of room", and stderr is shown to explain any other
    // outcome.
    EXPECT_EQ(Probe.readAllStandardOutput().toStdString(), "refused")
        << Probe.readAllStandardError().toStdString();
}

// The save fails as it would on a full disk: every write to a file fails with the row's error number.
TEST_F(WBFileTest, SaveOntoAFullDiskSaysTheDiskIsFull)
{
    const QString Name = FDir.filePath(QStringLiteral("board.bod"));
    const QString Full =
        QStringLiteral(u"磁盘空间已满，无法保存文件 %1，请清理磁盘或换一个位置再试。").arg(Name);
    const QString Other = QStringLiteral(u"无法保存文件 %1，请换一个位置或文件名再试。").arg(Name);
    const struct {
        const char* name;
        int Error;
        QString Message;
    } Rows[] = {
        {"no space left", ENOSPC, Full},
        {"quota used up", EDQUOT, Full},
        {"any other write error", EIO, Other},
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.name);
        QProcess Probe;
        // The probe makes every file write fail with the given error number. Exit code 4 means it
        // could not arrange that.
        Probe.start(QStringLiteral(VELORA_PROBES "/BoardFullDiskProbe"), {Name, QString::number(Row.Error)});
        ASSERT_TRUE(Probe.waitForFinished(60000));
        if (Probe.exitCode() == 4)
            GTEST_SKIP() << "writes cannot be made to fail under the address sanitizer";
        ASSERT_EQ(Probe.exitCode(), 0) << Probe.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(Probe.readAllStandardOutput()), Row.Message);
        // No file may be left at the board's name after the failed save.
        EXPECT_FALSE(QFile::exists(Name));
    }
}

TEST_F(WBFileTest, FailedSaveKeepsTheOldFile)
{
    const QString Name = FDir.filePath("board.bod");
    TWBFile Old;
    Old.GetPages()->Add(new TWBPage);
    Old.WriteBoardFile(Name);
    const QByteArray OldBytes = ReadFile(Name);
    {
        const TFileSizeLimit Limit(qint64(OldBytes.size()) + 16);
        EXPECT_THROW(MakeEveryKindBoard()->WriteBoardFile(Name), EWriteError);
    }
    EXPECT_EQ(ReadFile(Name), OldBytes);
    // Only board.bod remains, hidden files included, so no other file from the failed save is left
    // in the folder.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"board.bod"});
}

// The system's reason (in English, or half in Qt's words) goes to the log; the user reads one sentence.
TEST_F(WBFileTest, FailedSaveSaysSoInOneChineseSentenceWithThePath)
{
    const struct {
        const char* Name;
        QString FileName;
    } Cases[] = {
        {"a folder where no one makes files", QStringLiteral("/sys/board.bod")},
        {"a folder that cannot be made", QStringLiteral("/proc/velora/board.bod")},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TWBFile Board;
        Board.GetPages()->Add(new TWBPage);
        try {
            Board.WriteBoardFile(Case.FileName);
            ADD_FAILURE() << "saved";
        } catch (const EWriteError& E) {
            // One message with the path in it, whatever reason the system gave.
            EXPECT_EQ(E.Message(), QStringLiteral(u"无法保存文件 %1，请换一个位置或文件名再试。").arg(Case.FileName));
        }
    }
}

TEST_F(WBFileTest, KilledSaveKeepsTheOldFile)
{
    const QString Name = FDir.filePath("board.bod");
    TWBFile Old;
    Old.GetPages()->Add(new TWBPage);
    Old.WriteBoardFile(Name);
    const QByteArray OldBytes = ReadFile(Name);
    // The probe saves a large board and is killed by the file size limit in the middle of writing it.
    QProcess Probe;
    // The limit allows 4096 bytes more than the one-page file, far less than the probe's 2000
    // strokes of 20 points need, so the kill comes partway through the write.
    Probe.start(QStringLiteral(VELORA_PROBES "/BoardSaveProbe"), {Name, QString::number(OldBytes.size() + 4096)});
    ASSERT_TRUE(Probe.waitForFinished(60000));
    // CrashExit shows that the probe was ended by the signal. Had the save finished, it would have
    // returned normally and written its note to stderr.
    EXPECT_EQ(Probe.exitStatus(), QProcess::CrashExit) << Probe.readAllStandardError().toStdString();
    EXPECT_EQ(ReadFile(Name), OldBytes);
    // The old file still opens as the one-page board it was.
    EXPECT_EQ(TWBFile::ReadBoardFile(Name)->GetPages()->Count(), 1);
}

} // namespace
