#pragma once

#include "BaseFrm.h"
#include "WBFileCommands.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <thread>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolBar;
class TBoardToolBarForm;
struct TBoardToolBarActions;
class TFileSystemFrame;
class TPageThumbFrame;
class TWBCanvas;
class TWBController;
class TWBPage;
class TWebPicturesMgrFrame;

// The panes of the resource panel.
enum TBoardResourcePane { brpNone, brpPageThumbs, brpFileSystem, brpWebPictures };

// The full-screen board: borderless and maximized, filled by the board canvas, with the resource panel
// "索引区" at its left or right (hidden at start) and a tool bar window at either edge. It opens and saves board
// files, turns and appends pages, inserts pictures from the picture dialog or dropped on the canvas, and
// holds the board settings.
class TBoardForm : public TBaseForm, public IWBFileHost {
    Q_OBJECT
    Q_PROPERTY(QString ResOpenFileFailureFmt MEMBER ResOpenFileFailureFmt)
    Q_PROPERTY(QString ResConfirmSaveChanges MEMBER ResConfirmSaveChanges)

public:
    static constexpr int ResourceWidth = 240;
    // Told once after a board opened: %s stands for the page numbers.
    static constexpr const char16_t* ResPicturesLostFmt = u"第 %s 页上的图片无法读取，未能显示。";
    static constexpr const char16_t* ResPicturesReduced = u"白板中的图片较多，部分图片已缩小显示以节省内存。";
    // Told after pictures were put on the board: %s stands for the files.
    static constexpr const char16_t* ResPicturesUnreadableFmt = u"无法读取图片文件 %s，文件可能已损坏或格式不受支持。";
    // Shown while pictures take long to read.
    static constexpr const char16_t* ResInsertingPictures = u"正在插入图片，请稍候……";

    explicit TBoardForm(QObject* AOwner = nullptr);
    ~TBoardForm() override;

    // Board files (the remembered name is the file commands').
    bool OpenFile(const QString& AFileName) { return FFileCommands.OpenFile(AFileName); }
    void SaveFile(const QString& AFileName);
    // False when the user cancelled the name.
    bool Save();
    // Unsaved changes are offered for saving first, as on closing; a cancel there opens nothing.
    void OpenDialog();
    QString FileName() const { return FFileCommands.FileName(); }

    int GetPageIndex() const;
    int PageCount() const;
    void FirstPage();
    void PrevPage();
    // On the last page an empty page is appended first; pages are never deleted.
    void NextPage();

    bool ResourceVisible() const;
    void ToggleResource();
    // Hides the panel and its splitter.
    void HideResource();
    // The pane's frame is made on its first showing and kept; the others stay behind it.
    void ShowResourcePane(TBoardResourcePane APane);
    // The panel docks at the left (as at start) or the right side of the board; dragging its caption
    // to the other half of the board does the same.
    void DockResource(Qt::DockWidgetArea AArea);
    Qt::DockWidgetArea ResourceArea() const { return FResourceArea; }
    TBoardResourcePane ResourcePane() const { return FResourcePane; }
    TPageThumbFrame* PageThumbFrame() const { return FPageThumbFrame; }
    TFileSystemFrame* FileSystemFrame() const { return FFileSystemFrame; }
    TWebPicturesMgrFrame* WebPicturesFrame() const { return FWebPicturesFrame; }

    // Pictures from the picture dialog, at the canvas's centre.
    void InsertPicturesDialog();
    // The names that are existing files, in their order, inserted at the point of the canvas (client
    // coordinates), tinted with the board settings' picture colour. They are read on a worker as a board
    // is; nothing is inserted while a file command runs.
    void InsertFiles(const QStringList& AFileNames, QPoint APoint);
    // Edits the board settings; confirmed ones reach the canvas and the settings file.
    void ShowSettings();
    void SetToolBarAlpha(uchar AValue);
    // Both bars at the edges, vertically centred, visible exactly while the board is.
    void PlaceToolBars();
    // The board's content changed since it was opened or saved.
    bool Modified() const { return FModified; }
    // Where the question cannot be asked (the session ends by a signal): the unsaved board goes into the
    // file, an ordinary board file. False when there was nothing unsaved or the write failed.
    bool KeepUnsaved(const QString& AFileName);
    // Shows the board kept by KeepUnsaved as unsaved changes with no file of its own, so that closing asks
    // for a name. False, after the open-failure message, when the file is no board (or while a file
    // command runs).
    bool TakeUnsaved(const QString& AFileName);
    // Asks whether to save unsaved changes (and saves them on yes): false when the board must stay as it
    // is, after a cancel or a save that did not happen, and while a file command runs.
    bool ConfirmDiscard();

    // IWBFileHost
    QWidget* FileOwnerWindow() override { return this; }
    QString OpenFileFailureFmt() const override { return ResOpenFileFailureFmt; }
    const TWBFile* Document() const override;
    void SetDocument(std::unique_ptr<TWBFile> ADocument) override;

    // The board's controller, which holds the document; the canvas shows it.
    TWBController* Controller() const { return FController.get(); }

    TWBCanvas* Canvas = nullptr;
    std::array<TBoardToolBarForm*, 2> ToolBars{};
    QFrame* dkpResource;
    QWidget* pnlResource;
    QToolBar* tbResource;
    QAction* acPageThumb;
    QAction* acFileSystem;
    QAction* acWebPicLib;
    QWidget* pnlPanes;
    QWidget* pnlBottom;
    QLabel* lblHideResource;
    QFrame* splittResource;
    QAction* acEditDelete;
    QMenu* ppCanvas;

    QString ResOpenFileFailureFmt;
    QString ResConfirmSaveChanges;

protected:
    void Create() override;
    void Translate() override;
    bool CloseQuery() override;
    bool event(QEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    // Shows the text once the window's event loop runs again, not inside the caller (a drop, an open).
    void ShowInfoLater(const QString& AText);

private:
    void CreateResourcePanel();
    TBoardToolBarActions ToolBarActions();
    bool DragResourceCaption(QEvent* AEvent);
    void PageIndexChanged();
    void PageContentChanged(TWBPage* APage);
    void UpdateActions();
    // The board settings' picture tint as a platform colour.
    static qint32 PictureTint();

    TWBFileCommands FFileCommands{this};
    std::unique_ptr<TWBController> FController;
    TBoardResourcePane FResourcePane = brpNone;
    TPageThumbFrame* FPageThumbFrame = nullptr;
    TFileSystemFrame* FFileSystemFrame = nullptr;
    TWebPicturesMgrFrame* FWebPicturesFrame = nullptr;
    bool FModified = false;
    Qt::DockWidgetArea FResourceArea = Qt::LeftDockWidgetArea;
    QToolBar* FResourceCaption = nullptr;
    QPoint FCaptionDragStart;
    // Frees the board that the last one opened replaced, once the boards replaced before are freed.
    std::thread FFreeing;
};
