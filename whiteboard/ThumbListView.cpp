/*
 * Shows a pane's files as a read-only icon view whose images come from the shared thumbnail list.
 * The model holds parallel lists of file names and captions; each time the view asks a row for its
 * decoration, GetImageIndex hands back the current image and, the first time, queues the file's
 * thumbnail, and the list's ImageChanged signal then makes the view ask again. Dragging turns the
 * rows into file URLs, and a double click passes the file to the board controller.
 */
#include "ThumbListView.h"

#include "ThumbImageList.h"
#include "WBController.h"

#include <QMimeData>
#include <QUrl>

TThumbListModel::TThumbListModel(TThumbImageList* AThumbs, QObject* AParent)
    : QAbstractListModel(AParent), FThumbs(AThumbs)
{
    // One thumbnail arrived: only the rows in sight are asked again.
    connect(FThumbs, &TThumbImageList::ImageChanged, this, [this] {
        // The changed index is ignored and every row is reported; the guard keeps index(-1) out
        // when the model is empty.
        if (!FFiles.isEmpty())
            emit dataChanged(index(0), index(int(FFiles.size()) - 1), {Qt::DecorationRole});
    });
}

void TThumbListModel::SetFiles(const QStringList& AFiles, const QStringList& ACaptions)
{
    beginResetModel();
    // Captions are matched to files by position; a missing caption shows as empty text, since data
    // reads it with value().
    FFiles = AFiles;
    FCaptions = ACaptions;
    endResetModel();
}

void TThumbListModel::AddFile(const QString& AFileName, const QString& ACaption)
{
    const int Row = int(FFiles.size());
    beginInsertRows(QModelIndex(), Row, Row);
    FFiles.append(AFileName);
    FCaptions.append(ACaption);
    endInsertRows();
}

int TThumbListModel::rowCount(const QModelIndex& AParent) const
{
    return AParent.isValid() ? 0 : int(FFiles.size());
}

QVariant TThumbListModel::data(const QModelIndex& AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.row() >= FFiles.size())
        return {};
    switch (ARole) {
    case Qt::DisplayRole:
        return FCaptions.value(AIndex.row());
    case Qt::DecorationRole:
        // Asking for the decoration registers the file with the thumbnail list, so a file gets its
        // icon and its load request only once a view paints it.
        return FThumbs->Images(FThumbs->GetImageIndex(FFiles[AIndex.row()]));
    case Qt::ToolTipRole:
        return FFiles[AIndex.row()];
    default:
        return {};
    }
}

Qt::ItemFlags TThumbListModel::flags(const QModelIndex& AIndex) const
{
    return AIndex.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
                            : Qt::NoItemFlags;
}

QStringList TThumbListModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* TThumbListModel::mimeData(const QModelIndexList& AIndexes) const
{
    QList<QUrl> Urls;
    for (const QModelIndex& Index : AIndexes)
        if (Index.isValid() && Index.row() < FFiles.size())
            Urls.append(QUrl::fromLocalFile(FFiles[Index.row()]));
    // With no valid row nothing is returned, so no drag starts.
    if (Urls.isEmpty())
        return nullptr;
    auto* Result = new QMimeData;
    Result->setUrls(Urls);
    return Result;
}

TThumbListView::TThumbListView(TThumbImageList* AThumbs, TWBController* AController, QWidget* AParent)
    : QListView(AParent), FModel(new TThumbListModel(AThumbs, this)), FController(AController)
{
    setModel(FModel);
    setViewMode(QListView::IconMode);
    setIconSize(QSize(AThumbs->GetWidth(), AThumbs->GetHeight()));
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setWordWrap(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    connect(this, &QListView::doubleClicked, this, [this](const QModelIndex& AIndex) {
        if (!AIndex.isValid() || !FController)
            return;
        // value() gives an empty name for a row beyond the list.
        FController->SetPicFile(FModel->Files().value(AIndex.row()));
        FController->SetTool(wtGraphic);
    });
}

QString TThumbListView::SelectedFile() const
{
    const QModelIndexList Selected = selectionModel()->selectedIndexes();
    // With single selection the first selected index is the only one.
    return Selected.isEmpty() ? QString() : FModel->Files().value(Selected.first().row());
}

QString FileNamePart(const QString& APath)
{
    qsizetype Start = 0;
    // Scans from the end for the last separator: "C:\pics\a.png" gives "a.png", "C:" gives empty
    // text, and a name without separators comes back whole.
    for (qsizetype I = APath.size() - 1; I >= 0; --I)
        if (APath[I] == u'/' || APath[I] == u'\\' || APath[I] == u':') {
            Start = I + 1;
            break;
        }
    return APath.mid(Start);
}
