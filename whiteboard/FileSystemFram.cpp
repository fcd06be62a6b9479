/*
 * A pane with a folder tree over a QFileSystemModel that lists only directories and drives, plus a
 * filter combo, above a thumbnail list in a vertical splitter. Create restores the saved filter,
 * connects the combo and the tree's current index, and marks the frame ready. It then selects the
 * desktop or home folder. RefreshFileList reads the selected folder's files, keeps only pictures
 * under the first filter, and hands paths and captions to the list's model. CurrentFolder holds
 * the folder last listed, so a repeated selection does not reread it. A filter change clears it,
 * forcing a reread, and saves the choice.
 */
#include "FileSystemFram.h"

#include "QVFilefn.h"
#include "ThumbImageList.h"
#include "ThumbListView.h"
#include "VeloraInfos.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>
#include <QVBoxLayout>

TFileSystemFrame::TFileSystemFrame(QObject* AOwner, TWBController* AController) : TBaseFrame(AOwner)
{
    resize(265, 582);
    auto* Upper = new QWidget;
    FFolders = new QFileSystemModel(this);
    FFolders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FFolders->setReadOnly(true);
    // Setting the root path makes the model start loading from the file system's root, so every
    // drive can be expanded.
    FFolders->setRootPath(QDir::rootPath());
    tvFolders = new QTreeView(Upper);
    tvFolders->setObjectName(QStringLiteral("tvFolders"));
    tvFolders->setModel(FFolders);
    // Only the name column stays; the model's size, type and date columns are hidden.
    for (int Column = 1; Column < FFolders->columnCount(); ++Column)
        tvFolders->hideColumn(Column);
    tvFolders->setHeaderHidden(true);
    tvFolders->setIndentation(19);
    tvFolders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TntLabel1 = new QLabel(QStringLiteral("过滤："), Upper);
    TntLabel1->setObjectName(QStringLiteral("TntLabel1"));
    cbxFilters = new QComboBox(Upper);
    cbxFilters->setObjectName(QStringLiteral("cbxFilters"));
    cbxFilters->addItems({QStringLiteral("仅图片文件"), QStringLiteral("所有文件")});
    auto* FilterRow = new QHBoxLayout;
    FilterRow->setContentsMargins(4, 0, 4, 0);
    FilterRow->addWidget(TntLabel1);
    FilterRow->addWidget(cbxFilters, 1);
    auto* UpperLayout = new QVBoxLayout(Upper);
    UpperLayout->setContentsMargins(0, 0, 0, 0);
    UpperLayout->addWidget(tvFolders, 1);
    UpperLayout->addLayout(FilterRow);
    Upper->setMinimumHeight(35);

    Thumbs = new TThumbImageList(this);
    // Created without a parent; adding it to the splitter below reparents it.
    lvFiles = new TThumbListView(Thumbs, AController, nullptr);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    TntSplitter1 = new QSplitter(Qt::Vertical, this);
    TntSplitter1->setObjectName(QStringLiteral("TntSplitter1"));
    TntSplitter1->setHandleWidth(3);
    TntSplitter1->setChildrenCollapsible(false);
    TntSplitter1->addWidget(Upper);
    TntSplitter1->addWidget(lvFiles);
    // The 582-pixel frame splits into 281 for the tree, 3 for the handle and 582 − 281 − 3 = 298
    // for the list.
    TntSplitter1->setSizes({281, 582 - 281 - 3});
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(TntSplitter1);
}

void TFileSystemFrame::Create()
{
    TBaseFrame::Create();
    // The saved enum is used as the combo index, so its order must match the items: 0 for pictures
    // only, 1 for all files.
    cbxFilters->setCurrentIndex(int(AppInfo().GetFileSystemFrameInfo()->GetFilter()));
    // Connected after the index is set, so restoring the filter neither refreshes nor saves.
    connect(cbxFilters, &QComboBox::currentIndexChanged, this, &TFileSystemFrame::cbxFiltersChange);
    connect(tvFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFileSystemFrame::RefreshFileList);
    // Set before selecting a folder, so the currentChanged it triggers can already list files.
    FCreated = true;
    const QString Desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    SetSelectedFolder(QFileInfo(Desktop).isDir() ? Desktop : QDir::homePath());
    // If currentChanged already listed this folder, this call stops at the equality check.
    RefreshFileList();
}

void TFileSystemFrame::RefreshFileList()
{
    // Tree events during construction come before the list exists.
    if (!FCreated)
        return;
    const QString Folder = SelectedFolder();
    if (Folder == CurrentFolder)
        return;
    CurrentFolder = Folder;
    QStringList Found;
    // With no folder selected, Found stays empty and the list is cleared.
    if (!Folder.isEmpty())
        TQVFilefn::FindFiles(Folder, QStringLiteral("*.*"), false, Found);
    if (cbxFilters->currentIndex() == 0)
        Found.removeIf([](const QString& AFile) { return !TThumbImageList::IsPictureFile(AFile); });
    QStringList Captions;
    Captions.reserve(Found.size());
    for (const QString& File : Found)
        Captions.append(FileNamePart(File));
    lvFiles->Model()->SetFiles(Found, Captions);
}

QString TFileSystemFrame::SelectedFolder() const
{
    const QModelIndex Current = tvFolders->currentIndex();
    // An invalid current index yields an empty string, which RefreshFileList treats as no folder.
    return Current.isValid() ? FFolders->filePath(Current) : QString();
}

void TFileSystemFrame::SetSelectedFolder(const QString& AFolder)
{
    const QModelIndex Index = FFolders->index(AFolder);
    // A path the model cannot resolve leaves the selection as it was.
    if (!Index.isValid())
        return;
    tvFolders->setCurrentIndex(Index);
    tvFolders->scrollTo(Index);
}

const QStringList& TFileSystemFrame::GetFiles() const
{
    return lvFiles->Model()->Files();
}

void TFileSystemFrame::cbxFiltersChange(int AIndex)
{
    // Clearing makes the same folder fail the equality test, so it is read again under the new
    // filter.
    CurrentFolder.clear();
    RefreshFileList();
    // The combo index becomes the enum directly, then the settings are saved at once.
    AppInfo().GetFileSystemFrameInfo()->SetFilter(TFileSystemFrameInfo::TFileSystemFilterEnum(AIndex));
    AppInfo().Save();
}
