#pragma once

#include "GPBrush.h"
#include "GPFont.h"
#include "GPPath.h"
#include "GPPen.h"
#include "GPRegion.h"

#include <QRegion>
#include <QString>
#include <QTransform>

#include <memory>

class QImage;
class QPainter;

// Ties to even, as GDI+ rounds.
std::int32_t GPRound(double AValue);
TGPRect GPRoundRect(const TGPRectF& ARect);

// GDI+ drawing on a QPainter: pixel centres on whole coordinates, pens and brushes with GDI+'s rules,
// aliased unless smoothing is asked for. The painter is left as it was found.
class TGPGraphics {
public:
    explicit TGPGraphics(QPainter* APainter);
    // On a painter of its own.
    explicit TGPGraphics(QImage* AImage);
    TGPGraphics(const TGPGraphics&) = delete;
    TGPGraphics& operator=(const TGPGraphics&) = delete;
    ~TGPGraphics();

    QPainter& Painter() { return *FPainter; }

    TGPSmoothingMode GetSmoothingMode() const { return FSmoothingMode; }
    void SetSmoothingMode(TGPSmoothingMode AValue);

    // The world transform, before the painter's own; the operations come first (GDI+'s prepend order).
    // Change the painter's transform through these only.
    const QTransform& GetTransform() const { return FWorldTransform; }
    void SetTransform(const QTransform& AValue);
    void ResetTransform();
    void TranslateTransform(float ADX, float ADY);
    void ScaleTransform(float ASX, float ASY);
    // Degrees, clockwise on the screen.
    void RotateTransform(float AAngle);

    // SourceCopy replaces the pixels, alpha included: filling with a transparent brush clears.
    TGPCompositingMode GetCompositingMode() const { return FCompositingMode; }
    void SetCompositingMode(TGPCompositingMode AValue);
    // How images are scaled; nearest neighbour keeps their pixels hard, every other mode blends.
    TGPInterpolationMode GetInterpolationMode() const { return FInterpolationMode; }
    void SetInterpolationMode(TGPInterpolationMode AValue);

    // Clips are aliased whatever the smoothing mode, as in GDI+: whole pixels whose centres lie inside.
    // They stay on the device pixels they were set on when the transform changes.
    void SetClip(const TGPRegion& ARegion, TGPCombineMode AMode = CombineModeReplace);
    void ExcludeClip(const TGPRegion& ARegion) { SetClip(ARegion, CombineModeExclude); }
    void ResetClip();
    bool IsClipEmpty();

    void Clear(TGPColor AColor);

    void DrawLine(const TGPPen& APen, TGPPointF AFrom, TGPPointF ATo);
    void DrawLine(const TGPPen& APen, float AX1, float AY1, float AX2, float AY2);
    void DrawLines(const TGPPen& APen, const TGPPointF* APoints, int ACount);
    void DrawPolygon(const TGPPen& APen, const TGPPointF* APoints, int ACount);
    void DrawRectangle(const TGPPen& APen, const TGPRectF& ARect);
    void DrawEllipse(const TGPPen& APen, const TGPRectF& ARect);
    void DrawPath(const TGPPen& APen, const TGPPath& APath);

    void FillRectangle(const TGPBrush& ABrush, const TGPRectF& ARect);
    void FillEllipse(const TGPBrush& ABrush, const TGPRectF& ARect);
    void FillPolygon(const TGPBrush& ABrush, const TGPPointF* APoints, int ACount,
                     TGPFillMode AFillMode = FillModeAlternate);
    void FillPath(const TGPBrush& ABrush, const TGPPath& APath);
    // Aliased, as GDI+ fills regions; overlapping parts are covered once.
    void FillRegion(const TGPBrush& ABrush, const TGPRegion& ARegion);

    // Image pixels land on whole pixels when drawn at whole coordinates at their own size.
    void DrawImage(const QImage& AImage, float AX, float AY);
    void DrawImage(const QImage& AImage, const TGPRectF& ADest);
    // The source rectangle of the image, in its pixels, stretched into ADest.
    void DrawImage(const QImage& AImage, const TGPRectF& ADest, float ASrcX, float ASrcY, float ASrcWidth,
                   float ASrcHeight);

    // Wraps within the layout rectangle unless it has no width or the format says NoWrap.
    void DrawString(const QString& AText, const TGPFont& AFont, const TGPRectF& ALayout,
                    const TGPStringFormat* AFormat, const TGPBrush& ABrush);
    TGPRectF MeasureString(const QString& AText, const TGPFont& AFont, const TGPRectF& ALayout,
                           const TGPStringFormat* AFormat);

private:
    void Setup();
    bool IsSmooth() const;
    void ApplyTransform();
    double DeviceDpi() const;
    // The world transform to device pixels with the pixel centres of aliased drawing.
    QTransform AliasedTransform() const;
    QRect DeviceRect() const;
    // The clip in device pixels; the whole device when there is none.
    QRegion CurrentClip() const;

    std::unique_ptr<QPainter> FOwnPainter;
    QPainter* FPainter;
    QTransform FBaseTransform; // the painter's own when we took it
    QTransform FWorldTransform;
    TGPSmoothingMode FSmoothingMode = SmoothingModeNone;
    TGPCompositingMode FCompositingMode = CompositingModeSourceOver;
    TGPInterpolationMode FInterpolationMode = InterpolationModeBilinear;
};

// Hit tests with GDI+'s rules: on the widened outline of the path, or inside its area.
bool GPIsOutlineVisible(const TGPPath& APath, const TGPPen& APen, TGPPointF APoint);
bool GPIsVisible(const TGPPath& APath, TGPPointF APoint);
