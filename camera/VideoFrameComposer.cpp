#include "VideoFrameComposer.h"

#include "FFmpegUtils.h"
#include "GPGraphics.h"
#include "VideoCompose.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <cmath>

namespace {

int RoundEven(double AValue)
{
    return int(std::nearbyint(AValue));
}

// Zoom and pan along one side: the shown length, where it starts, and the pan that leads there. The pan is in
// window pixels, and a frame pixel covers AZoomRate x AScale of them.
void CropSide(int ALength, float AZoomRate, double AScale, int APan, std::int32_t& AStart, std::int32_t& AShown,
              int& APanOut)
{
    // A frame squeezed to nothing on the screen pans by frame pixels.
    const double PixelSize = double(AZoomRate) * (AScale > 0.0 ? AScale : 1.0);
    AShown = RoundEven(double(ALength) / double(AZoomRate));
    const int Centre = (ALength - AShown) / 2;
    int Start = Centre - RoundEven(double(APan) / PixelSize);
    Start = std::min(std::max(0, Start), ALength - AShown);
    AStart = Start;
    APanOut = RoundEven(double(Centre - Start) * PixelSize);
}

} // namespace

TZoomCrop CropByZoom(int AWidth, int AHeight, float AZoomRate, int APanX, int APanY, double AScaleX,
                     double AScaleY)
{
    TZoomCrop Crop;
    Crop.PanX = APanX;
    Crop.PanY = APanY;
    if (AZoomRate <= 0.0f)
        return Crop;
    CropSide(AWidth, AZoomRate, AScaleX, APanX, Crop.Source.X, Crop.Source.Width, Crop.PanX);
    CropSide(AHeight, AZoomRate, AScaleY, APanY, Crop.Source.Y, Crop.Source.Height, Crop.PanY);
    return Crop;
}

TGPRotateFlipType RotateFlipTypeOf(quint8 ARotateAngle, bool AFlipHorz, bool AFlipVert)
{
    static constexpr TGPRotateFlipType Table[4][4] = {
        {RotateNoneFlipNone, RotateNoneFlipX, RotateNoneFlipY, RotateNoneFlipXY},
        {Rotate90FlipNone, Rotate90FlipX, Rotate90FlipY, Rotate90FlipXY},
        {Rotate180FlipNone, Rotate180FlipX, Rotate180FlipY, Rotate180FlipXY},
        {Rotate270FlipNone, Rotate270FlipX, Rotate270FlipY, Rotate270FlipXY}};
    if (ARotateAngle > 3)
        return RotateNoneFlipNone;
    return Table[ARotateAngle][(AFlipHorz ? 1 : 0) + (AFlipVert ? 2 : 0)];
}

bool TVideoFrameComposer::Compose(const TCaptureFrame& AFrame)
{
    std::lock_guard Lock(FLock);
    // The frame before goes back to the device when this call returns.
    FFrame = {};
    if (FFrozen || !FrameComplete(AFrame)) {
        ++FSkipped;
        return false;
    }
    // Remade whenever the client's size changed since, also after freezing kept the old one.
    if (QSize(FBackBuffer.GetWidth(), FBackBuffer.GetHeight()) != FClientSize) {
        FMarginsFor = {};
        if (FClientSize.isEmpty() || !FBackBuffer.New(FClientSize.width(), FClientSize.height(), 32)) {
            FBackBuffer.Clear();
            ++FSkipped;
            return false;
        }
    }
    const TGPRotateFlipType Type = RotateFlipTypeOf(FRotateAngle, FFlipHorz, FFlipVert);
    const QSize Turned = TurnedSize(AFrame.Width, AFrame.Height, Type);
    const TGPRect Dest = FitGPRect({0, 0, Turned.width(), Turned.height()},
                                   {0, 0, FClientSize.width(), FClientSize.height()}, false);
    // The pan follows the hand: it counts the window's pixels, whatever the frame's size on the screen.
    const TZoomCrop Crop = CropByZoom(Turned.width(), Turned.height(), FZoomRate, FPanX, FPanY,
                                      double(Dest.Width) / Turned.width(), double(Dest.Height) / Turned.height());
    if (FZoomRate > 0.0f) {
        FSourceRect = Crop.Source;
        FPanX = Crop.PanX;
        FPanY = Crop.PanY;
    }
    // The margins stay black while the picture keeps its place.
    if (!ComposeFrame(AFrame, Type, FSourceRect, Dest, *FBackBuffer.GPBitmap(), !(Dest == FMarginsFor))) {
        ++FSkipped;
        return false;
    }
    FMarginsFor = Dest;
    FFrame = AFrame;
    FFrameType = Type;
    ++FRendered;
    return true;
}

void TVideoFrameComposer::ReleaseFrame()
{
    std::lock_guard Lock(FLock);
    FFrame = {};
}

void TVideoFrameComposer::Resize(QSize AClient)
{
    std::lock_guard Lock(FLock);
    FClientSize = AClient;
    // Hidden windows get their resize events late, when shown or grabbed: the same size keeps the picture.
    if (FFrozen || FClientSize == QSize(FBackBuffer.GetWidth(), FBackBuffer.GetHeight()))
        return;
    FMarginsFor = {};
    if (FClientSize.isEmpty() || !FBackBuffer.New(FClientSize.width(), FClientSize.height(), 32))
        FBackBuffer.Clear();
    else
        FBackBuffer.GPBitmap()->fill(Qt::black);
}

TGPRect TVideoFrameComposer::GetSourceRect()
{
    std::lock_guard Lock(FLock);
    return FSourceRect;
}

QPoint TVideoFrameComposer::GetPan()
{
    std::lock_guard Lock(FLock);
    return {FPanX, FPanY};
}

void TVideoFrameComposer::SetPan(QPoint APan)
{
    std::lock_guard Lock(FLock);
    FPanX = APan.x();
    FPanY = APan.y();
}

bool TVideoFrameComposer::HasBackBuffer()
{
    std::lock_guard Lock(FLock);
    return !FBackBuffer.IsEmpty();
}

void TVideoFrameComposer::PaintTo(QPainter& APainter, const QRect& ARect)
{
    std::lock_guard Lock(FLock);
    QImage* Buffer = FBackBuffer.GPBitmap();
    if (Buffer && !Buffer->isNull())
        APainter.drawImage(ARect, *Buffer);
    else
        APainter.fillRect(ARect, Qt::black);
}

bool TVideoFrameComposer::CopyBackBuffer(TQVBitmap& ABitmap)
{
    std::lock_guard Lock(FLock);
    if (FBackBuffer.IsEmpty())
        return false;
    ABitmap.Assign(&FBackBuffer);
    return true;
}

QImage TVideoFrameComposer::FrameBitmap()
{
    const TCaptureFrame& Frame = FFrame;
    if (Frame.PixelFormat == cpfNone)
        return {};
    // The colours of the screen's path, so that a snapshot shows what the window showed.
    QImage Bitmap;
    if (Frame.PixelFormat == cpfYUYV) {
        Bitmap = QImage(Frame.Width, Frame.Height, QImage::Format_BGR888);
        // A failed conversion leaves the picture as it was made.
        Bitmap.fill(Qt::black);
        ConvertYuyvToBgr24(Frame.Planes[0], Bitmap.bits(), Frame.Width, Frame.Height, Frame.Strides[0],
                           int(Bitmap.bytesPerLine()));
    } else {
        Bitmap = QImage(Frame.Width, Frame.Height, QImage::Format_RGB32);
        ComposeFrame(Frame, RotateNoneFlipNone, {0, 0, Frame.Width, Frame.Height},
                     {0, 0, Frame.Width, Frame.Height}, Bitmap);
    }
    GPRotateFlip(Bitmap, FFrameType);
    return Bitmap;
}

bool TVideoFrameComposer::SnapshotFrame(TQVBitmap& ABitmap)
{
    std::lock_guard Lock(FLock);
    const QImage Frame = FrameBitmap();
    if (Frame.isNull() || FSourceRect.Width < 1 || FSourceRect.Height < 1 ||
        !ABitmap.New(FSourceRect.Width, FSourceRect.Height, 24))
        return false;
    std::unique_ptr<QPainter> Painter = ABitmap.GetGPGraphics();
    if (!Painter)
        return false;
    TGPGraphics Graphics(Painter.get());
    Graphics.DrawImage(Frame, {0, 0, float(FSourceRect.Width), float(FSourceRect.Height)},
                       float(FSourceRect.X), float(FSourceRect.Y), float(FSourceRect.Width),
                       float(FSourceRect.Height));
    return true;
}
