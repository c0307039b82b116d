#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and playing Sorvane need.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format-14
  # window, rendering, input, fonts and audio
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev fonts-nanum
  # data formats and text
  nlohmann-json3-dev libpugixml-dev libzip-dev libxlsxwriter-dev
  libutfcpp-dev libicu-dev
  # networking and the reference game server's store
  libcurl4-openssl-dev libcpp-httplib-dev libsqlite3-dev libsodium-dev libpq-dev postgresql ca-certificates
  # the reference game server's teacher's page: HTML templates and QR codes on login cards
  libctemplate-dev libqrencode-dev
  # the framework's desktop services (X11 window functions)
  libx11-dev
  # window tests and content tools
  xvfb xauth xdotool x11-utils imagemagick sox libsox-fmt-all
  # the browser build (scripts/web.sh, scripts/web-deps.sh) and its test in headless Chromium
  emscripten dpkg-dev librsvg2-bin chromium
  # the web build's precompressed copies (.br) beside the files the page loads
  brotli
  # the web build's partial cuts of the fonts (pyftsubset)
  fonttools
)

# The browser test's driver (tests/web) runs on Node.js with npm; a machine that has them from
# elsewhere keeps its own.
command -v node >/dev/null || PACKAGES+=(nodejs)
command -v npm >/dev/null || PACKAGES+=(npm)

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${PACKAGES[@]}"
