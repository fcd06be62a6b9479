#!/bin/sh
# Installs what is missing, builds from scratch into build/ and runs every test. The fuzz targets are
# built too (clang, not run), so that they cannot break unseen; before the tests, so that the test
# runner's summary stays the last word.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

echo "== fuzz targets (clang, built only)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

cd build
echo "== offscreen tests"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -LE x11 -j2
echo "== X11 tests (Xvfb + openbox)"
../scripts/x11-test-env ctest --output-on-failure -L x11 -LE x11-monitors
echo "== two-monitor X11 tests (Xorg with two outputs + openbox)"
../scripts/x11-two-monitor-env ctest --output-on-failure -L x11-monitors
