#pragma once

#include "CaptureTypes.h"
#include "GPImageOps.h"
#include "GPTypes.h"
#include "QVBitmap.h"

#include <QImage>
#include <QPoint>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <mutex>

class QPainter;
class QRect;

// The part of a turned frame that zoom and pan show, and the pan corrected so that it never leads outside
// the frame. The pan is in window pixels; at zoom 1 a frame pixel covers AScaleX x AScaleY of them (the
// frame fitted to the window). Zoom rates of 0 or below leave both as they were.
struct TZoomCrop {
    TGPRect Source;
    int PanX = 0;
    int PanY = 0;
};
TZoomCrop CropByZoom(int AWidth, int AHeight, float AZoomRate, int APanX, int APanY, double AScaleX = 1.0,
                     double AScaleY = 1.0);

// The turn and mirror of a frame for a rotation (quarter turns clockwise) and the two flips; a rotation
// above 3 neither turns nor mirrors.
TGPRotateFlipType RotateFlipTypeOf(quint8 ARotateAngle, bool AFlipHorz, bool AFlipVert);

// The camera's frame composition: frames from the capture thread are turned, mirrored, cropped by zoom and
// pan and composed into a picture of the client's size that the capture thread alone writes, which then
// takes the place of the picture shown. The lock is held only to read the settings and to swap the pictures,
// never while a frame is composed: the main thread's painting draws the picture last shown and never waits
// for a frame. While frozen, frames are dropped and the picture shown keeps its content and size.
class TVideoFrameComposer {
public:
    // Written by the main thread, read with the next frame.
    quint8 GetRotateAngle() const { return FRotateAngle; }
    void SetRotateAngle(quint8 AValue) { FRotateAngle = AValue; }
    bool GetFlipHorz() const { return FFlipHorz; }
    void SetFlipHorz(bool AValue) { FFlipHorz = AValue; }
    bool GetFlipVert() const { return FFlipVert; }
    void SetFlipVert(bool AValue) { FFlipVert = AValue; }
    float GetZoomRate() const { return FZoomRate; }
    void SetZoomRate(float AValue) { FZoomRate = AValue; }
    bool IsFrozen() const { return FFrozen; }
    void SetFrozen(bool AValue) { FFrozen = AValue; }

    // Capture thread: composes AFrame into the back buffer; false when it was dropped (frozen, incomplete,
    // no back buffer). The frame before goes back to the device either way.
    bool Compose(const TCaptureFrame& AFrame);
    // Stopped: the device takes back the frame it lent.
    void ReleaseFrame();
    // The client's size: the back buffer follows it at once (black) unless frozen, else with the next frame.
    void Resize(QSize AClient);

    // The part of the turned frame shown.
    TGPRect GetSourceRect();
    QPoint GetPan();
    void SetPan(QPoint APan);
    bool HasBackBuffer();
    // The back buffer stretched to ARect; black before there is one.
    void PaintTo(QPainter& APainter, const QRect& ARect);
    // A copy of the back buffer; false before there is one.
    bool CopyBackBuffer(TQVBitmap& ABitmap);
    // The latest frame shown, turned and mirrored, cut to the source rectangle at camera resolution; false
    // before a frame or after its release.
    bool SnapshotFrame(TQVBitmap& ABitmap);

    // Frames composed, and frames dropped.
    std::uint64_t RenderedFrames() const { return FRendered; }
    std::uint64_t SkippedFrames() const { return FSkipped; }

private:
    // The latest frame as a picture, turned and mirrored; null before the first frame.
    QImage FrameBitmap();
    // The picture shown, with the lock held only to take it.
    QImage ShownPicture();

    std::atomic<quint8> FRotateAngle{0};
    std::atomic<bool> FFlipHorz{false};
    std::atomic<bool> FFlipVert{false};
    std::atomic<float> FZoomRate{0};
    std::atomic<bool> FFrozen{false};

    // The lock: the picture shown, the client's size, pan, source rectangle and the latest frame.
    std::mutex FLock;
    // Opaque 32 bits, which the painter copies as it is, without Qt's threads.
    QImage FShown;
    // Where the picture shown holds its frame; {} when its margins need filling.
    TGPRect FShownMarginsFor;
    QSize FClientSize;
    int FPanX = 0;
    int FPanY = 0;
    TGPRect FSourceRect;
    // The latest frame shown, for snapshots at camera resolution: the device's own memory, which stays ours
    // until the next frame's call returns (see TCaptureFrame), so it is dropped then and at the stop.
    TCaptureFrame FFrame;
    TGPRotateFlipType FFrameType = RotateNoneFlipNone;

    // The capture thread's own: the picture the next frame is composed into (the one shown before the
    // last), and where it holds its frame.
    QImage FSpare;
    TGPRect FSpareMarginsFor;

    std::atomic<std::uint64_t> FRendered{0};
    std::atomic<std::uint64_t> FSkipped{0};
};
