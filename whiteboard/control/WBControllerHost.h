#pragma once

#include "WBCursors.h"

class QImage;
class QObject;
class QPoint;
class QRect;

// What a board controller needs of the surface it draws on. The surface keeps a back buffer that the
// controller paints into; the surface only shows it.
class IWBControllerHost {
public:
    virtual ~IWBControllerHost() = default;

    // The back buffer in client pixels, where live strokes go; null while the surface has none.
    virtual QImage* PaintTarget() = 0;
    virtual void SetBoardCursor(TCursor ACursor) = 0;
    // The buffer is to be painted again through the controller's Paint, soon.
    virtual void Invalidate() = 0;
    // The same, at once.
    virtual void Repaint() = 0;
    // The buffer changed within ARect (a live stroke), or the controller's overlay moved there: show it
    // without painting the buffer again.
    virtual void Flush(const QRect& ARect) = 0;
    // The screen position of the client origin.
    virtual QPoint ScreenOffset() = 0;
    // A surface with an event loop may show a heavy page's committed objects a little later: they are
    // drawn on a worker, the surface showing the page's background meanwhile, and it is invalidated when
    // they are done. Null for a surface that wants every paint whole at once.
    virtual QObject* LaterReceiver() { return nullptr; }
};
