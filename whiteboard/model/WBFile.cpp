#include "WBFile.h"

#include "WBMetas.h"

#include "QVExceptions.h"
#include "QVXmlUtils.h"

#include "AtomicFile.h"
#include "BoundedFile.h"

#include <QBuffer>
#include <QFile>
#include <QtGlobal>

#include <zlib.h>

#include <algorithm>

namespace {

bool LosesPicture(const TWBPage* APage)
{
    for (int I = 0; I < APage->GetMetas()->Count(); ++I)
        if (const auto* Picture = dynamic_cast<const TGraphicMeta*>(APage->GetMetas()->GetItem(I)))
            if (Picture->GetGraphic()->LoadFailed())
                return true;
    return false;
}

} // namespace

TWBFile::TWBFile() : FPages(std::make_unique<TWBPageList>()) {}

TWBFile::~TWBFile() = default;

std::unique_ptr<TWBFile> TWBFile::ReadBoard(const QByteArray& ABytes, const TInflateLimits& ALimits,
                                            qint64 APicturePixels)
{
    auto Result = std::make_unique<TWBFile>();
    TQVPictureBudget Pictures(APicturePixels);
    {
        TXmlDocument Document;
        Document.LoadFromUtf8(TQVSysfn::Decompress(ABytes, ALimits));
        // Text without an element, an empty file among them, is no board.
        if (!Document.Root())
            throw EXmlException();
        Result->LoadFromNode(Document.Root());
    }
    // The text is gone before the pictures take their memory.
    Pictures.Finish();
    if (Result->FPages->Count() == 0)
        Result->FPages->Add(new TWBPage);
    Result->FLoadNotes.PicturesReduced = Pictures.Reduced();
    for (int I = 0; I < Result->FPages->Count(); ++I)
        if (LosesPicture(Result->GetPage(I)))
            Result->FLoadNotes.PagesLosingPictures.append(I + 1);
    return Result;
}

std::unique_ptr<TWBFile> TWBFile::ReadBoardFile(const QString& AFileName, const TInflateLimits& ALimits)
{
    // zlib packs no text into more than its bound for it.
    const qint64 MaxFileSize = qint64(compressBound(uLong(std::clamp<qint64>(ALimits.MaxSize, 0, qint64(1) << 40))));
    QByteArray Bytes;
    QString Error;
    switch (TBoundedFile::Read(AFileName, MaxFileSize, Bytes, Error)) {
    case TBoundedRead::brRead:
        return ReadBoard(Bytes, ALimits);
    case TBoundedRead::brTooLarge:
        throw EZDecompressionError(QStringLiteral("\"%1\" is too large for a board file").arg(AFileName));
    case TBoundedRead::brMissing:
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". No such file").arg(AFileName));
    case TBoundedRead::brNotRegular:
    case TBoundedRead::brUnreadable:
        break;
    }
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, Error));
}

QByteArray TWBFile::BoardBytes(const TInflateLimits& ALimits) const
{
    // The text goes to zlib as it is, without passing through a stream: a board's text runs to
    // hundreds of megabytes, and each copy of it costs as much time as writing it.
    QByteArray Text;
    {
        TXmlDocument Document(ClassName());
        SaveToNode(Document.Root());
        Text = Document.SaveToUtf8();
    }
    // Every level inflates alike; the highest costs seconds on a board with photos for a few per cent.
    QByteArray Packed = TQVSysfn::Compress(Text, Z_DEFAULT_COMPRESSION);
    if (!ALimits.Admits(Text.size(), Packed.size())) {
        qWarning("board: a text of %lld bytes packed into %lld is past what a board file may hold",
                 static_cast<long long>(Text.size()), static_cast<long long>(Packed.size()));
        throw EWriteError(QStringLiteral(u"白板内容太多，无法保存为一个白板文件，请删除部分内容后再试。"));
    }
    return Packed;
}

void TWBFile::WriteBoardFile(const QString& AFileName) const
{
    QString Error;
    if (!TAtomicFile::Write(AFileName, BoardBytes(), Error)) {
        // The user gets one sentence in the program's language; the system's reason goes to the log.
        qWarning("board: %s", qUtf8Printable(Error));
        throw EWriteError(QStringLiteral(u"无法保存文件 %1，请换一个位置或文件名再试。").arg(AFileName));
    }
}
