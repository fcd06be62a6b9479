#!/bin/sh
# Installs every Debian 12 package the build, the program, the tests and the benchmarks need.
# Idempotent: quiet and quick when everything is already there.
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config git
qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-translations-l10n
zlib1g-dev libfreeimage-dev libjpeg62-turbo-dev libpng-dev
libavformat-dev libavcodec-dev libavdevice-dev libavutil-dev libswscale-dev libswresample-dev
libcurl4-openssl-dev libsodium-dev xdg-utils minisign
libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-shape0-dev libxcb-xtest0-dev libxcb-xinput-dev
libxcb-randr0-dev
libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev
clang libclang-rt-14-dev
xvfb xauth x11-utils openbox picom fonts-wqy-microhei dbus at-spi2-core
xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
pulseaudio ffmpeg
locales
libreoffice-impress libreoffice-dev
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

if [ -n "$missing" ]; then
    export DEBIAN_FRONTEND=noninteractive
    echo "Installing:$missing"
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

# The number-format tests want a locale that writes a decimal comma.
if ! locale -a 2>/dev/null | grep -qx 'de_DE\.utf8'; then
    echo "Generating de_DE.UTF-8"
    if grep -q '^# *de_DE\.UTF-8 UTF-8' /etc/locale.gen; then
        $SUDO sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    elif ! grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen; then
        echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    fi
    $SUDO locale-gen >/dev/null
fi
