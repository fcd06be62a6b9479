#!/bin/sh
# Installs what is missing, builds and starts the program on the current X11 display.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target velora
exec ./build/shell/velora "$@"
