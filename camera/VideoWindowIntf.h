#pragma once

// The window-control interfaces of a video renderer (IVideoWindow, IBasicVideo2, IAMFilterMiscFlags), with
// the Windows result codes, style bits, show commands and owner notices they deal in.

#include <QEvent>
#include <QString>

#include <cstdint>

class QWidget;

// Results of the video window's control interfaces, with the values of their Windows counterparts.
using THResult = std::int32_t;
constexpr THResult S_OK = 0;
constexpr THResult E_NOTIMPL = THResult(0x80004001);
constexpr THResult E_POINTER = THResult(0x80004003);
constexpr THResult E_INVALIDARG = THResult(0x80070057);
constexpr THResult E_UNEXPECTED = THResult(0x8000FFFF);
constexpr THResult VFW_E_NOT_CONNECTED = THResult(0x80040209);
constexpr THResult VFW_E_WRONG_STATE = THResult(0x80040227);
constexpr long OATRUE = -1;
constexpr long OAFALSE = 0;
constexpr long AM_FILTER_MISC_FLAGS_IS_RENDERER = 1;

// Window style bits of the style members. The renderer's window maps WS_CHILD (with an owner) to a child
// widget, the absence of WS_CAPTION and WS_THICKFRAME to a frameless window and WS_EX_TOOLWINDOW to a tool
// window; the other bits are only kept. WS_VISIBLE, WS_MINIMIZE and WS_MAXIMIZE are read from the window.
constexpr long WS_CHILD = 0x40000000;
constexpr long WS_MINIMIZE = 0x20000000;
constexpr long WS_VISIBLE = 0x10000000;
constexpr long WS_DISABLED = 0x08000000;
constexpr long WS_MAXIMIZE = 0x01000000;
constexpr long WS_CAPTION = 0x00C00000;
constexpr long WS_DLGFRAME = 0x00400000;
constexpr long WS_VSCROLL = 0x00200000;
constexpr long WS_HSCROLL = 0x00100000;
constexpr long WS_THICKFRAME = 0x00040000;
constexpr long WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr long WS_EX_TOPMOST = 0x00000008;
constexpr long WS_EX_TOOLWINDOW = 0x00000080;

// Commands of put_WindowState and the states get_WindowState gives.
constexpr long SW_HIDE = 0;
constexpr long SW_SHOWNORMAL = 1;
constexpr long SW_SHOWMINIMIZED = 2;
constexpr long SW_SHOWMAXIMIZED = 3;
constexpr long SW_SHOWNOACTIVATE = 4;
constexpr long SW_SHOW = 5;
constexpr long SW_MINIMIZE = 6;
constexpr long SW_SHOWMINNOACTIVE = 7;
constexpr long SW_SHOWNA = 8;
constexpr long SW_RESTORE = 9;
constexpr long SW_SHOWDEFAULT = 10;
constexpr long SW_FORCEMINIMIZE = 11;

// The notices NotifyOwnerMessage and SetWindowForeground deal in.
constexpr unsigned WM_MOVE = 0x0003;
constexpr unsigned WM_SYSCOLORCHANGE = 0x0015;
constexpr unsigned WM_DEVMODECHANGE = 0x001B;
constexpr unsigned WM_SHOWWINDOW = 0x0018;
constexpr unsigned WM_ACTIVATEAPP = 0x001C;
constexpr unsigned WM_DISPLAYCHANGE = 0x007E;
constexpr unsigned WM_QUERYNEWPALETTE = 0x030F;
constexpr unsigned WM_PALETTEISCHANGING = 0x0310;
constexpr unsigned WM_PALETTECHANGED = 0x0311;

// These interfaces are plain C++: there is no IDispatch, so no late-bound client reaches them. Members
// with a body are ones a renderer need not offer; they answer what its NotOffered says (E_NOTIMPL once
// connected), so that a renderer states that once rather than member by member.

// Placing, sizing and showing a renderer's window. Every member answers VFW_E_NOT_CONNECTED before the
// renderer has a connected format. Positions are in the owner's client coordinates when the window has
// an owner, else on the screen.
class IVideoWindow {
public:
    virtual ~IVideoWindow() = default;

    virtual THResult put_Caption(const QString& AText) = 0;
    virtual THResult get_Caption(QString& AText) = 0;
    // E_INVALIDARG for WS_DISABLED, WS_MINIMIZE, WS_MAXIMIZE, WS_HSCROLL or WS_VSCROLL.
    virtual THResult put_WindowStyle(long AStyle) = 0;
    virtual THResult get_WindowStyle(long& AStyle) = 0;
    // WS_EX_TOPMOST is never taken; WS_EX_TOPMOST alone changes nothing.
    virtual THResult put_WindowStyleEx(long AStyle) = 0;
    virtual THResult get_WindowStyleEx(long& AStyle) = 0;
    virtual THResult put_AutoShow(long AValue) = 0;
    virtual THResult get_AutoShow(long& AValue) = 0;
    // A SW_ command.
    virtual THResult put_WindowState(long ACommand) = 0;
    // SW_HIDE while hidden, else SW_MINIMIZE, SW_SHOWMAXIMIZED or SW_SHOW.
    virtual THResult get_WindowState(long& AState) = 0;
    virtual THResult put_BackgroundPalette(long /*AValue*/) { return NotOffered(); }
    virtual THResult get_BackgroundPalette(long& /*AValue*/) { return NotOffered(); }
    virtual THResult put_Visible(long AValue) = 0;
    virtual THResult get_Visible(long& AValue) = 0;
    virtual THResult put_Left(long AValue) = 0;
    virtual THResult get_Left(long& AValue) = 0;
    virtual THResult put_Width(long AValue) = 0;
    virtual THResult get_Width(long& AValue) = 0;
    virtual THResult put_Top(long AValue) = 0;
    virtual THResult get_Top(long& AValue) = 0;
    virtual THResult put_Height(long AValue) = 0;
    virtual THResult get_Height(long& AValue) = 0;
    // The window becomes a child of AOwner (null: a top-level window again).
    virtual THResult put_Owner(QWidget* AOwner) = 0;
    virtual THResult get_Owner(QWidget*& AOwner) = 0;
    virtual THResult put_MessageDrain(QWidget* ADrain) = 0;
    virtual THResult get_MessageDrain(QWidget*& ADrain) = 0;
    virtual THResult get_BorderColor(long& /*AColor*/) { return NotOffered(); }
    virtual THResult put_BorderColor(long /*AColor*/) { return NotOffered(); }
    virtual THResult get_FullScreenMode(long& /*AMode*/) { return NotOffered(); }
    virtual THResult put_FullScreenMode(long /*AMode*/) { return NotOffered(); }
    // Sends WM_SHOWWINDOW with AFocus to the window (as a TOwnerMessageEvent).
    virtual THResult SetWindowForeground(long AFocus) = 0;
    // WM_MOVE repaints; the display, colour, palette and activation notices go on to the window (as a
    // TOwnerMessageEvent) while it has an owner; others are ignored. Always S_OK once connected.
    virtual THResult NotifyOwnerMessage(QWidget* AWindow, unsigned AMessage, std::intptr_t AWParam,
                                        std::intptr_t ALParam) = 0;
    virtual THResult SetWindowPosition(long ALeft, long ATop, long AWidth, long AHeight) = 0;
    virtual THResult GetWindowPosition(long& ALeft, long& ATop, long& AWidth, long& AHeight) = 0;
    // VFW_E_WRONG_STATE while the renderer is stopped.
    virtual THResult GetMinIdealImageSize(long& AWidth, long& AHeight) = 0;
    virtual THResult GetMaxIdealImageSize(long& AWidth, long& AHeight) = 0;
    // Where the window goes back to from minimized or maximized.
    virtual THResult GetRestorePosition(long& ALeft, long& ATop, long& AWidth, long& AHeight) = 0;
    virtual THResult HideCursor(long /*AHide*/) { return NotOffered(); }
    virtual THResult IsCursorHidden(long& /*AHidden*/) { return NotOffered(); }

protected:
    virtual THResult NotOffered() const = 0;
};

// The connected video's size and timing. The source and destination rectangles, the palette and the
// current image are not offered (E_NOTIMPL).
class IBasicVideo {
public:
    virtual ~IBasicVideo() = default;

    // Seconds per frame.
    virtual THResult get_AvgTimePerFrame(double& AValue) = 0;
    // Bits per second of the uncompressed picture.
    virtual THResult get_BitRate(long& AValue) = 0;
    virtual THResult get_BitErrorRate(long& AValue) = 0;
    virtual THResult get_VideoWidth(long& AValue) = 0;
    virtual THResult get_VideoHeight(long& AValue) = 0;
    virtual THResult put_SourceLeft(long /*AValue*/) { return NotOffered(); }
    virtual THResult get_SourceLeft(long& /*AValue*/) { return NotOffered(); }
    virtual THResult put_SourceWidth(long /*AValue*/) { return NotOffered(); }
    virtual THResult get_SourceWidth(long& /*AValue*/) { return NotOffered(); }
    virtual THResult put_SourceTop(long /*AValue*/) { return NotOffered(); }
    virtual THResult get_SourceTop(long& /*AValue*/) { return NotOffered(); }
    virtual THResult put_SourceHeight(long /*AValue*/) { return NotOffered(); }
    virtual THResult get_SourceHeight(long& /*AValue*/) { return NotOffered(); }
    virtual THResult put_DestinationLeft(long /*AValue*/) { return NotOffered(); }
    virtual THResult get_DestinationLeft(long& /*AValue*/) { return NotOffered(); }
    virtual THResult put_DestinationWidth(long /*AValue*/) { return NotOffered(); }
    virtual THResult get_DestinationWidth(long& /*AValue*/) { return NotOffered(); }
    virtual THResult put_DestinationTop(long /*AValue*/) { return NotOffered(); }
    virtual THResult get_DestinationTop(long& /*AValue*/) { return NotOffered(); }
    virtual THResult put_DestinationHeight(long /*AValue*/) { return NotOffered(); }
    virtual THResult get_DestinationHeight(long& /*AValue*/) { return NotOffered(); }
    virtual THResult SetSourcePosition(long /*ALeft*/, long /*ATop*/, long /*AWidth*/, long /*AHeight*/)
    {
        return NotOffered();
    }
    virtual THResult GetSourcePosition(long& /*ALeft*/, long& /*ATop*/, long& /*AWidth*/, long& /*AHeight*/)
    {
        return NotOffered();
    }
    virtual THResult SetDefaultSourcePosition() { return NotOffered(); }
    virtual THResult SetDestinationPosition(long /*ALeft*/, long /*ATop*/, long /*AWidth*/, long /*AHeight*/)
    {
        return NotOffered();
    }
    virtual THResult GetDestinationPosition(long& /*ALeft*/, long& /*ATop*/, long& /*AWidth*/,
                                            long& /*AHeight*/)
    {
        return NotOffered();
    }
    virtual THResult SetDefaultDestinationPosition() { return NotOffered(); }
    virtual THResult GetVideoSize(long& AWidth, long& AHeight) = 0;
    // AEntries receives ACount colours from AStart; ARetrieved how many.
    virtual THResult GetVideoPaletteEntries(long /*AStart*/, long /*ACount*/, long& /*ARetrieved*/,
                                            std::uint32_t* /*AEntries*/)
    {
        return NotOffered();
    }
    // ABufferSize in: the buffer's bytes; ABuffer receives the picture.
    virtual THResult GetCurrentImage(long& /*ABufferSize*/, long* /*ABuffer*/) { return NotOffered(); }
    virtual THResult IsUsingDefaultSource() { return NotOffered(); }
    virtual THResult IsUsingDefaultDestination() { return NotOffered(); }

protected:
    virtual THResult NotOffered() const = 0;
};

class IBasicVideo2 : public IBasicVideo {
public:
    virtual THResult GetPreferredAspectRatio(long& /*AX*/, long& /*AY*/) { return NotOffered(); }
};

// A notice as NotifyOwnerMessage or SetWindowForeground hands it to the renderer's window.
class TOwnerMessageEvent : public QEvent {
public:
    static QEvent::Type EventType()
    {
        static const auto Type = QEvent::Type(QEvent::registerEventType());
        return Type;
    }
    TOwnerMessageEvent(unsigned AMessage, std::intptr_t AWParam, std::intptr_t ALParam)
        : QEvent(EventType()), Message(AMessage), WParam(AWParam), LParam(ALParam)
    {
    }
    unsigned Message;
    std::intptr_t WParam;
    std::intptr_t LParam;
};

class IAMFilterMiscFlags {
public:
    virtual ~IAMFilterMiscFlags() = default;
    virtual long GetMiscFlags() = 0;
};
