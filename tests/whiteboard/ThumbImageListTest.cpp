/*
 * Checks the parts behind file thumbnails. TThumbFileList does a sorted name lookup, and
 * TSafeStringList is a last-in-first-out queue that can be closed. TGetThumbThread takes queued
 * file names on its own thread and hands each finished thumbnail to a callback through the
 * receiver's thread, so only running events delivers it. TThumbImageList gives each file an icon
 * at once and later swaps in the loader's thumbnail. Pictures are written into a fresh temporary
 * folder for each test, and the last tests destroy a list or a loader while results are still on
 * their way and check that nothing arrives afterwards.
 */
#include "ThumbImageList.h"

#include "PaneFixtures.h"
#include "FileTestSupport.h"
#include "TestSupport.h"

#include "QVBitmap.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

const auto* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TPrivateEnvironment("offscreen"));

// The one-pixel frame colour that thumbnails are expected to have.
const QColor Grey(0x80, 0x80, 0x80);

TEST(ThumbFileListTest, FindGivesTheMatchOrTheInsertionPoint)
{
    TThumbFileList List;
    // The second "b.png" is found and not added again, so four names remain.
    for (const char* Name : {"b.png", "A.JPG", "d.gif", "a.jpg", "b.png"})
        List.IndexOfFile(QString::fromLatin1(Name));
    ASSERT_EQ(List.Count(), 4);
    // Names that differ only in letter case are kept apart, with "A.JPG" before "a.jpg".
    const char* Sorted[] = {"A.JPG", "a.jpg", "b.png", "d.gif"};
    for (int I = 0; I < 4; ++I)
        EXPECT_EQ(List.Items(I)->FileName, QString::fromLatin1(Sorted[I]));

    // When Find fails, Index is where the name would be inserted: "c.png" falls after "b.png" at
    // 2, so it gets 3, and "z.png" goes past the end, at 4.
    const struct {
        const char* name;
        const char* Query;
        bool Found;
        int Index;
    } Cases[] = {{"first", "A.JPG", true, 0},
                 {"differs only in case", "a.jpg", true, 1},
                 {"unknown case form", "a.JPG", false, 1},
                 {"last", "d.gif", true, 3},
                 {"before all", "0.png", false, 0},
                 {"between", "c.png", false, 3},
                 {"after all", "z.png", false, 4},
                 {"empty", "", false, 0}};
    for (const auto& Case : Cases) {
        // Starting at -7 shows that Find writes Index in every case, found or not.
        int Index = -7;
        EXPECT_EQ(List.Find(QString::fromLatin1(Case.Query), Index), Case.Found) << Case.name;
        EXPECT_EQ(Index, Case.Index) << Case.name;
    }
    // FileByName on an unknown name inserts it at its sorted place with no image yet, ImageIndex
    // -1.
    EXPECT_EQ(List.FileByName(QStringLiteral("c.png"))->ImageIndex, -1);
    EXPECT_EQ(List.Items(3)->FileName, QStringLiteral("c.png"));
}

TEST(SafeStringListTest, TakesTheLastLineFirstAndClosingWakesTheTaker)
{
    TSafeStringList Queue;
    Queue.Add(QStringLiteral("one"));
    Queue.Add(QStringLiteral("two"));
    QString Text;
    // PopLast takes the most recent line, so "two" comes out before "one".
    EXPECT_TRUE(Queue.PopLast(Text));
    EXPECT_EQ(Text, QStringLiteral("two"));
    EXPECT_TRUE(Queue.WaitPopLast(Text));
    EXPECT_EQ(Text, QStringLiteral("one"));
    // On an empty queue PopLast fails and clears Text.
    EXPECT_FALSE(Queue.PopLast(Text));
    EXPECT_TRUE(Text.isEmpty());

    bool Taken = true;
    // The taker may already be waiting when Close runs, or may start waiting only after it;
    // WaitPopLast must return false either way.
    std::thread Taker([&] { Taken = Queue.WaitPopLast(Text); });
    Queue.Close();
    Taker.join();
    EXPECT_FALSE(Taken);
    // A closed queue refuses new lines and returns -1.
    EXPECT_EQ(Queue.Add(QStringLiteral("late")), -1);
}

class ThumbImageListTest : public ::testing::Test {
protected:
    QString Picture(const char* AName, QSize ASize, QColor AColor = Qt::red)
    {
        const QString Name = FDir.filePath(QString::fromLatin1(AName));
        EXPECT_TRUE(WritePicture(Name, ASize, AColor)) << AName;
        return Name;
    }
    QString File(const char* AName, const QByteArray& AData)
    {
        const QString Name = FDir.filePath(QString::fromLatin1(AName));
        EXPECT_TRUE(WriteFile(Name, AData));
        return Name;
    }

    QTemporaryDir FDir;
};

// What a loader delivers, in order.
struct TDeliveries {
    QStringList Files;
    QList<QImage> Thumbs;
};

TEST_F(ThumbImageListTest, TheNewestRequestIsLoadedFirst)
{
    QObject Receiver;
    TDeliveries Got;
    TGetThumbThread Loader(
        &Receiver,
        [&](const QString& AFile, const QImage& AThumb) {
            Got.Files.append(AFile);
            Got.Thumbs.append(AThumb);
        },
        QSize(64, 64));
    const QStringList Names = {Picture("1.png", QSize(8, 8)), Picture("2.jpg", QSize(8, 8)),
                               File("3.png", "no picture"), Picture("4.bmp", QSize(8, 8)),
                               Picture("5.gif", QSize(8, 8))};
    for (const QString& Name : Names)
        Loader.Queue().Add(Name);
    // Every name is queued before start, so the loader's first pick already sees all five.
    Loader.start();
    ASSERT_TRUE(WaitFor([&] { return Got.Files.size() == 4; }));
    // Names are taken newest first, and "3.png", which holds text, gives no delivery, so the order
    // is 5, 4, 2, 1.
    EXPECT_EQ(Got.Files, QStringList({Names[4], Names[3], Names[1], Names[0]}));
    for (const QImage& Thumb : Got.Thumbs)
        EXPECT_EQ(Thumb.size(), QSize(64, 64));
}

TEST_F(ThumbImageListTest, PicturesAreCentredAndOnlyLargerOnesShrink)
{
    // A 640 x 480 picture scales by 64/640 to 64 x 48 and sits (64 - 48) / 2 = 8 from the top; 20
    // x 100 becomes 12.8, about 13, wide at left 25; 32 x 20 keeps its size at (16, 22).
    const struct {
        const char* name;
        const char* File;
        QSize Size;
        QRect Place;
        // The allowed difference per channel; only the JPEG case needs one, since JPEG is lossy.
        int Tolerance;
    } Cases[] = {
        {"small picture at its own size", "small.png", QSize(32, 20), QRect(16, 22, 32, 20), 0},
        {"wide picture fills the width", "wide.png", QSize(640, 480), QRect(0, 8, 64, 48), 0},
        {"tall picture fills the height", "tall.png", QSize(20, 100), QRect(25, 0, 13, 64), 0},
        {"exact size is not scaled", "exact.bmp", QSize(64, 64), QRect(0, 0, 64, 64), 0},
        {"JPEG read at a reduced scale", "wide.jpg", QSize(4000, 3000), QRect(0, 8, 64, 48), 8},
    };
    for (const auto& Case : Cases) {
        const QImage Thumb = TGetThumbThread::MakeThumbnail(Picture(Case.File, Case.Size), QSize(64, 64));
        ASSERT_EQ(Thumb.size(), QSize(64, 64)) << Case.name;
        // The picture's edge pixels are blended when scaled: look one pixel inside.
        const QRect Inner = Case.Place.adjusted(1, 1, -1, -1);
        EXPECT_TRUE(AllPixels(Thumb, Inner, Qt::red, Case.Tolerance)) << Case.name;
        // Where the picture leaves a margin of more than a pixel, that margin is white inside the
        // frame, and the frame's first row or column is grey.
        if (Case.Place.top() > 1) {
            EXPECT_TRUE(AllPixels(Thumb, QRect(1, 1, 62, Case.Place.top() - 1), Qt::white)) << Case.name;
            EXPECT_TRUE(AllPixels(Thumb, QRect(0, 0, 64, 1), Grey)) << Case.name;
        }
        if (Case.Place.left() > 1) {
            EXPECT_TRUE(AllPixels(Thumb, QRect(1, 1, Case.Place.left() - 1, 62), Qt::white)) << Case.name;
            EXPECT_TRUE(AllPixels(Thumb, QRect(0, 0, 1, 64), Grey)) << Case.name;
        }
    }
}

TEST_F(ThumbImageListTest, AnIconFileGetsItsPictureAsThumbnail)
{
    // One 16 x 16 image of 32 bits, rows bottom-up in BGRA, then its empty mask.
    const auto LE = [](quint32 AValue, int ABytes) {
        // Four little-endian bytes cut to the first ABytes, so one helper writes 1-, 2- and 4-byte
        // fields.
        QByteArray Result(4, '\0');
        qToLittleEndian(AValue, Result.data());
        return Result.left(ABytes);
    };
    const int Side = 16;
    QByteArray Pixels;
    for (int I = 0; I < Side * Side; ++I)
        Pixels += QByteArray("\x00\x00\xFF\xFF", 4);
    const QByteArray Image = LE(40, 4) + LE(Side, 4) + LE(2 * Side, 4) + LE(1, 2) + LE(32, 2) +
                             QByteArray(24, '\0') + Pixels + QByteArray(Side * 4, '\0');
    const QByteArray Icon = LE(0, 2) + LE(1, 2) + LE(1, 2) + LE(Side, 1) + LE(Side, 1) + LE(0, 2) + LE(1, 2) +
                            LE(32, 2) + LE(quint32(Image.size()), 4) + LE(22, 4) + Image;
    const QString Name = File("picture.ico", Icon);
    ASSERT_TRUE(TThumbImageList::IsPictureFile(Name));
    const QImage Thumb = TGetThumbThread::MakeThumbnail(Name, QSize(64, 64));
    ASSERT_EQ(Thumb.size(), QSize(64, 64));
    // The 16 x 16 icon is not enlarged: centred, it spans 24 to 39, and the check looks one pixel
    // inside that.
    EXPECT_TRUE(AllPixels(Thumb, QRect(25, 25, 14, 14), Qt::red));
    EXPECT_TRUE(AllPixels(Thumb, QRect(1, 1, 62, 22), Qt::white));
}

// Past the decoded-pixel limit, a PNG is read in bands straight at the thumbnail's size.
TEST_F(ThumbImageListTest, APngPastThePixelLimitIsReadInBandsForItsThumbnail)
{
    // One row more than MaxDecodedPixels / 10000 puts the 10000-wide picture past the limit.
    const QByteArray HugePng = SolidPng(10000, int(TQVBitmap::MaxDecodedPixels / 10000) + 1, qRgb(255, 0, 0));
    const QImage Thumb = TGetThumbThread::MakeThumbnail(File("huge.png", HugePng), QSize(64, 64));
    ASSERT_EQ(Thumb.size(), QSize(64, 64));
    EXPECT_TRUE(AllPixels(Thumb, QRect(4, 26, 56, 12), Qt::red));
}

TEST_F(ThumbImageListTest, FilesThatAreNoReadablePictureGetNoThumbnail)
{
    QByteArray Png;
    {
        const QString Good = Picture("good.png", QSize(10, 10));
        // Only the first half of this valid PNG is used, for the corrupt case.
        Png = ReadFile(Good);
    }
    // Past the pixel limit and interlaced, so that it cannot be read in bands.
    const QByteArray HugePng = SolidPng(10000, int(TQVBitmap::MaxDecodedPixels / 10000) + 1, qRgb(255, 0, 0), true);
    const struct {
        const char* name;
        QString File;
    } Cases[] = {{"corrupt PNG", File("corrupt.png", Png.left(Png.size() / 2))},
                 {"text named as a picture", File("text.jpg", "just text")},
                 {"empty file", File("empty.png", QByteArray())},
                 {"missing file", FDir.filePath(QStringLiteral("gone.png"))},
                 {"folder", FDir.path()},
                 {"interlaced PNG past the decoded-pixel limit", File("huge.png", HugePng)}};
    for (const auto& Case : Cases)
        EXPECT_TRUE(TGetThumbThread::MakeThumbnail(Case.File, QSize(64, 64)).isNull()) << Case.name;
}

TEST_F(ThumbImageListTest, PictureExtensionsInAnyLetterCase)
{
    const struct {
        const char* name;
        const char* File;
        bool Picture;
    } Cases[] = {{"lower case", "/a/b.png", true},
                 {"upper case", "/a/PHOTO.JPG", true},
                 {"jpeg", "/a/b.Jpeg", true},
                 {"icon", "/a/b.ico", true},
                 {"metafile", "/a/b.EMF", true},
                 {"text", "/a/b.txt", false},
                 {"no extension", "/a/png", false},
                 {"dot in the folder", "/a.png/b", false},
                 {"tiff is no picture here", "/a/b.tif", false}};
    for (const auto& Case : Cases)
        EXPECT_EQ(TThumbImageList::IsPictureFile(QString::fromLatin1(Case.File)), Case.Picture) << Case.name;
}

TEST_F(ThumbImageListTest, IconsAtOnceThenThumbnailsAndACorruptPictureKeepsItsIcon)
{
    TThumbImageList List;
    const QString Text = File("notes.txt", "text");
    const QString Corrupt = File("corrupt.png", "\x89PNG\r\n\x1A\n broken");
    const QString Good = Picture("good.png", QSize(32, 20));

    // A text file gets a 64 x 64 icon at once, and asking again gives the same index.
    const int TextIndex = List.GetImageIndex(Text);
    const QImage TextIcon = List.Images(TextIndex);
    EXPECT_EQ(TextIcon.size(), QSize(64, 64));
    EXPECT_EQ(List.GetImageIndex(Text), TextIndex);

    const int CorruptIndex = List.GetImageIndex(Corrupt);
    const QImage CorruptIcon = List.Images(CorruptIndex);
    const int GoodIndex = List.GetImageIndex(Good);
    // There are three files and three images: the icons are added straight away, before any
    // thumbnail.
    EXPECT_EQ(List.Count(), 3);
    const QImage GoodIcon = List.Images(GoodIndex);
    ASSERT_TRUE(
        WaitFor([&] { return List.GetLoader()->Processed() == 2 && List.Images(GoodIndex) != GoodIcon; }));
    // Pending events are run so that any delivery still queued lands before the checks.
    QApplication::processEvents();

    EXPECT_TRUE(AllPixels(List.Images(GoodIndex), QRect(16, 22, 32, 20), Qt::red));
    // The corrupt picture yields no thumbnail and so keeps its icon.
    EXPECT_EQ(List.Images(CorruptIndex), CorruptIcon);
    EXPECT_EQ(List.Images(TextIndex), TextIcon);
    // Thumbnails replace images in place, so the count stays 3.
    EXPECT_EQ(List.Count(), 3);
}

TEST_F(ThumbImageListTest, ANewSizeEmptiesTheList)
{
    TThumbImageList List;
    const QString Text = File("notes.txt", "text");
    List.GetImageIndex(Text);
    // 64 matches the width the images already have, so the list is kept; the new height of 48
    // empties both the images and the file list.
    List.SetWidth(64);
    EXPECT_EQ(List.Count(), 1);
    List.SetHeight(48);
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(List.GetFiles().Count(), 0);
    // Asked again, the file gets an icon of the new 64 x 48 size.
    EXPECT_EQ(List.Images(List.GetImageIndex(Text)).size(), QSize(64, 48));
}

// Many threads add while the loader sleeps and wakes; every request is served exactly once. Run it
// under TSan as well (see the README's sanitizer notes).
TEST_F(ThumbImageListTest, AQueueStressedWhileTheLoaderSleepsLosesNothing)
{
    const QString Name = Picture("tiny.png", QSize(2, 2));
    QObject Receiver;
    int Delivered = 0;
    TGetThumbThread Loader(
        &Receiver, [&](const QString&, const QImage&) { ++Delivered; }, QSize(16, 16));
    Loader.start();
    constexpr int Producers = 4, PerProducer = 150;
    std::vector<std::thread> Threads;
    for (int P = 0; P < Producers; ++P)
        Threads.emplace_back([&, P] {
            for (int I = 0; I < PerProducer; ++I) {
                // All 600 requests name the same file, yet each must be served on its own, not
                // merged with the others.
                Loader.Queue().Add(Name);
                // Now and then the loader runs dry and goes to sleep before the next request.
                if ((I + P) % 10 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    for (std::thread& Thread : Threads)
        Thread.join();
    ASSERT_TRUE(WaitFor([&] { return Delivered == Producers * PerProducer; }, 60000)) << Delivered;
    // Events are run once more, so a surplus delivery would show up as a count over 600.
    QApplication::processEvents();
    EXPECT_EQ(Delivered, Producers * PerProducer);
}

// Waits without running events, so that what the loader finished stays undelivered.
bool WaitWithoutEvents(const std::function<bool()>& ACondition)
{
    // Up to 15000 polls of 1 ms each, with one more check at the end so that a condition met
    // during the last sleep still counts.
    for (int I = 0; I < 15000 && !ACondition(); ++I)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ACondition();
}

// One thumbnail finished and waiting for the receiver's thread, a large picture most likely under way.
bool PutLoadsInFlight(const TGetThumbThread& ALoader, const std::function<void(const QString&)>& AAdd,
                      const QString& ASmall, const QString& ALarge)
{
    AAdd(ASmall);
    // Only a small picture that never finishes makes this fail; the wait for the large one may
    // time out and still return true.
    if (!WaitWithoutEvents([&] { return ALoader.Processed() == 1; }))
        return false;
    AAdd(ALarge);
    WaitWithoutEvents([&] { return ALoader.CurrentFile() == ALarge || ALoader.Processed() == 2; });
    return true;
}

// Run under ASan as well: the list and its loader go while results are on their way.
TEST_F(ThumbImageListTest, DestroyedWithLoadsInFlightReceivesNothing)
{
    const QString Small = Picture("small.png", QSize(8, 8));
    const QString Large = Picture("large.png", QSize(2400, 1800));
    QObject Observer;
    int Changes = 0;
    std::atomic<bool> LoaderFinished = false;
    auto List = std::make_unique<TThumbImageList>();
    QObject::connect(List.get(), &TThumbImageList::ImageChanged, &Observer, [&] { ++Changes; });
    // DirectConnection runs the handler on the loader's thread as it finishes, so LoaderFinished
    // is set without any event processing.
    QObject::connect(
        List->GetLoader(), &QThread::finished, &Observer, [&] { LoaderFinished = true; },
        Qt::DirectConnection);
    ASSERT_TRUE(PutLoadsInFlight(
        *List->GetLoader(), [&](const QString& AFile) { List->GetImageIndex(AFile); }, Small, Large));
    // The list goes with the small thumbnail finished but undelivered and the large one most
    // likely still being read.
    List.reset();
    // The destructor waited for the loader rather than leaving it to run on.
    EXPECT_TRUE(LoaderFinished);
    QApplication::processEvents();
    // Running events afterwards delivers nothing, not even the small picture's finished thumbnail.
    EXPECT_EQ(Changes, 0);
}

// The same for a loader alone, whose receiver and handler outlive it: a late delivery would show.
TEST_F(ThumbImageListTest, ALoaderDestroyedWithLoadsInFlightDeliversNothing)
{
    const QString Small = Picture("small.png", QSize(8, 8));
    const QString Large = Picture("large.png", QSize(2400, 1800));
    QObject Receiver;
    int Delivered = 0;
    auto Loader = std::make_unique<TGetThumbThread>(
        &Receiver, [&](const QString&, const QImage&) { ++Delivered; }, QSize(64, 64));
    Loader->start();
    ASSERT_TRUE(PutLoadsInFlight(
        *Loader, [&](const QString& AFile) { Loader->Queue().Add(AFile); }, Small, Large));
    Loader.reset();
    QApplication::processEvents();
    // Receiver and the Delivered counter outlive the loader, so any delivery it had left queued
    // would raise the count here.
    EXPECT_EQ(Delivered, 0);
}

} // namespace
