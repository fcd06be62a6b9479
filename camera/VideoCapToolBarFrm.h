#pragma once

#include "BaseNoActivateFrm.h"

class QAction;
class QMenu;
class QToolButton;

// What a camera tool bar shows of its window: the device and format menus and the commands.
struct TVideoCapBarActions {
    QMenu* Devices = nullptr;
    QMenu* Formats = nullptr;
    QAction* RotateLeft = nullptr;
    QAction* RotateRight = nullptr;
    QAction* FlipHorz = nullptr;
    QAction* FlipVert = nullptr;
    QAction* ZoomIn = nullptr;
    QAction* ZoomOut = nullptr;
    QAction* Close = nullptr;
};

// A side tool bar of the camera window: devices, formats, turns, mirrors, zoom and close, bound to the
// window's menus and actions. It never takes the focus and stays above its window.
class TVideoCapToolBarForm : public TBaseNoActivateForm {
    Q_OBJECT

public:
    TVideoCapToolBarForm(QWidget* AOwner, const TVideoCapBarActions& AActions);

    QWidget* tbToolBar = nullptr;
    QToolButton* btnDevices = nullptr;
    QToolButton* btnFormats = nullptr;
    QToolButton* btnRotateLeft = nullptr;
    QToolButton* btnRotateRight = nullptr;
    QToolButton* btnFlipHorz = nullptr;
    QToolButton* btnFlipVert = nullptr;
    QToolButton* btnZoomIn = nullptr;
    QToolButton* btnZoomOut = nullptr;
    QToolButton* btnClose = nullptr;
    // The owner's device and format menus.
    QMenu* ppDevices = nullptr;
    QMenu* ppFormats = nullptr;

    void btnDevicesClick();
    void btnFormatsClick();

protected:
    void Create() override;

private:
    TVideoCapBarActions FActions;
};
