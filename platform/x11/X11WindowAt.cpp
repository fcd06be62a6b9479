#include "X11WindowAt.h"

#include "X11Reply.h"
#include "X11fn.h"

#include <QRect>

#include <xcb/xcb.h>

namespace {

// Frames hold their client a few levels down at most.
const int MaxFrameDepth = 4;

bool HasWmState(xcb_connection_t* AConnection, xcb_atom_t AWmState, xcb_window_t AWindow)
{
    TReply<xcb_get_property_reply_t> Reply(xcb_get_property_reply(
        AConnection, xcb_get_property(AConnection, 0, AWindow, AWmState, AWmState, 0, 1), nullptr));
    return Reply && Reply->type == AWmState;
}

xcb_window_t FindClient(xcb_connection_t* AConnection, xcb_atom_t AWmState, xcb_window_t AWindow, int ADepth)
{
    if (HasWmState(AConnection, AWmState, AWindow))
        return AWindow;
    if (ADepth >= MaxFrameDepth)
        return XCB_NONE;
    TReply<xcb_query_tree_reply_t> Tree(
        xcb_query_tree_reply(AConnection, xcb_query_tree(AConnection, AWindow), nullptr));
    if (!Tree)
        return XCB_NONE;
    const xcb_window_t* Children = xcb_query_tree_children(Tree.get());
    for (int I = xcb_query_tree_children_length(Tree.get()) - 1; I >= 0; --I) {
        if (const xcb_window_t Client = FindClient(AConnection, AWmState, Children[I], ADepth + 1))
            return Client;
    }
    return XCB_NONE;
}

QRect RootGeometry(xcb_connection_t* AConnection, xcb_window_t AWindow)
{
    TReply<xcb_get_geometry_reply_t> Geometry(
        xcb_get_geometry_reply(AConnection, xcb_get_geometry(AConnection, AWindow), nullptr));
    TReply<xcb_translate_coordinates_reply_t> Origin(xcb_translate_coordinates_reply(
        AConnection, xcb_translate_coordinates(AConnection, AWindow, TX11fn::RootWindow(), 0, 0), nullptr));
    if (!Geometry || !Origin)
        return {};
    return QRect(Origin->dst_x, Origin->dst_y, Geometry->width, Geometry->height);
}

} // namespace

TX11WindowAt TX11WindowAt::Find(QPoint APoint)
{
    xcb_connection_t* C = TX11fn::Connection();
    if (!C)
        return {};
    const xcb_window_t Root = TX11fn::RootWindow();
    TReply<xcb_translate_coordinates_reply_t> At(xcb_translate_coordinates_reply(
        C, xcb_translate_coordinates(C, Root, Root, int16_t(APoint.x()), int16_t(APoint.y())), nullptr));
    if (!At || At->child == XCB_NONE)
        return {};
    TX11WindowAt Result;
    Result.TopLevel = At->child;
    Result.Client = FindClient(C, TX11fn::Atom("WM_STATE"), Result.TopLevel, 0);
    if (Result.Client != XCB_NONE && Result.Client != Result.TopLevel)
        Result.OnFrame = !RootGeometry(C, Result.Client).contains(APoint);
    return Result;
}
