#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>

class TThumbImageList;
class TWBController;

// The files of a pane, each with its caption; images come from the thumbnail list when the view asks
// for them, so only the files in sight are ever loaded.
class TThumbListModel : public QAbstractListModel {
    Q_OBJECT

public:
    TThumbListModel(TThumbImageList* AThumbs, QObject* AParent);

    void SetFiles(const QStringList& AFiles, const QStringList& ACaptions);
    void AddFile(const QString& AFileName, const QString& ACaption);
    const QStringList& Files() const { return FFiles; }

    int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& AIndex, int ARole) const override;
    Qt::ItemFlags flags(const QModelIndex& AIndex) const override;
    QStringList mimeTypes() const override;
    // The files as file URLs, which the board and any file manager accept.
    QMimeData* mimeData(const QModelIndexList& AIndexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    TThumbImageList* FThumbs;
    QStringList FFiles;
    QStringList FCaptions;
};

// A large-icon list of files: read-only, one selection, dragging copies a file out. A double click arms
// the board's picture tool with the file, so the next stroke on the board places that picture.
class TThumbListView : public QListView {
    Q_OBJECT

public:
    TThumbListView(TThumbImageList* AThumbs, TWBController* AController, QWidget* AParent);

    TThumbListModel* Model() const { return FModel; }
    // The file of the selected item; empty without one.
    QString SelectedFile() const;

private:
    TThumbListModel* FModel;
    TWBController* FController;
};

// The file-name part of a path: the text after its last slash, backslash or colon.
QString FileNamePart(const QString& APath);
