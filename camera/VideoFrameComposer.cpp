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
    QSize Client;
    int PanX = 0, PanY = 0;
    {
        std::lock_guard Lock(FLock);
        if (FFrozen || !FrameComplete(AFrame)) {
            // The frame before goes back to the device when this call returns.
            FFrame = {};
            ++FSkipped;
            return false;
        }
        Client = FClientSize;
        PanX = FPanX;
        PanY = FPanY;
    }
    // Remade whenever the client's size changed since, also after freezing kept the old one.
    if (FSpare.size() != Client) {
        FSpareMarginsFor = {};
        FSpare = Client.isEmpty() ? QImage() : QImage(Client, QImage::Format_RGB32);
    }
    // Shown until lately, the picture may still be drawn by a paint: it is made our own here, once.
    if (FSpare.isNull() || !FSpare.bits()) {
        std::lock_guard Lock(FLock);
        FFrame = {};
        ++FSkipped;
        return false;
    }
    const TGPRotateFlipType Type = RotateFlipTypeOf(FRotateAngle, FFlipHorz, FFlipVert);
    const QSize Turned = TurnedSize(AFrame.Width, AFrame.Height, Type);
    const TGPRect Dest = FitGPRect({0, 0, Turned.width(), Turned.height()}, {0, 0, Client.width(), Client.height()},
                                   false);
    // The pan follows the hand: it counts the window's pixels, whatever the frame's size on the screen.
    const float Zoom = FZoomRate;
    const TZoomCrop Crop = CropByZoom(Turned.width(), Turned.height(), Zoom, PanX, PanY,
                                      double(Dest.Width) / Turned.width(), double(Dest.Height) / Turned.height());
    TGPRect Source = Crop.Source;
    if (Zoom <= 0.0f) {
        std::lock_guard Lock(FLock);
        Source = FSourceRect;
    }
    // The margins stay black while the picture keeps its place.
    const bool Composed =
        ComposeFrame(AFrame, Type, Source, Dest, FSpare, !(Dest == FSpareMarginsFor));
    std::lock_guard Lock(FLock);
    if (!Composed) {
        FFrame = {};
        ++FSkipped;
        return false;
    }
    FSpareMarginsFor = Dest;
    if (Zoom > 0.0f) {
        FSourceRect = Source;
        // A pan the hand moved meanwhile is kept; the next frame corrects it.
        if (FPanX == PanX && FPanY == PanY) {
            FPanX = Crop.PanX;
            FPanY = Crop.PanY;
        }
    }
    // A resize meanwhile made a black picture of the new size: this frame's is of the old one.
    if (FClientSize == Client) {
        std::swap(FShown, FSpare);
        std::swap(FShownMarginsFor, FSpareMarginsFor);
    }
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
    QImage Black;
    // Made before the lock is taken, for a size that the picture shown does not have already.
    if (!FFrozen && !AClient.isEmpty() && AClient != ShownPicture().size()) {
        Black = QImage(AClient, QImage::Format_RGB32);
        Black.fill(Qt::black);
    }
    std::lock_guard Lock(FLock);
    FClientSize = AClient;
    // Hidden windows get their resize events late, when shown or grabbed: the same size keeps the picture.
    if (FFrozen || FClientSize == FShown.size())
        return;
    FShownMarginsFor = {};
    FShown = Black.size() == FClientSize ? Black : QImage();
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

QImage TVideoFrameComposer::ShownPicture()
{
    std::lock_guard Lock(FLock);
    return FShown;
}

bool TVideoFrameComposer::HasBackBuffer()
{
    return !ShownPicture().isNull();
}

void TVideoFrameComposer::PaintTo(QPainter& APainter, const QRect& ARect)
{
    // A frame being composed meanwhile goes into another picture.
    const QImage Shown = ShownPicture();
    if (!Shown.isNull())
        APainter.drawImage(ARect, Shown);
    else
        APainter.fillRect(ARect, Qt::black);
}

bool TVideoFrameComposer::CopyBackBuffer(TQVBitmap& ABitmap)
{
    const QImage Shown = ShownPicture();
    if (Shown.isNull())
        return false;
    ABitmap.Assign(Shown);
    return !ABitmap.IsEmpty();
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
