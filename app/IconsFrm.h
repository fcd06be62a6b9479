#pragma once

// The image lists that the tool bars share and the never-shown form that holds them.

#include <QFileIconProvider>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QWidget>

// Images of one size that tool bars address by index.
class TPngImageList {
public:
    TPngImageList(int AWidth, int AHeight) : Width(AWidth), Height(AHeight) {}

    int Count() const { return int(FImages.size()); }
    QPixmap Images(int AIndex) const { return FImages.value(AIndex); }
    QIcon Icons(int AIndex) const { return QIcon(Images(AIndex)); }
    void Add(const QPixmap& AImage) { FImages.append(AImage); }

    const int Width;
    const int Height;

private:
    QList<QPixmap> FImages;
};

// The desktop's icons for files, in the large size.
class TSystemImageList {
public:
    int Width() const { return 32; }
    int Height() const { return 32; }
    QIcon IconOf(const QString& AFileName) const;

private:
    QFileIconProvider FProvider;
};

// Holder of the image lists that other windows' tool bars share; never shown.
class TIconsForm : public QWidget {
    Q_OBJECT

public:
    TIconsForm();

    TSystemImageList sil32;
    TPngImageList pilVideoCap{24, 24};
    TPngImageList pilBoard{30, 30};
    QPixmap tbBackground;
};

// The holder made at start; null before it and after the program's end.
TIconsForm* IconsForm();
void CreateIconsForm();
void FreeIconsForm();
