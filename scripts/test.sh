#!/bin/sh
# Installs what is missing, builds from scratch into build/ and runs every test.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

cd build
echo "== offscreen tests"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -LE x11 -j2
echo "== X11 tests (Xvfb + openbox)"
../scripts/x11-test-env ctest --output-on-failure -L x11
