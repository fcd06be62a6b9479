#pragma once

#include <QtGlobal>

// The window that the ring's pen, eraser and mouse sectors act on.
enum TTargetKind : quint8 { tkNone, tkBoard, tkVideoCap, tkPPTWindow, tkSlideShow };

// Names the single-instance objects of the program.
inline constexpr const char* VeloraProductGuid = "{3F8A1C52-7D4E-4B19-9E26-5A0C8D71B3E4}";

class TVeloraApp {
public:
    TTargetKind TargetKind = tkNone;
};

// The one application object, made on first use.
TVeloraApp& VeloraApp();
