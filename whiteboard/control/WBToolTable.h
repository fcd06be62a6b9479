#pragma once

#include "WBCursors.h"
#include "WBTools.h"

#include <cstdint>
#include <memory>
#include <span>

class TWBMeta;

// How the controller turns a tool's mouse input into an object.
enum TWBToolKind : std::uint8_t {
    // Picks, moves, resizes and turns pictures; makes no object.
    wtkSelect,
    // Drags the page; makes no object.
    wtkHand,
    // A stroke through every point, drawn into the buffer piece by piece.
    wtkPen,
    // The same, translucent: where the stroke crosses itself it does not grow darker.
    wtkHighlighter,
    // The brush: its drops drawn as they come.
    wtkBrush,
    // From the press to the pointer, drawn whole at each move.
    wtkShape,
    // The picture tool's frame, from the press to the pointer.
    wtkPicture,
    // A stroke of the page colour that cuts what lies under it, with its circle.
    wtkEraser
};

// One tool: its number, the object it draws, how its input is handled and the cursor it shows.
struct TWBToolRow {
    const char* Name;
    TWBTool Tool;
    // Null for the tools that make no object.
    std::unique_ptr<TWBMeta> (*NewMeta)();
    TWBToolKind Kind;
    TCursor Cursor;
};

// Every tool, in the order of its number.
std::span<const TWBToolRow> WBToolRows();
// A number without a row gives the select tool's row.
const TWBToolRow& WBToolRow(TWBTool ATool);
