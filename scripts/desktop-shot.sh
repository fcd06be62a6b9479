#!/bin/sh
# Runs a program on a private test desktop (Xvfb + openbox + picom, so translucent windows look as on a
# normal desktop) and saves a picture of the screen.
# Usage: scripts/desktop-shot.sh <out.png> <ffmpeg filter or ""> <seconds to wait | ready> <program> [args]
# With "ready" the picture is taken a second after the program printed that line.
set -eu
cd "$(dirname "$0")/.."
[ $# -ge 4 ] || { echo "usage: $0 out.png filter wait program [args...]" >&2; exit 2; }
mkdir -p "$(dirname "$1")"
exec ./scripts/x11-test-env sh -c '
    set -eu
    OUT=$1 FILTER=$2 WAIT=$3
    shift 3
    WORK=$(mktemp -d)
    mkdir -m 700 "$WORK/run"
    export XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
    picom --backend xrender >"$WORK/picom.log" 2>&1 &
    COMPOSITOR=$!
    "$@" >"$WORK/out" 2>"$WORK/log" &
    PROGRAM=$!
    if [ "$WAIT" = ready ]; then
        i=0
        until grep -q ready "$WORK/out"; do
            i=$((i + 1))
            [ $i -le 300 ] || { cat "$WORK/log" >&2; exit 1; }
            sleep 0.1
        done
        WAIT=1
    fi
    sleep "$WAIT"
    ffmpeg -loglevel error -y -f x11grab -video_size 1280x1024 -i "$DISPLAY" -frames:v 1 \
        ${FILTER:+-vf "$FILTER"} "$OUT"
    kill $PROGRAM $COMPOSITOR 2>/dev/null || true
    rm -rf "$WORK"
' sh "$@"
