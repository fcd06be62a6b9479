#pragma once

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

// Placing, sizing and showing a renderer's window. Every member answers VFW_E_NOT_CONNECTED before the
// renderer has a connected format. Positions are in the owner's client coordinates when the window has
// an owner, else on the screen.
class IVideoWindow {
public:
    virtual ~IVideoWindow() = default;

    virtual THResult put_Caption(const QString& AText) = 0;
    virtual THResult get_Caption(QString& AText) = 0;
    virtual THResult put_AutoShow(long AValue) = 0;
    virtual THResult get_AutoShow(long& AValue) = 0;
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
    virtual THResult SetWindowPosition(long ALeft, long ATop, long AWidth, long AHeight) = 0;
    virtual THResult GetWindowPosition(long& ALeft, long& ATop, long& AWidth, long& AHeight) = 0;
    // VFW_E_WRONG_STATE while the renderer is stopped.
    virtual THResult GetMinIdealImageSize(long& AWidth, long& AHeight) = 0;
    virtual THResult GetMaxIdealImageSize(long& AWidth, long& AHeight) = 0;
};

// The connected video's size and timing.
class IBasicVideo {
public:
    virtual ~IBasicVideo() = default;

    // Seconds per frame.
    virtual THResult get_AvgTimePerFrame(double& AValue) = 0;
    virtual THResult get_VideoWidth(long& AValue) = 0;
    virtual THResult get_VideoHeight(long& AValue) = 0;
    virtual THResult GetVideoSize(long& AWidth, long& AHeight) = 0;
};

class IAMFilterMiscFlags {
public:
    virtual ~IAMFilterMiscFlags() = default;
    virtual long GetMiscFlags() = 0;
};
