#!/bin/sh
# Starts the program on a private test desktop (Xvfb + openbox + picom) and saves a picture of the
# bottom-right corner, where the ring sits, as docs/ring.png.
# Usage: sh scripts/ring-screenshot.sh   (after a build into build/)
set -eu
cd "$(dirname "$0")/.."
OUT="${1:-docs/ring.png}"
mkdir -p "$(dirname "$OUT")"
exec ./scripts/x11-test-env sh -c '
    set -eu
    WORK=$(mktemp -d)
    mkdir -m 700 "$WORK/run"
    export XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
    # A compositor shows the ring translucent, as on a normal desktop.
    picom --backend xrender >"$WORK/picom.log" 2>&1 &
    COMPOSITOR=$!
    ./build/shell/velora >"$WORK/log" 2>&1 &
    RING=$!
    sleep 3
    ffmpeg -loglevel error -y -f x11grab -video_size 1280x1024 -i "$DISPLAY" -frames:v 1 \
        -vf "crop=320:320:960:704" "$1"
    kill $RING $COMPOSITOR 2>/dev/null || true
    rm -rf "$WORK"
' sh "$OUT"
