/*
 * Shows camera frames in a window of its own and answers a window-control interface with
 * HRESULT-style codes. Frames arrive through DoRenderSample, the composer keeps them, and
 * PostUpdate queues at most one repaint; TVideoWindow sends its paint, resize and mouse events
 * back to the renderer. With tool 0 a mouse drag pans the composed picture; any other tool freezes
 * the frame and hands mouse and painting to the board controller, whose marks are drawn over the
 * buffered frame and included in snapshots. Most accessors return VFW_E_NOT_CONNECTED until
 * SetMediaType has accepted a format, and Windows-style bits are mapped to Qt window flags in
 * WindowFlagsOf.
 */
#include "MyVideoRenderer.h"

#include "WBCursors.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace {

// The renderer's window: its events go to the renderer.
class TVideoWindow : public QWidget {
public:
    // Opaque paint events stop Qt from erasing before paintEvent, and autofill is off too, so what
    // shows is what VideoPaint draws.
    explicit TVideoWindow(TMyVideoRenderer* ARenderer) : FRenderer(ARenderer)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAutoFillBackground(false);
        QPalette Black = palette();
        Black.setColor(QPalette::Window, Qt::black);
        setPalette(Black);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter Painter(this);
        // All drawing is the renderer's; the window only supplies the painter.
        FRenderer->VideoPaint(Painter);
    }
    void resizeEvent(QResizeEvent*) override { FRenderer->VideoResize(); }
    void mousePressEvent(QMouseEvent* AEvent) override { FRenderer->VideoMouseDown(AEvent); }
    void mouseMoveEvent(QMouseEvent* AEvent) override { FRenderer->VideoMouseMove(AEvent); }
    void mouseReleaseEvent(QMouseEvent* AEvent) override { FRenderer->VideoMouseUp(AEvent); }
    bool event(QEvent* AEvent) override
    {
        // Colour, palette and display notices all come down to painting again.
        if (AEvent->type() == TOwnerMessageEvent::EventType()) {
            update();
            // Handled here, so QWidget never sees the notice.
            return true;
        }
        return QWidget::event(AEvent);
    }

private:
    // Not owned: the renderer owns this window and deletes it in its destructor.
    TMyVideoRenderer* FRenderer;
};

} // namespace

// The window starts without a parent; the controller is given this renderer as its host.
TMyVideoRenderer::TMyVideoRenderer()
    : TWBBufferedHost(true), FVideoWindow(new TVideoWindow(this)),
      FController(std::make_unique<TWBController>(this))
{
}

TMyVideoRenderer::~TMyVideoRenderer()
{
    // Deleted here because the window was created without a parent.
    delete FVideoWindow;
}

bool TMyVideoRenderer::CheckMediaType(TCapturePixelFormat AFormat)
{
    // Any pixel format except cpfNone is accepted here.
    return AFormat != cpfNone;
}

THResult TMyVideoRenderer::SetMediaType(const TCaptureFormat& AFormat)
{
    // A size below 1 is refused and the earlier format and connection state stay as they were.
    if (AFormat.Width < 1 || AFormat.Height < 1)
        return E_UNEXPECTED;
    FVideoInfo = AFormat;
    FConnected = true;
    // The window takes the video's size: a 640 x 480 format gives a 640 x 480 window.
    FVideoWindow->resize(AFormat.Width, AFormat.Height);
    return S_OK;
}

void TMyVideoRenderer::Active()
{
    FActive = true;
    // Shown only with AutoShow on; raise puts it above its siblings.
    if (FAutoShow) {
        FVideoWindow->show();
        FVideoWindow->raise();
    }
}

void TMyVideoRenderer::Inactive()
{
    FActive = false;
    // The composer lets go of its frame when the renderer stops.
    FComposer.ReleaseFrame();
}

void TMyVideoRenderer::DoRenderSample(const TCaptureFrame& AFrame)
{
    // A repaint is queued only when the composer accepted the frame.
    if (FComposer.Compose(AFrame))
        PostUpdate();
}

void TMyVideoRenderer::PostUpdate()
{
    // Any number of frames between two paints cost one update.
    if (FUpdatePosted.exchange(true))
        return;
    // The queued call runs on the window's thread; the flag is cleared before update, so a frame
    // arriving after it posts again. Example: five frames before the event loop runs make one
    // call.
    QMetaObject::invokeMethod(
        FVideoWindow,
        [this] {
            FUpdatePosted = false;
            FVideoWindow->update();
        },
        Qt::QueuedConnection);
}

bool TMyVideoRenderer::Snapshot(TQVBitmap& ABitmap)
{
    // Without marks, the composer's own copy of the frame.
    if (!IsMarking())
        return FComposer.SnapshotFrame(ABitmap);
    // The frozen picture as the window shows it, marks included.
    if (!FComposer.CopyBackBuffer(ABitmap))
        return false;
    std::unique_ptr<QPainter> Painter = ABitmap.GetGPGraphics();
    // Without a painter nothing can be drawn onto the bitmap, so the snapshot fails.
    if (!Painter)
        return false;
    // The marks over the whole bitmap, as PaintBuffer draws them over the frame.
    FController->Paint(*Painter, QRect(0, 0, ABitmap.GetWidth(), ABitmap.GetHeight()), false, false);
    return true;
}

void TMyVideoRenderer::SetTool(quint8 ATool)
{
    // The number is taken as a TWBTool; SyncTool then reads back what the controller settled on.
    FController->SetTool(TWBTool(ATool));
    SyncTool();
}

void TMyVideoRenderer::SyncTool()
{
    FTool = FController->GetTool();
    // Any tool but 0 freezes the frame so marks stay over a still picture.
    FComposer.SetFrozen(FTool != 0);
    // The buffer is redrawn through PaintBuffer on its next showing.
    SetBufferDirty();
    if (FTool == 0) {
        // A new document drops the marks with everything that refers to them.
        FController->SetWBFile(std::make_unique<TWBFile>());
        FVideoWindow->unsetCursor();
        // Painted at once, unlike the update in the other branch.
        FVideoWindow->repaint();
    } else {
        // The pen cursor for every pen tool, the eraser included.
        FVideoWindow->setCursor(BoardCursor(crWBNormalPen));
        FVideoWindow->update();
    }
}

void TMyVideoRenderer::PaintBuffer(QPainter& APainter, const QRect& ARect)
{
    // Frame first, then the marks over it.
    FComposer.PaintTo(APainter, ARect);
    FController->Paint(APainter, ARect, false, false);
}

void TMyVideoRenderer::SetBoardCursor(TCursor ACursor)
{
    FVideoWindow->setCursor(BoardCursor(ACursor));
}

void TMyVideoRenderer::VideoPaint(QPainter& APainter)
{
    // While marking, the buffered frame with its marks, then the controller's overlay drawn
    // straight onto the window.
    if (IsMarking()) {
        ShowBuffer(APainter, FVideoWindow->rect());
        FController->PaintOverlay(APainter);
        return;
    }
    // Otherwise the composer paints the current frame over the whole window.
    FComposer.PaintTo(APainter, FVideoWindow->rect());
}

void TMyVideoRenderer::VideoResize()
{
    // The composer follows the window's size.
    FComposer.Resize(FVideoWindow->size());
}

void TMyVideoRenderer::VideoMouseDown(QMouseEvent* AEvent)
{
    const QPoint Point = AEvent->position().toPoint();
    // While marking, the press belongs to the controller.
    if (IsMarking()) {
        FController->MouseDown(AEvent->button(), AEvent->modifiers(), Point.x(), Point.y());
        return;
    }
    // A pan drag starts only when the composer has a back buffer; the start point and pan are kept
    // so moves are measured from them.
    if (!FComposer.HasBackBuffer())
        return;
    FDragging = true;
    FDragStartPoint = Point;
    FDragStartPan = FComposer.GetPan();
}

void TMyVideoRenderer::VideoMouseMove(QMouseEvent* AEvent)
{
    const QPoint Point = AEvent->position().toPoint();
    if (IsMarking()) {
        FController->MouseMove(AEvent->modifiers(), Point.x(), Point.y());
        return;
    }
    // Moves without a drag in progress are ignored.
    if (!FDragging)
        return;
    // The next frame shows the new pan, clamped.
    FComposer.SetPan(FDragStartPan + Point - FDragStartPoint);
}

void TMyVideoRenderer::VideoMouseUp(QMouseEvent* AEvent)
{
    if (IsMarking()) {
        const QPoint Point = AEvent->position().toPoint();
        FController->MouseUp(AEvent->button(), AEvent->modifiers(), Point.x(), Point.y());
        // The right button's release takes the controller back to tool 0.
        if (FController->GetTool() == 0)
            SyncTool();
        // Returns before the drag flag: marking presses never start a drag.
        return;
    }
    // Any button's release ends a drag.
    FDragging = false;
}

THResult TMyVideoRenderer::put_Caption(const QString& AText)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    // The caption is the window's title.
    FVideoWindow->setWindowTitle(AText);
    return S_OK;
}

THResult TMyVideoRenderer::get_Caption(QString& AText)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    AText = FVideoWindow->windowTitle();
    return S_OK;
}

Qt::WindowFlags TMyVideoRenderer::WindowFlagsOf() const
{
    // A child widget only when it both has a parent and WS_CHILD is set.
    if (FVideoWindow->parentWidget() && (FStyle & WS_CHILD))
        return Qt::Widget;
    // A tool window for WS_EX_TOOLWINDOW, otherwise a top-level window; with neither a caption nor
    // a thick frame, frameless too.
    Qt::WindowFlags Flags = (FExStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Window;
    if (!(FStyle & (WS_CAPTION | WS_THICKFRAME)))
        Flags |= Qt::FramelessWindowHint;
    return Flags;
}

THResult TMyVideoRenderer::RefreshStyle()
{
    const Qt::WindowFlags Flags = WindowFlagsOf();
    const Qt::WindowFlags Mask = Qt::WindowType_Mask | Qt::FramelessWindowHint;
    // Only the window type and frameless bits are compared; when they already match nothing is
    // changed.
    if ((FVideoWindow->windowFlags() & Mask) == Flags)
        return S_OK;
    // New flags hide the window and may move it.
    const QRect Place = FVideoWindow->geometry();
    const bool Shown = !FVideoWindow->isHidden();
    FVideoWindow->setWindowFlags(Flags);
    FVideoWindow->setGeometry(Place);
    if (Shown)
        FVideoWindow->show();
    return S_OK;
}

THResult TMyVideoRenderer::put_WindowStyle(long AStyle)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    // State bits are refused here; they are read from the window in get_WindowStyle.
    if (AStyle & (WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE | WS_HSCROLL | WS_VSCROLL))
        return E_INVALIDARG;
    // WS_VISIBLE is not stored, since get_WindowStyle takes it from the window.
    FStyle = AStyle & ~WS_VISIBLE;
    return RefreshStyle();
}

THResult TMyVideoRenderer::get_WindowStyle(long& AStyle)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    AStyle = FStyle;
    if (FVideoWindow->isVisible())
        AStyle |= WS_VISIBLE;
    if (FVideoWindow->isMinimized())
        AStyle |= WS_MINIMIZE;
    else if (FVideoWindow->isMaximized())
        AStyle |= WS_MAXIMIZE;
    return S_OK;
}

THResult TMyVideoRenderer::put_WindowStyleEx(long AStyle)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    // WS_EX_TOPMOST alone is accepted with no change.
    if (AStyle == WS_EX_TOPMOST)
        return S_OK;
    // Topmost is dropped and the rest kept and applied.
    FExStyle = AStyle & ~WS_EX_TOPMOST;
    return RefreshStyle();
}

THResult TMyVideoRenderer::get_WindowStyleEx(long& AStyle)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    AStyle = FExStyle;
    return S_OK;
}

THResult TMyVideoRenderer::put_WindowState(long ACommand)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    // Unknown commands are ignored and still return S_OK.
    switch (ACommand) {
    case SW_HIDE:
        FVideoWindow->hide();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        FVideoWindow->showNormal();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        FVideoWindow->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        FVideoWindow->showMaximized();
        break;
    case SW_SHOW:
        FVideoWindow->show();
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA: {
        // Shows without activating by setting the attribute only for this show, then restoring its
        // earlier value.
        const bool Quiet = FVideoWindow->testAttribute(Qt::WA_ShowWithoutActivating);
        FVideoWindow->setAttribute(Qt::WA_ShowWithoutActivating);
        FVideoWindow->show();
        FVideoWindow->setAttribute(Qt::WA_ShowWithoutActivating, Quiet);
        break;
    }
    default:
        break;
    }
    return S_OK;
}

THResult TMyVideoRenderer::get_WindowState(long& AState)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    // Checked in this order: hidden, minimized, maximized, otherwise shown.
    if (!FVideoWindow->isVisible())
        AState = SW_HIDE;
    else if (FVideoWindow->isMinimized())
        AState = SW_MINIMIZE;
    else if (FVideoWindow->isMaximized())
        AState = SW_SHOWMAXIMIZED;
    else
        AState = SW_SHOW;
    return S_OK;
}

THResult TMyVideoRenderer::put_AutoShow(long AValue)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    // Read by Active on the next start.
    FAutoShow = AValue != 0;
    return S_OK;
}

THResult TMyVideoRenderer::get_AutoShow(long& AValue)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    AValue = FAutoShow ? OATRUE : OAFALSE;
    return S_OK;
}

THResult TMyVideoRenderer::put_Visible(long AValue)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    // Any non-zero value shows the window.
    FVideoWindow->setVisible(AValue != 0);
    return S_OK;
}

THResult TMyVideoRenderer::get_Visible(long& AValue)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    AValue = FVideoWindow->isVisible() ? OATRUE : OAFALSE;
    return S_OK;
}

THResult TMyVideoRenderer::MoveWindow(long ALeft, long ATop, long AWidth, long AHeight)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    // Negative sizes are refused; zero is allowed, and the values are narrowed to int.
    if (AWidth < 0 || AHeight < 0)
        return E_INVALIDARG;
    FVideoWindow->setGeometry(int(ALeft), int(ATop), int(AWidth), int(AHeight));
    return S_OK;
}

THResult TMyVideoRenderer::put_Left(long AValue)
{
    // The other three values are kept; MoveWindow checks the connection.
    const QRect R = FVideoWindow->geometry();
    return MoveWindow(AValue, R.y(), R.width(), R.height());
}

THResult TMyVideoRenderer::get_Left(long& AValue)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    AValue = FVideoWindow->geometry().x();
    return S_OK;
}

THResult TMyVideoRenderer::put_Width(long AValue)
{
    const QRect R = FVideoWindow->geometry();
    return MoveWindow(R.x(), R.y(), AValue, R.height());
}

THResult TMyVideoRenderer::get_Width(long& AValue)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    AValue = FVideoWindow->width();
    return S_OK;
}

THResult TMyVideoRenderer::put_Top(long AValue)
{
    const QRect R = FVideoWindow->geometry();
    return MoveWindow(R.x(), AValue, R.width(), R.height());
}

THResult TMyVideoRenderer::get_Top(long& AValue)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    AValue = FVideoWindow->geometry().y();
    return S_OK;
}

THResult TMyVideoRenderer::put_Height(long AValue)
{
    const QRect R = FVideoWindow->geometry();
    return MoveWindow(R.x(), R.y(), R.width(), AValue);
}

THResult TMyVideoRenderer::get_Height(long& AValue)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    AValue = FVideoWindow->height();
    return S_OK;
}

THResult TMyVideoRenderer::put_Owner(QWidget* AOwner)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    // Visibility is read first because reparenting and new flags hide the widget.
    const bool Visible = FVideoWindow->isVisible();
    // WS_CHILD follows whether there is an owner, so WindowFlagsOf makes it a child widget or a
    // window.
    FStyle = AOwner ? FStyle | WS_CHILD : FStyle & ~WS_CHILD;
    FVideoWindow->setParent(AOwner);
    FVideoWindow->setWindowFlags(WindowFlagsOf());
    FVideoWindow->setVisible(Visible);
    FVideoWindow->update();
    return S_OK;
}

THResult TMyVideoRenderer::get_Owner(QWidget*& AOwner)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    AOwner = FVideoWindow->parentWidget();
    return S_OK;
}

THResult TMyVideoRenderer::put_MessageDrain(QWidget* ADrain)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    // Only stored and handed back by get_MessageDrain.
    FMessageDrain = ADrain;
    return S_OK;
}

THResult TMyVideoRenderer::get_MessageDrain(QWidget*& ADrain)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    ADrain = FMessageDrain;
    return S_OK;
}

THResult TMyVideoRenderer::SetWindowForeground(long AFocus)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    // Sent synchronously; TVideoWindow::event answers it with an update.
    TOwnerMessageEvent Notice(WM_SHOWWINDOW, AFocus, 0);
    QCoreApplication::sendEvent(FVideoWindow, &Notice);
    return S_OK;
}

THResult TMyVideoRenderer::NotifyOwnerMessage(QWidget*, unsigned AMessage, std::intptr_t AWParam,
                                              std::intptr_t ALParam)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    switch (AMessage) {
    // A move of the owner only repaints.
    case WM_MOVE:
        FVideoWindow->update();
        break;
    case WM_SYSCOLORCHANGE:
    case WM_DEVMODECHANGE:
    case WM_ACTIVATEAPP:
    case WM_DISPLAYCHANGE:
    case WM_QUERYNEWPALETTE:
    case WM_PALETTEISCHANGING:
    case WM_PALETTECHANGED:
        // Forwarded only while the window has a parent; the window then repaints.
        if (FVideoWindow->parentWidget()) {
            TOwnerMessageEvent Notice(AMessage, AWParam, ALParam);
            QCoreApplication::sendEvent(FVideoWindow, &Notice);
        }
        break;
    default:
        break;
    }
    // Every message, handled or not, returns S_OK.
    return S_OK;
}

THResult TMyVideoRenderer::SetWindowPosition(long ALeft, long ATop, long AWidth, long AHeight)
{
    return MoveWindow(ALeft, ATop, AWidth, AHeight);
}

THResult TMyVideoRenderer::GetWindowPosition(long& ALeft, long& ATop, long& AWidth, long& AHeight)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    const QRect R = FVideoWindow->geometry();
    ALeft = R.x();
    ATop = R.y();
    AWidth = R.width();
    AHeight = R.height();
    return S_OK;
}

THResult TMyVideoRenderer::GetMinIdealImageSize(long& AWidth, long& AHeight)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    // The fixed 320 x 240 is given only while active.
    if (!FActive)
        return VFW_E_WRONG_STATE;
    AWidth = 320;
    AHeight = 240;
    return S_OK;
}

THResult TMyVideoRenderer::GetMaxIdealImageSize(long& AWidth, long& AHeight)
{
    // Both ideal sizes are the same 320 x 240.
    return GetMinIdealImageSize(AWidth, AHeight);
}

THResult TMyVideoRenderer::GetRestorePosition(long& ALeft, long& ATop, long& AWidth, long& AHeight)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    // Only windows have a normal geometry apart from their current one; it is on the screen already.
    QRect R = FVideoWindow->isWindow() ? FVideoWindow->normalGeometry() : QRect();
    if (!R.isValid())
        R = FVideoWindow->geometry();
    ALeft = R.x();
    ATop = R.y();
    AWidth = R.width();
    AHeight = R.height();
    return S_OK;
}

THResult TMyVideoRenderer::get_AvgTimePerFrame(double& AValue)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    // Interval numerator over denominator, 0 with a zero denominator: 1/30 gives about 0.0333.
    AValue = FVideoInfo.IntervalDen ? double(FVideoInfo.IntervalNum) / double(FVideoInfo.IntervalDen) : 0.0;
    return S_OK;
}

THResult TMyVideoRenderer::get_BitRate(long& AValue)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    // What a capture driver states for its format: the uncompressed bits of one second.
    AValue = FVideoInfo.IntervalNum
                 ? long(double(FVideoInfo.Width) * FVideoInfo.Height * FVideoInfo.BitCount *
                        FVideoInfo.IntervalDen / FVideoInfo.IntervalNum)
                 : 0;
    return S_OK;
}

THResult TMyVideoRenderer::get_BitErrorRate(long& AValue)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    // A local device loses no bits on the way.
    AValue = 0;
    return S_OK;
}

THResult TMyVideoRenderer::get_VideoWidth(long& AValue)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    // The format's width, not the window's.
    AValue = FVideoInfo.Width;
    return S_OK;
}

THResult TMyVideoRenderer::get_VideoHeight(long& AValue)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    AValue = FVideoInfo.Height;
    return S_OK;
}

THResult TMyVideoRenderer::GetVideoSize(long& AWidth, long& AHeight)
{
    if (!FConnected)
        return VFW_E_NOT_CONNECTED;
    AWidth = FVideoInfo.Width;
    AHeight = FVideoInfo.Height;
    return S_OK;
}
