#!/usr/bin/env bash
# Installs everything the build, the tests and the Windows cross build need,
# on Debian 12, as root.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
# Wine runs the 32-bit Windows build, Qt 6 the Linux dialog program; xclip
# reads its clipboard in the GUI check.
dpkg --add-architecture i386
apt-get update -q
apt-get install -y -q \
  cmake ninja-build g++ googletest libgtest-dev libgmock-dev libbenchmark-dev \
  nlohmann-json3-dev clang libclang-rt-14-dev \
  g++-mingw-w64-i686 wine wine32 \
  libfuse3-dev fuse3 pkg-config fio strace util-linux \
  xvfb xdotool imagemagick fonts-noto-cjk \
  qt6-base-dev libqt6test6 xclip
