#pragma once

#include "CaptureTypes.h"
#include "GPImageOps.h"
#include "GPTypes.h"

#include <QImage>
#include <QSize>

// The renderer's frame path in one pass: each pixel of the destination rectangle is fetched from the
// captured frame (turned and mirrored as AType says, cropped to ASource of the turned picture, scaled to
// ADest by nearest neighbour) and converted to opaque 32-bit colour; with AFillMargins the rest of ATarget (a
// 32-bit image) turns black, else it is left as it is. A frame whose bytes do not cover its rows is not drawn
// (false).
// It is the camera's one conversion of captured pixels to colour (YUYV and planar YUV as BT.601): snapshots
// come through it too, so that they show what the window showed.
bool ComposeFrame(const TCaptureFrame& AFrame, TGPRotateFlipType AType, const TGPRect& ASource,
                  const TGPRect& ADest, QImage& ATarget, bool AFillMargins = true);

// The frame's sides after the turn.
QSize TurnedSize(int AWidth, int AHeight, TGPRotateFlipType AType);
// Whether the frame's planes hold its rows.
bool FrameComplete(const TCaptureFrame& AFrame);
