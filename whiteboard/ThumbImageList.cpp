/*
 * Keeps a list of 64 x 64 file images for list views and fills it with picture thumbnails made on
 * a worker thread. GetImageIndex gives each new file a framed system icon at once, records its
 * index in a name-sorted entry list and, for picture extensions, adds the name to a lock-guarded
 * queue. The loader thread takes the newest queued name, reads and decodes the file at the size it
 * last copied under its lock, and posts the framed result to the list's thread, where ThumbLoaded
 * swaps it in and emits ImageChanged. Changing the size empties entries and images, and the size
 * check in ThumbLoaded drops thumbnails made for the old size.
 */
#include "ThumbImageList.h"

#include "BoundedFile.h"
#include "IconsFrm.h"
#include "QVBitmap.h"
#include "QVMathfn.h"

#include <QFileInfo>
#include <QIcon>
#include <QPainter>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Entries

bool TThumbFileList::Find(const QString& AName, int& AIndex) const
{
    bool Result = false;
    int Low = 0, High = Count() - 1;
    // An equal name also moves High down, so Low ends on the first match. Searching "d" in a, c,
    // e: Mid 1 ("c" < "d") sets Low to 2, Mid 2 ("e") sets High to 1, and the loop ends with
    // AIndex 2, the slot before "e".
    while (Low <= High) {
        const int Mid = (Low + High) >> 1;
        const int C = FItems[Mid]->FileName.compare(AName);
        if (C < 0) {
            Low = Mid + 1;
        } else {
            High = Mid - 1;
            if (C == 0)
                Result = true;
        }
    }
    AIndex = Low;
    return Result;
}

int TThumbFileList::IndexOfFile(const QString& AName)
{
    int Index;
    if (!Find(AName, Index)) {
        auto Entry = std::make_unique<TThumbFile>();
        Entry->FileName = AName;
        // Inserting at the returned slot keeps FItems sorted, and Index is then the new entry's
        // place, so found and added names are returned the same way.
        FItems.insert(FItems.begin() + Index, std::move(Entry));
    }
    return Index;
}

// ---------------------------------------------------------------------------------------------
// The queue

int TSafeStringList::Add(const QString& AText)
{
    const std::lock_guard Locker(FLock);
    // Once closed, a request is dropped and -1 returned; otherwise notify_all under the lock wakes
    // a waiting loader.
    if (FClosed)
        return -1;
    FLines.append(AText);
    FAdded.notify_all();
    return int(FLines.size()) - 1;
}

bool TSafeStringList::PopLast(QString& AText)
{
    const std::lock_guard Locker(FLock);
    if (FLines.isEmpty()) {
        AText.clear();
        return false;
    }
    AText = FLines.takeLast();
    return true;
}

bool TSafeStringList::WaitPopLast(QString& AText)
{
    std::unique_lock Locker(FLock);
    // The predicate is checked again on every wake, so spurious wake-ups and a line added before
    // the wait both end correctly.
    FAdded.wait(Locker, [this] { return !FLines.isEmpty() || FClosed; });
    // Close also empties the list, so closing wins over any line still present.
    if (FClosed)
        return false;
    AText = FLines.takeLast();
    return true;
}

void TSafeStringList::Close()
{
    const std::lock_guard Locker(FLock);
    FClosed = true;
    // Clearing drops the queued names that no loader will take.
    FLines.clear();
    FAdded.notify_all();
}

int TSafeStringList::Count() const
{
    const std::lock_guard Locker(FLock);
    return int(FLines.size());
}

// ---------------------------------------------------------------------------------------------
// The loader

TGetThumbThread::TGetThumbThread(QObject* AReceiver, TLoadedEvent AOnLoaded, QSize AThumbSize)
    : FOnLoaded(std::move(AOnLoaded)), FHandOver(AReceiver), FThumbSize(AThumbSize)
{
}

TGetThumbThread::~TGetThumbThread()
{
    // Stop closes the queue, which ends WaitPopLast, and detaches the hand-over; wait() then joins
    // run before the fields go away.
    Stop();
    wait();
    // Thread checkers cannot see inside QThread::wait; taking the loader's locks once more shows them
    // that the loader is done with its fields.
    FQueue.Count();
    const std::lock_guard Locker(FLock);
}

void TGetThumbThread::SetThumbSize(QSize ASize)
{
    const std::lock_guard Locker(FLock);
    FThumbSize = ASize;
}

void TGetThumbThread::Stop()
{
    requestInterruption();
    FQueue.Close();
    FHandOver.Detach();
}

QString TGetThumbThread::CurrentFile() const
{
    const std::lock_guard Locker(FLock);
    return FCurrentFile;
}

void TGetThumbThread::run()
{
    QString File;
    // The interruption flag is read between files, so Stop ends the loop after the current decode
    // at the latest.
    while (!isInterruptionRequested() && FQueue.WaitPopLast(File)) {
        QSize Size;
        {
            // The size is copied under the lock, so SetThumbSize from the list's thread cannot
            // change it in the middle of one thumbnail.
            const std::lock_guard Locker(FLock);
            FCurrentFile = File;
            Size = FThumbSize;
        }
        const QImage Thumb = MakeThumbnail(File, Size);
        if (!Thumb.isNull())
            // Runs only while the loader is attached, so never after its destruction began.
            FHandOver.Post([this, File, Thumb] { FOnLoaded(File, Thumb); });
        const std::lock_guard Locker(FLock);
        FCurrentFile.clear();
        // Counted whether or not a thumbnail came out, so a file that failed to load still counts
        // as processed.
        ++FProcessed;
    }
}

QImage TGetThumbThread::MakeThumbnail(const QString& AFileName, QSize ASize)
{
    QByteArray Data;
    QString Error;
    // A file over the picture size limit or one that cannot be read gives a null image, which run
    // does not post.
    if (TBoundedFile::Read(AFileName, TQVBitmap::MaxPictureFileSize, Data, Error) != TBoundedRead::brRead)
        return {};
    // A JPEG decodes at the smallest of its reduced scales that still covers the thumbnail.
    const int SizeHint = std::max(ASize.width(), ASize.height()) << 16;
    TQVBitmap Bitmap;
    QImage Picture;
    if (!Bitmap.LoadFromOutside(Data, SizeHint) || !Bitmap.AssignToBitmap(Picture))
        return {};
    // FramedImage gives the thumbnail the same frame and centring as the icons, at ASize.
    return TThumbImageList::FramedImage(Picture, ASize);
}

// ---------------------------------------------------------------------------------------------
// The image list

TThumbImageList::TThumbImageList(QObject* AOwner)
    : QObject(AOwner), SysImages(std::make_unique<TSystemImageList>())
{
    // The callback captures this list, and the hand-over delivers it on the receiver's thread, so
    // ThumbLoaded runs on the list's thread; FSize holds its default of 64 x 64 here.
    Loader = new TGetThumbThread(
        this, [this](const QString& AFileName, const QImage& AThumb) { ThumbLoaded(AFileName, AThumb); },
        FSize);
    // Runs at low priority so decoding yields to the interface thread.
    Loader->start(QThread::LowPriority);
}

TThumbImageList::~TThumbImageList()
{
    // Waits at most for the picture being decoded; nothing of the loader reaches this list afterwards.
    delete Loader;
    // With Loader null, GetImageIndex stops queueing and ThumbLoaded ignores results.
    Loader = nullptr;
}

int TThumbImageList::GetImageIndex(const QString& AFileName)
{
    TThumbFile* Entry = Files.FileByName(AFileName);
    // -1 marks an entry FileByName has just made: it gets the framed icon now, and only a new
    // entry queues a load, so repeated calls for one file queue it once.
    if (Entry->ImageIndex == -1) {
        FImages.append(FramedImage(IconImage(AFileName), FSize));
        Entry->ImageIndex = int(FImages.size()) - 1;
        // Loader is null only once destruction has begun.
        if (IsPictureFile(AFileName) && Loader)
            Loader->Queue().Add(AFileName);
    }
    return Entry->ImageIndex;
}

void TThumbImageList::ThumbLoaded(const QString& AFileName, const QImage& AThumb)
{
    // A thumbnail whose size differs from FSize was made before a size change and is dropped:
    // after SetWidth(96) the list wants 96 x 64, so a 64 x 64 result no longer fits.
    if (!Loader || AThumb.size() != FSize)
        return;
    // FileByName adds an entry for a name the list forgot after a size change; such an entry has
    // no image yet, so the result is dropped below.
    const TThumbFile* Entry = Files.FileByName(AFileName);
    if (Entry->ImageIndex == -1)
        return;
    FImages[Entry->ImageIndex] = AThumb;
    emit ImageChanged(Entry->ImageIndex);
}

void TThumbImageList::SetWidth(int AValue)
{
    SetSize(QSize(AValue, FSize.height()));
}

void TThumbImageList::SetHeight(int AValue)
{
    SetSize(QSize(FSize.width(), AValue));
}

void TThumbImageList::SetSize(QSize ASize)
{
    if (ASize == FSize)
        return;
    // Old image indices no longer mean anything, so the entries go too; the next GetImageIndex for
    // each file starts again with its icon and queues a new load.
    Files.Clear();
    FImages.clear();
    FSize = ASize;
    Loader->SetThumbSize(ASize);
}

bool TThumbImageList::IsPictureFile(const QString& AFileName)
{
    static const QStringList Extensions = {
        QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"), QStringLiteral(".gif"),
        QStringLiteral(".bmp"), QStringLiteral(".ico"),  QStringLiteral(".wmf"), QStringLiteral(".emf")};
    // Only the name part counts, so a dot in a folder name is ignored; "Photo.JPG" gives ".jpg"
    // and matches, while "notes" has no dot and gives false.
    const QString Name = QFileInfo(AFileName).fileName();
    const qsizetype Dot = Name.lastIndexOf(u'.');
    return Dot >= 0 && Extensions.contains(Name.mid(Dot).toLower());
}

QImage TThumbImageList::FramedImage(const QImage& ASource, QSize ASize)
{
    QImage Result(ASize, QImage::Format_RGB32);
    Result.fill(Qt::white);
    QPainter Painter(&Result);
    Painter.setPen(QColor(0x80, 0x80, 0x80));
    Painter.setBrush(Qt::NoBrush);
    // Width and height minus one keep the frame's right and bottom lines inside the image.
    Painter.drawRect(0, 0, ASize.width() - 1, ASize.height() - 1);
    // A null source, such as a file without an icon, leaves just the framed white square.
    if (ASource.isNull())
        return Result;
    const TQVRect Square{0, 0, ASize.width(), ASize.height()};
    const int W = ASource.width(), H = ASource.height();
    // Only a source larger than the square in some direction is fitted; a smaller one is centred
    // unscaled, e.g. 32 x 16 in 64 x 64 lands at left 16, top 24, right 48, bottom 40.
    const TQVRect Place = W > ASize.width() || H > ASize.height()
                              ? TQVMathfn::FitRect({0, 0, W, H}, Square)
                              : TQVRect{(ASize.width() - W) / 2, (ASize.height() - H) / 2,
                                        (ASize.width() - W) / 2 + W, (ASize.height() - H) / 2 + H};
    // Scaling is skipped when the place keeps the source's size, so a small centred picture is
    // drawn pixel for pixel.
    if (Place.Width() == W && Place.Height() == H)
        Painter.drawImage(Place.Left, Place.Top, ASource);
    else
        Painter.drawImage(
            Place.Left, Place.Top,
            ASource.scaled(Place.Width(), Place.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return Result;
}

QImage TThumbImageList::IconImage(const QString& AFileName) const
{
    // The provider falls back to the icon of the file's kind; without any the square stays empty.
    const QIcon Icon = SysImages->IconOf(AFileName);
    // The icon is rendered at the system list's own size, and FramedImage then centres it or
    // shrinks it when larger than the square.
    return Icon.isNull() ? QImage() : Icon.pixmap(SysImages->Width(), SysImages->Height()).toImage();
}
