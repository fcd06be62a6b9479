/*
 * Holds a whiteboard document and turns mouse and key input into edits of its current page. A
 * press converts client to page coordinates by the page offset, builds a fresh drawing object for
 * the active tool in CreateToolMeta and seeds its points; moves either feed a selection drag or
 * extend the drawing, and a release commits it with an undo record when the tool's point rules are
 * met. Tool, page and document changes cancel any drag first, so no drawing object or pending undo
 * outlives the state it was made for. The host, which may be null, receives invalidate, repaint
 * and cursor requests, and callbacks report page and content changes.
 */
#include "WBController.h"

#include "GPGraphics.h"
#include "QVBitmap.h"
#include "VeloraInfos.h"
#include "Velorafn.h"
#include "WBControllerLayers.h"

#include <QCursor>

#include <algorithm>
#include <cmath>

namespace {

bool IsTwoPointTool(TWBTool ATool)
{
    // Relies on the order of TWBTool: every tool from wtBeeline to wtEllipse except wtPolyline,
    // plus wtGraphic, is drawn from a start and an end point.
    return (ATool >= wtBeeline && ATool <= wtEllipse && ATool != wtPolyline) || ATool == wtGraphic;
}

} // namespace

TWBController::TWBController(IWBControllerHost* AHost)
    : FHost(AHost), PicBitmap(std::make_unique<TQVBitmap>()), WBFile(std::make_unique<TWBFile>()),
      FLayers(std::make_unique<TPageLayers>())
{
    // A new document starts with one page, so CurrentPage has a page from the start.
    WBFile->GetPages()->Add(new TWBPage);
}

TWBController::~TWBController() = default;

// ---------------------------------------------------------------------------------------------
// Properties

void TWBController::SetBgColor(TGPColor AValue)
{
    if (BgColor == AValue)
        return;
    BgColor = AValue;
    DoInvalidate();
}

void TWBController::SetTool(TWBTool AValue)
{
    if (Tool == AValue)
        return;
    // The new tool's steps would meet the object or the drag of the old one.
    CancelDrag();
    Tool = AValue;
    const TWBPageList* Pages = WBFile->GetPages();
    // Selections are cleared on every page, not only the current one.
    for (int I = 0; I < Pages->Count(); ++I)
        Pages->GetItem(I)->Selection()->Clear();
    DoInvalidate();
}

void TWBController::SetPageIndex(int AValue)
{
    // Clamped to the pages that exist: with 3 pages, 7 becomes 2 and -1 becomes 0.
    AValue = std::clamp(AValue, 0, WBFile->GetPages()->Count() - 1);
    if (PageIndex == AValue)
        return;
    CancelDrag();
    PageIndex = AValue;
    // The hover target belongs to the old page, so it is forgotten.
    HitMeta = nullptr;
    HoverCode = whNone;
    DoInvalidate();
    DoPageIndexChange();
}

void TWBController::SetPenColor(TGPColor AValue)
{
    if (PenColor == AValue)
        return;
    PenColor = AValue;
    // Only a live polyline stroke takes the new colour at once; the next press gives every new
    // drawing object the stored colour.
    if (auto* Stroke = dynamic_cast<TPolylineMeta*>(DrawingMeta.get()))
        Stroke->GetPen()->SetColor(AValue);
}

void TWBController::SetPenWidth(int AValue)
{
    // There is no early return, so the live stroke's width is set on every call.
    PenWidth = AValue;
    if (auto* Stroke = dynamic_cast<TPolylineMeta*>(DrawingMeta.get()))
        Stroke->GetPen()->SetWidth(float(AValue));
}

void TWBController::SetWBFile(std::unique_ptr<TWBFile> AValue)
{
    if (!AValue || AValue.get() == WBFile.get())
        return;
    // Nothing may point into the old document once it is gone.
    CancelDrag();
    HitMeta = nullptr;
    HoverCode = whNone;
    FLayers->Clear();
    // An empty document gets a page, keeping the one-page minimum.
    if (AValue->GetPages()->Count() == 0)
        AValue->GetPages()->Add(new TWBPage);
    WBFile = std::move(AValue);
    // The page index only moves down, to the last page of a shorter document.
    PageIndex = std::min(PageIndex, WBFile->GetPages()->Count() - 1);
    DoInvalidate();
}

// ---------------------------------------------------------------------------------------------
// Operations

TWBPage* TWBController::CurrentPage() const
{
    return WBFile->GetPage(PageIndex);
}

bool TWBController::HasSelection() const
{
    return CurrentPage()->Selection()->Count() > 0;
}

void TWBController::AddPage()
{
    WBFile->GetPages()->Add(new TWBPage);
    DoPageContentChange(CurrentPage());
}

void TWBController::ClientToPage(float& AX, float& AY) const
{
    const TWBPage* Page = CurrentPage();
    // Client 100, 50 on a page offset by 30, 10 gives page point 70, 40.
    AX -= Page->GetOffsetX();
    AY -= Page->GetOffsetY();
}

// ---------------------------------------------------------------------------------------------
// Events

void TWBController::DoSetCursor(TCursor ACursor)
{
    if (FHost)
        FHost->SetBoardCursor(ACursor);
}

void TWBController::DoInvalidate()
{
    if (FHost)
        FHost->Invalidate();
}

void TWBController::DoRepaint()
{
    if (FHost)
        FHost->Repaint();
}

void TWBController::DoPageIndexChange()
{
    if (OnPageIndexChange)
        OnPageIndexChange(this);
}

void TWBController::DoPageContentChange(TWBPage* APage)
{
    APage->SetExtentDirty();
    // Cached layers are dropped so the next paint rebuilds them from the changed content.
    FLayers->Clear();
    if (OnPageContentChange)
        OnPageContentChange(this, APage);
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys

void TWBController::MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int AX, int AY)
{
    PurgeSelection();
    if (FHost)
        ScreenOffset = FHost->ScreenOffset();
    if (AButton == Qt::LeftButton) {
        LeftDown = true;
        float X = float(AX);
        float Y = float(AY);
        ClientToPage(X, Y);
        DownPoint = {X, Y};
        // The drawing object is made before ToolMouseDown, which seeds its points; the select and
        // hand tools get none.
        CreateToolMeta();
        ToolMouseDown(DownPoint, AX, AY);
    } else if (AButton == Qt::RightButton) {
        RightDown = true;
    }
}

void TWBController::CreateToolMeta()
{
    DrawingMeta.reset();
    switch (Tool) {
    case wtNormalPen:
        DrawingMeta = std::make_unique<TNormalPenMeta>();
        break;
    case wtAlphaPen:
        DrawingMeta = std::make_unique<TAlphaPenMeta>();
        break;
    case wtPaiPen:
        DrawingMeta = std::make_unique<TPaiPenMeta>();
        break;
    case wtBeeline:
        DrawingMeta = std::make_unique<TBeelineMeta>();
        break;
    case wtDashBeeline:
        DrawingMeta = std::make_unique<TDashBeelineMeta>();
        break;
    case wtArrowLine:
        DrawingMeta = std::make_unique<TArrowLineMeta>();
        break;
    case wtLengthArrowLine:
        DrawingMeta = std::make_unique<TLengthArrowLineMeta>();
        break;
    case wtPolyline:
        DrawingMeta = std::make_unique<TPolylineMeta>();
        break;
    case wtRectangle:
        DrawingMeta = std::make_unique<TRectangeLineMeta>();
        break;
    case wtEllipse:
        DrawingMeta = std::make_unique<TEllipseLineMeta>();
        break;
    case wtEraser: {
        auto Eraser = std::make_unique<TEraserMeta>();
        // The eraser draws in the background colour with a width of twice the radius, and returns
        // before the pen colour and width below.
        Eraser->GetPen()->SetColor(BgColor);
        Eraser->GetPen()->SetWidth(float(2 * EraserRadius));
        DrawingMeta = std::move(Eraser);
        return;
    }
    case wtGraphic: {
        auto Graphic = std::make_unique<TGraphicMeta>();
        // A picture meta takes the chosen picture and is tinted when the file counts as a web
        // picture.
        Graphic->GetGraphic()->Assign(PicBitmap.get());
        TintWebPicture(Graphic.get(), PicFile);
        DrawingMeta = std::move(Graphic);
        return;
    }
    case wtSelect:
    case wtHand:
        return;
    }
    // Every case that reaches here made a pen meta, which this cast assumes; a brush then rebuilds
    // its nib for the new pen.
    auto* Pen = static_cast<TBasePenMeta*>(DrawingMeta.get());
    Pen->GetPen()->SetColor(PenColor);
    Pen->GetPen()->SetWidth(float(PenWidth));
    if (auto* Brush = dynamic_cast<TPaiPenMeta*>(Pen))
        Brush->UpdateNib();
}

void TWBController::TintWebPicture(TGraphicMeta* AMeta, const QString& AFileName) const
{
    AMeta->SetIsWebPicture(TVelorafn::IsWebPicture(AFileName));
    if (AMeta->GetIsWebPicture())
        TintBitmap(AMeta->GetGraphic(),
                   TColor(ARGBToColorRef(AppInfo().GetWBCanvasInfo()->GetWebPictureColor())));
}

void TWBController::ToolMouseDown(TGPPointF AP, int AX, int AY)
{
    if (Tool == wtSelect) {
        SelectMouseDown(AP);
        return;
    }
    if (Tool == wtHand) {
        DragStart = {float(AX), float(AY)};
        return;
    }
    TQVPointFList* Points = DrawingMeta->GetPoints();
    Points->Clear();
    Points->AddPoint(AP.X, AP.Y);
    // Two-point tools start with both points at the press; moves then drag only the last one.
    if (IsTwoPointTool(Tool))
        Points->AddPoint(AP.X, AP.Y);
    else if (Tool == wtPaiPen)
        static_cast<TPaiPenMeta*>(DrawingMeta.get())->AddDrop();
    DrawingMeta->SetRegionDirty(true);
}

void TWBController::MouseMove(Qt::KeyboardModifiers AShift, int AX, int AY)
{
    PurgeSelection();
    float X = float(AX);
    float Y = float(AY);
    ClientToPage(X, Y);
    switch (DragMode) {
    // A running selection drag takes every move before the tool sees it; the centre mode ignores
    // moves.
    case wdmMove:
        MoveSelection({X, Y});
        return;
    case wdmResize:
        ResizeSelection({X, Y});
        return;
    case wdmRotate:
        RotateSelection({X, Y});
        return;
    case wdmCenter:
        return;
    case wdmNone:
        break;
    }
    ToolMouseMove({X, Y}, AX, AY);
}

void TWBController::ToolMouseMove(TGPPointF AP, int AX, int AY)
{
    switch (Tool) {
    case wtSelect:
        UpdateHover(AP);
        return;
    case wtHand: {
        DoSetCursor(crHandPoint);
        if (!LeftDown)
            return;
        TWBPage* Page = CurrentPage();
        // The offset grows by the client-pixel distance since the last move: going from 100 to 105
        // in X moves the page 5 to the right, and DragStart follows so the next move adds only its
        // own step.
        Page->SetOffsetX(Page->GetOffsetX() + float(AX - GPRound(DragStart.X)));
        Page->SetOffsetY(Page->GetOffsetY() + float(AY - GPRound(DragStart.Y)));
        DragStart = {float(AX), float(AY)};
        // Cached layers depend on the offset, so they are rebuilt.
        FLayers->Clear();
        DoRepaint();
        return;
    }
    case wtEraser:
        DoSetCursor(crWBErasePen);
        // The circle is hidden at its old place before the stroke grows, then drawn at the new
        // mouse position.
        HideEraserCircle();
        if (LeftDown && DrawingMeta) {
            DrawingMeta->GetPoints()->AddPoint(AP.X, AP.Y);
            DrawingMeta->SetRegionDirty(true);
            DoRepaint();
        }
        EraserPos = {AX, AY};
        DrawEraserCircle();
        return;
    default:
        break;
    }
    DoSetCursor(Tool == wtGraphic ? crWBRectangle : crWBNormalPen);
    if (!LeftDown || !DrawingMeta)
        return;
    TQVPointFList* Points = DrawingMeta->GetPoints();
    if (IsTwoPointTool(Tool)) {
        Points->Last()->X = AP.X;
        Points->Last()->Y = AP.Y;
        DrawingMeta->SetRegionDirty(true);
        DoRepaint();
        return;
    }
    // Freehand tools append one point per move and draw only the newest part live.
    Points->AddPoint(AP.X, AP.Y);
    if (Tool == wtPaiPen) {
        // The brush keeps its region up to date point by point.
        static_cast<TPaiPenMeta*>(DrawingMeta.get())->AddDrop();
        DrawLiveBrush();
    } else {
        DrawingMeta->SetRegionDirty(true);
        DrawLiveSegment();
    }
}

void TWBController::MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int AX, int AY)
{
    PurgeSelection();
    if (AButton == Qt::LeftButton) {
        // A release without a press seen here is ignored.
        if (!LeftDown)
            return;
        float X = float(AX);
        float Y = float(AY);
        ClientToPage(X, Y);
        if (DragMode != wdmNone) {
            EndDrag({X, Y});
            DragMode = wdmNone;
        } else {
            ToolMouseUp();
        }
        // The drawing object is dropped after committing, so the next press starts clean.
        DrawingMeta.reset();
        LeftDown = false;
        DoInvalidate();
    } else if (AButton == Qt::RightButton) {
        RightDown = false;
        if (Tool == wtSelect)
            return;
        // A right click leaves any other tool for selection and drops the object drawn so far.
        SetTool(wtSelect);
        DoSetCursor(crDefault);
        HideEraserCircle();
        DrawingMeta.reset();
    }
}

void TWBController::ToolMouseUp()
{
    if (!DrawingMeta)
        return;
    const int Count = DrawingMeta->GetPoints()->Count();
    bool Commits = false;
    switch (Tool) {
    case wtNormalPen:
    case wtAlphaPen:
    case wtPaiPen:
    case wtPolyline:
        // Freehand strokes need two points, so a plain click leaves nothing.
        Commits = Count >= 2;
        break;
    case wtEraser:
        // The eraser commits only on a page that has something to erase.
        Commits = Count >= 2 && CurrentPage()->GetMetas()->Count() > 0;
        break;
    case wtGraphic: {
        // An empty picture would stand on the page as an invisible frame.
        const TGPRectF Bounds = DrawingMeta->GetPoints()->Bounds();
        Commits = Bounds.Width > 0 && Bounds.Height > 0 &&
                  !static_cast<TGraphicMeta*>(DrawingMeta.get())->GetGraphic()->IsEmpty();
        break;
    }
    case wtSelect:
    case wtHand:
        break;
    default:
        // Two-point tools hold exactly two points from the press onwards.
        Commits = Count == 2;
        break;
    }
    if (Commits)
        Commit();
}

void TWBController::Commit()
{
    TWBPage* Page = CurrentPage();
    TWBMeta* Clone = DrawingMeta->Clone();
    // Cleared first, so that a paint caused by the events below does not draw the stroke twice; the eraser
    // keeps cutting until its copy is on the page.
    const bool Eraser = Tool == wtEraser;
    if (!Eraser)
        DrawingMeta->GetPoints()->Clear();
    auto Record = std::make_unique<TAddMetaReUndo>(Page, Page->Selection());
    Record->AddMeta(Clone);
    // The undo record and the page list both receive the same clone.
    Page->ReUndoMgr()->Add(std::move(Record));
    Page->GetMetas()->Add(Clone);
    DoPageContentChange(Page);
    DoInvalidate();
    if (Eraser)
        DrawingMeta->GetPoints()->Clear();
}

void TWBController::CancelDrag()
{
    DrawingMeta.reset();
    // A picture half moved, resized or turned goes back to where the drag found it.
    if (PendingReUndo)
        PendingReUndo->Undo();
    PendingReUndo.reset();
    DragMode = wdmNone;
    LeftDown = false;
    // Layers are dropped so the next paint builds them from the page as it now stands.
    FLayers->Clear();
}

void TWBController::KeyDown(int AKey, Qt::KeyboardModifiers AShift)
{
    QPoint Step;
    switch (AKey) {
    case Qt::Key_Left:
        Step = {-1, 0};
        break;
    case Qt::Key_Right:
        Step = {1, 0};
        break;
    case Qt::Key_Up:
        Step = {0, -1};
        break;
    case Qt::Key_Down:
        Step = {0, 1};
        break;
    case Qt::Key_Delete:
        // Delete acts at once; any key other than the arrows and Delete is ignored.
        DeleteSelection();
        return;
    default:
        return;
    }
    // The surface then sees an ordinary move, so a drag goes on by a pixel.
    if (LeftDown || RightDown)
        QCursor::setPos(QCursor::pos() + Step);
}
