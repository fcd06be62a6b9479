/*
 * A side tool bar for the camera window. The constructor builds a framed-less tool window holding
 * a vertical column of nine buttons. Create then takes the owner's menus and actions from the
 * TVideoCapBarActions it was given, binds the command buttons to those actions, and sets the
 * window's opacity and size. The device and format buttons pop up the owner's menus, so Create
 * must run before they are clicked.
 */
#include "VideoCapToolBarFrm.h"

#include "IconsFrm.h"
#include "VeloraControls.h"
#include "VeloraInfos.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

TVideoCapToolBarForm::TVideoCapToolBarForm(QWidget* AOwner, const TVideoCapBarActions& AActions)
    : TBaseNoActivateForm(AOwner), FActions(AActions)
{
    setObjectName(QStringLiteral("VideoCapToolBarForm"));
    // A tool window of the camera window: above it, without a frame or a task-bar entry.
    setParent(AOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    // Showing the bar leaves the camera window active.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The background brush applies only when the icon form supplies one. Auto-fill is what makes
    // the palette's window brush get painted.
    if (IconsForm() && !IconsForm()->tbBackground.isNull()) {
        QPalette Background = palette();
        Background.setBrush(QPalette::Window, IconsForm()->tbBackground);
        setPalette(Background);
        setAutoFillBackground(true);
    }
    // A column of buttons rather than a QToolBar, which would fold the last ones into an extension menu.
    tbToolBar = new QWidget(this);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    auto* Buttons = new QVBoxLayout(tbToolBar);
    Buttons->setContentsMargins(2, 2, 2, 2);
    Buttons->setSpacing(0);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(tbToolBar);

    // Buttons are stacked in call order, top to bottom. Each has a 24-pixel icon, is at least 40
    // by 40, and never takes the focus.
    auto Button = [this, Buttons](QToolButton*& AButton, const char* AName) {
        AButton = new QToolButton(tbToolBar);
        AButton->setObjectName(QString::fromLatin1(AName));
        AButton->setStyle(TMySpTBXItemStyle::Instance());
        AButton->setAutoRaise(true);
        AButton->setIconSize(QSize(24, 24));
        AButton->setMinimumSize(40, 40);
        AButton->setFocusPolicy(Qt::NoFocus);
        Buttons->addWidget(AButton);
    };
    Button(btnDevices, "btnDevices");
    Button(btnFormats, "btnFormats");
    Button(btnRotateLeft, "btnRotateLeft");
    Button(btnRotateRight, "btnRotateRight");
    Button(btnFlipHorz, "btnFlipHorz");
    Button(btnFlipVert, "btnFlipVert");
    Button(btnZoomIn, "btnZoomIn");
    Button(btnZoomOut, "btnZoomOut");
    Button(btnClose, "btnClose");
    // These two buttons follow no action, so their text, tooltip and icon are set here directly.
    btnDevices->setText(QStringLiteral(u"设备"));
    btnDevices->setToolTip(btnDevices->text());
    btnFormats->setText(QStringLiteral(u"格式"));
    btnFormats->setToolTip(btnFormats->text());
    if (IconsForm()) {
        btnDevices->setIcon(IconsForm()->pilVideoCap.Icons(6));
        btnFormats->setIcon(IconsForm()->pilVideoCap.Icons(9));
    }
    connect(btnDevices, &QToolButton::clicked, this, &TVideoCapToolBarForm::btnDevicesClick);
    connect(btnFormats, &QToolButton::clicked, this, &TVideoCapToolBarForm::btnFormatsClick);
}

void TVideoCapToolBarForm::Create()
{
    TBaseNoActivateForm::Create();
    // The stored alpha runs from 0 to 255 and is scaled to Qt's 0 to 1 opacity; for example, 255
    // gives a fully opaque bar.
    setWindowOpacity(AppInfo().GetSettingsInfo()->GetGeneralSettings()->GetToolBarAlphaValue() / 255.0);
    ppDevices = FActions.Devices;
    ppFormats = FActions.Formats;
    // Text, image, enabled and checked state follow the window's actions.
    btnRotateLeft->setDefaultAction(FActions.RotateLeft);
    btnRotateRight->setDefaultAction(FActions.RotateRight);
    btnFlipHorz->setDefaultAction(FActions.FlipHorz);
    btnFlipVert->setDefaultAction(FActions.FlipVert);
    btnZoomIn->setDefaultAction(FActions.ZoomIn);
    btnZoomOut->setDefaultAction(FActions.ZoomOut);
    btnClose->setDefaultAction(FActions.Close);
    // The width comes from the button column's own size hint, while the height is fixed.
    resize(tbToolBar->sizeHint().width(), 364);
}

void TVideoCapToolBarForm::btnDevicesClick()
{
    // The menu opens just under the button; popup needs a screen position, hence the mapping to
    // global coordinates.
    ppDevices->popup(btnDevices->mapToGlobal(btnDevices->rect().bottomLeft()));
}

void TVideoCapToolBarForm::btnFormatsClick()
{
    ppFormats->popup(btnFormats->mapToGlobal(btnFormats->rect().bottomLeft()));
}
