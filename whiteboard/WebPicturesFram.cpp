/*
 * Shows one library category as a title bar over a thumbnail list, and fetches its pictures that
 * are not yet cached. Create lists every picture whose cached file has the catalogue's size, and
 * hands the rest, as one job, to a worker on the shared pool. The worker writes each file and
 * posts its index back through the link, and PictureDownloaded lists it on the frame's thread.
 * FListed keeps each listed file's category index in list order, so Translate can rebuild the
 * captions.
 */
#include "WebPicturesFram.h"

#include "AtomicFile.h"
#include "QVLangUtils.h"
#include "ThumbImageList.h"
#include "ThumbListView.h"
#include "WebPicturesClasses.h"
#include "WebPicturesFetch.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>
#include <QVBoxLayout>

TGetWebPictureFileThread::TGetWebPictureFileThread(std::shared_ptr<TWebFetchLink> ALink,
                                                   std::vector<TItem> AItems, TDownloadedEvent AOnDownloaded)
    : FLink(std::move(ALink)), FItems(std::move(AItems)), OnDownloaded(std::move(AOnDownloaded))
{
}

void TGetWebPictureFileThread::Run()
{
    for (const TItem& Item : FItems) {
        // Checked before each item, so an abort between two pictures stops the rest without
        // another request.
        if (FLink->Aborted())
            return;
        QByteArray Body;
        QString Error;
        // A body of another size than the catalogue's is cut short or an error page: never kept.
        if (!FLink->Get(Item.Url, Item.Size, Body, Error) || Body.size() != Item.Size)
            continue;
        // Only a body of the catalogue's size is written; a failed write skips that picture
        // without posting it.
        if (!TAtomicFile::Write(Item.FileName, Body, Error))
            continue;
        // Callback, index and name are copied into the closure, since it runs later on the frame's
        // thread, after the loop has moved on.
        FLink->Post([OnDownloaded = OnDownloaded, Index = Item.Index, FileName = Item.FileName] {
            OnDownloaded(Index, FileName);
        });
    }
}

TWebPicturesFrame::TWebPicturesFrame(QObject* AOwner, TWBController* AController,
                                     TWebPictureType* APictureType, TThumbImageList* AThumbs)
    : TBaseFrame(AOwner), PictureType(APictureType), FLink(std::make_shared<TWebFetchLink>(this))
{
    resize(288, 195);
    pbTitle = new QWidget(this);
    pbTitle->setObjectName(QStringLiteral("pbTitle"));
    pbTitle->setFixedHeight(25);
    pbTitle->setCursor(Qt::PointingHandCursor);
    pbTitle->installEventFilter(this);
    // A null AThumbs gives the frame an image list of its own, parented to the frame.
    Thumbs = AThumbs ? AThumbs : new TThumbImageList(this);
    lvFiles = new TThumbListView(Thumbs, AController, this);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setFrameShape(QFrame::NoFrame);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(pbTitle);
    Layout->addWidget(lvFiles, 1);
}

TWebPicturesFrame::~TWebPicturesFrame()
{
    FLink->Abort();
}

void TWebPicturesFrame::Create()
{
    TBaseFrame::Create();
    // The category folder must exist before the worker writes into it.
    QDir().mkpath(PictureType->Folder());
    const TWebPictureList* Pictures = PictureType->Getboardlist();
    std::vector<TGetWebPictureFileThread::TItem> Missing;
    for (int I = 0; I < Pictures->Count(); ++I) {
        TWebPicture* Picture = Pictures->Pictures(I);
        const QString Path = PictureType->PictureFile(Picture);
        const QFileInfo Info(Path);
        // A cached file of any other size, e.g. one cut short, is fetched again and overwritten.
        if (Info.isFile() && Info.size() == Picture->Getboardsize()) {
            List(I, Path);
            Picture->NeedDownload = false;
        } else {
            Missing.push_back({I, Picture->Url(), Path, Picture->Getboardsize()});
        }
    }
    // No job is started when every picture is already cached.
    if (Missing.empty())
        return;
    auto* Job =
        new TGetWebPictureFileThread(FLink, std::move(Missing), [this](int AIndex, const QString& AFile) {
            PictureDownloaded(AIndex, AFile);
        });
    TWebFetchJob::Start(Job);
}

void TWebPicturesFrame::PictureDownloaded(int AIndex, const QString& AFileName)
{
    TWebPicture* Picture = PictureType->Getboardlist()->Pictures(AIndex);
    Picture->NeedDownload = false;
    // A file already in the list is not added again, though NeedDownload is still cleared.
    if (!GetFiles().contains(AFileName))
        List(AIndex, AFileName);
}

void TWebPicturesFrame::List(int AIndex, const QString& AFileName)
{
    // FListed grows in step with the model's files, one index for each AddFile.
    FListed.push_back(AIndex);
    lvFiles->Model()->AddFile(AFileName, Caption(PictureType->Getboardlist()->Pictures(AIndex)));
}

int TWebPicturesFrame::TitleHeight() const
{
    return pbTitle->height();
}

void TWebPicturesFrame::SetTitleBold(bool AValue)
{
    FTitleBold = AValue;
    pbTitle->update();
}

const QStringList& TWebPicturesFrame::GetFiles() const
{
    return lvFiles->Model()->Files();
}

void TWebPicturesFrame::Translate()
{
    TBaseFrame::Translate();
    // Without a category there is no title or caption to redo.
    if (!PictureType)
        return;
    pbTitle->update();
    QStringList Captions;
    for (const int Index : FListed)
        Captions.append(Caption(PictureType->Getboardlist()->Pictures(Index)));
    // Same files with new captions: FListed's order matches GetFiles, so each caption lines up
    // with its file.
    lvFiles->Model()->SetFiles(GetFiles(), Captions);
}

bool TWebPicturesFrame::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == pbTitle) {
        // The title bar is drawn here, from the filter, rather than by a paint method of its own.
        if (AEvent->type() == QEvent::Paint)
            pbTitlePaint();
        else if (AEvent->type() == QEvent::MouseButtonRelease &&
                 static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton && OnButtonClick)
            OnButtonClick(this);
    }
    // Events are still passed to the base class, the title's included.
    return TBaseFrame::eventFilter(AWatched, AEvent);
}

void TWebPicturesFrame::pbTitlePaint()
{
    QPainter Painter(pbTitle);
    // Inset by one pixel so the outline of the 1-pixel pen stays inside the widget.
    const QRect R = pbTitle->rect().adjusted(1, 1, -1, -1);
    Painter.setPen(QPen(Qt::black, 1));
    Painter.setBrush(pbTitle->palette().button());
    Painter.drawRoundedRect(R, 3, 3);
    QFont Font = font();
    Font.setBold(FTitleBold);
    Painter.setFont(Font);
    QString Title = PictureType->Get_type();
    // The category name is also the translation source; without a translator it is shown as given.
    if (TQVTranslator* Global = Translator())
        Global->Translate(Title, Title);
    Painter.drawText(R, Qt::AlignCenter | Qt::TextSingleLine, Title);
}

QString TWebPicturesFrame::Caption(const TWebPicture* APicture) const
{
    QString Result = FileNamePart(APicture->Getboardnm());
    if (TQVTranslator* Global = Translator())
        Global->Translate(Result, Result);
    return Result;
}
