#pragma once

#include "WBPages.h"

#include "QVBitmap.h"
#include "QVSysfn.h"

#include <QByteArray>
#include <QList>

#include <memory>

// What opening a board could not keep as its file holds it, for the window to tell once.
struct TWBLoadNotes {
    // The pages, counted from 1, on which a picture could not be read and shows nothing.
    QList<int> PagesLosingPictures;
    // Some pictures opened in fewer pixels than they have, so that all of them keep within one board's memory.
    bool PicturesReduced = false;

    bool IsEmpty() const { return PagesLosingPictures.isEmpty() && !PicturesReduced; }
};

// Why a board file did not open, as far as the user can act on it.
enum TBoardFault { bfDamaged, bfTooLarge, bfNotBoard, bfUnreadable };

// Content that is no board file at all: no zlib stream, no XML element, or text that is not UTF-8.
class ENotBoardError : public EReadError {
public:
    using EReadError::EReadError;
};

// A board document: its pages in order. Its board file (".bod") is the document's XML text compressed
// whole as one zlib stream, with no header or version of its own.
class TWBFile : public TXmlPersistent {
    Q_GADGET
    QV_PERSISTENT(TWBFile)
    Q_PROPERTY(TWBPageList* Pages READ GetPages)

public:
    TWBFile();
    ~TWBFile() override;

    TWBPageList* GetPages() const { return FPages.get(); }
    TWBPage* GetPage(int AIndex) const { return FPages->GetItem(AIndex); }

    // The largest XML text a board file may hold: some thirteen million points of handwriting (a written
    // point takes about 80 bytes of text), so that the largest boards people save still open.
    static constexpr qint64 MaxXmlSize = qint64(1) << 30;
    // Handwriting packs about five to one and photos two to one; past the first 64 MiB, a text that packs
    // more than 32 to one is refused while it is counted, so that refusing a bomb holds little.
    static constexpr qint64 MaxPackRatio = 32;
    static constexpr TInflateLimits BoardLimits{MaxXmlSize, TQVSysfn::CountedBeyond, MaxPackRatio};

    // A new document from a board file's bytes. Board files are outside input: the XML text must keep
    // within ALimits and pictures are checked before they are decoded, all of them together within
    // APicturePixels. Anything that is not a whole board file raises (EZlibError, EXmlException,
    // ENotBoardError, ...): a text that ends with elements open is refused rather than read in part. A
    // picture that cannot be read does not raise: it stays empty and LoadNotes name its page. A board
    // without pages gets one empty page, as everything that shows a board expects page 0.
    static std::unique_ptr<TWBFile> ReadBoard(const QByteArray& ABytes, const TInflateLimits& ALimits = BoardLimits,
                                              qint64 APicturePixels = TQVPictureBudget::DefaultPixels);
    // Only a regular file is read, without blocking on what lies at the path (a named pipe, a device); a
    // file too large to hold such a text is refused before it is read. The file is read a piece at a
    // time, never held whole. May run on any thread.
    static std::unique_ptr<TWBFile> ReadBoardFile(const QString& AFileName,
                                                  const TInflateLimits& ALimits = BoardLimits);

    // Why reading a board raised AError: a file too large for a board, or one that does not hold a board,
    // cannot be read or is damaged (cut short among them).
    static TBoardFault FaultOf(const std::exception& AError);

    // Brings every object's region up to date: they are made when first asked for, and a thread that
    // shows or saves the board must not wait on them all at once nor change them while another reads them.
    void UpdateRegions() const;

    // The board file's bytes. A board whose file would not open again within ALimits raises EWriteError:
    // better no file than one that never opens.
    QByteArray BoardBytes(const TInflateLimits& ALimits = BoardLimits) const;
    // Through the atomic writer, making missing folders: a failed save raises EWriteError and leaves the
    // old file as it was.
    void WriteBoardFile(const QString& AFileName) const;

    // What the reading of the board file could not keep; empty for a document made otherwise.
    const TWBLoadNotes& LoadNotes() const { return FLoadNotes; }

private:
    static std::unique_ptr<TWBFile> FromText(const QByteArray& AText, qint64 APicturePixels);

    std::unique_ptr<TWBPageList> FPages;
    TWBLoadNotes FLoadNotes;
};
