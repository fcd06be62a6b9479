/*
 * Paints the controller's current page and keeps the host's buffer current while strokes are
 * drawn, objects dragged and strokes erased. Paint takes what the background and page number show
 * into a TUnder, whose painting may run later on the layers' worker, and hands it to PaintOver.
 * PaintOver chooses the layers' erasing, moving or plain path and then draws the frame of a single
 * selection over it. The live methods paint only the newest piece of a stroke, brush, eraser or
 * drag straight into the host's paint target and flush just that rectangle; erasing and dragging
 * repaint whole when the target does not show the page as the layers last painted it. The picture
 * methods load, tint and place pictures, with one undo record for a whole insertion.
 */
#include "GPGraphics.h"
#include "IconsFrm.h"
#include "QVBitmap.h"
#include "QVGDIPStock.h"
#include "Velorafn.h"
#include "WBController.h"
#include "WBControllerLayers.h"
#include "WBToolTable.h"

#include <QFont>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

QColor RGBOf(TGPColor AColor)
{
    // The colour's low 24 bits as red, green, blue from high to low, with alpha dropped;
    // 0x00FF8000 gives (255, 128, 0).
    return QColor(int(AColor >> 16 & 0xFF), int(AColor >> 8 & 0xFF), int(AColor & 0xFF));
}

// The client pixels that a stroke of that pen between those page points may touch.
QRect StrokeRect(const TWBPage* APage, const TGPRectF& ABounds, float APenWidth)
{
    // Half the pen beyond each side of the line, and 2 pixels more; a width of 6 gives 5.
    // toAlignedRect then rounds outward, so partly touched pixels are included.
    const double Margin = double(APenWidth) / 2 + 2;
    const QRectF Page(ABounds.X, ABounds.Y, ABounds.Width, ABounds.Height);
    return Page.adjusted(-Margin, -Margin, Margin, Margin)
        .translated(APage->GetOffsetX(), APage->GetOffsetY())
        .toAlignedRect();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Paint

void TWBController::Paint(QPainter& APainter, const QRect& ARect, bool AFillBackground, bool AShowPageNumber)
{
    // The painter's font is taken now, because the lambda may run with another painter whose font
    // differs.
    const QFont Font = APainter.font();
    TWBControllerLayers::TUnder Under;
    // What it shows is taken now: a layer may be drawn later, on a worker.
    const QString Number = QString::asprintf("%d / %d", PageIndex + 1, WBFile->GetPages()->Count());
    // Everything is captured by value, so the lambda does not read the controller when it runs
    // later.
    Under.Paint = [Bg = BgColor, AFillBackground, AShowPageNumber, Font, Number](QPainter& APainter,
                                                                                  const QRect& ARect) {
        if (AFillBackground)
            APainter.fillRect(ARect, RGBOf(Bg));
        // Before the page, so that objects cover it.
        if (AShowPageNumber) {
            APainter.setFont(Font);
            DrawPageNumber(APainter, ARect, Number, Bg);
        }
    };
    // TUnder's operator== compares these fields and not Paint, so they must change whenever what
    // the lambda shows changes; the page count is among them because the number's text shows it.
    Under.BgColor = BgColor;
    Under.Fill = AFillBackground;
    Under.Number = AShowPageNumber;
    Under.PageCount = WBFile->GetPages()->Count();
    PurgeSelection();
    PaintOver(APainter, ARect, Under);
}

void TWBController::PaintOver(QPainter& APainter, const QRect& ARect,
                              const TWBControllerLayers::TUnder& AUnder)
{
    TWBPage* Page = CurrentPage();
    // Until the object moves, the page shows as it is.
    TWBMeta* Moving = DragMode >= wdmMove && DragMode <= wdmRotate && FDragMoved ? FirstSelected() : nullptr;
    // Tested first, so an eraser stroke under way takes the erasing path even during a drag.
    if (DrawingMeta && WBToolRow(Tool).Kind == wtkEraser) {
        FLayers->DrawPageErasing(APainter, ARect, Page, DrawingMeta.get(), AUnder);
    } else if (Moving) {
        FLayers->DrawPageMoving(APainter, ARect, Page, Moving, AUnder);
    } else {
        FLayers->DrawPage(APainter, ARect, Page, AUnder);
        // A stroke under way is not on the page yet, so it is drawn over the layers, on the page's
        // transform.
        if (DrawingMeta) {
            TGPGraphics Graphics(&APainter);
            TWBControllerLayers::PreparePage(Graphics, Page);
            TWBControllerLayers::DrawMeta(Graphics, DrawingMeta.get());
        }
    }
    // Drawn last on every path, so the frame stays over the moving object and the erased page.
    TGPGraphics Graphics(&APainter);
    TWBControllerLayers::PreparePage(Graphics, Page);
    DrawSelection(Graphics);
}

void TWBController::DrawPageNumber(QPainter& APainter, const QRect& ARect, const QString& AText, TGPColor ABgColor)
{
    APainter.save();
    QFont Font = APainter.font();
    Font.setPointSize(20);
    APainter.setFont(Font);
    // Each channel inverted against the background, so the number contrasts with it; white
    // 0xFFFFFF gives black.
    APainter.setPen(RGBOf(~ABgColor));
    APainter.setBrush(Qt::NoBrush);
    APainter.drawText(ARect.adjusted(8, 8, -8, -8), Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
                      AText);
    APainter.restore();
}

void TWBController::DrawSelection(TGPGraphics& AGraphics)
{
    const TRefMetaList* Selection = CurrentPage()->Selection();
    // Only a single selection gets a frame; a flat object (width or height near 0) gets none.
    if (Selection->Count() != 1)
        return;
    TWBMeta* Meta = Selection->GetItem(0);
    const TGPRectF B = Meta->GetPoints()->Bounds();
    if (std::fabs(B.Width) <= 0.0001f || std::fabs(B.Height) <= 0.0001f)
        return;
    // Turned about the object's centre by its angle, so the frame turns with it; the saved
    // transform is put back at the end so later drawing on the graphics is not turned.
    const QTransform Saved = AGraphics.GetTransform();
    const TGPPointF Center = Meta->GetCenter();
    AGraphics.TranslateTransform(Center.X, Center.Y);
    AGraphics.RotateTransform(Meta->GetAngle());
    AGraphics.TranslateTransform(-Center.X, -Center.Y);
    TStockObjects& Stock = StockObjects();
    AGraphics.DrawRectangle(*Stock.BlackPen(), B);
    // A black line with a white one a pixel outside, so the frame shows on dark and light pages
    // alike.
    AGraphics.DrawRectangle(*Stock.WhitePen(), {B.X - 1, B.Y - 1, B.Width + 2, B.Height + 2});
    // The turn handle's line, 64 long from the middle of the right edge; SelectionBounds allows
    // for it.
    const TGPPointF From{B.X + B.Width, B.Y + B.Height / 2};
    AGraphics.DrawLine(*Stock.BlackPen(), From, {From.X + 64, From.Y});
    AGraphics.DrawLine(*Stock.WhitePen(), {From.X, From.Y + 1}, {From.X + 64, From.Y + 1});
    // The first nine rectangles are drawn as circles; the tenth is the triangle below.
    const std::array<TGPRectF, 10> Handles = GetHandleRects(B);
    for (int I = 0; I < 9; ++I) {
        AGraphics.FillEllipse(*Stock.BlackBrush(), Handles[size_t(I)]);
        AGraphics.DrawEllipse(*Stock.WhitePen(), Handles[size_t(I)]);
    }
    const TGPRectF& C = Handles[9];
    const TGPPointF Triangle[] = {{C.X, C.Y}, {C.X + C.Width, C.Y}, {C.X + C.Width / 2, C.Y + C.Height}};
    AGraphics.FillPolygon(*Stock.BlackBrush(), Triangle, 3);
    AGraphics.DrawPolygon(*Stock.WhitePen(), Triangle, 3);
    AGraphics.SetTransform(Saved);
}

// ---------------------------------------------------------------------------------------------
// Live drawing

void TWBController::DrawLiveSegment()
{
    QImage* Target = FHost ? FHost->PaintTarget() : nullptr;
    const TQVPointFList* Points = DrawingMeta->GetPoints();
    const int Count = Points->Count();
    // A stroke of fewer than two points has no segment to draw.
    if (!Target || Count < 2)
        return;
    const TGPPen& Pen = *static_cast<TBasePenMeta*>(DrawingMeta.get())->GetPen()->GPPen();
    const TWBPage* Page = CurrentPage();
    const TGPPointF From = Points->Points(Count - 2);
    const TGPPointF To = *Points->Last();
    // The segment may run in any direction, so its bounds take the smaller corner and absolute
    // sizes.
    const TGPRectF Bounds{std::min(From.X, To.X), std::min(From.Y, To.Y), std::fabs(To.X - From.X),
                          std::fabs(To.Y - From.Y)};
    if (WBToolRow(Tool).Kind != wtkHighlighter) {
        QPainter Painter(Target);
        TGPGraphics Graphics(&Painter);
        TWBControllerLayers::PreparePage(Graphics, Page);
        Graphics.DrawLine(Pen, From, To);
    } else {
        // The highlighter is translucent: where the new piece overlaps the stroke so far, it must not darken
        // it, so that the stroke looks as it will once committed. The pixels covered so far are kept aside,
        // so that the cost of a piece does not grow with the stroke.
        if (Count == 2 || FLiveMask.size() != Target->size())
            ClearLiveMask(Target->size());
        // The margin is taken from twice the pen width; a width of 10 gives 12 pixels beyond the
        // segment's bounds.
        const QRect Dirty = StrokeRect(Page, Bounds, 2 * Pen.GetWidth()) & Target->rect();
        FLiveMaskUsed |= Dirty;
        // The target must be painted first: its clip reads the mask before this piece is added to
        // it, otherwise the piece would clip itself away. On the mask the piece is drawn
        // unclipped, recording what it covers.
        for (QImage* Image : {Target, &FLiveMask}) {
            QPainter Painter(Image);
            if (Image == Target)
                Painter.setClipRegion(QRegion(Dirty).subtracted(CoveredPixels(FLiveMask, Dirty)));
            TGPGraphics Graphics(&Painter);
            Graphics.TranslateTransform(Page->GetOffsetX(), Page->GetOffsetY());
            Graphics.DrawLine(Pen, From, To);
        }
    }
    // Only the segment's area is flushed, with the pen's own margin.
    FHost->Flush(StrokeRect(Page, Bounds, Pen.GetWidth()));
}

void TWBController::ClearLiveMask(const QSize& ASize)
{
    // A new size needs a new transparent mask; at the same size only the rectangle the last stroke
    // used is cleared, so the cost follows that stroke, not the surface.
    if (FLiveMask.size() != ASize) {
        FLiveMask = QImage(ASize, QImage::Format_ARGB32_Premultiplied);
        FLiveMask.fill(Qt::transparent);
    } else if (!FLiveMaskUsed.isEmpty()) {
        QPainter Painter(&FLiveMask);
        Painter.setCompositionMode(QPainter::CompositionMode_Clear);
        Painter.fillRect(FLiveMaskUsed, Qt::transparent);
    }
    FLiveMaskUsed = QRect();
}

// Each row of ARect is scanned for runs of non-zero alpha, each becoming a rectangle one pixel
// tall; alphas 0,5,5,0,7 from X 10 give (11,Y,2,1) and (14,Y,1,1). ARect must lie within AMask,
// which must hold 32-bit pixels.
QRegion TWBController::CoveredPixels(const QImage& AMask, const QRect& ARect)
{
    QList<QRect> Runs;
    for (int Y = ARect.top(); Y <= ARect.bottom(); ++Y) {
        const auto* Line = reinterpret_cast<const QRgb*>(AMask.constScanLine(Y));
        for (int X = ARect.left(); X <= ARect.right();) {
            if (qAlpha(Line[X]) == 0) {
                ++X;
                continue;
            }
            const int Start = X;
            while (X <= ARect.right() && qAlpha(Line[X]) != 0)
                ++X;
            Runs.append(QRect(Start, Y, X - Start, 1));
        }
    }
    QRegion Result;
    // The runs are appended row by row and left to right without overlap, the order setRects
    // needs.
    if (!Runs.isEmpty())
        Result.setRects(Runs.constData(), int(Runs.size()));
    return Result;
}

void TWBController::DrawLiveBrush()
{
    QImage* Target = FHost ? FHost->PaintTarget() : nullptr;
    if (!Target)
        return;
    const TWBPage* Page = CurrentPage();
    auto* Brush = static_cast<TPaiPenMeta*>(DrawingMeta.get());
    // The index of the newest point; 1 is the first step of a stroke.
    const int Last = Brush->GetPoints()->Count() - 1;
    const bool InSteps = Brush->DrawsInSteps();
    {
        QPainter Painter(Target);
        TGPGraphics Graphics(&Painter);
        TWBControllerLayers::PreparePage(Graphics, Page);
        // A brush that does not draw in steps is drawn whole each time; one that does draws only
        // the newest step.
        if (!InSteps) {
            Brush->Draw(Graphics);
        } else {
            // The steps before this one are in the buffer already.
            if (Last == 1)
                Brush->DrawFirstDrop(Graphics);
            Brush->DrawStep(Graphics, Last);
        }
    }
    // Only the step's bounds change when drawing in steps, otherwise the brush's whole region; 2
    // pixels more are flushed.
    const TGPRectF Changed = InSteps ? Brush->StepBounds(Last) : Brush->GetRegion().GetBounds();
    FHost->Flush(StrokeRect(Page, Changed, 2));
}

void TWBController::DrawLiveErase()
{
    QImage* Target = FHost ? FHost->PaintTarget() : nullptr;
    // The cut is put into the target alone only where the target shows the page's layers;
    // otherwise the whole page is painted again.
    if (!Target || !FLayers->ShowsPage(*Target, CurrentPage())) {
        DoRepaint();
        return;
    }
    const TQVPointFList* Points = DrawingMeta->GetPoints();
    const int Count = Points->Count();
    // What the stroke's area gained with the newest point: its segment and the corner before it.
    TEraserMeta Piece;
    // The stroke's pen is copied so the piece's region has the stroke's width.
    Piece.GetPen()->Assign(static_cast<TBasePenMeta*>(DrawingMeta.get())->GetPen());
    // The last three points, fewer at the start; a Count of 5 takes indexes 2, 3 and 4.
    for (int I = std::max(0, Count - 3); I < Count; ++I)
        Piece.GetPoints()->AddPoint(Points->Points(I).X, Points->Points(I).Y);
    const QRect Changed = FLayers->EraseLive(*Target, CurrentPage(), Piece.GetRegion());
    // Nothing is flushed when the piece cut nothing.
    if (!Changed.isEmpty())
        FHost->Flush(Changed);
}

void TWBController::RepaintDrag()
{
    const QRect Now = SelectionBounds(FirstSelected());
    QImage* Target = FHost ? FHost->PaintTarget() : nullptr;
    // Only one object is drawn as moving, and only one has a frame.
    if (!Target || !FLayers->ShowsPage(*Target, CurrentPage()) || CurrentPage()->Selection()->Count() != 1) {
        DoRepaint();
        FDragShown = Now;
        return;
    }
    // Where the object and its frame stood and stand now.
    const QRect Dirty = (FDragShown | Now) & Target->rect();
    // The background last painted whole is reused, so the mended part matches the rest of the
    // target.
    const TWBControllerLayers::TUnder Under = FLayers->ShownUnder();
    {
        QPainter Painter(Target);
        Painter.setClipRect(Dirty);
        // The whole page is painted through the clip, so only Dirty's pixels change.
        PaintOver(Painter, Target->rect(), Under);
    }
    // Kept for the next step, whichever way this one was painted.
    FDragShown = Now;
    FHost->Flush(Dirty);
}

QRect TWBController::SelectionBounds(const TWBMeta* AMeta) const
{
    if (!AMeta)
        return {};
    // The frame with its handles, the turn handle 64 to the right, turned with the object.
    const TGPRectF B = AMeta->GetPoints()->Bounds();
    const TGPPointF C = AMeta->GetCenter();
    const TWBPage* Page = CurrentPage();
    QTransform Transform;
    Transform.translate(Page->GetOffsetX() + C.X, Page->GetOffsetY() + C.Y);
    Transform.rotate(AMeta->GetAngle());
    Transform.translate(-C.X, -C.Y);
    // 10 to spare on the left and top, and 84 more wide: 10, the turn handle's 64, and 10. A 100
    // by 50 object gives 184 by 70 before it is turned. mapRect gives the box around the turned
    // rectangle, and 2 pixels more cover the frame's pens.
    return Transform.mapRect(QRectF(B.X - 10, B.Y - 10, B.Width + 84, B.Height + 20))
        .toAlignedRect()
        .adjusted(-2, -2, 2, 2);
}

// ---------------------------------------------------------------------------------------------
// Eraser circle

QRect TWBController::EraserRect() const
{
    // A square of the circle's diameter centred on EraserPos; R equals EraserRadius.
    const int D = 2 * EraserRadius;
    const int R = D / 2;
    return QRect(EraserPos.x() - R, EraserPos.y() - R, D, D);
}

void TWBController::DrawEraserCircle()
{
    EraserVisible = true;
    if (FHost)
        FHost->Flush(EraserRect().adjusted(-2, -2, 2, 2));
}

void TWBController::HideEraserCircle()
{
    if (!EraserVisible)
        return;
    EraserVisible = false;
    if (FHost)
        FHost->Flush(EraserRect().adjusted(-2, -2, 2, 2));
}

void TWBController::PaintOverlay(QPainter& APainter) const
{
    if (WBToolRow(Tool).Kind != wtkEraser || !EraserVisible)
        return;
    // Inverted, so that it shows on every background; it is never part of the buffer.
    APainter.save();
    // Each pixel under the pen is inverted rather than painted with a colour.
    APainter.setCompositionMode(QPainter::RasterOp_NotDestination);
    APainter.setPen(QPen(Qt::black, 1));
    APainter.setBrush(Qt::NoBrush);
    const QRect R = EraserRect();
    // Inset by half a pixel so the one-pixel line lies within R.
    APainter.drawEllipse(QRectF(R).adjusted(0.5, 0.5, -0.5, -0.5));
    APainter.restore();
}

// ---------------------------------------------------------------------------------------------
// Pictures

void TWBController::SetPicFile(const QString& AValue)
{
    // The same name returns early, so setting it again does not load the file again.
    if (PicFile == AValue)
        return;
    // A file that cannot be read must not leave the previous picture under the new name.
    if (!PicBitmap->LoadPictureFile(AValue))
        PicBitmap->Clear();
    PicFile = AValue;
    // A picture being placed takes the new picture, tinted when it is a web picture.
    if (auto* Graphic = dynamic_cast<TGraphicMeta*>(DrawingMeta.get())) {
        // Assigning an empty picture would change nothing.
        Graphic->GetGraphic()->Clear();
        Graphic->GetGraphic()->Assign(PicBitmap.get());
        TintWebPicture(Graphic, PicFile);
    }
}

QStringList TWBController::InsertPictures(const QStringList& AFiles, const QPoint& APoint, TColor ATintColor,
                                          int AWidth, int AHeight)
{
    std::vector<bool> WebPictures;
    // Each file's web flag is found before loading, one per file, in order.
    for (const QString& File : AFiles)
        WebPictures.push_back(TVelorafn::IsWebPicture(File));
    return InsertPictures(AFiles, LoadPictures(AFiles, WebPictures, ATintColor), APoint, AWidth, AHeight);
}

std::vector<std::unique_ptr<TGraphicMeta>> TWBController::LoadPictures(const QStringList& AFiles,
                                                                       const std::vector<bool>& AWebPictures,
                                                                       TColor ATintColor)
{
    std::vector<std::unique_ptr<TGraphicMeta>> Result;
    for (qsizetype I = 0; I < AFiles.size(); ++I) {
        auto Meta = std::make_unique<TGraphicMeta>();
        TQVBitmap* Graphic = Meta->GetGraphic();
        Graphic->LoadPictureFile(AFiles[I]);
        // A file without a flag counts as not a web picture.
        Meta->SetIsWebPicture(size_t(I) < AWebPictures.size() && AWebPictures[size_t(I)]);
        // Only a web picture that loaded is tinted.
        if (!Graphic->IsEmpty() && Meta->GetIsWebPicture())
            TintBitmap(Graphic, ATintColor);
        Result.push_back(std::move(Meta));
    }
    return Result;
}

QStringList TWBController::InsertPictures(const QStringList& AFiles,
                                          std::vector<std::unique_ptr<TGraphicMeta>> APictures,
                                          const QPoint& APoint, int AWidth, int AHeight)
{
    PurgeSelection();
    TWBPage* Page = CurrentPage();
    // One undo record for the whole insertion, added before it is filled.
    auto Owned = std::make_unique<TAddMetaReUndo>(Page, Page->Selection());
    TAddMetaReUndo* Record = Owned.get();
    Page->ReUndoMgr()->Add(std::move(Owned));
    // The point from client pixels to page coordinates.
    const float CX = float(GPRound(double(APoint.x()) - Page->GetOffsetX()));
    const float CY = float(GPRound(double(APoint.y()) - Page->GetOffsetY()));
    // A picture may take at most 70% of the surface each way; a 1000 wide surface allows 700.
    const int W7 = GPRound(AWidth * 0.7);
    const int H7 = GPRound(AHeight * 0.7);
    QStringList Unreadable;
    for (qsizetype I = 0; I < AFiles.size() && size_t(I) < APictures.size(); ++I) {
        TQVBitmap* Graphic = APictures[size_t(I)]->GetGraphic();
        // An icon in a picture's place would hide that the picture could not be read.
        if (Graphic->IsEmpty() && TQVBitmap::NamesPicture(AFiles[I])) {
            Unreadable.append(AFiles[I]);
            continue;
        }
        // The page takes ownership; the pictures skipped stay owned by APictures and are freed on
        // return.
        TGraphicMeta* Meta = APictures[size_t(I)].release();
        if (Graphic->IsEmpty())
            DrawFileIcon(Graphic, AFiles[I]);
        float W = float(Graphic->GetWidth());
        float H = float(Graphic->GetHeight());
        // A picture smaller than 70% both ways keeps its size; any other is fitted into 70%.
        if (!(W7 > Graphic->GetWidth() && H7 > Graphic->GetHeight())) {
            const TQVSizeF Fit = ScaleSizeF({W, H}, {float(W7), float(H7)});
            W = float(GPRound(Fit.Width));
            H = float(GPRound(Fit.Height));
        }
        // Centred on the point, unless that would put part of it beyond the surface's edges.
        const float Left = -Page->GetOffsetX(), Top = -Page->GetOffsetY();
        // std::max keeps the upper bound no lower than the lower, so a picture wider than the
        // surface is pinned to its left edge; on an 800 wide surface at offset 0 a 200 wide
        // picture's centre lies in 100 to 700.
        const float X = std::clamp(CX, Left + W / 2, std::max(Left + W / 2, Left + float(AWidth) - W / 2));
        const float Y = std::clamp(CY, Top + H / 2, std::max(Top + H / 2, Top + float(AHeight) - H / 2));
        // The two points are the picture's top-left and bottom-right corners.
        Meta->GetPoints()->AddPoint(X - W / 2, Y - H / 2);
        Meta->GetPoints()->AddPoint(X + W / 2, Y + H / 2);
        Page->GetMetas()->Add(Meta);
        Record->AddMeta(Meta);
    }
    SetTool(wtSelect);
    DoPageContentChange(Page);
    DoInvalidate();
    return Unreadable;
}

void TWBController::DrawFileIcon(TQVBitmap* ABitmap, const QString& AFileName)
{
    const TSystemImageList Fallback;
    // Without the icons form, an empty image list serves.
    const TSystemImageList& Icons = IconsForm() ? IconsForm()->sil32 : Fallback;
    // A bitmap that cannot be made stays as it is, with no icon.
    if (!ABitmap->New(Icons.Width(), Icons.Height(), 32))
        return;
    std::unique_ptr<QPainter> Painter = ABitmap->GetGPGraphics();
    if (Painter)
        Icons.IconOf(AFileName).paint(Painter.get(), QRect(0, 0, Icons.Width(), Icons.Height()));
}

void TWBController::TintBitmap(TQVBitmap* ABitmap, TColor AColor)
{
    if (ABitmap->IsEmpty())
        return;
    if (ABitmap->GetBPP() != 32 && !ABitmap->ConvertTo32Bits())
        return;
    // TColor holds red in the low byte and blue in bits 16 to 23, the other way round from
    // TGPColor in RGBOf.
    const quint8 Red = quint8(AColor & 0xFF);
    const quint8 Green = quint8(AColor >> 8 & 0xFF);
    const quint8 Blue = quint8(AColor >> 16 & 0xFF);
    for (int Y = 0; Y < ABitmap->GetHeight(); ++Y) {
        quint8* Pixel = ABitmap->ScanLine(Y);
        for (int X = 0; X < ABitmap->GetWidth(); ++X, Pixel += 4) {
            // Each pixel's colour bytes are replaced in blue, green, red order; the fourth byte,
            // alpha, is left, so the picture keeps its shape in the new colour.
            Pixel[0] = Blue;
            Pixel[1] = Green;
            Pixel[2] = Red;
        }
    }
}
