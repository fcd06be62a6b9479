#pragma once

#include "CaptureTypes.h"
#include "GPImageOps.h"
#include "GPTypes.h"
#include "QVBitmap.h"
#include "VideoWindowIntf.h"
#include "WBController.h"

#include <QObject>
#include <QPoint>
#include <QSize>

#include <atomic>
#include <mutex>
#include <vector>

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

// The part of a turned frame that zoom and pan show, and the pan corrected so that it never leads outside
// the frame. Zoom rates of 0 or below leave both as they were.
struct TZoomCrop {
    TGPRect Source;
    int PanX = 0;
    int PanY = 0;
};
TZoomCrop CropByZoom(int AWidth, int AHeight, float AZoomRate, int APanX, int APanY);

// The turn and mirror of a frame for a rotation (quarter turns clockwise) and the two flips; a rotation
// above 3 neither turns nor mirrors.
TGPRotateFlipType RotateFlipTypeOf(quint8 ARotateAngle, bool AFlipHorz, bool AFlipVert);

// The camera's video renderer: frames from the capture thread are turned, mirrored, cropped by zoom and
// pan and composed into the back buffer (window-sized, 32 bits) under the lock, and one update of the
// window is posted for any number of frames; the window paints from the back buffer. While a pen tool is
// active the picture stands still, frames are dropped and the mouse draws marks over it through the
// renderer's own board controller.
class TMyVideoRenderer : public QObject,
                         public IMyVideoRenderer,
                         public IWBControllerHost,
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
    bool IsMarking() const { return FTool.load() != 0; }
    // Frames composed, and frames dropped (marking, incomplete, no back buffer yet).
    std::uint64_t RenderedFrames() const { return FRendered; }
    std::uint64_t SkippedFrames() const { return FSkipped; }
    // The part of the turned frame shown.
    TGPRect GetSourceRect();
    QPoint GetPan();
    void SetPan(QPoint APan);

    // IMyVideoRenderer
    quint8 GetRotateAngle() override { return FRotateAngle; }
    void SetRotateAngle(quint8 AValue) override { FRotateAngle = AValue; }
    bool GetFlipHorz() override { return FFlipHorz; }
    void SetFlipHorz(bool AValue) override { FFlipHorz = AValue; }
    bool GetFlipVert() override { return FFlipVert; }
    void SetFlipVert(bool AValue) override { FFlipVert = AValue; }
    float GetZoomRate() override { return FZoomRate; }
    void SetZoomRate(float AValue) override { FZoomRate = AValue; }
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
    THResult put_BackgroundPalette(long) override { return NotImplemented(); }
    THResult get_BackgroundPalette(long&) override { return NotImplemented(); }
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
    THResult get_BorderColor(long&) override { return NotImplemented(); }
    THResult put_BorderColor(long) override { return NotImplemented(); }
    THResult get_FullScreenMode(long&) override { return NotImplemented(); }
    THResult put_FullScreenMode(long) override { return NotImplemented(); }
    THResult SetWindowForeground(long AFocus) override;
    THResult NotifyOwnerMessage(QWidget* AWindow, unsigned AMessage, std::intptr_t AWParam,
                                std::intptr_t ALParam) override;
    THResult SetWindowPosition(long ALeft, long ATop, long AWidth, long AHeight) override;
    THResult GetWindowPosition(long& ALeft, long& ATop, long& AWidth, long& AHeight) override;
    THResult GetMinIdealImageSize(long& AWidth, long& AHeight) override;
    THResult GetMaxIdealImageSize(long& AWidth, long& AHeight) override;
    THResult GetRestorePosition(long& ALeft, long& ATop, long& AWidth, long& AHeight) override;
    THResult HideCursor(long) override { return NotImplemented(); }
    THResult IsCursorHidden(long&) override { return NotImplemented(); }

    // IBasicVideo2
    THResult get_AvgTimePerFrame(double& AValue) override;
    THResult get_BitRate(long& AValue) override;
    THResult get_BitErrorRate(long& AValue) override;
    THResult get_VideoWidth(long& AValue) override;
    THResult get_VideoHeight(long& AValue) override;
    THResult put_SourceLeft(long) override { return NotImplemented(); }
    THResult get_SourceLeft(long&) override { return NotImplemented(); }
    THResult put_SourceWidth(long) override { return NotImplemented(); }
    THResult get_SourceWidth(long&) override { return NotImplemented(); }
    THResult put_SourceTop(long) override { return NotImplemented(); }
    THResult get_SourceTop(long&) override { return NotImplemented(); }
    THResult put_SourceHeight(long) override { return NotImplemented(); }
    THResult get_SourceHeight(long&) override { return NotImplemented(); }
    THResult put_DestinationLeft(long) override { return NotImplemented(); }
    THResult get_DestinationLeft(long&) override { return NotImplemented(); }
    THResult put_DestinationWidth(long) override { return NotImplemented(); }
    THResult get_DestinationWidth(long&) override { return NotImplemented(); }
    THResult put_DestinationTop(long) override { return NotImplemented(); }
    THResult get_DestinationTop(long&) override { return NotImplemented(); }
    THResult put_DestinationHeight(long) override { return NotImplemented(); }
    THResult get_DestinationHeight(long&) override { return NotImplemented(); }
    THResult SetSourcePosition(long, long, long, long) override { return NotImplemented(); }
    THResult GetSourcePosition(long&, long&, long&, long&) override { return NotImplemented(); }
    THResult SetDefaultSourcePosition() override { return NotImplemented(); }
    THResult SetDestinationPosition(long, long, long, long) override { return NotImplemented(); }
    THResult GetDestinationPosition(long&, long&, long&, long&) override { return NotImplemented(); }
    THResult SetDefaultDestinationPosition() override { return NotImplemented(); }
    THResult GetVideoSize(long& AWidth, long& AHeight) override;
    THResult GetVideoPaletteEntries(long, long, long&, std::uint32_t*) override { return NotImplemented(); }
    THResult GetCurrentImage(long&, long*) override { return NotImplemented(); }
    THResult IsUsingDefaultSource() override { return NotImplemented(); }
    THResult IsUsingDefaultDestination() override { return NotImplemented(); }
    THResult GetPreferredAspectRatio(long&, long&) override { return NotImplemented(); }

    // IAMFilterMiscFlags
    long GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    // The window's events (main thread).
    void VideoPaint(QPainter& APainter);
    void VideoResize();
    void VideoMouseDown(QMouseEvent* AEvent);
    void VideoMouseMove(QMouseEvent* AEvent);
    void VideoMouseUp(QMouseEvent* AEvent);

    // IWBControllerHost: the marks go into a buffer of the frozen picture, window-sized.
    QImage* PaintTarget() override;
    void SetBoardCursor(TCursor ACursor) override;
    void Invalidate() override;
    void Repaint() override;
    void Flush(const QRect& ARect) override;
    QPoint ScreenOffset() override;

private:
    void DrawSample(const TCaptureFrame& AFrame);
    // The latest frame as a picture, turned and mirrored; null before the first frame.
    QImage FrameBitmap();
    void PostUpdate();
    // Takes the controller's tool after a change: tool 0 ends marking and drops the marks.
    void SyncTool();
    // The frozen picture, stretched to the window, with the marks over it.
    void PaintMarks();
    THResult MoveWindow(long ALeft, long ATop, long AWidth, long AHeight);
    THResult NotImplemented() const { return FConnected ? E_NOTIMPL : VFW_E_NOT_CONNECTED; }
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

    // Written by the main thread, read with the next frame.
    std::atomic<quint8> FRotateAngle{0};
    std::atomic<bool> FFlipHorz{false};
    std::atomic<bool> FFlipVert{false};
    std::atomic<float> FZoomRate{0};
    // The controller's tool, for the capture thread; the controller itself is the main thread's.
    std::atomic<quint8> FTool{0};
    std::unique_ptr<TWBController> FController;
    QImage FMarkBuffer;
    bool FMarksDirty = true;

    // The canvas lock: the back buffer, its wanted size, pan, source rectangle and the latest frame.
    std::mutex FLock;
    TQVBitmap FBackBuffer;
    QSize FClientSize;
    int FPanX = 0;
    int FPanY = 0;
    TGPRect FSourceRect;
    // Where the last frame went; {} when the back buffer's margins need filling.
    TGPRect FMarginsFor;
    // The latest frame shown, for snapshots at camera resolution: the device's own memory, which stays ours
    // until the next frame comes (see TCaptureFrame), so it is dropped at every frame and at the stop.
    TCaptureFrame FFrame;
    TGPRotateFlipType FFrameType = RotateNoneFlipNone;

    bool FDragging = false;
    QPoint FDragStartPan;
    QPoint FDragStartPoint;

    std::atomic<bool> FUpdatePosted{false};
    std::atomic<std::uint64_t> FRendered{0};
    std::atomic<std::uint64_t> FSkipped{0};
};
