/*
 * Hosts the library pane. It fetches the catalogue on a pool worker and shows a status label while
 * loading or after a failure. On success it builds one section per category, all sharing one
 * thumbnail list. The sections stack like an accordion: titles before the active section sit at
 * the top, those after it at the bottom, and the active one fills the space between. A failed load
 * turns the label into a retry link.
 */
#include "WebPicturesMgrFram.h"

#include "ThumbImageList.h"
#include "ThumbListView.h"
#include "VeloraService.h"
#include "WebPicturesClasses.h"
#include "WebPicturesFetch.h"
#include "WebPicturesFram.h"

#include <QLabel>
#include <QMouseEvent>
#include <QThreadPool>

#include <utility>

TGetBoardListFileThread::TGetBoardListFileThread(std::shared_ptr<TWebFetchLink> ALink, QUrl AUrl,
                                                 TDownloadedEvent AOnDownloaded)
    : FLink(std::move(ALink)), FUrl(std::move(AUrl)), OnDownloaded(std::move(AOnDownloaded))
{
}

void TGetBoardListFileThread::Run()
{
    QByteArray Stream;
    QString Error;
    // An empty body counts as failure even when the request itself succeeded.
    const bool Success = FLink->Get(FUrl, MaxCatalogueSize, Stream, Error) && !Stream.isEmpty();
    // Posted on failure too, so the pane can offer a retry; the body is copied into the closure.
    FLink->Post([OnDownloaded = OnDownloaded, Stream, Success] { OnDownloaded(Stream, Success); });
}

TWebPicturesMgrFrame::TWebPicturesMgrFrame(QObject* AOwner, TWBController* AController)
    : TBaseFrame(AOwner), FController(AController), Catalogue(std::make_unique<TWebPictureTypeList>()),
      FLink(std::make_shared<TWebFetchLink>(this))
{
    resize(255, 400);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextFormat(Qt::PlainText);
    // Filtered so a click on the label can restart the download.
    lblStatus->installEventFilter(this);
}

TWebPicturesMgrFrame::~TWebPicturesMgrFrame()
{
    FLink->Abort();
    // The sections' views read the shared image list until they go.
    ActiveFrame = nullptr;
    qDeleteAll(std::exchange(Frames, {}));
}

QUrl TWebPicturesMgrFrame::CatalogueUrl()
{
    return QUrl(TVeloraService::BaseUrl() + QStringLiteral("/webpics.json"));
}

void TWebPicturesMgrFrame::Create()
{
    TBaseFrame::Create();
    StartDownload();
}

void TWebPicturesMgrFrame::StartDownload()
{
    lblStatus->setText(ResPicsDownloading);
    lblStatus->setStyleSheet(QStringLiteral("color: black"));
    lblStatus->setCursor(Qt::ArrowCursor);
    lblStatus->adjustSize();
    lblStatus->show();
    // Clicks are ignored while this download runs; LoadCatalogue sets the flag again on failure.
    FRetryOnClick = false;
    CenterStatus();
    TWebFetchJob::Start(
        new TGetBoardListFileThread(FLink, CatalogueUrl(), [this](const QByteArray& AStream, bool ASuccess) {
            LoadCatalogue(AStream, ASuccess);
        }));
}

void TWebPicturesMgrFrame::LoadCatalogue(const QByteArray& AStream, bool ASuccess)
{
    // A catalogue fetched over https gets its http pictures upgraded to https.
    const bool Secure = CatalogueUrl().scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    // A failed fetch and a text that is not a catalogue array both end here; a catalogue whose
    // records were all dropped still loads and shows no sections.
    if (!ASuccess || !Catalogue->LoadCatalogue(AStream, Secure)) {
        lblStatus->setText(ResDownloadPicsFailure);
        lblStatus->setStyleSheet(QStringLiteral("color: blue"));
        lblStatus->setCursor(Qt::PointingHandCursor);
        lblStatus->adjustSize();
        FRetryOnClick = true;
        CenterStatus();
        return;
    }
    lblStatus->hide();
    // Created on the first successful load and kept afterwards.
    if (!FThumbs)
        FThumbs = new TThumbImageList(this);
    for (int I = 0; I < Catalogue->Count(); ++I) {
        auto* Frame = QVCreate<TWebPicturesFrame>(this, FController, Catalogue->Types(I), FThumbs);
        Frame->show();
        Frame->OnButtonClick = [this](TWebPicturesFrame* ASender) { ActivateFrame(ASender); };
        Frames.append(Frame);
    }
    // value(0) gives null when no category was kept, and ArrangeFrames then has nothing to place.
    ActiveFrame = Frames.value(0);
    ArrangeFrames();
}

void TWebPicturesMgrFrame::CenterStatus()
{
    // Integer halves, e.g. a 255-wide pane and a 155-wide label put the label at x 50.
    lblStatus->move((width() - lblStatus->width()) / 2, (height() - lblStatus->height()) / 2);
}

void TWebPicturesMgrFrame::ArrangeFrames()
{
    // Example: with 25-high titles, a 400-high pane and three sections with the middle one active,
    // the first sits at 0..25, the last at 375..400, and the active one starts at 25 with height
    // 350. With no active section, Active is -1 and every title stacks from the top.
    const int Active = int(Frames.indexOf(ActiveFrame));
    int Top = 0;
    for (int I = 0; I < (Active < 0 ? Frames.size() : Active); ++I) {
        TWebPicturesFrame* Frame = Frames[I];
        Frame->SetTitleBold(false);
        Frame->setGeometry(0, Top, width(), Frame->TitleHeight());
        Top += Frame->TitleHeight();
    }
    int Bottom = height();
    for (int I = int(Frames.size()) - 1; Active >= 0 && I > Active; --I) {
        TWebPicturesFrame* Frame = Frames[I];
        Frame->SetTitleBold(false);
        Bottom -= Frame->TitleHeight();
        Frame->setGeometry(0, Bottom, width(), Frame->TitleHeight());
    }
    if (ActiveFrame) {
        ActiveFrame->SetTitleBold(true);
        // At least its title height, even when the pane is shorter than all the titles together.
        ActiveFrame->setGeometry(0, Top, width(), std::max(Bottom - Top, ActiveFrame->TitleHeight()));
    }
}

void TWebPicturesMgrFrame::ActivateFrame(TWebPicturesFrame* AFrame)
{
    ActiveFrame = AFrame;
    ArrangeFrames();
    // Focus moves to the opened section's thumbnail list.
    if (AFrame)
        AFrame->lvFiles->setFocus();
}

void TWebPicturesMgrFrame::Translate()
{
    // The status texts are set from their literals on every Translate, before the base class runs.
    ResDownloadPicsFailure = QStringLiteral("下载网络图片失败，请重试");
    ResPicsDownloading = QStringLiteral("正在下载图片库，请稍候......");
    TBaseFrame::Translate();
    for (TWebPicturesFrame* Frame : Frames)
        Frame->Translate();
}

bool TWebPicturesMgrFrame::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Only a left-button release while FRetryOnClick is set restarts the download.
    if (AWatched == lblStatus && AEvent->type() == QEvent::MouseButtonRelease && FRetryOnClick &&
        static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton)
        StartDownload();
    return TBaseFrame::eventFilter(AWatched, AEvent);
}

void TWebPicturesMgrFrame::resizeEvent(QResizeEvent* AEvent)
{
    TBaseFrame::resizeEvent(AEvent);
    // Both the label's centre and the section layout depend on the pane's size.
    CenterStatus();
    ArrangeFrames();
}
