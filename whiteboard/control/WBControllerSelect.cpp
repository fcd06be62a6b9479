/*
 * Lets the mouse select, move, resize, rotate and delete pictures on the current page. HitTest,
 * through UpdateHover, sets HoverCode and HitMeta. SelectMouseDown reads them to choose a
 * DragMode, remember where the drag starts and begin a pending undo record. MoveSelection,
 * ResizeSelection and RotateSelection change the objects while the button is held, and EndDrag
 * files the record. Handles are laid out on the object's unrotated frame, so pointer positions are
 * first turned back about the object's centre before they are compared with handles or regions.
 */
#include "WBController.h"
#include "WBControllerLayers.h"

#include <QCursor>
#include <QMenu>

#include <cmath>

namespace {

// Maps a hit code to the cursor the host shows: each corner or edge handle gets the resize cursor
// along its diagonal or axis, and whNone or any other value gets crDefault.
TCursor HoverCursor(TWBHitCode ACode)
{
    switch (ACode) {
    case whBody:
        return crSizeAll;
    case whTopLeft:
    case whBottomRight:
        return crSizeNWSE;
    case whTop:
    case whBottom:
        return crSizeNS;
    case whTopRight:
    case whBottomLeft:
        return crSizeNESW;
    case whRight:
    case whLeft:
        return crSizeWE;
    case whRotate:
        return crWBRotate;
    case whCenter:
        return crHandPoint;
    case whNone:
        break;
    }
    return crDefault;
}

// Edges included.
bool PtInRectF(const TGPRectF& ARect, float AX, float AY)
{
    return AX >= ARect.X && AX <= ARect.X + ARect.Width && AY >= ARect.Y && AY <= ARect.Y + ARect.Height;
}

// Turns AP back by the object's angle about ACenter, so it can be compared with the object's
// unrotated points and handles; AP is taken by value, so the caller's point is left unchanged.
TGPPointF Unrotated(const TWBMeta* AMeta, TGPPointF AP, const TGPPointF& ACenter)
{
    AMeta->UnrotatePoint(AP.X, AP.Y, ACenter);
    return AP;
}

// Pen strokes, shapes and eraser strokes are never picked: only pictures are.
bool IsSelectable(const TWBMeta* AMeta)
{
    return dynamic_cast<const TBasePenMeta*>(AMeta) == nullptr;
}

} // namespace

// Ten 16 x 16 squares: the first eight are centred on the frame's corners and edge midpoints,
// clockwise from top-left; then comes the rotate handle 64 right of the right edge's midpoint,
// then the centre handle. For frame (0,0,100,50) the rotate square starts at (156,17).
std::array<TGPRectF, 10> TWBController::GetHandleRects(const TGPRectF& AFrame)
{
    const float X = AFrame.X;
    const float Y = AFrame.Y;
    const float W = AFrame.Width;
    const float H = AFrame.Height;
    const TGPPointF Points[10] = {{X, Y},
                                  {X + W / 2, Y},
                                  {X + W, Y},
                                  {X + W, Y + H / 2},
                                  {X + W, Y + H},
                                  {X + W / 2, Y + H},
                                  {X, Y + H},
                                  {X, Y + H / 2},
                                  {X + W + 64, Y + H / 2},
                                  {X + W / 2, Y + H / 2}};
    std::array<TGPRectF, 10> Result;
    for (size_t I = 0; I < 10; ++I)
        Result[I] = {Points[I].X - 8, Points[I].Y - 8, 16, 16};
    return Result;
}

// The object that handles, resizing and rotating work on; null when nothing is selected.
TWBMeta* TWBController::FirstSelected() const
{
    const TRefMetaList* Selection = CurrentPage()->Selection();
    return Selection->Count() > 0 ? Selection->GetItem(0) : nullptr;
}

// Removes from the selection each object that is no longer in the page's object list, walking
// backwards so that Delete does not shift the indexes still to be visited.
void TWBController::PurgeSelection()
{
    const TWBPage* Page = CurrentPage();
    TRefMetaList* Selection = Page->Selection();
    for (int I = Selection->Count() - 1; I >= 0; --I)
        if (Page->GetMetas()->IndexOf(Selection->Items(I)) < 0)
            Selection->Delete(I);
}

// The first selected object's handles are tried before any body, so a handle over another picture
// wins. Otherwise the result is the last selectable object in the list whose region holds the
// point. HitMeta is set only on a body hit.
TWBHitCode TWBController::HitTest(float AX, float AY)
{
    PurgeSelection();
    // Objects not on the screen yet cannot be taken.
    if (PageDrawing(CurrentPage()))
        return whNone;
    if (const TWBMeta* Selected = FirstSelected()) {
        const TGPPointF U = Unrotated(Selected, {AX, AY}, Selected->GetCenter());
        const std::array<TGPRectF, 10> Handles = GetHandleRects(Selected->GetPoints()->Bounds());
        for (size_t I = 0; I < Handles.size(); ++I)
            if (PtInRectF(Handles[I], U.X, U.Y))
                return TWBHitCode(I + 2);
    }
    const TMetaList* Metas = CurrentPage()->GetMetas();
    for (int I = Metas->Count() - 1; I >= 0; --I) {
        TWBMeta* Meta = Metas->GetItem(I);
        if (!IsSelectable(Meta))
            continue;
        // Each object is tested in its own unrotated frame about its own centre.
        const TGPPointF U = Unrotated(Meta, {AX, AY}, Meta->GetCenter());
        if (Meta->GetRegion().IsVisible(U)) {
            HitMeta = Meta;
            return whBody;
        }
    }
    return whNone;
}

void TWBController::UpdateHover(TGPPointF AP)
{
    // During a drag, HoverCode and HitMeta stay as mouse down left them; ResizeSelection reads
    // HoverCode to know which handle is held.
    if (DragMode != wdmNone)
        return;
    // Cleared first because HitTest sets HitMeta only on a body hit.
    HitMeta = nullptr;
    HoverCode = HitTest(AP.X, AP.Y);
    DoSetCursor(HoverCursor(HoverCode));
}

void TWBController::SelectMouseDown(TGPPointF AP)
{
    TWBPage* Page = CurrentPage();
    // Nothing of the page is changed while a worker draws it (the selection may still show from before).
    if (PageDrawing(Page))
        return;
    TRefMetaList* Selection = Page->Selection();
    // The hover code may be older than the selection (a tool change cleared it) or name an object that left
    // the page since: then it is worked out afresh.
    const bool StaleHandle = HoverCode >= whTopLeft && Selection->Count() == 0;
    const bool StaleBody = HoverCode == whBody && (!HitMeta || Page->GetMetas()->IndexOf(HitMeta) < 0);
    if (StaleHandle || StaleBody) {
        HitMeta = nullptr;
        HoverCode = HitTest(AP.X, AP.Y);
    }
    PendingReUndo.reset();
    FDragMoved = false;
    switch (HoverCode) {
    case whNone:
        Selection->Clear();
        DoRepaint();
        return;
    case whBody: {
        // Pressing on an object that is already selected keeps the whole selection, so all of it
        // moves together.
        if (Selection->IndexOf(HitMeta) < 0) {
            Selection->Clear();
            Selection->Add(HitMeta);
            DoRepaint();
        }
        DragMode = wdmMove;
        DragStart = AP;
        FDragShown = SelectionBounds(HitMeta);
        // The record is filled at mouse down, before any object changes, and stays pending until
        // EndDrag.
        auto Record = std::make_unique<TOffsetMetaReUndo>(Page, Selection);
        Record->AddMetas(Selection);
        PendingReUndo = std::move(Record);
        return;
    }
    case whRotate: {
        const TWBMeta* Meta = FirstSelected();
        DragMode = wdmRotate;
        DragCenter = Meta->GetCenter();
        DragStart = Unrotated(Meta, AP, DragCenter);
        FDragShown = SelectionBounds(Meta);
        auto Record = std::make_unique<TRotateMetaReUndo>(Page, Selection);
        Record->AddMetas(Selection);
        PendingReUndo = std::move(Record);
        return;
    }
    // The centre handle starts no drag and no record; on release, EndDrag hands it to
    // CenterHandleUp.
    case whCenter:
        DragMode = wdmCenter;
        return;
    default:
        break;
    }
    // Any other code is one of the eight resize handles. The selection is known to be non-empty
    // here, because a stale handle code was worked out afresh above. The frame's corners are
    // copied into DragTopLeft and DragBottomRight, which ResizeSelection moves.
    const TWBMeta* Meta = FirstSelected();
    DragMode = wdmResize;
    DragCenter = Meta->GetCenter();
    DragStart = Unrotated(Meta, AP, DragCenter);
    FDragShown = SelectionBounds(Meta);
    const TGPRectF B = Meta->GetPoints()->Bounds();
    DragTopLeft = {B.X, B.Y};
    DragBottomRight = {B.X + B.Width, B.Y + B.Height};
    auto Record = std::make_unique<TResizeMetaReUndo>(Page, Selection);
    Record->AddMetas(Selection);
    PendingReUndo = std::move(Record);
}

// Moves every selected object by the pointer's step since the last call, then makes this point the
// new start, so each call adds only its own step: from (10,10) to (13,8), each object moves by
// (3,-2).
void TWBController::MoveSelection(TGPPointF AP)
{
    const TRefMetaList* Selection = CurrentPage()->Selection();
    if (Selection->Count() == 0)
        return;
    for (int I = 0; I < Selection->Count(); ++I) {
        TWBMeta* Meta = Selection->GetItem(I);
        Meta->GetPoints()->Offset(AP.X - DragStart.X, AP.Y - DragStart.Y);
        Meta->SetRegionDirty(true);
    }
    DragStart = AP;
    FDragMoved = true;
    RepaintDrag();
}

void TWBController::ResizeSelection(TGPPointF AP)
{
    TWBMeta* Meta = FirstSelected();
    if (!Meta)
        return;
    const TGPPointF U = Unrotated(Meta, AP, DragCenter);
    const float DX = U.X - DragStart.X;
    const float DY = U.Y - DragStart.Y;
    float& L = DragTopLeft.X;
    float& T = DragTopLeft.Y;
    float& R = DragBottomRight.X;
    float& B = DragBottomRight.Y;
    const TWBHitCode Code = HoverCode;
    // Each held edge moves by the pointer's step in the unrotated frame but stays at least 8 from
    // the opposite edge: with L=0, R=20 and DX=15 on a left handle, L becomes min(15, 12) = 12.
    if (Code == whTopLeft || Code == whBottomLeft || Code == whLeft)
        L = std::min(L + DX, R - 8);
    if (Code == whTopRight || Code == whRight || Code == whBottomRight)
        R = std::max(R + DX, L + 8);
    if (Code == whTopLeft || Code == whTop || Code == whTopRight)
        T = std::min(T + DY, B - 8);
    if (Code == whBottomRight || Code == whBottom || Code == whBottomLeft)
        B = std::max(B + DY, T + 8);
    // From the pointer's last place, so that a handle held by the limit follows the pointer back at once.
    DragStart = U;
    TQVPointFList* Points = Meta->GetPoints();
    Points->ScaleTo({L, T, R - L, B - T});
    // The resized frame turned about the old centre must stand where the object, turned about its own new
    // centre, is drawn: the edge opposite the handle keeps its place on the screen.
    const TGPPointF C0 = Meta->GetCenter();
    TQVPointFList Turned;
    Turned.Assign(Points);
    // The angle is kept in degrees; RotateAt is given radians.
    Turned.RotateAt(DragCenter, float(double(Meta->GetAngle()) * M_PI / 180));
    const TGPRectF TB = Turned.Bounds();
    // Moves the points by the turned frame's centre minus the new centre C0. DragCenter stays the
    // centre from mouse down for the whole drag, because every pointer position is unrotated about
    // it.
    Points->Offset(TB.X + TB.Width / 2 - C0.X, TB.Y + TB.Height / 2 - C0.Y);
    Meta->SetRegionDirty(true);
    FDragMoved = true;
    RepaintDrag();
}

void TWBController::RotateSelection(TGPPointF AP)
{
    TWBMeta* Meta = FirstSelected();
    if (!Meta)
        return;
    // Sets an absolute angle from the pointer's direction about the centre fixed at mouse down,
    // rounded to a whole number; DragStart plays no part.
    Meta->SetAngle(float(std::nearbyint(TQVPointF(AP.X, AP.Y).AngleFrom(DragCenter))));
    Meta->SetRegionDirty(true);
    FDragMoved = true;
    RepaintDrag();
}

void TWBController::EndDrag(TGPPointF AP)
{
    // A click leaves the page as it was.
    if (FDragMoved || DragMode == wdmCenter)
        FLayers->Clear();
    else
        FLayers->EndDrag();
    if (DragMode == wdmCenter) {
        CenterHandleUp();
        return;
    }
    // The pending record is filed only when the release point differs from DownPoint; otherwise it
    // is dropped below.
    if (AP.X != DownPoint.X || AP.Y != DownPoint.Y) {
        TWBPage* Page = CurrentPage();
        Page->ReUndoMgr()->Add(std::move(PendingReUndo));
        DoPageContentChange(Page);
    }
    PendingReUndo.reset();
}

// With a selection and a menu, runs the popup modally at the pointer. Afterwards it replays a move
// at the pointer's current client position, so that hover and cursor match where the menu left it.
void TWBController::CenterHandleUp()
{
    DragMode = wdmNone;
    HoverCode = whNone;
    if (!HasSelection() || !PopupMenu)
        return;
    PopupMenu->exec(QCursor::pos());
    const QPoint Client = QCursor::pos() - ScreenOffset;
    MouseMove(Qt::NoModifier, Client.x(), Client.y());
}

void TWBController::DeleteSelection()
{
    PurgeSelection();
    TWBPage* Page = CurrentPage();
    TRefMetaList* Selection = Page->Selection();
    if (Selection->Count() == 0)
        return;
    TMetaList* Metas = Page->GetMetas();
    // Each object is recorded with its index in the page's list before any is removed.
    auto Record = std::make_unique<TDeleteMetaReUndo>(Page, Selection);
    for (int I = 0; I < Selection->Count(); ++I) {
        TWBMeta* Meta = Selection->GetItem(I);
        Record->AddDeleted(Meta, Metas->IndexOf(Meta));
        // HitMeta must not keep pointing at an object leaving the page.
        if (Meta == HitMeta) {
            HitMeta = nullptr;
            HoverCode = whNone;
        }
    }
    Page->ReUndoMgr()->Add(std::move(Record));
    // The record owns them now.
    Metas->SetOwnsObjects(false);
    // Ownership is switched back on whether Remove succeeds or throws.
    try {
        for (int I = 0; I < Selection->Count(); ++I)
            Metas->Remove(Selection->Items(I));
    } catch (...) {
        Metas->SetOwnsObjects(true);
        throw;
    }
    Metas->SetOwnsObjects(true);
    DoPageContentChange(Page);
    // Cleared only after the removal loop, which reads the selection.
    Selection->Clear();
    DoInvalidate();
}
