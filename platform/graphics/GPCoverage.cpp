#include "GPCoverage.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// About two megabytes of cells a band: within the processor's cache, and tall enough that a long edge is
// not set up again for many bands.
constexpr int BandCells = 262144;

// x * a / 255 per channel, rounded as Qt's raster engine rounds when it blends at a coverage.
QRgb ByteMul(QRgb AColor, uint AAlpha)
{
    const auto Channel = [AAlpha](uint AValue) {
        const uint T = AValue * AAlpha;
        return (T + (T >> 8) + 0x80) >> 8;
    };
    return qRgba(int(Channel(qRed(AColor))), int(Channel(qGreen(AColor))), int(Channel(qBlue(AColor))),
                 int(Channel(qAlpha(AColor))));
}

// For X >= 0.
int Ceil(float AX)
{
    const int Floor = int(AX);
    return Floor + (float(Floor) < AX);
}

} // namespace

TGPCoverage::TGPCoverage(const QRect& ABounds, bool AAntialiased)
    : FBounds(ABounds.isValid() ? ABounds : QRect()), FAntialiased(AAntialiased),
      FBandHeight(std::clamp(BandCells / (FBounds.width() + 2), 1, std::max(1, FBounds.height()))),
      FStride(FBounds.width() + 2)
{
}

int TGPCoverage::BandCount() const
{
    return FBounds.isEmpty() ? 0 : (FBounds.height() + FBandHeight - 1) / FBandHeight;
}

QRect TGPCoverage::Band(int AIndex) const
{
    const int Top = AIndex * FBandHeight;
    return QRect(FBounds.x(), FBounds.y() + Top, FBounds.width(),
                 std::min(FBandHeight, FBounds.height() - Top));
}

int TGPCoverage::BandAt(double AY) const
{
    const double Row = std::floor(AY) - FBounds.y();
    return int(std::clamp(Row / FBandHeight, 0.0, double(std::max(0, BandCount() - 1))));
}

void TGPCoverage::StartBand(int AIndex)
{
    FTop = AIndex * FBandHeight;
    FBottom = std::min(FBounds.height(), FTop + FBandHeight);
    FCells.assign(size_t(FStride) * size_t(FBottom - FTop) * 2, 0.0f);
}

void TGPCoverage::AddPolygon(const QPointF* APoints, int ACount)
{
    if (FBottom <= FTop || ACount < 3)
        return;
    // Qt's rasterisers take coordinates in 64ths of a pixel.
    const auto Snap = [this](QPointF AP) {
        return QPointF(std::floor(AP.x() * 64 + 0.5) / 64 - FBounds.x(),
                       std::floor(AP.y() * 64 + 0.5) / 64 - FBounds.y());
    };
    const QPointF First = Snap(APoints[0]);
    QPointF From = First;
    for (int I = 1; I <= ACount; ++I) {
        const QPointF To = I < ACount ? Snap(APoints[I]) : First;
        AddLine(From, To);
        From = To;
    }
}

// Coordinates from the bounds' top left.
void TGPCoverage::AddLine(QPointF A, QPointF B)
{
    if (A.y() == B.y() || !std::isfinite(A.x() + A.y() + B.x() + B.y()))
        return;
    float Direction = 1;
    if (A.y() > B.y()) {
        std::swap(A, B);
        Direction = -1;
    }
    if (B.y() <= FTop || A.y() >= FBottom)
        return;
    if (!FAntialiased) {
        AddCrossings(A, B, Direction);
        return;
    }
    const double DXDY = (B.x() - A.x()) / (B.y() - A.y());
    if (A.y() < FTop)
        A = {A.x() + (FTop - A.y()) * DXDY, double(FTop)};
    if (B.y() > FBottom)
        B = {A.x() + (FBottom - A.y()) * DXDY, double(FBottom)};
    const double Width = FBounds.width();
    if (std::min(A.x(), B.x()) >= 0 && std::max(A.x(), B.x()) <= Width) {
        AddArea(A, B, Direction);
        return;
    }
    // Left of the rectangle an edge only adds its cover to the first column; right of it, nothing.
    double Cuts[4] = {0, 0, 0, 1};
    int CutCount = 1;
    if (A.x() != B.x()) {
        for (const double X : {0.0, Width}) {
            const double T = (X - A.x()) / (B.x() - A.x());
            if (T > 0 && T < 1)
                Cuts[CutCount++] = T;
        }
    }
    if (CutCount == 3 && Cuts[1] > Cuts[2])
        std::swap(Cuts[1], Cuts[2]);
    Cuts[CutCount] = 1;
    for (int I = 0; I < CutCount; ++I) {
        QPointF From = A + (B - A) * Cuts[I];
        QPointF To = I + 1 == CutCount ? B : A + (B - A) * Cuts[I + 1];
        const double Middle = (From.x() + To.x()) / 2;
        if (Middle >= Width)
            continue;
        if (Middle <= 0) {
            From.setX(0);
            To.setX(0);
        }
        AddArea(From, To, Direction);
    }
}

// The part of an edge within one row: from X to ANext, ADY of the row high and signed by the edge's
// direction. The cells it crosses take the area right of it and the cell after the cover of its height;
// the cells wholly between its ends share the area evenly (AShare each, one over the width it crosses), kept
// as a run from the first to the last of them so that a row costs the same however flat the edge.
inline void AddRowArea(float* ARow, float AX, float ANext, float AD, float AShare)
{
    const float X0 = std::min(AX, ANext), X1 = std::max(AX, ANext);
    const int X0I = int(X0);
    const float X0Floor = float(X0I);
    const int X1I = Ceil(X1);
    if (X1I <= X0I + 1) {
        // Within one column: the area right of the edge's middle.
        const float Mid = 0.5f * (AX + ANext) - X0Floor;
        ARow[X0I * 2] += AD - AD * Mid;
        ARow[X0I * 2 + 2] += AD * Mid;
        return;
    }
    // Across columns: the first and last take the triangles at the ends.
    const float S = AShare > 0 ? AShare : 1.0f / (X1 - X0);
    const float X0F = X0 - X0Floor;
    const float A0 = 0.5f * S * (1 - X0F) * (1 - X0F);
    const float X1F = X1 - float(X1I) + 1;
    const float AM = 0.5f * S * X1F * X1F;
    ARow[X0I * 2] += AD * A0;
    if (X1I == X0I + 2) {
        ARow[X0I * 2 + 2] += AD * (1 - A0 - AM);
    } else {
        const float A1 = S * (1.5f - X0F);
        ARow[X0I * 2 + 2] += AD * (A1 - A0);
        ARow[(X0I + 2) * 2 + 1] += AD * S;
        ARow[(X1I - 1) * 2 + 1] -= AD * S;
        const float A2 = A1 + float(X1I - X0I - 3) * S;
        ARow[(X1I - 1) * 2] += AD * (1 - A2 - AM);
    }
    ARow[X1I * 2] += AD * AM;
}

// A.y < B.y, both within the band and the bounds' columns: a first and a last row the edge may cross in part,
// and the rows between, which it crosses whole and at the same slant.
void TGPCoverage::AddArea(QPointF A, QPointF B, float ADirection)
{
    if (B.y() <= A.y())
        return;
    const float Width = float(FBounds.width());
    const float Top = float(A.y()), Bottom = float(B.y());
    const float DXDY = float((B.x() - A.x()) / (B.y() - A.y()));
    // A row's cells hold two sums each; a cast of the non-negative coordinates cuts off as floor does, and a
    // rounding past the edges stays within the row's spare cells.
    const size_t Stride = size_t(FStride) * 2;
    const int First = std::max(FTop, int(Top));
    const int Last = std::min(FBottom, Ceil(Bottom));
    float X = std::clamp(float(A.x()), 0.0f, Width);
    float* Row = FCells.data() + size_t(First - FTop) * Stride;
    int Y = First;
    // Rows the edge crosses in part, at its ends.
    const auto Partial = [&] {
        const float DY = std::min(float(Y + 1), Bottom) - std::max(float(Y), Top);
        const float Next = std::clamp(X + DXDY * DY, 0.0f, Width);
        AddRowArea(Row, X, Next, DY * ADirection, 0);
        X = Next;
        Row += Stride;
        ++Y;
    };
    if (Y < Last && float(Y) < Top)
        Partial();
    const int Whole = std::min(Last, int(Bottom));
    const float Share = std::fabs(DXDY) > 1 ? 1 / std::fabs(DXDY) : 0;
    for (; Y < Whole; ++Y, Row += Stride) {
        const float Next = X + DXDY;
        AddRowArea(Row, X, Next, ADirection, Share);
        X = Next;
    }
    if (Y < Last)
        Partial();
}

// Aliased: the edge counts for the pixel centres right of it, on the rows whose centres it spans. As Qt
// fills, a centre on a left or top edge stays out and one on a right or bottom edge comes in.
void TGPCoverage::AddCrossings(QPointF A, QPointF B, float ADirection)
{
    const double DXDY = (B.x() - A.x()) / (B.y() - A.y());
    const int First = std::max(FTop, int(std::floor(A.y() - 0.5)) + 1);
    const int Last = std::min(FBottom - 1, int(std::floor(B.y() - 0.5)));
    for (int Y = First; Y <= Last; ++Y) {
        const double X = A.x() + (Y + 0.5 - A.y()) * DXDY;
        const double Column = std::floor(X - 0.5) + 1;
        if (Column >= FBounds.width())
            continue;
        FCells[(size_t(Y - FTop) * size_t(FStride) + size_t(std::max(0.0, Column))) * 2] += ADirection;
    }
}

QImage TGPCoverage::ComposeBand(const QColor& AColor) const
{
    const int Width = FBounds.width(), Height = FBottom - FTop;
    if (Height <= 0 || Width <= 0)
        return {};
    QImage Layer(Width, Height, QImage::Format_ARGB32_Premultiplied);
    if (Layer.isNull())
        return {};
    const QRgb Color = qPremultiply(AColor.rgba());
    for (int Y = 0; Y < Height; ++Y) {
        const float* Row = FCells.data() + size_t(Y) * size_t(FStride) * 2;
        auto* Line = reinterpret_cast<QRgb*>(Layer.scanLine(Y));
        float Sum = 0, Run = 0;
        for (int X = 0; X < Width; ++X) {
            Run += Row[X * 2 + 1];
            Sum += Row[X * 2] + Run;
            // As Qt's rasteriser: the area in 256ths, cut off towards minus infinity, its size up to 255.
            const float Area = Sum * 256;
            const int Floor = int(Area) - (Area < float(int(Area)));
            const int Cover =
                FAntialiased ? std::min(255, std::abs(Floor)) : (std::fabs(Sum) > 0.5f ? 255 : 0);
            Line[X] = Cover == 255 ? Color : Cover == 0 ? 0 : ByteMul(Color, uint(Cover));
        }
    }
    return Layer;
}

void TGPCoverage::PaintBand(QPainter& APainter, int AIndex, const QImage& ALayer) const
{
    if (ALayer.isNull())
        return;
    APainter.save();
    APainter.resetTransform();
    APainter.drawImage(Band(AIndex).topLeft(), ALayer);
    APainter.restore();
}
