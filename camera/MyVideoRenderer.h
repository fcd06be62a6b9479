#pragma once

#include "CaptureTypes.h"
#include "GPTypes.h"
#include "QVBitmap.h"
#include "VideoFrameComposer.h"
#include "VideoWindowIntf.h"
#include "WBBufferedHost.h"
#include "WBController.h"

#include <QObject>
#include <QPoint>

#include <atomic>
#include <memory>

class QWidget;
class QMouseEvent;
class QPainter;

// The camera window's handle on its renderer; main thread only.
class IMyVideoRenderer {
public:
    virtual ~IMyVideoRenderer() = default;

    virtual quint8 GetRotateAngle() = 0;
    virtual void SetRotateAngle(quint8 AValue) = 0;
    virtual bool GetFlipHorz() = 0;
    virtual void SetFlipHorz(bool AValue) = 0;
    virtual bool GetFlipVert() = 0;
    virtual void SetFlipVert(bool AValue) = 0;
    virtual float GetZoomRate() = 0;
    virtual void SetZoomRate(float AValue) = 0;
    virtual bool Snapshot(TQVBitmap& ABitmap) = 0;
    virtual quint8 GetTool() = 0;
    virtual void SetTool(quint8 ATool) = 0;
    virtual int GetPenWidth() = 0;
    virtual void SetPenWidth(int AValue) = 0;
    virtual TGPColor GetPenColor() = 0;
    virtual void SetPenColor(TGPColor AValue) = 0;
    // The board controller of the pen marks (the camera window gives it the board's pen settings).
    virtual TWBController* GetController() = 0;
};

// The camera's video renderer: its composer makes each frame from the capture thread into the back buffer
// (window-sized), and one update of the window is posted for any number of frames; the window paints from
// the back buffer. While a pen tool is active the picture stands still, frames are dropped and the mouse
// draws marks over it through the renderer's own board controller.
class TMyVideoRenderer : public QObject,
                         public IMyVideoRenderer,
                         public TWBBufferedHost,
                         public IVideoWindow,
                         public IBasicVideo2,
                         public IAMFilterMiscFlags {
    Q_OBJECT

public:
    TMyVideoRenderer();
    ~TMyVideoRenderer() override;

    // The filter's side: the pixel layouts it takes, and the connection with the device's format.
    static bool CheckMediaType(TCapturePixelFormat AFormat);
    // Keeps the format and sizes the window to it.
    THResult SetMediaType(const TCaptureFormat& AFormat);
    bool IsConnected() const { return FConnected; }
    // Running: shows the window when AutoShow holds.
    void Active();
    // Stopped: the device takes back the frame it lent.
    void Inactive();
    // A frame from the capture thread.
    void DoRenderSample(const TCaptureFrame& AFrame);

    QWidget* VideoWindow() const { return FVideoWindow; }
    bool IsMarking() const { return FTool != 0; }
    // The frame composition: pan, the part of the frame shown, and the frames composed and dropped.
    TVideoFrameComposer& GetComposer() { return FComposer; }

    // IMyVideoRenderer
    quint8 GetRotateAngle() override { return FComposer.GetRotateAngle(); }
    void SetRotateAngle(quint8 AValue) override { FComposer.SetRotateAngle(AValue); }
    bool GetFlipHorz() override { return FComposer.GetFlipHorz(); }
    void SetFlipHorz(bool AValue) override { FComposer.SetFlipHorz(AValue); }
    bool GetFlipVert() override { return FComposer.GetFlipVert(); }
    void SetFlipVert(bool AValue) override { FComposer.SetFlipVert(AValue); }
    float GetZoomRate() override { return FComposer.GetZoomRate(); }
    void SetZoomRate(float AValue) override { FComposer.SetZoomRate(AValue); }
    bool Snapshot(TQVBitmap& ABitmap) override;
    quint8 GetTool() override { return FTool; }
    void SetTool(quint8 ATool) override;
    int GetPenWidth() override { return FController->GetPenWidth(); }
    void SetPenWidth(int AValue) override { FController->SetPenWidth(AValue); }
    TGPColor GetPenColor() override { return FController->GetPenColor(); }
    void SetPenColor(TGPColor AValue) override { FController->SetPenColor(AValue); }
    TWBController* GetController() override { return FController.get(); }

    // IVideoWindow
    THResult put_Caption(const QString& AText) override;
    THResult get_Caption(QString& AText) override;
    THResult put_WindowStyle(long AStyle) override;
    THResult get_WindowStyle(long& AStyle) override;
    THResult put_WindowStyleEx(long AStyle) override;
    THResult get_WindowStyleEx(long& AStyle) override;
    THResult put_AutoShow(long AValue) override;
    THResult get_AutoShow(long& AValue) override;
    THResult put_WindowState(long ACommand) override;
    THResult get_WindowState(long& AState) override;
    THResult put_Visible(long AValue) override;
    THResult get_Visible(long& AValue) override;
    THResult put_Left(long AValue) override;
    THResult get_Left(long& AValue) override;
    THResult put_Width(long AValue) override;
    THResult get_Width(long& AValue) override;
    THResult put_Top(long AValue) override;
    THResult get_Top(long& AValue) override;
    THResult put_Height(long AValue) override;
    THResult get_Height(long& AValue) override;
    THResult put_Owner(QWidget* AOwner) override;
    THResult get_Owner(QWidget*& AOwner) override;
    THResult put_MessageDrain(QWidget* ADrain) override;
    THResult get_MessageDrain(QWidget*& ADrain) override;
    THResult SetWindowForeground(long AFocus) override;
    THResult NotifyOwnerMessage(QWidget* AWindow, unsigned AMessage, std::intptr_t AWParam,
                                std::intptr_t ALParam) override;
    THResult SetWindowPosition(long ALeft, long ATop, long AWidth, long AHeight) override;
    THResult GetWindowPosition(long& ALeft, long& ATop, long& AWidth, long& AHeight) override;
    THResult GetMinIdealImageSize(long& AWidth, long& AHeight) override;
    THResult GetMaxIdealImageSize(long& AWidth, long& AHeight) override;
    THResult GetRestorePosition(long& ALeft, long& ATop, long& AWidth, long& AHeight) override;

    // IBasicVideo2
    THResult get_AvgTimePerFrame(double& AValue) override;
    THResult get_BitRate(long& AValue) override;
    THResult get_BitErrorRate(long& AValue) override;
    THResult get_VideoWidth(long& AValue) override;
    THResult get_VideoHeight(long& AValue) override;
    THResult GetVideoSize(long& AWidth, long& AHeight) override;

    // IAMFilterMiscFlags
    long GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    // The window's events (main thread).
    void VideoPaint(QPainter& APainter);
    void VideoResize();
    void VideoMouseDown(QMouseEvent* AEvent);
    void VideoMouseMove(QMouseEvent* AEvent);
    void VideoMouseUp(QMouseEvent* AEvent);

    // IWBControllerHost: the marks go into the back buffer, the frozen picture stretched to the window with
    // the marks over it.
    void SetBoardCursor(TCursor ACursor) override;

protected:
    THResult NotOffered() const override { return FConnected ? E_NOTIMPL : VFW_E_NOT_CONNECTED; }
    QWidget* BufferWidget() override { return FVideoWindow; }
    void PaintBuffer(QPainter& APainter, const QRect& ARect) override;

private:
    void PostUpdate();
    // Takes the controller's tool after a change: tool 0 ends marking and drops the marks.
    void SyncTool();
    THResult MoveWindow(long ALeft, long ATop, long AWidth, long AHeight);
    // Gives the window the flags its styles and owner call for, keeping its place and visibility.
    THResult RefreshStyle();
    Qt::WindowFlags WindowFlagsOf() const;

    QWidget* FVideoWindow = nullptr;
    bool FAutoShow = true;
    bool FActive = false;
    bool FConnected = false;
    TCaptureFormat FVideoInfo;
    QWidget* FMessageDrain = nullptr;
    // The style words as last set; see VideoWindowIntf.h for the bits the window follows.
    long FStyle = WS_OVERLAPPEDWINDOW;
    long FExStyle = 0;

    // The controller's tool as last taken; the controller itself follows the mouse.
    quint8 FTool = 0;
    std::unique_ptr<TWBController> FController;
    TVideoFrameComposer FComposer;

    bool FDragging = false;
    QPoint FDragStartPan;
    QPoint FDragStartPoint;

    std::atomic<bool> FUpdatePosted{false};
};
