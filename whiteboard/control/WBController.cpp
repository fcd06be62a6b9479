/*
 * Runs a stroke or a drag from press to release. MouseDown turns client coordinates into page
 * coordinates, makes a fresh object from the tool table's row and seeds its points. MouseMove
 * sends each move either to a select-tool drag or to the tool, which grows the object and draws it
 * live. MouseUp ends the drag or commits a clone of the object with an undo record, then drops the
 * object. The setters cancel a drag in progress where it would clash with the change. The Do
 * helpers reach the host and the listeners and do nothing when there is none. FLayers keeps the
 * page's image, and any content change clears it.
 */
#include "WBController.h"

#include "GPGraphics.h"
#include "QVBitmap.h"
#include "VeloraInfos.h"
#include "Velorafn.h"
#include "WBControllerLayers.h"
#include "WBToolTable.h"

#include <QCursor>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The kinds whose object runs from the press to the pointer.
bool IsTwoPoint(TWBToolKind AKind)
{
    return AKind == wtkShape || AKind == wtkPicture;
}

} // namespace

// The file is taken over as given; without one, a new empty document is made.
TWBController::TWBController(IWBControllerHost* AHost, std::unique_ptr<TWBFile> AWBFile)
    : FHost(AHost), PicBitmap(std::make_unique<TQVBitmap>()),
      WBFile(AWBFile ? std::move(AWBFile) : std::make_unique<TWBFile>()),
      FLayers(std::make_unique<TWBControllerLayers>())
{
    // Every page index clamp below relies on there being at least one page; SetWBFile keeps this
    // rule too.
    if (WBFile->GetPages()->Count() == 0)
        WBFile->GetPages()->Add(new TWBPage);
}

TWBController::~TWBController() = default;

void TWBController::SetHost(IWBControllerHost* AHost)
{
    if (AHost == FHost)
        return;
    FHost = AHost;
    // A null host, or a host without a receiver, leaves the layers drawing every page at once.
    // DrawLater also stops a worker that would report to the old host.
    FLayers->DrawLater(FHost ? FHost->LaterReceiver() : nullptr, [this] { DoInvalidate(); });
}

bool TWBController::PageDrawing(const TWBPage* APage) const
{
    return FLayers->Drawing(APage);
}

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
    // The selection is cleared on every page, not only the current one, so no page keeps handles
    // of the old tool.
    for (int I = 0; I < Pages->Count(); ++I)
        Pages->GetItem(I)->Selection()->Clear();
    DoInvalidate();
}

void TWBController::SetPageIndex(int AValue)
{
    // With 3 pages, 7 becomes 2 and -1 becomes 0.
    AValue = std::clamp(AValue, 0, WBFile->GetPages()->Count() - 1);
    if (PageIndex == AValue)
        return;
    CancelDrag();
    PageIndex = AValue;
    // The hovered object belonged to the old page.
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
    // Only a free-hand stroke in progress takes the new colour; a shape's meta is not a
    // TPolylineMeta and keeps its pen.
    if (auto* Stroke = dynamic_cast<TPolylineMeta*>(DrawingMeta.get()))
        Stroke->GetPen()->SetColor(AValue);
}

void TWBController::SetPenWidth(int AValue)
{
    PenWidth = AValue;
    if (auto* Stroke = dynamic_cast<TPolylineMeta*>(DrawingMeta.get()))
        Stroke->GetPen()->SetWidth(float(AValue));
}

std::unique_ptr<TWBFile> TWBController::SetWBFile(std::unique_ptr<TWBFile> AValue)
{
    if (!AValue || AValue.get() == WBFile.get())
        return nullptr;
    // Nothing may point into the old document once it is gone.
    CancelDrag();
    HitMeta = nullptr;
    HoverCode = whNone;
    // The cached layers are keyed by page pointers of the old document.
    FLayers->Clear();
    if (AValue->GetPages()->Count() == 0)
        AValue->GetPages()->Add(new TWBPage);
    std::unique_ptr<TWBFile> Old = std::exchange(WBFile, std::move(AValue));
    // A document with fewer pages pulls the index in: index 4 with a 2-page document becomes 1. It
    // never rises.
    PageIndex = std::min(PageIndex, WBFile->GetPages()->Count() - 1);
    DoInvalidate();
    // A worker drawing from the old document frees it itself once it has stopped.
    return FLayers->Release(std::move(Old));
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
    // Client (100, 50) with page offset (30, -20) gives page (70, 70).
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
    // The page's cached layers no longer match its objects, so they are cleared for every page
    // alike.
    APage->SetExtentDirty();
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
        // ToolMouseDown works on the object made here, so the order matters.
        CreateToolMeta();
        ToolMouseDown(DownPoint, AX, AY);
    } else if (AButton == Qt::RightButton) {
        RightDown = true;
    }
}

void TWBController::CreateToolMeta()
{
    const TWBToolRow& Row = WBToolRow(Tool);
    // A row without a factory leaves DrawingMeta null; only select and hand run with it null.
    DrawingMeta = Row.NewMeta ? Row.NewMeta() : nullptr;
    switch (Row.Kind) {
    case wtkSelect:
    case wtkHand:
        return;
    case wtkEraser: {
        // The row's factory for the eraser must give a pen meta. A radius of 8 makes a 16-pixel
        // pen in the background colour.
        TQVPen* Pen = static_cast<TBasePenMeta*>(DrawingMeta.get())->GetPen();
        Pen->SetColor(BgColor);
        Pen->SetWidth(float(2 * EraserRadius));
        return;
    }
    case wtkPicture: {
        auto* Graphic = static_cast<TGraphicMeta*>(DrawingMeta.get());
        // Without a picture the graphic stays empty, and ToolMouseUp refuses to commit it.
        Graphic->GetGraphic()->Assign(PicBitmap.get());
        TintWebPicture(Graphic, PicFile);
        return;
    }
    case wtkPen:
    case wtkHighlighter:
    case wtkBrush:
    case wtkShape:
        break;
    }
    auto* Pen = static_cast<TBasePenMeta*>(DrawingMeta.get());
    Pen->GetPen()->SetColor(PenColor);
    Pen->GetPen()->SetWidth(float(PenWidth));
    // The nib follows the pen width, so it is updated after the width is set.
    if (Row.Kind == wtkBrush)
        static_cast<TPaiPenMeta*>(Pen)->UpdateNib();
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
    const TWBToolKind Kind = WBToolRow(Tool).Kind;
    if (Kind == wtkSelect) {
        SelectMouseDown(AP);
        return;
    }
    if (Kind == wtkHand) {
        DragStart = {float(AX), float(AY)};
        return;
    }
    TQVPointFList* Points = DrawingMeta->GetPoints();
    Points->Clear();
    Points->AddPoint(AP.X, AP.Y);
    // Two-point objects start as a zero-sized pair; ToolMouseMove then moves only the last point.
    if (IsTwoPoint(Kind))
        Points->AddPoint(AP.X, AP.Y);
    else if (Kind == wtkBrush)
        static_cast<TPaiPenMeta*>(DrawingMeta.get())->AddDrop();
    DrawingMeta->SetRegionDirty(true);
}

void TWBController::MouseMove(Qt::KeyboardModifiers AShift, int AX, int AY)
{
    PurgeSelection();
    float X = float(AX);
    float Y = float(AY);
    ClientToPage(X, Y);
    // A select-tool drag takes every move until MouseUp ends it; a centre-handle drag ignores
    // moves.
    switch (DragMode) {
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
    const TWBToolRow& Row = WBToolRow(Tool);
    switch (Row.Kind) {
    case wtkSelect:
        UpdateHover(AP);
        return;
    case wtkHand: {
        DoSetCursor(Row.Cursor);
        if (!LeftDown)
            return;
        TWBPage* Page = CurrentPage();
        // The offset follows the pointer's step since the last move: DragStart (100, 100) and
        // pointer (110, 95) move the page by (+10, -5).
        Page->SetOffsetX(Page->GetOffsetX() + float(AX - GPRound(DragStart.X)));
        Page->SetOffsetY(Page->GetOffsetY() + float(AY - GPRound(DragStart.Y)));
        DragStart = {float(AX), float(AY)};
        // The layers are keyed by the offset and cannot serve the new one, so the page is painted
        // at once.
        FLayers->Clear();
        DoRepaint();
        return;
    }
    case wtkEraser:
        DoSetCursor(Row.Cursor);
        // Hidden before the live erase, then drawn again at the new client position, so the circle
        // is not left in the buffer.
        HideEraserCircle();
        if (LeftDown && DrawingMeta) {
            DrawingMeta->GetPoints()->AddPoint(AP.X, AP.Y);
            DrawingMeta->SetRegionDirty(true);
            DrawLiveErase();
        }
        EraserPos = {AX, AY};
        DrawEraserCircle();
        return;
    default:
        break;
    }
    DoSetCursor(Row.Cursor);
    if (!LeftDown || !DrawingMeta)
        return;
    TQVPointFList* Points = DrawingMeta->GetPoints();
    if (IsTwoPoint(Row.Kind)) {
        // The first point stays at the press, so the pair spans press to pointer.
        Points->Last()->X = AP.X;
        Points->Last()->Y = AP.Y;
        DrawingMeta->SetRegionDirty(true);
        DoRepaint();
        return;
    }
    Points->AddPoint(AP.X, AP.Y);
    if (Row.Kind == wtkBrush) {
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
        // A release without a press is ignored, for instance after CancelDrag cleared LeftDown.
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
        // Commit put a clone on the page, so the working object can go.
        DrawingMeta.reset();
        LeftDown = false;
        DoInvalidate();
    } else if (AButton == Qt::RightButton) {
        RightDown = false;
        if (Tool == wtSelect)
            return;
        // A right click away from the select tool goes back to it and drops any object in
        // progress.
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
    switch (WBToolRow(Tool).Kind) {
    case wtkSelect:
    case wtkHand:
        break;
    case wtkPen:
    case wtkHighlighter:
    case wtkBrush:
        // A click without a move leaves one point and commits nothing.
        Commits = Count >= 2;
        break;
    case wtkShape:
        // A shape needs exactly its pair of points.
        Commits = Count == 2;
        break;
    case wtkEraser:
        // An eraser stroke on an empty page would cut nothing.
        Commits = Count >= 2 && CurrentPage()->GetMetas()->Count() > 0;
        break;
    case wtkPicture: {
        // An empty picture would stand on the page as an invisible frame.
        const TGPRectF Bounds = DrawingMeta->GetPoints()->Bounds();
        Commits = Bounds.Width > 0 && Bounds.Height > 0 &&
                  !static_cast<TGraphicMeta*>(DrawingMeta.get())->GetGraphic()->IsEmpty();
        break;
    }
    }
    if (Commits)
        Commit();
}

void TWBController::Commit()
{
    TWBPage* Page = CurrentPage();
    // The page takes ownership of the clone; the working object stays with the controller until
    // MouseUp resets it.
    TWBMeta* Clone = DrawingMeta->Clone();
    // Cleared first, so that a paint caused by the events below does not draw the stroke twice; the eraser
    // keeps cutting until its copy is on the page.
    const bool Eraser = WBToolRow(Tool).Kind == wtkEraser;
    if (!Eraser)
        DrawingMeta->GetPoints()->Clear();
    // The undo record is made before the object goes on the page, then the listeners hear of the
    // change.
    auto Record = std::make_unique<TAddMetaReUndo>(Page, Page->Selection());
    Record->AddMeta(Clone);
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
    // A picture half moved, resized or turned goes back to where the drag found it; the page's own layers
    // stay good unless it does.
    if (PendingReUndo) {
        // Undoing the pending record puts the object back, which invalidates the cached page, so
        // the layers are cleared. Otherwise only the drag's layers are dropped.
        PendingReUndo->Undo();
        FLayers->Clear();
    } else {
        FLayers->EndDrag();
    }
    PendingReUndo.reset();
    DragMode = wdmNone;
    // A following MouseUp is then ignored.
    LeftDown = false;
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
        DeleteSelection();
        return;
    default:
        return;
    }
    // The surface then sees an ordinary move, so a drag goes on by a pixel.
    if (LeftDown || RightDown)
        QCursor::setPos(QCursor::pos() + Step);
}
