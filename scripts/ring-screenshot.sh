#!/bin/sh
# Starts the program on a private test desktop and saves a picture of the bottom-right corner, where the
# ring sits, as docs/ring.png.
# Usage: sh scripts/ring-screenshot.sh   (after a build into build/)
set -eu
cd "$(dirname "$0")/.."
exec ./scripts/desktop-shot.sh "${1:-docs/ring.png}" "crop=320:320:960:704" 3 ./build/shell/velora
