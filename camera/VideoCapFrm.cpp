/*
 * Runs the camera window: it lists the capture devices and, for the chosen one, a menu of formats,
 * then starts the stream into a TMyVideoRenderer whose window fills the video panel. The window's
 * first exposure starts a timer, whose tick clicks the stored device; a device click stops the
 * capture, rebuilds the format menu and starts again. While a start waits on the driver, the
 * FStarting and FAfterStart flags put any stop or restart asked for meanwhile off until the start
 * ends. FStreamNumber tags each start, so a device-lost report from an older stream is ignored.
 * Rotation, flips and zoom are stored in the settings and saved on each change, snapshots are
 * saved as PNG files, and two tool bars are kept at the window's left and right edges.
 */
#include "VideoCapFrm.h"

#include "AtomicFile.h"
#include "CaptureDevices.h"
#include "IconsFrm.h"
#include "MyVideoRenderer.h"
#include "QVBitmap.h"
#include "QVVclUtils.h"
#include "QVWinfn.h"
#include "VeloraControls.h"
#include "VeloraInfos.h"
#include "Velorafn.h"
#include "VelorafnBoard.h"
#include "VideoCapToolBarFrm.h"
#include "WBFileCommands.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <utility>

namespace {

// Every change made through this object is written out by SaveSettings.
TVideoCapInfo& Settings()
{
    return *AppInfo().GetVideoCapInfo();
}

// Quarter turns as stored, brought into 0..3.
quint8 StoredRotateAngle()
{
    // A stored -1 gives ((-1 % 4) + 4) % 4 = 3, and 5 gives 1.
    return quint8(((Settings().GetRotateAngle() % 4) + 4) % 4);
}

// The stored zoom within the window's range; a value that is no number counts as 1.
float StoredZoomRate()
{
    const float Zoom = Settings().GetZoomRate();
    // 0.5 gives 1 and 9 gives 8.
    return std::isnan(Zoom) ? 1.0f : std::clamp(Zoom, 1.0f, 8.0f);
}

} // namespace

// Keeps one entry for each width and height. A later format of the same size replaces the entry's
// index, FourCC, bits and cost only when its cost is lower, or when the cost is equal and it has
// fewer bits. For example, with an entry of cost 1 and 24 bits, a format of cost 1 and 16 bits
// replaces it, while one of cost 2 does not.
void TVideoFormatInfoList::AddFormat(int AIndex, int AWidth, int AHeight, int ABitCount, const QString& AFourCC,
                                     int ACost)
{
    TVideoFormatInfo* Info = nullptr;
    for (int I = 0; I < Count() && !Info; ++I)
        if (GetItem(I)->Width == AWidth && GetItem(I)->Height == AHeight)
            Info = GetItem(I);
    if (!Info) {
        Info = new TVideoFormatInfo;
        Info->Width = AWidth;
        Info->Height = AHeight;
        Add(Info);
    } else if (std::pair(ACost, ABitCount) >= std::pair(Info->Cost, Info->BitCount)) {
        // On equal terms the first stays.
        return;
    }
    // A new entry is filled here too.
    Info->Index = AIndex;
    Info->FourCC = AFourCC;
    Info->BitCount = ABitCount;
    Info->Cost = ACost;
}

void TVideoFormatInfoList::SortFormats()
{
    // The order is FourCC name without regard to case, then width, height and bit count, each
    // ascending.
    Sort([](TXmlObjectList*, TXmlBaseObject* A, TXmlBaseObject* B) {
        const auto* X = static_cast<TVideoFormatInfo*>(A);
        const auto* Y = static_cast<TVideoFormatInfo*>(B);
        if (const int Text = QString::compare(X->FourCC, Y->FourCC, Qt::CaseInsensitive))
            return Text;
        if (X->Width != Y->Width)
            return X->Width < Y->Width ? -1 : 1;
        if (X->Height != Y->Height)
            return X->Height < Y->Height ? -1 : 1;
        return X->BitCount < Y->BitCount ? -1 : X->BitCount > Y->BitCount ? 1 : 0;
    });
}

// Static and replaceable; ListDevices takes the device list only from it, and Today gives the date
// in snapshot names.
std::function<std::vector<std::unique_ptr<ICaptureDevice>>()> TVideoCapForm::DeviceLister = [] {
    return ListCaptureDevices();
};
std::function<QDate()> TVideoCapForm::Today = [] { return QDate::currentDate(); };

TVideoCapForm::TVideoCapForm(QObject* AOwner) : TBaseForm(AOwner)
{
    setObjectName(QStringLiteral("VideoCapForm"));
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral(u"展台"));
    resize(1149, 562);
    SetPosition(poScreenCenter);

    pnlVideo = new QWidget(this);
    pnlVideo->setObjectName(QStringLiteral("pnlVideo"));
    // The filter sees the panel's resizes, which fit the renderer's window and the state label to
    // it.
    pnlVideo->installEventFilter(this);
    SpTBXToolbar1 = new QToolBar(this);
    SpTBXToolbar1->setObjectName(QStringLiteral("SpTBXToolbar1"));
    SpTBXToolbar1->setStyle(TMySpTBXItemStyle::Instance());
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(pnlVideo, 1);
    Layout->addWidget(SpTBXToolbar1);
    // The bottom tool bar's commands stay reachable through their actions; the bar itself is never shown.
    SpTBXToolbar1->setVisible(false);

    lblVideoState = new QLabel(pnlVideo);
    lblVideoState->setObjectName(QStringLiteral("lblVideoState"));
    lblVideoState->setAlignment(Qt::AlignCenter);
    lblVideoState->setWordWrap(true);
    lblVideoState->setStyleSheet(QStringLiteral("color: white; font-size: 20px;"));
    lblVideoState->hide();

    // The window manager may keep a bar unmapped that was shown while it was still giving the window back
    // from its minimised state; such a bar is mapped again.
    auto* BarWatch = new QTimer(this);
    BarWatch->setInterval(500);
    connect(BarWatch, &QTimer::timeout, this, &TVideoCapForm::RemapLostToolBars);
    BarWatch->start();
    // It fires once: tmStartTimer stops it first, and it is started only on the window's first
    // exposure.
    tmStart = new QTimer(this);
    tmStart->setInterval(50);
    connect(tmStart, &QTimer::timeout, this, &TVideoCapForm::tmStartTimer);
    CreateActions();
}

TVideoCapForm::~TVideoCapForm()
{
    // The capture ends before the bars are deleted; each slot is left null.
    StopCapture();
    for (TVideoCapToolBarForm*& Bar : ToolBars) {
        delete Bar;
        Bar = nullptr;
    }
}

void TVideoCapForm::CreateActions()
{
    // Without the icons form, or for an index past the end of the list, the action has no icon.
    const TPngImageList* Images = IconsForm() ? &IconsForm()->pilVideoCap : nullptr;
    auto Action = [&](QAction*& AAction, const char* AName, const QString& ACaption, int AImage,
                      void (TVideoCapForm::*AExecute)()) {
        AAction = new QAction(ACaption, this);
        AAction->setObjectName(QString::fromLatin1(AName));
        if (Images && AImage < Images->Count())
            AAction->setIcon(Images->Icons(AImage));
        if (AExecute)
            connect(AAction, &QAction::triggered, this, AExecute);
    };
    Action(acRotateLeft, "acRotateLeft", QStringLiteral(u"左旋"), 0, &TVideoCapForm::acRotateLeftExecute);
    Action(acRotateRight, "acRotateRight", QStringLiteral(u"右旋"), 1, &TVideoCapForm::acRotateRightExecute);
    Action(acFlipHorz, "acFlipHorz", QStringLiteral(u"水平翻转"), 2, &TVideoCapForm::acFlipHorzExecute);
    Action(acFlipVert, "acFlipVert", QStringLiteral(u"垂直翻转"), 3, &TVideoCapForm::acFlipVertExecute);
    Action(acZoomIn, "acZoomIn", QStringLiteral(u"放大"), 4, &TVideoCapForm::acZoomInExecute);
    Action(acZoomOut, "acZoomOut", QStringLiteral(u"缩小"), 5, &TVideoCapForm::acZoomOutExecute);
    Action(acSnapshot, "acSnapshot", QStringLiteral(u"抓图"), 6, &TVideoCapForm::acSnapshotExecute);
    // These two have no handler of their own; Minimize hides the window instead of minimising it.
    Action(acClose, "acClose", QStringLiteral(u"退出"), 8, nullptr);
    Action(acMinimize, "acMinimize", QStringLiteral(u"最小化"), 10, nullptr);
    connect(acClose, &QAction::triggered, this, &QWidget::close);
    connect(acMinimize, &QAction::triggered, this, &QWidget::hide);
    acFlipHorz->setCheckable(true);
    acFlipVert->setCheckable(true);

    mmVideoDevices = new QMenu(QStringLiteral(u"视频设备"), this);
    mmVideoDevices->setObjectName(QStringLiteral("mmVideoDevices"));
    mmVideoFormats = new QMenu(QStringLiteral(u"视频格式"), this);
    mmVideoFormats->setObjectName(QStringLiteral("mmVideoFormats"));
    for (QMenu* Menu : {mmVideoDevices, mmVideoFormats})
        Menu->setStyle(TMySpTBXItemStyle::Instance());
    connect(mmVideoDevices, &QMenu::aboutToShow, this, [this] {
        // A camera plugged in since shows up, unless one streams (its device object must stay).
        if (!FStreaming)
            ListDevices();
        CheckTags(mmVideoDevices, Settings().GetDeviceIndex());
    });
    connect(mmVideoFormats, &QMenu::aboutToShow, this, [this] { CheckTags(mmVideoFormats, Settings().GetFormatIndex()); });

    lblDecBrightness = new QLabel(QStringLiteral(u"变暗"), this);
    trbBrightness = new QSlider(Qt::Horizontal, this);
    trbBrightness->setObjectName(QStringLiteral("trbBrightness"));
    trbBrightness->setFixedSize(64, 24);
    trbBrightness->setTickPosition(QSlider::NoTicks);
    lblIncBrightness = new QLabel(QStringLiteral(u"变亮"), this);
    // SetupBrightness blocks this signal while it sets the range, so only user moves reach the
    // device.
    connect(trbBrightness, &QSlider::valueChanged, this, &TVideoCapForm::trbBrightnessChange);

    SpTBXToolbar1->addAction(mmVideoDevices->menuAction());
    SpTBXToolbar1->addAction(mmVideoFormats->menuAction());
    SpTBXToolbar1->addSeparator();
    SpTBXToolbar1->addWidget(lblDecBrightness);
    SpTBXToolbar1->addWidget(trbBrightness);
    SpTBXToolbar1->addWidget(lblIncBrightness);
    SpTBXToolbar1->addSeparator();
    SpTBXToolbar1->addActions({acRotateLeft, acRotateRight, acFlipHorz, acFlipVert});
    SpTBXToolbar1->addSeparator();
    SpTBXToolbar1->addActions({acZoomIn, acZoomOut});
    SpTBXToolbar1->addSeparator();
    SpTBXToolbar1->addAction(acSnapshot);
    SpTBXToolbar1->addSeparator();
    SpTBXToolbar1->addActions({acMinimize, acClose});
}

void TVideoCapForm::Translate()
{
    ResVideoCapCaption = QStringLiteral(u"实物展台");
    ResOpenDeviceFailureFmt =
        QStringLiteral(u"启动摄像头 %s 失败！请检查驱动程序是否正确，或者有别的应用程序在占用此设备。");
    ResSnapSaveToFileFmt = QStringLiteral(u"抓图已保存到文件: %s");
    ResSnapSaveFailedFmt = QStringLiteral(u"抓图无法保存到文件: %s");
    ResBits = QStringLiteral(u"位");
    ResStartMark = QStringLiteral(u"开始笔标注");
    ResStopMark = QStringLiteral(u"取消笔标注");
    ResNoDevice = QStringLiteral(u"没有找到摄像头。请连接摄像头，然后在“设备”菜单中选择它。");
    ResStartingDevice = QStringLiteral(u"正在启动摄像头，请稍候……");
    TBaseForm::Translate();
    UpdateCaption();
}

void TVideoCapForm::Create()
{
    TBaseForm::Create();
    ListDevices();
    QPalette Black = pnlVideo->palette();
    Black.setColor(QPalette::Window, Qt::black);
    pnlVideo->setPalette(Black);
    pnlVideo->setAutoFillBackground(true);
    TQVVclfn::SetDoubleBuffered(this);
    // Both bars get the same actions and menus, so their state follows the form's.
    const TVideoCapBarActions Actions{.Devices = mmVideoDevices,
                                      .Formats = mmVideoFormats,
                                      .RotateLeft = acRotateLeft,
                                      .RotateRight = acRotateRight,
                                      .FlipHorz = acFlipHorz,
                                      .FlipVert = acFlipVert,
                                      .ZoomIn = acZoomIn,
                                      .ZoomOut = acZoomOut,
                                      .Close = acClose};
    for (TVideoCapToolBarForm*& Bar : ToolBars)
        Bar = QVCreate<TVideoCapToolBarForm>(this, Actions);
    setWindowState(Qt::WindowMaximized);
    UpdateActions();
}

void TVideoCapForm::ListDevices()
{
    // The old device objects are released here, and the menu tag of each item is its index in
    // DevEnum.
    DevEnum = DeviceLister();
    mmVideoDevices->clear();
    for (int I = 0; I < int(DevEnum.size()); ++I) {
        QAction* Item = mmVideoDevices->addAction(DevEnum[size_t(I)]->Name());
        Item->setData(I);
        Item->setCheckable(true);
        connect(Item, &QAction::triggered, this, [this, Item] { DeviceItemClick(Item); });
    }
    // An empty list also sets index 0, for which CurrentDevice gives null.
    if (Settings().GetDeviceIndex() < 0 || Settings().GetDeviceIndex() >= int(DevEnum.size()))
        Settings().SetDeviceIndex(0);
    if (DevEnum.empty())
        ShowVideoState(ResNoDevice);
}

void TVideoCapForm::ShowVideoState(const QString& AText)
{
    lblVideoState->setText(AText);
    // Empty text hides the label; it keeps 40 pixels free on each side of the panel.
    lblVideoState->setGeometry(pnlVideo->rect().adjusted(40, 0, -40, 0));
    lblVideoState->setVisible(!AText.isEmpty());
    // Above the renderer's window, which shares the panel.
    lblVideoState->raise();
}

void TVideoCapForm::ShowStartFailure()
{
    const QString Text = TVelorafn::FormatText(ResOpenDeviceFailureFmt, DeviceName);
    ShowVideoState(Text);
    TQVVclfn::ShowInfo(this, Text);
}

void TVideoCapForm::showEvent(QShowEvent* AEvent)
{
    TBaseForm::showEvent(AEvent);
    // The window handle is filtered for its first exposure, which starts the capture.
    if (!FirstShown)
        windowHandle()->installEventFilter(this);
    PlaceToolBars();
}

void TVideoCapForm::hideEvent(QHideEvent* AEvent)
{
    TBaseForm::hideEvent(AEvent);
    PlaceToolBars();
}

void TVideoCapForm::resizeEvent(QResizeEvent* AEvent)
{
    TBaseForm::resizeEvent(AEvent);
    PlaceToolBars();
}

void TVideoCapForm::moveEvent(QMoveEvent* AEvent)
{
    TBaseForm::moveEvent(AEvent);
    PlaceToolBars();
}

bool TVideoCapForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == windowHandle() && AEvent->type() == QEvent::Expose) {
        // The window shows first, black, and the camera and the bars come behind it: the exposure paints once
        // this filter lets it pass.
        if (!FirstShown && windowHandle()->isExposed()) {
            FirstShown = true;
            tmStart->start();
        }
        // Queued, so the bars are placed after this exposure has been handled.
        QMetaObject::invokeMethod(this, &TVideoCapForm::PlaceToolBars, Qt::QueuedConnection);
    }
    if (AWatched == pnlVideo && AEvent->type() == QEvent::Resize) {
        SetupVideoWindow();
        lblVideoState->setGeometry(pnlVideo->rect().adjusted(40, 0, -40, 0));
    }
    return TBaseForm::eventFilter(AWatched, AEvent);
}

void TVideoCapForm::changeEvent(QEvent* AEvent)
{
    TBaseForm::changeEvent(AEvent);
    if (AEvent->type() == QEvent::WindowStateChange)
        PlaceToolBars();
}

void TVideoCapForm::tmStartTimer()
{
    tmStart->stop();
    const QList<QAction*> Items = mmVideoDevices->actions();
    // The stored index picks the item; out of range, value falls back to the first.
    if (!Items.isEmpty())
        DeviceItemClick(Items.value(Settings().GetDeviceIndex(), Items.first()));
}

ICaptureDevice* TVideoCapForm::CurrentDevice() const
{
    const int Index = Settings().GetDeviceIndex();
    // Null for an empty list or an index out of range.
    return Index >= 0 && Index < int(DevEnum.size()) ? DevEnum[size_t(Index)].get() : nullptr;
}

void TVideoCapForm::SaveSettings()
{
    AppInfo().Save();
}

void TVideoCapForm::DeviceItemClick(QAction* AItem)
{
    // The index is stored first, because BuildFormatMenu and the start read the device through it.
    Settings().SetDeviceIndex(AItem->data().toInt());
    SaveSettings();
    DeviceName = AItem->text();
    StopCapture();
    // The start takes its format from this menu, so the menu must be rebuilt for the new device
    // first.
    BuildFormatMenu();
    StartCapture();
}

void TVideoCapForm::FormatItemClick(QAction* AItem)
{
    StopCapture();
    Settings().SetFormatIndex(AItem->data().toInt());
    SaveSettings();
    StartCapture();
}

void TVideoCapForm::BuildFormatMenu()
{
    // Each item's tag is an index into MediaTypes, not a row of the menu.
    mmVideoFormats->clear();
    ICaptureDevice* Device = CurrentDevice();
    if (!Device)
        return;
    MediaTypes = Device->Formats();
    TVideoFormatInfoList Formats;
    for (int I = 0; I < int(MediaTypes.size()); ++I) {
        const TCaptureFormat& Type = MediaTypes[size_t(I)];
        // A format the renderer cannot show would only fail when chosen.
        if (const int Cost = ShowCost(Type.FourCC); Cost >= 0)
            Formats.AddFormat(I, Type.Width, Type.Height, Type.BitCount, CompressionName(Type.FourCC), Cost);
    }
    Formats.SortFormats();
    for (int I = 0; I < Formats.Count(); ++I) {
        const TVideoFormatInfo* Info = Formats.GetItem(I);
        QAction* Item = mmVideoFormats->addAction(QStringLiteral("%1 x %2").arg(Info->Width).arg(Info->Height));
        Item->setData(Info->Index);
        Item->setCheckable(true);
        connect(Item, &QAction::triggered, this, [this, Item] { FormatItemClick(Item); });
    }
    // Not saved: the clamp to an empty list gives -1.
    Settings().SetFormatIndex(std::min(std::max(Settings().GetFormatIndex(), 0), int(MediaTypes.size()) - 1));
}

void TVideoCapForm::StopCapture()
{
    // The start in progress holds the renderer: it is stopped once the start has ended.
    if (FStarting) {
        FAfterStart = asStop;
        return;
    }
    // The stream's frame callback holds a raw pointer to the renderer, so the stream is stopped
    // before the renderer is released.
    if (FStreaming)
        FStreaming->Stop();
    FStreaming = nullptr;
    if (FRenderer)
        FRenderer->Inactive();
    FRenderer.reset();
    // Running is cleared even when nothing ran, which keeps the action states in line.
    Running = false;
}

void TVideoCapForm::StartCapture()
{
    // A menu clicked while the device starts asks for a start of its own, made once this one has ended.
    if (FStarting) {
        FAfterStart = asRestart;
        return;
    }
    StartCaptureNow();
    // A format click during the start calls StopCapture, which sets asStop, then StartCapture,
    // which sets asRestart over it; once the start returns, this loop makes one more start, which
    // stops the first stream itself.
    while (FAfterStart != asNothing) {
        const TAfterStart Then = std::exchange(FAfterStart, asNothing);
        if (Then == asRestart)
            StartCaptureNow();
        else
            StopCapture();
    }
}

void TVideoCapForm::StartCaptureNow()
{
    StopCapture();
    ICaptureDevice* Device = CurrentDevice();
    // Only a format of the menu is asked for; any other stored index means the menu's first one.
    const QList<QAction*> Items = mmVideoFormats->actions();
    bool Listed = false;
    for (const QAction* Item : Items)
        Listed |= Item->data().toInt() == Settings().GetFormatIndex();
    if (!Listed && !Items.isEmpty())
        Settings().SetFormatIndex(Items.first()->data().toInt());
    const int Index = Settings().GetFormatIndex();
    const bool HasFormat = Index >= 0 && Index < int(MediaTypes.size());

    // The renderer is made even with no device or format; a failed start releases it below.
    FRenderer = std::make_unique<TMyVideoRenderer>();
    TMyVideoRenderer* Renderer = FRenderer.get();
    // SetupVideoWindow does nothing until the renderer reports a connection, so the format comes
    // first.
    if (HasFormat)
        Renderer->SetMediaType(MediaTypes[size_t(Index)]);
    SetupVideoWindow();
    Renderer->SetRotateAngle(StoredRotateAngle());
    Renderer->SetFlipHorz(Settings().GetFlipHorz());
    Renderer->SetFlipVert(Settings().GetFlipVert());
    Renderer->SetZoomRate(StoredZoomRate());
    // The renderer's board controller takes the board's pen settings; tool 0 starts the camera
    // without marking.
    TVelorafnBoard::ApplyCanvasInfo(Renderer->GetController(), AppInfo().GetWBCanvasInfo());
    Renderer->SetTool(0);

    bool Started = false;
    // The renderer is asked about the pixel layout the FourCC is shown as, not about the FourCC
    // itself.
    if (Device && HasFormat && TMyVideoRenderer::CheckMediaType(RenderedPixelFormat(MediaTypes[size_t(Index)].FourCC))) {
        const TCaptureFormat Format = MediaTypes[size_t(Index)];
        // The number goes into the loss callback, so that DeviceLost can tell this stream from
        // later ones.
        const int Stream = ++FStreamNumber;
        // Opening the device, agreeing on the format and starting the stream may take a driver long: the
        // windows go on painting meanwhile.
        FStarting = true;
        FLostWhileStarting = false;
        TWBFileCommands::RunAnswering(this, ResStartingDevice, [&] {
            Started = Device->Start(
                Format, [Renderer](const TCaptureFrame& AFrame) { Renderer->DoRenderSample(AFrame); },
                [this, Stream] {
                    // The report may come from another thread; it is queued to the form's thread
                    // with its stream number.
                    QMetaObject::invokeMethod(this, [this, Stream] { DeviceLost(Stream); }, Qt::QueuedConnection);
                });
        });
        FStarting = false;
    }
    if (!Started) {
        // The failure message is shown whatever part was missing: device, format, layout or the
        // start itself.
        FRenderer.reset();
        Running = false;
        BrightnessAvailable = false;
        UpdateActions();
        ShowStartFailure();
        return;
    }
    FStreaming = Device;
    // The format the device connected with replaces the one asked for, and the window is fitted
    // again to it.
    Renderer->SetMediaType(Device->ConnectedFormat());
    SetupVideoWindow();
    Renderer->Active();
    SetupBrightness();
    UpdateCaption();
    ShowVideoState({});
    Running = true;
    UpdateActions();
    // A loss reported during the start found Running false and only set the flag; it is handled
    // now.
    if (FLostWhileStarting)
        DeviceLost(FStreamNumber);
}

void TVideoCapForm::DeviceLost(int AStream)
{
    // A report of an earlier stream comes too late to concern the running one.
    if (AStream != FStreamNumber)
        return;
    if (FStarting)
        FLostWhileStarting = true;
    if (!Running)
        return;
    // The device keeps its place in the menu; the failure message asks for a check of the driver.
    StopCapture();
    BrightnessAvailable = false;
    UpdateActions();
    ShowStartFailure();
}

void TVideoCapForm::SetupVideoWindow()
{
    if (!FRenderer || !FRenderer->IsConnected())
        return;
    // The renderer's window becomes a child of the panel and covers it from 0,0.
    FRenderer->put_Owner(pnlVideo);
    FRenderer->put_Left(0);
    FRenderer->put_Top(0);
    FRenderer->put_Width(pnlVideo->width());
    FRenderer->put_Height(pnlVideo->height());
    // No frame: of the rest only the child bit stays.
    long Style = 0;
    FRenderer->get_WindowStyle(Style);
    FRenderer->put_WindowStyle(Style & ~(WS_CAPTION | WS_DLGFRAME) & WS_CHILD);
    FRenderer->put_Visible(OATRUE);
}

void TVideoCapForm::SetupBrightness()
{
    const QSignalBlocker Blocker(trbBrightness);
    int Min = 0, Max = 0, Step = 0, Value = 0;
    ICaptureDevice* Device = FStreaming;
    // Both the range and the current value must be read, or the slider stays disabled.
    BrightnessAvailable = Device && Device->GetBrightnessRange(Min, Max, Step) && Device->GetBrightness(Value);
    if (!BrightnessAvailable)
        return;
    trbBrightness->setRange(Min, Max);
    // A step of 0 gives a page step of 1.
    trbBrightness->setPageStep(std::max(Step, 1));
    trbBrightness->setValue(Value);
}

void TVideoCapForm::trbBrightnessChange()
{
    // Ignored while no stream runs or the device gave no brightness.
    if (FStreaming && BrightnessAvailable)
        FStreaming->SetBrightness(trbBrightness->value());
}

void TVideoCapForm::CheckTags(QMenu* AMenu, int ATag)
{
    for (QAction* Item : AMenu->actions())
        Item->setChecked(Item->data().toInt() == ATag);
}

void TVideoCapForm::UpdateCaption()
{
    QString Caption = ResVideoCapCaption;
    for (QMenu* Menu : {mmVideoDevices, mmVideoFormats}) {
        // The checked device and format add their item texts; a tag with no item adds nothing.
        const int Tag = Menu == mmVideoDevices ? Settings().GetDeviceIndex() : Settings().GetFormatIndex();
        for (const QAction* Item : Menu->actions())
            if (Item->data().toInt() == Tag) {
                Caption += u' ' + Item->text();
                break;
            }
    }
    // A zoom of 1.2 adds 120%.
    Caption += QStringLiteral(" %1%").arg(int(std::nearbyint(double(StoredZoomRate()) * 100)));
    setWindowTitle(Caption);
}

void TVideoCapForm::UpdateActions()
{
    const bool Brightness = Running && BrightnessAvailable;
    lblDecBrightness->setEnabled(Brightness);
    trbBrightness->setEnabled(Brightness);
    lblIncBrightness->setEnabled(Brightness);
    for (QAction* Action : {acRotateLeft, acRotateRight, acFlipHorz, acFlipVert, acSnapshot})
        Action->setEnabled(Running);
    acFlipHorz->setChecked(Settings().GetFlipHorz());
    acFlipVert->setChecked(Settings().GetFlipVert());
    // The zoom buttons stop at the range 1 to 8 that StoredZoomRate keeps.
    acZoomIn->setEnabled(Running && StoredZoomRate() < 8.0f);
    acZoomOut->setEnabled(Running && StoredZoomRate() > 1.0f);
}

void TVideoCapForm::acRotateLeftExecute()
{
    if (!FRenderer)
        return;
    // Adding 3 modulo 4 is one quarter turn back: 0 becomes 3, and 2 becomes 1.
    Settings().SetRotateAngle((StoredRotateAngle() + 3) % 4);
    SaveSettings();
    FRenderer->SetRotateAngle(StoredRotateAngle());
    UpdateActions();
}

void TVideoCapForm::acRotateRightExecute()
{
    if (!FRenderer)
        return;
    Settings().SetRotateAngle((StoredRotateAngle() + 1) % 4);
    SaveSettings();
    FRenderer->SetRotateAngle(StoredRotateAngle());
    UpdateActions();
}

void TVideoCapForm::acFlipHorzExecute()
{
    if (!FRenderer)
        return;
    Settings().SetFlipHorz(!Settings().GetFlipHorz());
    SaveSettings();
    FRenderer->SetFlipHorz(Settings().GetFlipHorz());
    UpdateActions();
}

void TVideoCapForm::acFlipVertExecute()
{
    if (!FRenderer)
        return;
    Settings().SetFlipVert(!Settings().GetFlipVert());
    SaveSettings();
    FRenderer->SetFlipVert(Settings().GetFlipVert());
    UpdateActions();
}

void TVideoCapForm::acZoomInExecute()
{
    if (!FRenderer)
        return;
    // The step is added in extended precision and the sum kept as a 32-bit float.
    Settings().SetZoomRate(float(std::min(8.0L, (long double)(StoredZoomRate()) + 0.2L)));
    SaveSettings();
    FRenderer->SetZoomRate(StoredZoomRate());
    UpdateCaption();
    UpdateActions();
}

void TVideoCapForm::acZoomOutExecute()
{
    if (!FRenderer)
        return;
    Settings().SetZoomRate(float(std::max(1.0L, (long double)(StoredZoomRate()) - 0.2L)));
    SaveSettings();
    FRenderer->SetZoomRate(StoredZoomRate());
    UpdateCaption();
    UpdateActions();
}

// Tries folder, date and a number from 1 up to 99999, and takes the first name that can be newly
// created. The folder must end with a separator, as it is joined with no separator in between. A
// name already taken moves on to the next number; an open that fails for a name that does not
// exist ends the search with an empty name.
QString TVideoCapForm::NextSnapshotFileName(const QString& AFolder)
{
    for (int N = 1; N < 100000; ++N) {
        const QString Name =
            QStringLiteral("%1%2_%3.png").arg(AFolder, Today().toString(QStringLiteral("yyyy-MM-dd"))).arg(N);
        QFile File(Name);
        // Created here, so that a name found free stays ours.
        if (File.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return Name;
        if (!File.exists())
            return {};
    }
    return {};
}

QString TVideoCapForm::SnapshotFolder()
{
    const QString Desktop = TQVWinfn::DesktopPath();
    if (!Desktop.isEmpty())
        return Desktop;
    const QString Home = QDir::homePath();
    // The home path gets a trailing separator, because names are appended straight to the folder.
    return Home.endsWith(u'/') ? Home : Home + u'/';
}

void TVideoCapForm::acSnapshotExecute()
{
    if (!FRenderer)
        return;
    TQVBitmap Bitmap;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A failed snapshot ends without a message.
    const bool Taken = FRenderer->Snapshot(Bitmap);
    if (!Taken) {
        QApplication::restoreOverrideCursor();
        return;
    }
    const QString Folder = SnapshotFolder();
    const QString FileName = NextSnapshotFileName(Folder);
    // The PNG is built in memory first and then written in one go through TAtomicFile.
    QBuffer Png;
    Png.open(QIODevice::WriteOnly);
    QString Error;
    const bool Saved = !FileName.isEmpty() && Bitmap.SaveToStream(qifPNG, &Png) &&
                       TAtomicFile::Write(FileName, Png.data(), Error);
    // The empty file reserved by NextSnapshotFileName is removed when the write fails.
    if (!Saved && !FileName.isEmpty())
        QFile::remove(FileName);
    QApplication::restoreOverrideCursor();
    TQVVclfn::ShowInfo(this, TVelorafn::FormatText(Saved ? ResSnapSaveToFileFmt : ResSnapSaveFailedFmt,
                                      FileName.isEmpty() ? Folder : FileName));
}

void TVideoCapForm::SetTool(quint8 ATool)
{
    if (FRenderer)
        FRenderer->SetTool(ATool);
}

void TVideoCapForm::SetPenColor(TGPColor AColor)
{
    if (FRenderer)
        FRenderer->SetPenColor(AColor);
}

quint8 TVideoCapForm::GetTool() const
{
    // Without a renderer the tool is 0 and the pen colour is 0.
    return FRenderer ? FRenderer->GetTool() : 0;
}

TGPColor TVideoCapForm::GetPenColor() const
{
    return FRenderer ? FRenderer->GetPenColor() : 0;
}

void TVideoCapForm::SetToolBarAlpha(quint8 AValue)
{
    for (TVideoCapToolBarForm* Bar : ToolBars)
        if (Bar)
            Bar->setWindowOpacity(AValue / 255.0);
}

void TVideoCapForm::RemapLostToolBars()
{
    // Runs every 500 ms; it does nothing while the form itself is hidden, minimised or not mapped.
    if (!isVisible() || isMinimized() || !TX11fn::IsWindowVisible(quint32(winId())))
        return;
    for (TVideoCapToolBarForm* Bar : ToolBars)
        if (Bar && Bar->isVisible() && !TX11fn::IsWindowVisible(quint32(Bar->winId()))) {
            // Hiding and showing again maps the bar once more.
            Bar->hide();
            Bar->show();
        }
}

void TVideoCapForm::PlaceToolBars()
{
    for (int I = 0; I < 2; ++I) {
        TVideoCapToolBarForm* Bar = ToolBars[size_t(I)];
        if (!Bar)
            continue;
        const QRect Frame = frameGeometry();
        // Bar 0 sits at the frame's left edge and bar 1 at its right edge: with a frame at 0 that
        // is 1920 wide and a bar 60 wide, bar 1 starts at 1860.
        const int Left = I == 0 ? Frame.left() : Frame.left() + Frame.width() - Bar->width();
        // Both bars are centred vertically on the frame.
        Bar->move(Left, Frame.top() + (Frame.height() - Bar->height()) / 2);
        // Shown once the window is on the screen: the window manager keeps a bar above the window, and
        // minimises it with it, only when it knew the window when the bar came.
        const bool Shown = isVisible() && !isMinimized() && windowHandle() && windowHandle()->isExposed();
        // A bar that the window manager minimised with the window would come back asking to be minimised,
        // and the window manager would take the window down with it again.
        if (Shown && Bar->isMinimized())
            Bar->setWindowState(Bar->windowState() & ~Qt::WindowMinimized);
        Bar->setVisible(Shown);
    }
}
