#pragma once

#include <cstdint>

// The board tools by number. The ring button, the camera renderer and the slide-show tool bars share these
// numbers, so this header pulls in nothing.
enum TWBTool : std::uint8_t {
    wtSelect,
    wtNormalPen,
    wtAlphaPen,
    wtPaiPen,
    wtBeeline,
    wtDashBeeline,
    wtArrowLine,
    wtLengthArrowLine,
    wtPolyline,
    wtRectangle,
    wtEllipse,
    wtEraser,
    wtGraphic,
    wtHand
};

// What lies under the pointer with the select tool: a picture's body or one of its ten handles.
enum TWBHitCode : std::uint8_t {
    whNone,
    whBody,
    whTopLeft,
    whTop,
    whTopRight,
    whRight,
    whBottomRight,
    whBottom,
    whBottomLeft,
    whLeft,
    whRotate,
    whCenter
};

// The select tool's drag in progress.
enum TWBDragMode : std::uint8_t { wdmNone, wdmMove, wdmResize, wdmRotate, wdmCenter };
