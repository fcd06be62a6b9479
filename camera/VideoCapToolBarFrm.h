#pragma once

#include "BaseNoActivateFrm.h"

class QMenu;
class QToolButton;
class TVideoCapForm;

// A side tool bar of the camera window: devices, formats, turns, mirrors, zoom and close, bound to the
// window's menus and actions. It never takes the focus and stays above its window.
class TVideoCapToolBarForm : public TBaseNoActivateForm {
    Q_OBJECT

public:
    explicit TVideoCapToolBarForm(TVideoCapForm* AOwner);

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
    TVideoCapForm* FOwner;
};
