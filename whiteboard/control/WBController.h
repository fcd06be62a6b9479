#pragma once

#include "QVVclColor.h"
#include "WBControllerHost.h"
#include "WBControllerLayers.h"
#include "WBFile.h"
#include "WBReUndos.h"
#include "WBTools.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QPainter;
class TQVBitmap;

// The drawing engine of one drawing surface: it owns a board document and turns the surface's mouse and key
// input into drawing objects on the current page, each recorded for undo, and paints the page. It owns no
// window; it reaches its surface through the host, which the surface sets.
class TWBController {
public:
    // Without a document, the controller starts one of one empty page.
    explicit TWBController(IWBControllerHost* AHost = nullptr, std::unique_ptr<TWBFile> AWBFile = nullptr);
    TWBController(const TWBController&) = delete;
    TWBController& operator=(const TWBController&) = delete;
    ~TWBController();

    IWBControllerHost* GetHost() const { return FHost; }
    // A host with an event loop has the objects of a heavy page drawn on a worker (IWBControllerHost).
    void SetHost(IWBControllerHost* AHost);
    // The worker draws the page's objects: nothing may change or draw them until it is done (the page
    // thumbnails wait, the select tool finds nothing on it).
    bool PageDrawing(const TWBPage* APage) const;

    // Page background; eraser strokes take it as their pen colour.
    TGPColor GetBgColor() const { return BgColor; }
    void SetBgColor(TGPColor AValue);
    // A new tool clears every page's selection and cancels a drag in progress.
    TWBTool GetTool() const { return Tool; }
    void SetTool(TWBTool AValue);
    int GetEraserRadius() const { return EraserRadius; }
    void SetEraserRadius(int AValue) { EraserRadius = AValue; }
    // Clamped to the pages that exist.
    int GetPageIndex() const { return PageIndex; }
    void SetPageIndex(int AValue);
    // Both also reach a free-hand stroke being drawn; a shape keeps what it was made with.
    TGPColor GetPenColor() const { return PenColor; }
    void SetPenColor(TGPColor AValue);
    int GetPenWidth() const { return PenWidth; }
    void SetPenWidth(int AValue);
    // The picture of the picture tool; a file that cannot be read leaves the tool without a picture.
    QString GetPicFile() const { return PicFile; }
    void SetPicFile(const QString& AValue);
    // Opened from the centre handle of a selected picture; not owned.
    QMenu* GetPopupMenu() const { return PopupMenu; }
    void SetPopupMenu(QMenu* AValue) { PopupMenu = AValue; }
    // Taking another document drops everything that points into the old one, which it gives back for the
    // caller to free (null when nothing was taken); the caller sets PageIndex next.
    TWBFile* GetWBFile() const { return WBFile.get(); }
    std::unique_ptr<TWBFile> SetWBFile(std::unique_ptr<TWBFile> AValue);

    // The content of a page changed; the page, not necessarily the current one.
    std::function<void(TWBController* ASender, TWBPage* APage)> OnPageContentChange;
    std::function<void(TWBController* ASender)> OnPageIndexChange;

    TWBPage* CurrentPage() const;
    bool HasSelection() const;
    // Appends an empty page; the current page stays.
    void AddPage();
    // Client to page coordinates of the current page.
    void ClientToPage(float& AX, float& AY) const;

    // Client coordinates; modifiers are not used.
    void MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int AX, int AY);
    void MouseMove(Qt::KeyboardModifiers AShift, int AX, int AY);
    void MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int AX, int AY);
    // Arrows nudge the mouse cursor by a pixel while a button is held; Delete deletes the selection.
    void KeyDown(int AKey, Qt::KeyboardModifiers AShift);

    // Selection and its transforms.
    TWBHitCode HitTest(float AX, float AY);
    void PurgeSelection();
    void DeleteSelection();

    // Paints the current page into ARect of the painter's device, whose pixels are client pixels.
    void Paint(QPainter& APainter, const QRect& ARect, bool AFillBackground, bool AShowPageNumber);
    // What goes over the shown buffer without being part of it: the eraser circle.
    void PaintOverlay(QPainter& APainter) const;
    void DrawEraserCircle();
    void HideEraserCircle();

    // Pictures from files centred on a client point, shrunk to 70 % of the surface (AWidth x AHeight) at
    // most and moved as far as needed to lie on the surface whole; a file that is no picture shows as its
    // icon. Pictures of the web library take ATintColor. Gives the picture files that could not be read:
    // they are left out, for the window to name.
    QStringList InsertPictures(const QStringList& AFiles, const QPoint& APoint, TColor ATintColor, int AWidth,
                               int AHeight);
    // The long part of inserting, which runs on any thread: each file's picture read (empty for a file
    // that is no picture or cannot be read) and, where AWebPictures says it comes from the web library,
    // tinted.
    static std::vector<std::unique_ptr<TGraphicMeta>>
    LoadPictures(const QStringList& AFiles, const std::vector<bool>& AWebPictures, TColor ATintColor);
    // The rest, on the surface's thread: pictures that LoadPictures read for AFiles go on the page as
    // InsertPictures puts them.
    QStringList InsertPictures(const QStringList& AFiles, std::vector<std::unique_ptr<TGraphicMeta>> APictures,
                               const QPoint& APoint, int AWidth, int AHeight);
    // Every pixel takes the colour and keeps its alpha; other depths go to 32 bits first.
    static void TintBitmap(TQVBitmap* ABitmap, TColor AColor);

    // State, for the hosts and the tests.
    TWBHitCode GetHoverCode() const { return HoverCode; }
    TWBDragMode GetDragMode() const { return DragMode; }
    TWBMeta* GetDrawingMeta() const { return DrawingMeta.get(); }
    TWBMeta* GetHitMeta() const { return HitMeta; }
    TBaseReUndo* GetPendingReUndo() const { return PendingReUndo.get(); }
    bool GetEraserVisible() const { return EraserVisible; }
    QPoint GetEraserPos() const { return EraserPos; }
    bool GetLeftDown() const { return LeftDown; }
    bool GetRightDown() const { return RightDown; }
    TGPPointF GetDownPoint() const { return DownPoint; }
    QPoint GetScreenOffset() const { return ScreenOffset; }
    TQVBitmap* GetPicBitmap() const { return PicBitmap.get(); }

private:
    void DoSetCursor(TCursor ACursor);
    void DoInvalidate();
    void DoRepaint();
    void DoPageIndexChange();
    void DoPageContentChange(TWBPage* APage);

    void CreateToolMeta();
    void ToolMouseDown(TGPPointF AP, int AX, int AY);
    void ToolMouseMove(TGPPointF AP, int AX, int AY);
    void ToolMouseUp();
    void Commit();
    void CancelDrag();
    void TintWebPicture(TGraphicMeta* AMeta, const QString& AFileName) const;
    // The desktop's large icon for the file, on transparent pixels.
    static void DrawFileIcon(TQVBitmap* ABitmap, const QString& AFileName);

    // The select tool.
    void UpdateHover(TGPPointF AP);
    void SelectMouseDown(TGPPointF AP);
    void MoveSelection(TGPPointF AP);
    void ResizeSelection(TGPPointF AP);
    void RotateSelection(TGPPointF AP);
    void EndDrag(TGPPointF AP);
    void CenterHandleUp();
    TWBMeta* FirstSelected() const;
    // The eight resize handles, the rotate handle and the centre handle of a frame, as 16 x 16 squares.
    static std::array<TGPRectF, 10> GetHandleRects(const TGPRectF& AFrame);

    // Live drawing into the host's buffer.
    void DrawLiveSegment();
    void ClearLiveMask(const QSize& ASize);
    // The pixels of ARect set in AMask, as a region.
    static QRegion CoveredPixels(const QImage& AMask, const QRect& ARect);
    void DrawLiveBrush();
    // The pixels that the eraser stroke's newest point cuts, taken from the page without its strokes.
    void DrawLiveErase();
    // Paint over AUnder, the selection purged before.
    void PaintOver(QPainter& APainter, const QRect& ARect, const TWBControllerLayers::TUnder& AUnder);
    // A drag's step painted where the object and its frame were and are, when the surface shows the page.
    void RepaintDrag();
    // The client pixels of a selected object's frame and handles.
    QRect SelectionBounds(const TWBMeta* AMeta) const;
    void DrawSelection(TGPGraphics& AGraphics);
    // "n / count" in the bottom-right corner, in the complement of the page colour.
    static void DrawPageNumber(QPainter& APainter, const QRect& ARect, const QString& AText, TGPColor ABgColor);
    QRect EraserRect() const;

    IWBControllerHost* FHost;
    TGPColor BgColor = 0xFF004040;
    TWBTool Tool = wtSelect;
    TWBHitCode HoverCode = whNone;
    std::unique_ptr<TWBMeta> DrawingMeta;
    bool EraserVisible = false;
    QPoint EraserPos;
    int EraserRadius = 0;
    bool LeftDown = false;
    TGPPointF DownPoint;
    QPoint ScreenOffset;
    TWBMeta* HitMeta = nullptr;
    TWBDragMode DragMode = wdmNone;
    std::unique_ptr<TBaseReUndo> PendingReUndo;
    int PageIndex = 0;
    TGPColor PenColor = 0xFFFFFFFF;
    int PenWidth = 2;
    QString PicFile;
    QMenu* PopupMenu = nullptr;
    bool RightDown = false;
    std::unique_ptr<TQVBitmap> PicBitmap;
    TGPPointF DragTopLeft;
    TGPPointF DragStart;
    TGPPointF DragBottomRight;
    TGPPointF DragCenter;
    // Whether the drag moved, resized or turned its object yet, and where its frame was last painted.
    bool FDragMoved = false;
    QRect FDragShown;
    std::unique_ptr<TWBFile> WBFile;
    // The committed page drawn once, so that a stroke or a drag does not draw every object again.
    std::unique_ptr<TWBControllerLayers> FLayers;
    // The pixels that the highlighter's stroke being drawn covers, and where they may lie.
    QImage FLiveMask;
    QRect FLiveMaskUsed;
};
