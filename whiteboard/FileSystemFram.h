#pragma once

#include "BaseFram.h"

#include <QStringList>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QSplitter;
class QTreeView;
class TThumbImageList;
class TThumbListView;
class TWBController;

// The local-files pane of the board window: a folder tree, the filter and the files of the selected
// folder as thumbnails. A double click arms the picture tool; a file dragged out is dropped as a file URL.
class TFileSystemFrame : public TBaseFrame {
    Q_OBJECT

public:
    TFileSystemFrame(QObject* AOwner, TWBController* AController);

    // Lists the selected folder when it changed.
    void RefreshFileList();
    // The folder selected in the tree; the desktop folder at first.
    QString SelectedFolder() const;
    void SetSelectedFolder(const QString& AFolder);
    const QStringList& GetFiles() const;

    QTreeView* tvFolders;
    QLabel* TntLabel1;
    QComboBox* cbxFilters;
    QSplitter* TntSplitter1;
    TThumbListView* lvFiles;

protected:
    void Create() override;

private:
    void cbxFiltersChange(int AIndex);

    QString CurrentFolder;
    TThumbImageList* Thumbs;
    QFileSystemModel* FFolders;
    bool FCreated = false;
};
