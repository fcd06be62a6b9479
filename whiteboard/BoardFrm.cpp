/*
 * Builds and runs the full-screen board window: a resource panel beside the canvas, two floating
 * tool bar windows, and the file and page commands, all wired to a board controller. The
 * constructor lays out the panel and the delete action. Create runs after it and makes the
 * controller, the canvas and the tool bars, so most methods expect Create to have run. Controller
 * callbacks for page index and content changes feed the thumbnail list, the modified flag and the
 * action states. An event filter turns drops on the canvas, drags of the panel caption and
 * exposure of the window into picture inserts, panel docking and tool bar placement. Replaced
 * documents are freed on a chain of worker threads, which the destructor joins.
 */
#include "BoardFrm.h"

#include "BoardSettingsFrm.h"
#include "BoardToolBarFrm.h"
#include "FileSystemFram.h"
#include "PageThumbFram.h"
#include "PageThumbListBox.h"
#include "QVStrfn.h"
#include "QVVclColor.h"
#include "QVVclUtils.h"
#include "QVWinfn.h"
#include "VeloraConsts.h"
#include "VeloraControls.h"
#include "VeloraInfos.h"
#include "Velorafn.h"
#include "VelorafnBoard.h"
#include "WBCanvas.h"
#include "WBFile.h"
#include "WebPicturesMgrFram.h"

#include <QAction>
#include <QDebug>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <exception>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The name under which the insert dialog's last folder is kept.
const QString InsertDialogName = QStringLiteral("InsertPictures");

// The action becomes a Qt child of its owner, which frees it, and the object name lets it be found
// by name.
QAction* NewAction(QObject* AOwner, const char* AName, const QString& ACaption)
{
    auto* Action = new QAction(ACaption, AOwner);
    Action->setObjectName(QLatin1String(AName));
    return Action;
}

// The local files of a drop, in their order; only copies and links are taken.
QStringList DroppedFiles(const QMimeData* AData)
{
    // Empty when there is no data or no URLs. Non-local URLs are skipped, so a drop of web links
    // alone yields an empty list.
    QStringList Files;
    if (!AData || !AData->hasUrls())
        return Files;
    for (const QUrl& Url : AData->urls())
        if (Url.isLocalFile())
            Files.append(Url.toLocalFile());
    return Files;
}

bool AcceptsDrop(const QDropEvent* AEvent)
{
    // Both are needed: the drag must allow copy or link, and it must carry at least one local
    // file. A drag that offers only a move is refused.
    return AEvent->possibleActions() & (Qt::CopyAction | Qt::LinkAction) &&
           !DroppedFiles(AEvent->mimeData()).isEmpty();
}

} // namespace

TBoardForm::TBoardForm(QObject* AOwner) : TBaseForm(AOwner)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setMinimumSize(640, 480);
    CreateResourcePanel();

    // The action is added to the window with a window-wide context, so the Delete key works
    // without the menu open. It starts disabled until there is a selection.
    acEditDelete = NewAction(this, "acEditDelete", QStringLiteral("删除"));
    acEditDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    acEditDelete->setShortcutContext(Qt::WindowShortcut);
    acEditDelete->setEnabled(false);
    addAction(acEditDelete);
    ppCanvas = new QMenu(this);
    ppCanvas->setObjectName(QStringLiteral("ppCanvas"));
    ppCanvas->addAction(acEditDelete);
    TMySpTBXItemStyle::Apply(ppCanvas);
    // Refreshes the action before the menu appears, so it reflects a selection made by the click
    // that opened the menu.
    connect(ppCanvas, &QMenu::aboutToShow, this, &TBoardForm::UpdateActions);
    connect(acEditDelete, &QAction::triggered, this, [this] {
        // The shortcut can fire without a selection, so this is checked again. UpdateActions then
        // disables the action once the selection is gone.
        if (FController->HasSelection())
            FController->DeleteSelection();
        UpdateActions();
    });
}

TBoardForm::~TBoardForm()
{
    // The panes and the bars hold the controller, which goes before the window's children: they go first.
    delete FPageThumbFrame;
    delete FFileSystemFrame;
    delete FWebPicturesFrame;
    for (TBoardToolBarForm*& Bar : ToolBars) {
        delete Bar;
        Bar = nullptr;
    }
    // The canvas serves the controller, which goes before the window's children.
    delete Canvas;
    Canvas = nullptr;
    // Each freeing thread joins the one before it, so joining the last one waits for every
    // replaced board to be freed.
    if (FFreeing.joinable())
        FFreeing.join();
}

void TBoardForm::CreateResourcePanel()
{
    // Layout order at start is panel, then splitter, then the canvas that Create appends. This is
    // the left-docked arrangement FResourceArea starts with.
    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);

    dkpResource = new QFrame(this);
    dkpResource->setObjectName(QStringLiteral("dkpResource"));
    dkpResource->setFixedWidth(ResourceWidth);
    dkpResource->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* DockLayout = new QVBoxLayout(dkpResource);
    DockLayout->setContentsMargins(0, 0, 0, 0);
    DockLayout->setSpacing(0);
    auto* Caption = new QToolBar(dkpResource);
    Caption->setObjectName(QStringLiteral("dkpResourceCaption"));
    auto* CaptionLabel = new QLabel(QStringLiteral("索引区"), Caption);
    CaptionLabel->setContentsMargins(6, 0, 0, 0);
    Caption->addWidget(CaptionLabel);
    auto* Spacer = new QWidget(Caption);
    Spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Caption->addWidget(Spacer);
    QAction* CloseAction = Caption->addAction(QStringLiteral("×"));
    CloseAction->setToolTip(QStringLiteral("关闭"));
    connect(CloseAction, &QAction::triggered, this, &TBoardForm::HideResource);
    TMySpTBXItemStyle::Apply(Caption);
    DockLayout->addWidget(Caption);
    // The caption is the handle by which the panel is dragged to the other side.
    FResourceCaption = Caption;
    // Both the bar and its label are watched, because a press on the label is delivered to the
    // label and not to the bar.
    Caption->installEventFilter(this);
    CaptionLabel->installEventFilter(this);

    pnlResource = new QWidget(dkpResource);
    pnlResource->setObjectName(QStringLiteral("pnlResource"));
    auto* ResourceLayout = new QVBoxLayout(pnlResource);
    ResourceLayout->setContentsMargins(0, 0, 0, 0);
    ResourceLayout->setSpacing(0);
    tbResource = new QToolBar(pnlResource);
    tbResource->setObjectName(QStringLiteral("tbResource"));
    acPageThumb = NewAction(tbResource, "acPageThumb", QStringLiteral("页面"));
    acFileSystem = NewAction(tbResource, "acFileSystem", QStringLiteral("本地"));
    acWebPicLib = NewAction(tbResource, "acWebPicLib", QStringLiteral("学科库"));
    for (QAction* Action : {acPageThumb, acFileSystem, acWebPicLib}) {
        Action->setCheckable(true);
        tbResource->addAction(Action);
    }
    // The file system action is hidden, but its pane can still be shown through ShowResourcePane.
    acFileSystem->setVisible(false);
    connect(acPageThumb, &QAction::triggered, this, [this] { ShowResourcePane(brpPageThumbs); });
    connect(acFileSystem, &QAction::triggered, this, [this] { ShowResourcePane(brpFileSystem); });
    connect(acWebPicLib, &QAction::triggered, this, [this] { ShowResourcePane(brpWebPictures); });
    TMySpTBXItemStyle::Apply(tbResource);
    tbResource->setVisible(false);
    ResourceLayout->addWidget(tbResource);
    pnlPanes = new QWidget(pnlResource);
    pnlPanes->setObjectName(QStringLiteral("pnlPanes"));
    // Stretch 1 gives the panes all the height left over by the tool bar and the 28-pixel bottom
    // strip.
    ResourceLayout->addWidget(pnlPanes, 1);
    pnlBottom = new QWidget(pnlResource);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(28);
    auto* BottomLayout = new QHBoxLayout(pnlBottom);
    BottomLayout->setContentsMargins(0, 0, 0, 0);
    lblHideResource = new QLabel(QStringLiteral("隐藏索引区"), pnlBottom);
    lblHideResource->setObjectName(QStringLiteral("lblHideResource"));
    lblHideResource->setCursor(Qt::PointingHandCursor);
    // A release on this label hides the panel; see eventFilter.
    lblHideResource->installEventFilter(this);
    BottomLayout->addWidget(lblHideResource, 0, Qt::AlignCenter);
    ResourceLayout->addWidget(pnlBottom);
    DockLayout->addWidget(pnlResource, 1);
    // The panel and its splitter start hidden. HideResource hides both, while ToggleResource
    // changes only the panel.
    dkpResource->setVisible(false);
    Layout->addWidget(dkpResource);

    splittResource = new QFrame(this);
    splittResource->setObjectName(QStringLiteral("splittResource"));
    splittResource->setFixedWidth(3);
    splittResource->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    splittResource->setVisible(false);
    Layout->addWidget(splittResource);
}

void TBoardForm::Create()
{
    TBaseForm::Create();
    // The controller starts with a new empty board file. SetDocument replaces it later.
    FController = std::make_unique<TWBController>(nullptr, std::make_unique<TWBFile>());
    // Added after the panel and the splitter, so the canvas sits to their right until DockResource
    // reorders the layout.
    Canvas = new TWBCanvas(FController.get(), this);
    Canvas->setObjectName(QStringLiteral("Canvas"));
    layout()->addWidget(Canvas);
    FController->SetPopupMenu(ppCanvas);
    FController->SetTool(wtNormalPen);
    TVelorafnBoard::ApplyCanvasInfo(FController.get(), AppInfo().GetWBCanvasInfo());
    FController->OnPageIndexChange = [this](TWBController*) { PageIndexChanged(); };
    FController->OnPageContentChange = [this](TWBController*, TWBPage* APage) { PageContentChanged(APage); };
    // Input decides the selection; the action's state follows it once the canvas has handled the input.
    Canvas->installEventFilter(this);

    // Each bar gets its own set of callbacks into this form. Both are made after the controller
    // exists, because the page index callback reads it.
    ToolBars[0] = QVCreate<TBoardToolBarForm>(this, ToolBarActions());
    ToolBars[0]->setObjectName(QStringLiteral("BoardToolBarLeft"));
    ToolBars[1] = QVCreate<TBoardToolBarForm>(this, ToolBarActions());
    ToolBars[1]->setObjectName(QStringLiteral("BoardToolBarRight"));

    Canvas->setAcceptDrops(true);
    // FResourcePane starts as brpNone, so this first call is not skipped and it creates the
    // thumbnail frame.
    ShowResourcePane(brpPageThumbs);

    QPalette Palette = lblHideResource->palette();
    Palette.setColor(QPalette::WindowText, Qt::blue);
    lblHideResource->setPalette(Palette);
    setWindowState(windowState() | Qt::WindowMaximized);
}

TBoardToolBarActions TBoardForm::ToolBarActions()
{
    TBoardToolBarActions Actions;
    Actions.PageHome = [this] { FirstPage(); };
    Actions.PageUp = [this] { PrevPage(); };
    Actions.PageDown = [this] { NextPage(); };
    Actions.Settings = [this] { ShowSettings(); };
    Actions.Resource = [this] { ToggleResource(); };
    Actions.Open = [this] { OpenDialog(); };
    Actions.Insert = [this] { InsertPicturesDialog(); };
    Actions.Save = [this] { Save(); };
    Actions.PageIndex = [this] { return GetPageIndex(); };
    Actions.ResourceVisible = [this] { return ResourceVisible(); };
    return Actions;
}

void TBoardForm::Translate()
{
    ResOpenFileFailureFmt = QString::fromUtf16(TWBFileCommands::ResOpenFileFailureFmt);
    ResConfirmSaveChanges = QStringLiteral("白板内容已修改，是否保存？");
    TBaseForm::Translate();
    QGuiApplication::setApplicationDisplayName(AppStr().GetAppTitle());
    setWindowTitle(AppStr().GetAppTitle());
    // That frame exists only after its pane was first shown.
    if (FWebPicturesFrame)
        FWebPicturesFrame->Translate();
}

void TBoardForm::SaveFile(const QString& AFileName)
{
    // The flag is cleared only once SaveFile returns; if it throws, the board stays marked as
    // modified.
    FFileCommands.SaveFile(AFileName);
    FModified = false;
}

bool TBoardForm::Save()
{
    // A false result, such as a cancelled name, leaves the modified flag set.
    if (!FFileCommands.Save())
        return false;
    FModified = false;
    return true;
}

int TBoardForm::GetPageIndex() const
{
    // Before Create has made the controller, this gives 0.
    return FController ? FController->GetPageIndex() : 0;
}

int TBoardForm::PageCount() const
{
    return FController ? FController->GetWBFile()->GetPages()->Count() : 0;
}

void TBoardForm::FirstPage()
{
    FController->SetPageIndex(0);
}

void TBoardForm::PrevPage()
{
    // On page 0 nothing happens.
    if (GetPageIndex() > 0)
        FController->SetPageIndex(GetPageIndex() - 1);
}

void TBoardForm::NextPage()
{
    // With 3 pages, index 1 moves to 2. At index 2 a page is appended, the count becomes 4, and
    // the board moves to index 3.
    if (GetPageIndex() < PageCount() - 1) {
        FController->SetPageIndex(GetPageIndex() + 1);
        return;
    }
    FController->AddPage();
    FController->SetPageIndex(PageCount() - 1);
}

bool TBoardForm::ResourceVisible() const
{
    // isHidden reflects the panel's own flag, so the answer holds even while the board window
    // itself is hidden.
    return !dkpResource->isHidden();
}

void TBoardForm::ToggleResource()
{
    dkpResource->setVisible(!ResourceVisible());
    UpdateActions();
}

void TBoardForm::HideResource()
{
    dkpResource->setVisible(false);
    splittResource->setVisible(false);
    UpdateActions();
}

void TBoardForm::DockResource(Qt::DockWidgetArea AArea)
{
    // Only the left and right areas are accepted; any other area leaves the panel where it is.
    if (AArea != Qt::LeftDockWidgetArea && AArea != Qt::RightDockWidgetArea)
        return;
    FResourceArea = AArea;
    auto* Layout = static_cast<QBoxLayout*>(layout());
    Layout->removeWidget(dkpResource);
    Layout->removeWidget(splittResource);
    // Inserting the splitter at 0 and then the panel at 0 gives panel, splitter, canvas. Appending
    // gives canvas, splitter, panel.
    if (AArea == Qt::LeftDockWidgetArea) {
        Layout->insertWidget(0, splittResource);
        Layout->insertWidget(0, dkpResource);
    } else {
        Layout->addWidget(splittResource);
        Layout->addWidget(dkpResource);
    }
    // Applies the new order at once, so the canvas geometry read by PlaceToolBars is already the
    // new one.
    Layout->activate();
    PlaceToolBars();
}

bool TBoardForm::DragResourceCaption(QEvent* AEvent)
{
    const auto* Event = static_cast<QMouseEvent*>(AEvent);
    // For a release, button() is the button that was released, so only left-button presses and
    // releases count.
    if (Event->button() != Qt::LeftButton)
        return false;
    if (AEvent->type() == QEvent::MouseButtonPress) {
        FCaptionDragStart = Event->globalPosition().toPoint();
        return true;
    }
    // A release with no recorded press, such as one that began elsewhere, is left to the default
    // handling.
    if (FCaptionDragStart.isNull())
        return false;
    // Clearing the start means each press drives at most one release.
    const QPoint Start = std::exchange(FCaptionDragStart, QPoint());
    const QPoint End = Event->globalPosition().toPoint();
    // A click on the caption stays a click; a drag docks the panel on the half of the board it ends in.
    if ((End - Start).manhattanLength() < QApplication::startDragDistance())
        return true;
    // For example, on a board 1920 wide a release at x = 700 in board coordinates docks the panel
    // at the left.
    DockResource(mapFromGlobal(End).x() < width() / 2 ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea);
    return true;
}

void TBoardForm::ShowResourcePane(TBoardResourcePane APane)
{
    // Showing the current pane again does nothing.
    if (APane == FResourcePane)
        return;
    FResourcePane = APane;
    QWidget* Pane = nullptr;
    switch (APane) {
    case brpPageThumbs:
        // Each frame is made once, as a child of pnlPanes, and kept. Raising puts the chosen frame
        // over the others.
        if (!FPageThumbFrame)
            FPageThumbFrame = QVCreate<TPageThumbFrame>(pnlPanes, FController.get());
        Pane = FPageThumbFrame;
        break;
    case brpFileSystem:
        if (!FFileSystemFrame)
            FFileSystemFrame = QVCreate<TFileSystemFrame>(pnlPanes, FController.get());
        Pane = FFileSystemFrame;
        break;
    case brpWebPictures:
        if (!FWebPicturesFrame)
            FWebPicturesFrame = QVCreate<TWebPicturesMgrFrame>(pnlPanes, FController.get());
        Pane = FWebPicturesFrame;
        break;
    case brpNone:
        break;
    }
    if (Pane)
        Pane->raise();
    // For brpNone, no frame is raised and all three actions end up unchecked.
    acPageThumb->setChecked(APane == brpPageThumbs);
    acFileSystem->setChecked(APane == brpFileSystem);
    acWebPicLib->setChecked(APane == brpWebPictures);
}

qint32 TBoardForm::PictureTint()
{
    // 0xAARRGGBB to the platform's 0x00BBGGRR.
    const quint32 Argb = AppInfo().GetWBCanvasInfo()->GetWebPictureColor();
    // For example, 0xFF112233 becomes 0x00332211; the alpha byte is dropped.
    return qint32(((Argb & 0xFF) << 16) | (Argb & 0xFF00) | ((Argb >> 16) & 0xFF));
}

void TBoardForm::InsertFiles(const QStringList& AFileNames, QPoint APoint)
{
    // Folders and missing names are skipped. WebPictures runs parallel to Files, one flag per kept
    // name at the same index.
    QStringList Files;
    std::vector<bool> WebPictures;
    for (const QString& Name : AFileNames)
        if (QFileInfo(Name).isFile()) {
            Files.append(Name);
            WebPictures.push_back(TVelorafn::IsWebPicture(Name));
        }
    // Large pictures take seconds to decode: the board keeps answering meanwhile, as while it saves.
    std::vector<std::unique_ptr<TGraphicMeta>> Pictures;
    const TColor Tint = PictureTint();
    // A false result means the loading did not run, for example while another file command is
    // busy, and nothing is inserted.
    if (!FFileCommands.RunExclusive([&] { Pictures = TWBController::LoadPictures(Files, WebPictures, Tint); },
                                    ResInsertingPictures))
        return;
    // Called also with nothing left: the board then goes back to the select tool. Pictures are fitted to
    // the canvas.
    const QStringList Unreadable =
        FController->InsertPictures(Files, std::move(Pictures), APoint, Canvas->width(), Canvas->height());
    // The insert may have changed the selection, so the delete action and the bars are refreshed.
    UpdateActions();
    // The unreadable names are gathered into one message, which is shown after this method has
    // returned.
    if (!Unreadable.isEmpty())
        ShowInfoLater(TQVStrfn::FormatOne(QString::fromUtf16(ResPicturesUnreadableFmt), u's', Unreadable.join(u'、')));
}

void TBoardForm::ShowInfoLater(const QString& AText)
{
    // A zero-delay single shot runs after the current event is finished. With this window as its
    // context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this, AText] { TQVVclfn::ShowInfo(this, AText); });
}

void TBoardForm::InsertPicturesDialog()
{
    TQVOpenPictureDialog Dialog;
    Dialog.Options |= ofAllowMultiSelect | ofHideReadOnly;
    Dialog.InitialDir = TVelorafn::GetDialogFolder(InsertDialogName, QStandardPaths::PicturesLocation);
    if (!Dialog.Execute(this))
        return;
    // The folder of the chosen file is remembered for the next insert dialog.
    TVelorafn::SetDialogFolder(InsertDialogName, Dialog.FileName);
    InsertFiles(Dialog.Files, QPoint(Canvas->width() / 2, Canvas->height() / 2));
}

void TBoardForm::ShowSettings()
{
    TWBCanvasInfo* Settings = AppInfo().GetWBCanvasInfo();
    if (TBoardSettingsForm::Execute(this, Settings)) {
        // Only confirmed settings reach the canvas and the settings file.
        TVelorafnBoard::ApplyCanvasInfo(FController.get(), Settings);
        AppInfo().Save();
    }
    // Brings the board back in front whether or not the dialog was confirmed.
    raise();
    activateWindow();
}

void TBoardForm::SetToolBarAlpha(uchar AValue)
{
    // Before Create the bars do not exist yet and are skipped.
    for (TBoardToolBarForm* Bar : ToolBars)
        if (Bar)
            Bar->SetAlphaBlendValue(AValue);
}

void TBoardForm::PlaceToolBars()
{
    const QRect Board = geometry();
    // Beside an open resource panel, not over its list: the bars stand at the canvas's edges.
    const QRect Area = Canvas ? Canvas->geometry().translated(Board.topLeft()) : Board;
    for (int I = 0; I < int(ToolBars.size()); ++I) {
        TBoardToolBarForm* Bar = ToolBars[I];
        if (!Bar)
            continue;
        // Bar 0 goes at the canvas's left edge and bar 1 flush with its right edge. With a visible
        // 240-wide panel and a 3-wide splitter on the left, the canvas starts at x = 243.
        const int Left = I == 0 ? Area.left() : Area.left() + Area.width() - Bar->width();
        // Centred vertically: on a board 1080 high, a bar 400 high goes to y = (1080 − 400) / 2 =
        // 340.
        Bar->move(Left, Board.top() + (Board.height() - Bar->height()) / 2);
        // Shown once the board is on the screen: the window manager takes a bar for the board's own only
        // when it knows the board already.
        Bar->setVisible(isVisible() && windowHandle() && windowHandle()->isExposed());
    }
}

const TWBFile* TBoardForm::Document() const
{
    // Needs the controller, which Create makes.
    return FController->GetWBFile();
}

void TBoardForm::SetDocument(std::unique_ptr<TWBFile> ADocument)
{
    // A large board takes a while to free: the window does not wait for it. One board is freed at a time,
    // each after the one before, and the window waits for none of them.
    if (std::unique_ptr<TWBFile> Old = FController->SetWBFile(std::move(ADocument)))
        FFreeing = std::thread([Old = std::move(Old), Before = std::move(FFreeing)]() mutable {
            if (Before.joinable())
                Before.join();
            Old.reset();
        });
    // A new board always starts on its first page.
    FController->SetPageIndex(0);
    // The page thumbnails learn of the new document also when page 0 was on show before.
    PageIndexChanged();
    Canvas->update();
    // A freshly set board counts as unmodified. TakeUnsaved sets the flag again afterwards.
    FModified = false;
    const TWBLoadNotes& Notes = Document()->LoadNotes();
    QStringList Told;
    if (!Notes.PagesLosingPictures.isEmpty()) {
        QStringList Pages;
        for (const int Page : Notes.PagesLosingPictures)
            Pages.append(QString::number(Page));
        Told.append(TQVStrfn::FormatOne(QString::fromUtf16(ResPicturesLostFmt), u's', Pages.join(u'、')));
    }
    if (Notes.PicturesReduced)
        Told.append(QString::fromUtf16(ResPicturesReduced));
    if (!Told.isEmpty())
        ShowInfoLater(Told.join(u'\n'));
}

void TBoardForm::PageIndexChanged()
{
    // Only once the thumbnail frame has been made.
    if (FPageThumbFrame)
        FPageThumbFrame->ListBox->PageIndexChanged();
    UpdateActions();
}

void TBoardForm::PageContentChanged(TWBPage* APage)
{
    // Any change on any page marks the whole board as modified.
    FModified = true;
    if (FPageThumbFrame)
        FPageThumbFrame->ListBox->PageContentChanged(APage);
}

void TBoardForm::UpdateActions()
{
    // Before Create the controller is null, and the action stays disabled.
    acEditDelete->setEnabled(FController && FController->HasSelection());
    for (TBoardToolBarForm* Bar : ToolBars)
        if (Bar)
            Bar->UpdateActions();
}

bool TBoardForm::KeepUnsaved(const QString& AFileName)
{
    // Writes nothing when there are no unsaved changes.
    if (!FModified)
        return false;
    // A write error is logged and reported as false, so the caller can go on ending the session.
    try {
        Document()->WriteBoardFile(AFileName);
        return true;
    } catch (const std::exception& E) {
        qWarning().noquote() << "the unsaved board could not be kept:" << E.what();
        return false;
    }
}

bool TBoardForm::TakeUnsaved(const QString& AFileName)
{
    if (!FFileCommands.OpenFile(AFileName, false))
        return false;
    // Marks the board as unsaved so that closing asks whether to save it.
    FModified = true;
    return true;
}

void TBoardForm::OpenDialog()
{
    if (ConfirmDiscard())
        FFileCommands.OpenDialog();
}

bool TBoardForm::CloseQuery()
{
    return ConfirmDiscard();
}

bool TBoardForm::ConfirmDiscard()
{
    // A board being read or written stays until that is done.
    if (FFileCommands.Busy())
        return false;
    // Nothing unsaved means the board may be discarded without asking.
    if (!FModified)
        return true;
    switch (TQVWinfn::MessageBox(quint32(winId()), ResConfirmSaveChanges, windowTitle(),
                                 TQVWinfn::mbYesNoCancel | TQVWinfn::mbIconQuestion)) {
    // No discards the changes.
    case TQVWinfn::idNo:
        return true;
    case TQVWinfn::idYes:
        try {
            // Save returns false when the name was cancelled, and the board then stays.
            return Save();
        } catch (const std::exception& E) {
            // Going on would lose the board.
            TQVVclfn::ShowInfo(this, QString::fromUtf8(E.what()));
            return false;
        }
    // Cancel or a closed box keeps the board.
    default:
        return false;
    }
}

bool TBoardForm::event(QEvent* AEvent)
{
    // The base class handles the event first, and the bars follow the window's new state.
    const bool Result = TBaseForm::event(AEvent);
    switch (AEvent->type()) {
    case QEvent::Show:
        // The window handle exists once the window is shown. Its Expose events reach eventFilter,
        // which shows the bars only when the board is actually on screen.
        windowHandle()->installEventFilter(this);
        PlaceToolBars();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
        PlaceToolBars();
        break;
    default:
        break;
    }
    return Result;
}

bool TBoardForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Exposure changes only the bars' visibility; the event still goes on to its normal handling.
    if (AWatched == windowHandle() && AEvent->type() == QEvent::Expose) {
        PlaceToolBars();
        return false;
    }
    if (AWatched == lblHideResource && AEvent->type() == QEvent::MouseButtonRelease) {
        HideResource();
        return true;
    }
    // The caption and its label, the only children of the caption that this window watches.
    if (FResourceCaption && (AWatched == FResourceCaption || AWatched->parent() == FResourceCaption) &&
        (AEvent->type() == QEvent::MouseButtonPress || AEvent->type() == QEvent::MouseButtonRelease))
        return DragResourceCaption(AEvent);
    // Anything not on the canvas goes to the base filter.
    if (AWatched != Canvas || !Canvas)
        return TBaseForm::eventFilter(AWatched, AEvent);
    switch (AEvent->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* Event = static_cast<QDragMoveEvent*>(AEvent);
        // Accepting is decided again on each move, so a drag that stops carrying local files is
        // refused.
        if (AcceptsDrop(Event)) {
            // When the proposed action is, for example, a move, it is turned into a copy so the
            // source keeps its files.
            if (!(Event->proposedAction() & (Qt::CopyAction | Qt::LinkAction)))
                Event->setDropAction(Qt::CopyAction);
            Event->accept();
        } else {
            Event->ignore();
        }
        // Drag events are consumed, so the canvas never handles them itself.
        return true;
    }
    case QEvent::Drop: {
        auto* Event = static_cast<QDropEvent*>(AEvent);
        if (!AcceptsDrop(Event))
            return true;
        // The position is in canvas coordinates, which is what InsertFiles expects.
        Event->acceptProposedAction();
        InsertFiles(DroppedFiles(Event->mimeData()), Event->position().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
        // The filter runs before the canvas handles the input, so the state is read only after the
        // canvas has changed the selection.
        QTimer::singleShot(0, this, &TBoardForm::UpdateActions);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // The bars follow the canvas's edges when it moves or resizes, for example when the panel
        // is docked.
        PlaceToolBars();
        break;
    default:
        break;
    }
    return TBaseForm::eventFilter(AWatched, AEvent);
}
