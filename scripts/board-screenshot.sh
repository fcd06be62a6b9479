#!/bin/sh
# Shows the ring and a board with a few strokes, an eraser cut, a selected picture and the page thumbnails
# on a private test desktop and saves the screen as docs/board.png.
# Usage: sh scripts/board-screenshot.sh   (after a build into build/)
set -eu
cd "$(dirname "$0")/.."
exec ./scripts/desktop-shot.sh "${1:-docs/board.png}" "" ready ./build/tests/probes/BoardScreenshotProbe
