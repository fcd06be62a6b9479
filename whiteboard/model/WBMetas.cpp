/*
 * Implements the board's objects: pen strokes, the brush, two-point shapes, the measured arrow,
 * the eraser and pictures, with the list that holds them and the registry that makes them by class
 * name. Each object keeps its points in one list and its area as a region built lazily: Assign and
 * LoadFromNode mark it dirty, and GetRegion runs the class's UpdateRegion once, after emptying it.
 * The brush builds its region drop by drop, also keeping its first and last drop and one track per
 * nib corner for drawing. TMetaList::CreateItem goes through MetaClasses, built once from
 * TDrawingMetas.
 */
#include "WBMetas.h"

#include "GPGraphics.h"
#include "GPStatus.h"
#include "GPStroke.h"
#include "QVXmlUtils.h"
#include "WBPictureLevels.h"

#include <QApplication>
#include <QLocale>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

// Colour and width are written even where they equal a new pen's: a file then reads back the same into
// an object whose constructor set others.
class TMetaPen : public TQVPen {
public:
    // Every other pen property is written only where it differs from a new TQVPen, which is why
    // loading starts from a fresh pen.
    void SaveToNode(TXmlNode* ANode) const override
    {
        TQVPen Reference;
        // Inverting every bit gives a colour that cannot equal the pen's own, and the width rule
        // does the same: width 1 is compared with 2, any other width with 1.
        Reference.SetColor(~GetColor());
        Reference.SetWidth(GetWidth() == 1 ? 2 : 1);
        SaveDiffToNode(&Reference, ANode);
    }
};

// The brush's nib at unit size: a slanted parallelogram 0.6 wide and 1 high, in this vertex order.
constexpr TGPPointF UnitNib[] = {{0.1f, -0.5f}, {0.3f, -0.5f}, {-0.1f, 0.5f}, {-0.3f, 0.5f}};

// Replaces the list's points with APoints in order.
void SetPoints(TQVPointFList* AList, const TGPPointFArray& APoints)
{
    AList->Clear();
    for (const TGPPointF& P : APoints)
        AList->AddPoint(P.X, P.Y);
}

// A translated copy: the nib corner (0.1, -0.5) moved by (10, 20) becomes (10.1, 19.5).
TGPPointFArray Moved(const TGPPointFArray& APoints, const TGPPointF& ABy)
{
    TGPPointFArray Result(APoints);
    for (TGPPointF& P : Result) {
        P.X += ABy.X;
        P.Y += ABy.Y;
    }
    return Result;
}

// Adds the quadrilateral A-B-C-D to ARegion as one polygon.
void UniteQuad(TGPRegion& ARegion, TGPPointF A, TGPPointF B, TGPPointF C, TGPPointF D)
{
    const TGPPointF Quad[] = {A, B, C, D};
    TGPPath Path;
    Path.AddPolygon(Quad, 4);
    ARegion.Union(Path);
}

// Fewer than two points draw nothing; a closed outline also joins the last point back to the
// first.
void DrawOutline(TGPGraphics& AGraphics, const TGPPen& APen, const TQVPointFList* APoints, bool AClosed)
{
    const TGPPointFArray Points = APoints->ToGPPoints();
    if (Points.size() < 2)
        return;
    if (AClosed)
        AGraphics.DrawPolygon(APen, Points.data(), int(Points.size()));
    else
        AGraphics.DrawLines(APen, Points.data(), int(Points.size()));
}

// Falls back to 96 when there is no application, no primary screen or no positive rounded reading.
int ScreenPixelsPerInch()
{
    const QScreen* Screen = QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
    const int Dpi = Screen ? qRound(Screen->logicalDotsPerInchY()) : 0;
    return Dpi > 0 ? Dpi : 96;
}

TMetaClassList MakeMetaClasses()
{
    // Kept sorted by name, so the order of registration matters to nothing.
    TMetaClassList Result;
    Result.RegisterMetas(TDrawingMetas{});
    return Result;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TWBMeta

TWBMeta::TWBMeta() : FPoints(std::make_unique<TQVPointFList>()) {}

TWBMeta::~TWBMeta() = default;

// The region is emptied before UpdateRegion, so a class's UpdateRegion only needs to add to it.
const TGPRegion& TWBMeta::GetRegion()
{
    if (FRegionDirty) {
        FRegion.MakeEmpty();
        UpdateRegion();
        FRegionDirty = false;
    }
    return FRegion;
}

// The middle of the points' bounding box, not their average.
TGPPointF TWBMeta::GetCenter() const
{
    const TGPRectF Bounds = FPoints->Bounds();
    return {Bounds.X + Bounds.Width / 2, Bounds.Y + Bounds.Height / 2};
}

// Turns the point by minus FAngle (degrees, changed to radians) about ACenter, taking a point back
// into the object's unturned frame.
void TWBMeta::UnrotatePoint(float& AX, float& AY, const TGPPointF& ACenter) const
{
    TGPPointF Result;
    TQVPointF(ACenter.X, ACenter.Y).RotatePoint({AX, AY}, Result, -double(FAngle) * std::numbers::pi / 180);
    AX = Result.X;
    AY = Result.Y;
}

// Points may have changed, so the region must be rebuilt on the next GetRegion.
void TWBMeta::Assign(const TXmlBaseObject* ASource)
{
    TXmlPersistent::Assign(ASource);
    FRegionDirty = true;
}

void TWBMeta::LoadFromNode(const TXmlNode* ANode)
{
    TXmlPersistent::LoadFromNode(ANode);
    FRegionDirty = true;
}

// ---------------------------------------------------------------------------------------------
// TBasePenMeta

TBasePenMeta::TBasePenMeta() : FPen(std::make_unique<TMetaPen>())
{
    // Subclasses call SetPenDefaults again in their constructors to replace these.
    SetPenDefaults(0xFFFF0000, 8);
}

TBasePenMeta::~TBasePenMeta() = default;

void TBasePenMeta::SetPenDefaults(TGPColor AColor, float AWidth)
{
    FPen->SetColor(AColor);
    FPen->SetWidth(AWidth);
}

void TBasePenMeta::LoadFromNode(const TXmlNode* ANode)
{
    // Only a file that holds a Pen resets it: properties left out of the file then take a new
    // pen's values, the reference SaveToNode compared them with, rather than this class's
    // constructor values.
    if (ANode->FindNode(u"Pen")) {
        const TQVPen Fresh;
        FPen->Assign(&Fresh);
    }
    TWBMeta::LoadFromNode(ANode);
}

bool TBasePenMeta::CanDraw() const
{
    const float Width = FPen->GetWidth();
    // A NaN width fails both tests; a one-point stroke never draws or has an area.
    return GetPoints()->Count() >= 2 && Width > 0 && std::isfinite(Width);
}

void TBasePenMeta::UpdateRegion()
{
    if (!CanDraw())
        return;
    // Custom caps (the arrow's head) adorn the drawing; the object's area is the widened path itself.
    TGPPen Pen(*FPen->GPPen());
    // The pen is a copy, so the flattened caps do not change the drawn arrow.
    if (Pen.GetStartCap() == LineCapCustom)
        Pen.SetStartCap(LineCapFlat);
    if (Pen.GetEndCap() == LineCapCustom)
        Pen.SetEndCap(LineCapFlat);
    try {
        const TGPPointFArray Points = GetPoints()->ToGPPoints();
        TGPPath Path;
        Path.AddLines(Points.data(), int(Points.size()));
        // The widened path's pieces, each a part of the region: no boolean union of a long outline.
        for (const QPainterPath& Piece : GPWidenStrokePieces(Pen, TGPStroke(Pen, Path)))
            Region().Union(Piece);
    } catch (const EGPLoadError&) {
        // A pen that GDI+ cannot widen with leaves the object without an area, not the page unreadable.
    }
}

// ---------------------------------------------------------------------------------------------
// The pens

void TPolylineMeta::Draw(TGPGraphics& AGraphics)
{
    if (CanDraw())
        DrawOutline(AGraphics, *GetPen()->GPPen(), GetPoints(), false);
}

TAlphaPenMeta::TAlphaPenMeta()
{
    // A wider pen, 16, whose colour's top byte is not 0xFF.
    SetPenDefaults(0x80FFFF00, 16);
}

TLitterDrop::TLitterDrop() : FPts(std::make_unique<TQVPointFList>()) {}

TLitterDrop::~TLitterDrop() = default;

// ---------------------------------------------------------------------------------------------
// TPaiPenMeta

TPaiPenMeta::TPaiPenMeta()
    : FNib(std::make_unique<TLitterDrop>()), FFirstDrop(std::make_unique<TLitterDrop>()),
      FLastDrop(std::make_unique<TLitterDrop>()), FLinePoints(std::make_unique<TLinePointsList>())
{
    // The nib starts at unit size and the track lists are sized to its four corners.
    SetPoints(FNib->GetPts(), TGPPointFArray(std::begin(UnitNib), std::end(UnitNib)));
    SyncLinePoints();
}

TPaiPenMeta::~TPaiPenMeta() = default;

void TPaiPenMeta::UpdateNib()
{
    // Always from the unit nib, so that a nib once scaled to nothing (width 0) can grow again.
    TQVPointFList* Nib = FNib->GetPts();
    SetPoints(Nib, TGPPointFArray(std::begin(UnitNib), std::end(UnitNib)));
    const TGPRectF Bounds = Nib->Bounds();
    const TGPPointF Center = {Bounds.X + Bounds.Width / 2, Bounds.Y + Bounds.Height / 2};
    const float PenWidth = GetPen()->GetWidth();
    // A zero, negative or non-finite width collapses the nib to a point rather than scaling by it.
    const double Size = PenWidth > 0 && std::isfinite(PenWidth) ? PenWidth : 0;
    double Width, Height;
    // With UnitNib the bounds are 0.6 wide and 1 high, so the second branch runs: a pen of width 8
    // gives a nib 8 high and 4.8 wide, centred at (0, 0).
    if (Bounds.Height <= Bounds.Width) {
        Width = Size / 2;
        Height = Width * Bounds.Height / Bounds.Width;
    } else {
        Height = Size;
        Width = Height * Bounds.Width / Bounds.Height;
    }
    Nib->ScaleTo({float(Center.X - Width / 2), float(Center.Y - Height / 2), float(Width), float(Height)});
    SyncLinePoints();
}

// One track per nib corner, each emptied; the tracks are refilled by AddDrop.
void TPaiPenMeta::SyncLinePoints()
{
    const int Vertices = FNib->GetPts()->Count();
    while (FLinePoints->Count() < Vertices)
        FLinePoints->Add(new TLinePoints);
    while (FLinePoints->Count() > Vertices)
        FLinePoints->Delete(-1);
    for (int I = 0; I < FLinePoints->Count(); ++I)
        FLinePoints->GetItem(I)->GetPts()->Clear();
}

// Called after each point is appended: it sweeps the nib from the point before to the newest point
// and unites that area into the region.
void TPaiPenMeta::AddDrop()
{
    const TQVPointFList* Points = GetPoints();
    const int Count = Points->Count();
    if (Count == 0)
        return;
    // With one point, P and C both sit at that point, so this step only records the first drop.
    if (Count == 1) {
        // A stroke starts afresh, also on an object drawn before.
        Region().MakeEmpty();
        SyncLinePoints();
    }
    const TGPPointFArray Nib = FNib->GetPts()->ToGPPoints();
    const TGPPointFArray P = Moved(Nib, Points->Points(Count == 1 ? 0 : Count - 2));
    const TGPPointFArray C = Moved(Nib, Points->Points(Count - 1));
    if (Count == 1)
        SetPoints(FFirstDrop->GetPts(), P);
    SetPoints(FLastDrop->GetPts(), C);
    const int Vertices = int(Nib.size());
    for (int I = 0; I < Vertices; ++I)
        FLinePoints->GetItem(I)->GetPts()->AddPoint(C[size_t(I)].X, C[size_t(I)].Y);
    // The area each nib edge swept from P to C.
    for (int I = 0; I + 1 < Vertices; ++I)
        UniteQuad(Region(), P[size_t(I)], C[size_t(I)], C[size_t(I + 1)], P[size_t(I + 1)]);
    if (Vertices >= 2)
        UniteQuad(Region(), P.back(), C.back(), C.front(), P.front());
}

// Replays the stroke point by point through AddDrop, rebuilding the region, both drops and every
// track just as they were made while drawing.
void TPaiPenMeta::UpdateRegion()
{
    SyncLinePoints();
    const TGPPointFArray Points = GetPoints()->ToGPPoints();
    GetPoints()->Clear();
    for (const TGPPointF& P : Points) {
        GetPoints()->AddPoint(P.X, P.Y);
        AddDrop();
    }
}

void TPaiPenMeta::LoadFromNode(const TXmlNode* ANode)
{
    TPolylineMeta::LoadFromNode(ANode);
    // The nib is scaled to the pen just read before the region is built, and building it now means
    // drawing never does the replay.
    UpdateNib();
    GetRegion();
}

void TPaiPenMeta::Assign(const TXmlBaseObject* ASource)
{
    TPolylineMeta::Assign(ASource);
    // UpdateNib empties the tracks, so it must come before they are copied below; copying first
    // would lose them.
    UpdateNib();
    const auto* Source = dynamic_cast<const TPaiPenMeta*>(ASource);
    if (!Source || Source == this)
        return;
    // The source's region, drops and tracks are taken as they are instead of replaying its stroke;
    // the dirty flag set by the base Assign is replaced by the source's.
    Region() = Source->Region();
    SetRegionDirty(Source->GetRegionDirty());
    FLinePoints->Assign(Source->FLinePoints.get());
    FFirstDrop->Assign(Source->FFirstDrop.get());
    FLastDrop->Assign(Source->FLastDrop.get());
}

// The colour's top byte is its alpha, so only a fully opaque brush draws step by step.
bool TPaiPenMeta::DrawsInSteps() const
{
    // Translucent steps would darken where they overlap; the region is then filled once.
    return (GetPen()->GetColor() >> 24) == 0xFF;
}

void TPaiPenMeta::DrawFirstDrop(TGPGraphics& AGraphics)
{
    if (CanDraw())
        DrawOutline(AGraphics, TGPPen(GetPen()->GetColor(), 1.0f), FFirstDrop->GetPts(), true);
}

void TPaiPenMeta::DrawStep(TGPGraphics& AGraphics, int AIndex)
{
    const TQVPointFList* Points = GetPoints();
    // Step AIndex is the sweep from point AIndex - 1 to AIndex, so index 0 and indices past the
    // end draw nothing.
    if (AIndex < 1 || AIndex >= Points->Count() || !CanDraw())
        return;
    const TGPPointFArray& Nib = FNib->GetPts()->ToGPPoints();
    const TGPPointFArray P = Moved(Nib, Points->Points(AIndex - 1));
    const TGPPointFArray C = Moved(Nib, Points->Points(AIndex));
    const size_t Vertices = Nib.size();
    TGPRegion Sweep;
    for (size_t I = 0; I < Vertices; ++I) {
        const size_t J = (I + 1) % Vertices;
        // Guards a nib of one corner, whose only edge would join it to itself.
        if (J != I)
            UniteQuad(Sweep, P[I], C[I], C[J], P[J]);
    }
    const TGPColor Color = GetPen()->GetColor();
    AGraphics.FillRegion(TGPSolidBrush(Color), Sweep);
    const TGPPen Outline(Color, 1.0f);
    for (size_t I = 0; I < Vertices; ++I)
        AGraphics.DrawLine(Outline, P[I], C[I]);
}

// The two points' box grown by the nib's bounds: points (10, 10) and (20, 15) with a width-8 nib
// (X -2.4, Y -4, 4.8 by 8) give left 7.6, top 6, 14.8 wide and 13 high.
TGPRectF TPaiPenMeta::StepBounds(int AIndex) const
{
    const TQVPointFList* Points = GetPoints();
    if (AIndex < 1 || AIndex >= Points->Count())
        return {};
    const TGPRectF Nib = FNib->GetPts()->Bounds();
    const TGPPointF& A = Points->Points(AIndex - 1);
    const TGPPointF& B = Points->Points(AIndex);
    const float Left = std::min(A.X, B.X) + Nib.X, Top = std::min(A.Y, B.Y) + Nib.Y;
    return {Left, Top, std::fabs(A.X - B.X) + Nib.Width, std::fabs(A.Y - B.Y) + Nib.Height};
}

void TPaiPenMeta::Draw(TGPGraphics& AGraphics)
{
    if (!CanDraw())
        return;
    // Drops and tracks are rebuilt with it.
    GetRegion();
    const TGPColor Color = GetPen()->GetColor();
    // One-pixel outlines smooth the edges of the filled area.
    const TGPPen Outline(Color, 1.0f);
    // Opaque brushes draw every step and then outline the last drop; translucent ones fill the
    // whole region once and outline the tracks and both drops.
    if (DrawsInSteps()) {
        DrawFirstDrop(AGraphics);
        for (int I = 1; I < GetPoints()->Count(); ++I)
            DrawStep(AGraphics, I);
        DrawOutline(AGraphics, Outline, FLastDrop->GetPts(), true);
        return;
    }
    AGraphics.FillRegion(TGPSolidBrush(Color), GetRegion());
    for (int I = 0; I < FLinePoints->Count(); ++I)
        DrawOutline(AGraphics, Outline, FLinePoints->GetItem(I)->GetPts(), false);
    DrawOutline(AGraphics, Outline, FFirstDrop->GetPts(), true);
    DrawOutline(AGraphics, Outline, FLastDrop->GetPts(), true);
}

// ---------------------------------------------------------------------------------------------
// Two-point objects

TGPPointF TTwoPointMeta::First() const
{
    // Dereferenced without a check: callers call these after CanDraw has seen two points.
    return *GetPoints()->First();
}

TGPPointF TTwoPointMeta::Last() const
{
    return *GetPoints()->Last();
}

TGPRectF TTwoPointMeta::Frame() const
{
    return GetPoints()->Bounds();
}

void TBeelineMeta::Draw(TGPGraphics& AGraphics)
{
    if (CanDraw())
        AGraphics.DrawLine(*GetPen()->GPPen(), First(), Last());
}

TDashBeelineMeta::TDashBeelineMeta()
{
    GetPen()->SetDashStyle(DashStyleDash);
}

// The head is set as a custom end cap on the object's own pen, which stays on it; UpdateRegion
// flattens custom caps, so the head never counts in the area.
void TArrowLineMeta::Draw(TGPGraphics& AGraphics)
{
    if (!CanDraw())
        return;
    // In pen widths, +Y along the line beyond its end: the tip 1 beyond the end, the base 6 wide, 6 behind.
    TGPPath Head;
    Head.AddLine({0, -6}, {3, -6});
    Head.AddLine({3, -6}, {0, 1});
    Head.AddLine({0, 1}, {-3, -6});
    Head.CloseFigure();
    TGPCustomLineCap Cap(&Head, nullptr, LineCapFlat, 0);
    Cap.SetStrokeCaps(LineCapRound, LineCapRound);
    TGPPen* Pen = GetPen()->GPPen();
    Pen->SetCustomEndCap(&Cap);
    AGraphics.DrawLine(*Pen, First(), Last());
}

// Without a QApplication, in a plain core application, only the size and unit below are set.
TLengthArrowLineMeta::TLengthArrowLineMeta() : FFont(std::make_unique<TQVFont>())
{
    // The menu font's family and style; the application holds the fonts.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        FFont->Assign(QApplication::font("QMenu"), clBlack);
    FFont->SetEmSize(12);
    FFont->SetFontUnit(UnitPoint);
}

TLengthArrowLineMeta::~TLengthArrowLineMeta() = default;

// The straight length in pixels over the pixels per inch, times 2.54: 192 pixels at 96 give 5.08.
// A positive FPixelsPerInch is used before the screen's.
QString TLengthArrowLineMeta::LengthText() const
{
    const TGPPointF From = First(), To = Last();
    const double Pixels = std::sqrt(std::pow(double(To.X) - From.X, 2) + std::pow(double(To.Y) - From.Y, 2));
    const int Dpi = FPixelsPerInch > 0 ? FPixelsPerInch : ScreenPixelsPerInch();
    QString Text = QString::number(Pixels / Dpi * 2.54, 'f', 2);
    Text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return Text + QStringLiteral("厘米");
}

void TLengthArrowLineMeta::Draw(TGPGraphics& AGraphics)
{
    TArrowLineMeta::Draw(AGraphics);
    if (!CanDraw())
        return;
    const QString Text = LengthText();
    TGPStringFormat Format(0, 0);
    Format.SetAlignment(StringAlignmentCenter);
    Format.SetLineAlignment(StringAlignmentCenter);
    const TGPFont& Font = *FFont->GetGPFont();
    // The measured size gives a box whose top-left lies 2 pixels right of and below the arrow's
    // end, with the text centred in it.
    const TGPRectF Size = AGraphics.MeasureString(Text, Font, {}, &Format);
    const TGPPointF To = Last();
    AGraphics.DrawString(Text, Font, {To.X + 2, To.Y + 2, Size.Width, Size.Height}, &Format,
                         TGPSolidBrush(GetPen()->GetColor()));
}

void TRectangeLineMeta::Draw(TGPGraphics& AGraphics)
{
    if (CanDraw())
        AGraphics.DrawRectangle(*GetPen()->GPPen(), Frame());
}

void TEllipseLineMeta::Draw(TGPGraphics& AGraphics)
{
    if (CanDraw())
        AGraphics.DrawEllipse(*GetPen()->GPPen(), Frame());
}

TEraserMeta::TEraserMeta()
{
    // The eraser's stroke is 64 wide by default.
    SetPenDefaults(0xFFFFFFFF, 64);
}

// ---------------------------------------------------------------------------------------------
// Pictures

void TBaseRectMeta::UpdateRegion()
{
    // A picture's area is the bounding rectangle of its points, whatever its turn.
    Region().Union(GetPoints()->Bounds());
}

TGraphicMeta::TGraphicMeta()
    : FGraphic(std::make_unique<TQVBitmap>()), FLevels(std::make_unique<TWBPictureLevels>())
{
}

TGraphicMeta::~TGraphicMeta() = default;

void TGraphicMeta::Draw(TGPGraphics& AGraphics)
{
    // A picture with no image or fewer than two points draws nothing.
    if (FGraphic->IsEmpty() || GetPoints()->Count() < 2)
        return;
    const QImage* Image = FGraphic->GPBitmap();
    if (!Image)
        return;
    const TGPRect Dest = GPRoundRect(GetPoints()->Bounds());
    // The device pixels it covers, turned or not.
    const QTransform Device = AGraphics.Painter().combinedTransform();
    // A non-positive or NaN side gives 0; a huge one is clamped to INT_MAX.
    const auto Pixels = [](double ASide) { return ASide > 0 ? int(std::min(std::ceil(ASide), double(INT_MAX))) : 0; };
    // Each side is scaled by the length of the painter's transform column, so zoom and turning
    // both count: 200 wide at zoom 1.5 shows as 300 pixels, and a 90-degree turn keeps the factor
    // at 1.
    const QSize Shown(Pixels(Dest.Width * std::hypot(Device.m11(), Device.m12())),
                      Pixels(Dest.Height * std::hypot(Device.m21(), Device.m22())));
    AGraphics.DrawImage(FLevels->For(*Image, Shown),
                        {float(Dest.X), float(Dest.Y), float(Dest.Width), float(Dest.Height)});
}

// ---------------------------------------------------------------------------------------------
// Lists and classes

TXmlBaseObject* TMetaList::CreateItem(const QString& AName)
{
    // An unregistered class name gives null.
    return MetaClasses().CreateMeta(AName);
}

// Builds any dirty regions; objects without an area are skipped, and a list with none gives an
// all-zero rectangle.
TGPRectF TMetaList::GetBounds() const
{
    QRectF Bounds;
    for (int I = 0; I < Count(); ++I) {
        const TGPRegion& Region = GetItem(I)->GetRegion();
        if (Region.IsEmpty())
            continue;
        const TGPRectF R = Region.GetBounds();
        Bounds = Bounds.united(QRectF(R.X, R.Y, R.Width, R.Height));
    }
    return {float(Bounds.x()), float(Bounds.y()), float(Bounds.width()), float(Bounds.height())};
}

// Assigning to itself does nothing; any other source, even one of another type, first clears the
// list.
void TRefMetaList::Assign(const TXmlBaseObject* ASource)
{
    const auto* Source = dynamic_cast<const TRefMetaList*>(ASource);
    if (Source == this)
        return;
    Clear();
    if (!Source)
        return;
    for (int I = 0; I < Source->Count(); ++I)
        Add(Source->Items(I));
}

TWBMeta* TMetaClassList::CreateMeta(QStringView AClassName) const
{
    // A name FindClass does not match finds no factory, and value() then gives null.
    const auto Factory = FFactories.value(FindClass(AClassName));
    return Factory ? Factory() : nullptr;
}

// Built on the first call; C++ makes that initialisation happen once even when threads call it
// together.
TMetaClassList& MetaClasses()
{
    static TMetaClassList Classes = MakeMetaClasses();
    return Classes;
}
