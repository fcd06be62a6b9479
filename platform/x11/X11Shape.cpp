#include "X11Shape.h"

#include "X11Reply.h"
#include "X11fn.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

xcb_connection_t* ShapeConnection()
{
    xcb_connection_t* C = TX11fn::Connection();
    if (!C)
        return nullptr;
    const xcb_query_extension_reply_t* Extension = xcb_get_extension_data(C, &xcb_shape_id);
    return Extension && Extension->present ? C : nullptr;
}

// Checked, so that a window that vanished reports false instead of reaching Qt's error log.
bool Done(xcb_connection_t* AConnection, xcb_void_cookie_t ACookie)
{
    TReply<xcb_generic_error_t> Error(xcb_request_check(AConnection, ACookie));
    return !Error;
}

bool SetRegion(quint32 AWindow, xcb_shape_kind_t AKind, const QList<QRect>& ARects)
{
    xcb_connection_t* C = ShapeConnection();
    if (!C || AWindow == 0)
        return false;
    std::vector<xcb_rectangle_t> Rects;
    Rects.reserve(size_t(ARects.size()));
    for (const QRect& R : ARects)
        Rects.push_back({int16_t(R.x()), int16_t(R.y()), uint16_t(R.width()), uint16_t(R.height())});
    return Done(C, xcb_shape_rectangles_checked(C, XCB_SHAPE_SO_SET, AKind, XCB_CLIP_ORDERING_UNSORTED,
                                                AWindow, 0, 0, uint32_t(Rects.size()), Rects.data()));
}

bool ResetRegion(quint32 AWindow, xcb_shape_kind_t AKind)
{
    xcb_connection_t* C = ShapeConnection();
    if (!C || AWindow == 0)
        return false;
    return Done(C, xcb_shape_mask_checked(C, XCB_SHAPE_SO_SET, AKind, AWindow, 0, 0, XCB_PIXMAP_NONE));
}

QList<QRect> Region(quint32 AWindow, xcb_shape_kind_t AKind)
{
    xcb_connection_t* C = ShapeConnection();
    if (!C || AWindow == 0)
        return {};
    xcb_generic_error_t* Error = nullptr;
    TReply<xcb_shape_get_rectangles_reply_t> Reply(
        xcb_shape_get_rectangles_reply(C, xcb_shape_get_rectangles(C, AWindow, AKind), &Error));
    std::free(Error);
    if (!Reply)
        return {};
    QList<QRect> Result;
    const xcb_rectangle_t* Rects = xcb_shape_get_rectangles_rectangles(Reply.get());
    for (int I = 0; I < xcb_shape_get_rectangles_rectangles_length(Reply.get()); ++I)
        Result.append(QRect(Rects[I].x, Rects[I].y, Rects[I].width, Rects[I].height));
    return Result;
}

} // namespace

bool TX11Shape::Available()
{
    return ShapeConnection() != nullptr;
}

bool TX11Shape::SetInputRegion(quint32 AWindow, const QList<QRect>& ARects)
{
    return SetRegion(AWindow, XCB_SHAPE_SK_INPUT, ARects);
}

bool TX11Shape::SetBoundingRegion(quint32 AWindow, const QList<QRect>& ARects)
{
    return SetRegion(AWindow, XCB_SHAPE_SK_BOUNDING, ARects);
}

bool TX11Shape::ResetInputRegion(quint32 AWindow)
{
    return ResetRegion(AWindow, XCB_SHAPE_SK_INPUT);
}

bool TX11Shape::ResetBoundingRegion(quint32 AWindow)
{
    return ResetRegion(AWindow, XCB_SHAPE_SK_BOUNDING);
}

QList<QRect> TX11Shape::InputRegion(quint32 AWindow)
{
    return Region(AWindow, XCB_SHAPE_SK_INPUT);
}

QList<QRect> TX11Shape::BoundingRegion(quint32 AWindow)
{
    return Region(AWindow, XCB_SHAPE_SK_BOUNDING);
}

bool TX11Shape::CompositorRunning()
{
    xcb_connection_t* C = TX11fn::Connection();
    if (!C)
        return false;
    const char Name[] = "_NET_WM_CM_S0";
    TReply<xcb_intern_atom_reply_t> Atom(
        xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, uint16_t(std::strlen(Name)), Name), nullptr));
    if (!Atom)
        return false;
    TReply<xcb_get_selection_owner_reply_t> Owner(
        xcb_get_selection_owner_reply(C, xcb_get_selection_owner(C, Atom->atom), nullptr));
    return Owner && Owner->owner != XCB_NONE;
}
