#pragma once

#include "BaseFram.h"

#include "WebPicturesFetch.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class TThumbImageList;
class TThumbListView;
class TWebPicture;
class TWebPictureType;
class TWBController;

// Fetches a section's missing pictures one after the other on the shared pool. It works on its own copy
// of the records; a picture is cached only when its body has the catalogue's size, and one failed
// picture does not stop the others.
class TGetWebPictureFileThread : public TWebFetchJob {
public:
    struct TItem {
        int Index; // in the section's picture list
        QUrl Url;
        QString FileName;
        qint64 Size;
    };
    using TDownloadedEvent = std::function<void(int AIndex, const QString& AFileName)>;

    TGetWebPictureFileThread(std::shared_ptr<TWebFetchLink> ALink, std::vector<TItem> AItems,
                             TDownloadedEvent AOnDownloaded);

protected:
    void Run() override;

private:
    std::shared_ptr<TWebFetchLink> FLink;
    std::vector<TItem> FItems;
    TDownloadedEvent OnDownloaded;
};

// One category of the web picture library: a title bar that opens the section, and its pictures as
// thumbnails, the cached ones at once and the others as they arrive.
class TWebPicturesFrame : public TBaseFrame {
    Q_OBJECT

public:
    // AThumbs: the pane's image list, shared by its sections so that one loader serves them all; without
    // one the section makes its own.
    TWebPicturesFrame(QObject* AOwner, TWBController* AController, TWebPictureType* APictureType,
                      TThumbImageList* AThumbs = nullptr);
    ~TWebPicturesFrame() override;

    // Saves nothing: the file is already cached. Lists it unless listed.
    void PictureDownloaded(int AIndex, const QString& AFileName);
    int TitleHeight() const;
    void SetTitleBold(bool AValue);
    const QStringList& GetFiles() const;
    TWebPictureType* GetPictureType() const { return PictureType; }
    void Translate() override;

    QWidget* pbTitle;
    TThumbListView* lvFiles;

    std::function<void(TWebPicturesFrame* ASender)> OnButtonClick;

protected:
    void Create() override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void pbTitlePaint();
    QString Caption(const TWebPicture* APicture) const;
    void List(int AIndex, const QString& AFileName);

    TThumbImageList* Thumbs;
    TWebPictureType* PictureType;
    std::shared_ptr<TWebFetchLink> FLink;
    // The picture of each listed file, by its index in the category.
    std::vector<int> FListed;
    bool FTitleBold = false;
};
