#pragma once

#include "QVHandOver.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TSystemImageList;

class TThumbFile {
public:
    // -1 while the file has no image in the list.
    int ImageIndex = -1;
    QString FileName;
};

// The entries of a thumbnail list, kept sorted by file name. Names compare case-sensitively: on Linux
// A.JPG and a.jpg are two files.
class TThumbFileList {
public:
    int Count() const { return int(FItems.size()); }
    TThumbFile* Items(int AIndex) const { return FItems[AIndex].get(); }
    // Binary search; AIndex is the first match or the place where the name would go.
    bool Find(const QString& AName, int& AIndex) const;
    // The entry's index; a name not yet listed gets a new entry without an image at its sorted place.
    int IndexOfFile(const QString& AName);
    TThumbFile* FileByName(const QString& AName) { return Items(IndexOfFile(AName)); }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TThumbFile>> FItems;
};

// A string list shared between threads: the loader's queue. The last line added is taken first.
class TSafeStringList {
public:
    int Add(const QString& AText);
    // The last line, removed; false (and an empty text) when the list is empty.
    bool PopLast(QString& AText);
    // Waits for a line and takes the last one; false once the list is closed. A line added while the
    // taker is about to wait wakes it all the same: both sides hold the same lock.
    bool WaitPopLast(QString& AText);
    // Wakes every waiting taker for good; lines added later are ignored.
    void Close();
    int Count() const;

private:
    // Standard locks rather than Qt's, so that thread checkers see every hand-over.
    mutable std::mutex FLock;
    std::condition_variable FAdded;
    QStringList FLines;
    bool FClosed = false;
};

// Loads the thumbnails of queued files, newest request first. Decoding and scaling happen here, on the
// worker; each finished thumbnail is handed to the receiver's thread as a queued call, never to a
// receiver that has detached or been destroyed.
class TGetThumbThread : public QThread {
    Q_OBJECT

public:
    using TLoadedEvent = std::function<void(const QString& AFileName, const QImage& AThumb)>;

    // Not started: start() runs the loader. OnLoaded runs on the receiver's thread.
    TGetThumbThread(QObject* AReceiver, TLoadedEvent AOnLoaded, QSize AThumbSize);
    ~TGetThumbThread() override;

    TSafeStringList& Queue() { return FQueue; }
    void SetThumbSize(QSize ASize);
    // Stops the loader and drops every result still on its way; returns at once.
    void Stop();
    // The file being loaded; empty when none.
    QString CurrentFile() const;
    // How many queued files the loader has finished, thumbnail or not.
    int Processed() const { return FProcessed; }

    // The thumbnail of a picture file: a white square of ASize with a grey frame and the picture centred,
    // shrunk to fit when larger; a null image when the file cannot be read as a picture.
    static QImage MakeThumbnail(const QString& AFileName, QSize ASize);

protected:
    void run() override;

private:
    TSafeStringList FQueue;
    TLoadedEvent FOnLoaded;
    TQVHandOver FHandOver;
    mutable std::mutex FLock;
    QString FCurrentFile;
    QSize FThumbSize;
    std::atomic<int> FProcessed = 0;
};

// The image list behind the file panes' list views: 64 x 64 images, each a white square with a grey
// frame around the file's system icon or, once the loader has read it, a thumbnail of the picture.
class TThumbImageList : public QObject {
    Q_OBJECT

public:
    explicit TThumbImageList(QObject* AOwner = nullptr);
    ~TThumbImageList() override;

    // The image to show for the file. A file that gets its first image here is queued for its thumbnail
    // when it is a picture.
    int GetImageIndex(const QString& AFileName);
    // Puts a loaded thumbnail in place of the file's icon.
    void ThumbLoaded(const QString& AFileName, const QImage& AThumb);

    int Count() const { return int(FImages.size()); }
    QImage Images(int AIndex) const { return FImages.value(AIndex); }
    TThumbFileList& GetFiles() { return Files; }
    const TGetThumbThread* GetLoader() const { return Loader; }
    int GetWidth() const { return FSize.width(); }
    int GetHeight() const { return FSize.height(); }
    // A new size empties the list: later requests start again with icons.
    void SetWidth(int AValue);
    void SetHeight(int AValue);

    // Picture extensions, lower case with the dot.
    static bool IsPictureFile(const QString& AFileName);
    // A white square of ASize with the grey frame; ASource is drawn centred at its own size or, when
    // larger, shrunk into the largest rectangle of its shape that fits.
    static QImage FramedImage(const QImage& ASource, QSize ASize);

signals:
    // An image was replaced; the views showing it repaint.
    void ImageChanged(int AIndex);

private:
    void SetSize(QSize ASize);
    QImage IconImage(const QString& AFileName) const;

    TGetThumbThread* Loader;
    std::unique_ptr<TSystemImageList> SysImages;
    TThumbFileList Files;
    QList<QImage> FImages;
    QSize FSize{64, 64};
};
