#include "WBFile.h"

#include "WBMetas.h"

#include "QVExceptions.h"
#include "QVXmlUtils.h"

#include "AtomicFile.h"
#include "BoundedFile.h"
#include "Parallelfn.h"

#include <QBuffer>
#include <QFile>
#include <QtGlobal>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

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

std::unique_ptr<TWBFile> TWBFile::FromText(const QByteArray& AText, qint64 APicturePixels)
{
    // Board files hold UTF-8 text, which has no NUL byte; UTF-16 text has one in every ASCII character.
    if (AText.contains('\0'))
        throw ENotBoardError(QStringLiteral("The board's text is not UTF-8"));
    auto Result = std::make_unique<TWBFile>();
    TQVPictureBudget Pictures(APicturePixels);
    {
        TXmlDocument Document;
        Document.LoadWholeUtf8(AText);
        // Text without an element, an empty file among them, is no board.
        if (!Document.Root())
            throw ENotBoardError(QStringLiteral("The text holds no board"));
        Result->LoadFromNode(Document.Root());
    }
    // The document is gone before the pictures take their memory.
    Pictures.Finish();
    if (Result->FPages->Count() == 0)
        Result->FPages->Add(new TWBPage);
    Result->FLoadNotes.PicturesReduced = Pictures.Reduced();
    for (int I = 0; I < Result->FPages->Count(); ++I)
        if (LosesPicture(Result->GetPage(I)))
            Result->FLoadNotes.PagesLosingPictures.append(I + 1);
    return Result;
}

std::unique_ptr<TWBFile> TWBFile::ReadBoard(const QByteArray& ABytes, const TInflateLimits& ALimits,
                                            qint64 APicturePixels)
{
    return FromText(TQVSysfn::Decompress(ABytes, ALimits), APicturePixels);
}


std::unique_ptr<TWBFile> TWBFile::ReadBoardFile(const QString& AFileName, const TInflateLimits& ALimits)
{
    // zlib packs no text into more than its bound for it.
    const qint64 MaxFileSize = qint64(compressBound(uLong(std::clamp<qint64>(ALimits.MaxSize, 0, qint64(1) << 40))));
    QFile File;
    QString Error;
    switch (TBoundedFile::Open(AFileName, MaxFileSize, File, Error)) {
    case TBoundedRead::brRead:
        return FromText(TQVSysfn::Decompress(&File, ALimits), TQVPictureBudget::DefaultPixels);
    case TBoundedRead::brTooLarge:
        throw EZLimitError(QStringLiteral("\"%1\" is too large for a board file").arg(AFileName));
    case TBoundedRead::brMissing:
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". No such file").arg(AFileName));
    case TBoundedRead::brNotRegular:
    case TBoundedRead::brUnreadable:
        break;
    }
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, Error));
}

void TWBFile::UpdateRegions() const
{
    // Each object's region is its own: a large board's are made on several threads at once.
    std::vector<TWBMeta*> Stale;
    for (int Page = 0; Page < FPages->Count(); ++Page) {
        const TMetaList* Metas = GetPage(Page)->GetMetas();
        for (int I = 0; I < Metas->Count(); ++I)
            if (Metas->GetItem(I)->GetRegionDirty())
                Stale.push_back(Metas->GetItem(I));
    }
    constexpr long long PerThread = 256;
    const auto Count = (long long)Stale.size();
    TParallelfn::ForEach(Count, TParallelfn::Threads(Count, PerThread),
                         [&](long long I) { Stale[size_t(I)]->GetRegion(); });
}

TBoardFault TWBFile::FaultOf(const std::exception& AError)
{
    if (dynamic_cast<const ENotBoardError*>(&AError) || dynamic_cast<const EZFormatError*>(&AError))
        return bfNotBoard;
    if (dynamic_cast<const EZLimitError*>(&AError) || dynamic_cast<const std::bad_alloc*>(&AError))
        return bfTooLarge;
    if (dynamic_cast<const EFOpenError*>(&AError) || dynamic_cast<const EReadError*>(&AError))
        return bfUnreadable;
    return bfDamaged;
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
    int Code = 0;
    if (!TAtomicFile::Write(AFileName, BoardBytes(), Error, {}, &Code)) {
        // The user gets one sentence in the program's language; the system's reason goes to the log.
        qWarning("board: %s", qUtf8Printable(Error));
        if (Code == ENOSPC || Code == EDQUOT)
            throw EWriteError(QStringLiteral(u"磁盘空间已满，无法保存文件 %1，请清理磁盘或换一个位置再试。")
                                  .arg(AFileName));
        throw EWriteError(QStringLiteral(u"无法保存文件 %1，请换一个位置或文件名再试。").arg(AFileName));
    }
}
