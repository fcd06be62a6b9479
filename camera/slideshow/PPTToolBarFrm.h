#pragma once

#include "BaseNoActivateFrm.h"
#include "GPTypes.h"
#include "WBTools.h"

#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QSize>

class QAction;
class QLabel;
class QTimer;
class QToolBar;
class QToolButton;

// What the slide-show bars need of the program around them.
class IPPTToolBarHost {
public:
    virtual ~IPPTToolBarHost() = default;
    // The application object's target is the slide show.
    virtual bool IsSlideShowTarget() const = 0;
    // The tool bars' opacity setting.
    virtual uchar ToolBarAlphaValue() const = 0;
    // The shared tool-bar images (pilBoard) and background (tbBackground).
    virtual QIcon BoardImage(int AIndex) const = 0;
    virtual QPixmap ToolBarBackground() const = 0;
};

// A small translucent bar at the left or right screen edge while the slide show is the ring's target:
// first, previous and next slide, and the tool and pen colour that the ring sets for the show. It never
// takes the focus. Shown and hidden by its own check timer.
class TPPTToolBarForm : public TBaseNoActivateForm {
    Q_OBJECT

public:
    TPPTToolBarForm(QObject* AOwner, quint8 ASide, IPPTToolBarHost* AHost);

    // The tool last set or mirrored from the show (a TWBTool): wtSelect, wtPaiPen or wtEraser.
    quint8 Tool = wtSelect;
    // 0 the left screen edge, 1 the right one.
    quint8 Side = 0;
    // The show's pen colour, ARGB.
    TGPColor PenColor = 0;

    QToolBar* tbToolBar;
    QToolButton* btnFormats;
    QToolButton* btnDevices;
    QToolButton* btnRotateLeft;
    QAction* acPageHome;
    QAction* acPagePrev;
    QAction* acPageDown;
    QTimer* tmCheck;

    // Shows the bar at its edge while the slide show is the target, reading the show's pointer and colour
    // as it appears; hides it otherwise.
    void CheckSlideShow();
    // wtSelect the arrow, wtPaiPen the pen, wtEraser the eraser; other tools change nothing in the show.
    void SetTool(quint8 ATool);
    void SetPenColor(TGPColor AColor);

    // Where a bar of ABar's size stands on a screen of AScreen's size: at the side's edge, centred
    // vertically; an unknown side keeps the left it has (ACurrent).
    static QPoint Placement(QSize AScreen, QSize ABar, quint8 ASide, QPoint ACurrent);

protected:
    void Create() override;
    void Translate() override;

private:
    IPPTToolBarHost* FHost;
    QLabel* FBackground;

    void MirrorShow();
};
