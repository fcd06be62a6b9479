#pragma once

#include "BaseFram.h"
#include "WebPicturesFetch.h"

#include <QList>
#include <QUrl>

#include <memory>

class QLabel;
class TThumbImageList;
class TWebPictureTypeList;
class TWebPicturesFrame;
class TWBController;

// Fetches the catalogue on the shared pool and hands the reply to the pane that asked, while it lives.
class TGetBoardListFileThread : public TWebFetchJob {
public:
    using TDownloadedEvent = std::function<void(const QByteArray& AStream, bool ASuccess)>;

    TGetBoardListFileThread(std::shared_ptr<TWebFetchLink> ALink, QUrl AUrl, TDownloadedEvent AOnDownloaded);

    static constexpr qint64 MaxCatalogueSize = 4 << 20;

protected:
    void Run() override;

private:
    std::shared_ptr<TWebFetchLink> FLink;
    QUrl FUrl;
    TDownloadedEvent OnDownloaded;
};

// The web picture library pane: the catalogue from the maker's web server, one collapsible section per
// category, one section open at a time.
class TWebPicturesMgrFrame : public TBaseFrame {
    Q_OBJECT
    Q_PROPERTY(QString ResDownloadPicsFailure MEMBER ResDownloadPicsFailure)
    Q_PROPERTY(QString ResPicsDownloading MEMBER ResPicsDownloading)

public:
    TWebPicturesMgrFrame(QObject* AOwner, TWBController* AController);
    ~TWebPicturesMgrFrame() override;

    // "webpics.json" at the root of the web service's host.
    static QUrl CatalogueUrl();

    void StartDownload();
    void LoadCatalogue(const QByteArray& AStream, bool ASuccess);
    void CenterStatus();
    void ArrangeFrames();
    void ActivateFrame(TWebPicturesFrame* AFrame);
    void Translate() override;

    TWebPicturesFrame* GetActiveFrame() const { return ActiveFrame; }
    const QList<TWebPicturesFrame*>& GetFrames() const { return Frames; }
    const TWebPictureTypeList* GetCatalogue() const { return Catalogue.get(); }

    QLabel* lblStatus;

protected:
    void Create() override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    TWebPicturesFrame* ActiveFrame = nullptr;
    QList<TWebPicturesFrame*> Frames;
    QString ResDownloadPicsFailure;
    QString ResPicsDownloading;
    TWBController* FController;
    std::unique_ptr<TWebPictureTypeList> Catalogue;
    std::shared_ptr<TWebFetchLink> FLink;
    // The thumbnails of every section, loaded by one thread.
    TThumbImageList* FThumbs = nullptr;
    bool FRetryOnClick = false;
};
