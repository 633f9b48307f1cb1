#!/usr/bin/env bash
# Installs the Debian 12 packages Quenvarix needs, as root.
#
#   tools/install-deps.sh            building and running the Linux programs,
#                                    and making the Debian package
#   tools/install-deps.sh --windows  also the Windows cross build
#   tools/install-deps.sh --tests    everything tools/run-tests.sh needs
#                                    (takes in --windows)
#
# One package a line, in the group that needs it: adding one is a one-line
# edit.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

build_packages=(
  cmake
  ninja-build
  g++
  nlohmann-json3-dev
  zlib1g-dev            # the icon as PNG (tools/icon_png)
  googletest            # the test program is part of every build
  libgtest-dev
  libgmock-dev
  libbenchmark-dev      # bench/ is part of every build
  dpkg-dev              # the package's dependencies (dpkg-shlibdeps)
  file                  # CPack finds the executables to inspect with it
  qt6-base-dev          # the Linux dialog program (Qt 6 Widgets) and its tests
  libqt6test6
  fonts-noto-cjk        # the dialog program's Japanese texts
  qt6-translations-l10n # Qt's own texts (the edit box's menu) in Japanese
)

windows_packages=(
  g++-mingw-w64-i686
  wine                  # the cross build writes its resources under Wine
  wine32
)

test_packages=(
  clang                 # the fuzzing run
  libclang-rt-14-dev
  libfuse3-dev          # the disk emulator
  fuse3
  pkg-config
  fio
  strace
  util-linux            # losetup
  xvfb                  # the dialog program on a virtual display
  xdotool
  imagemagick
  libxml2-utils         # xmllint reads the run pictures back
  librsvg2-bin          # rsvg-convert renders them to PNG
  xclip                 # reads the Qt dialog program's clipboard
  debootstrap           # installs the package on a clean Debian
  bash-completion       # the package's checks
  desktop-file-utils
  man-db                # the manual pages checked for roff warnings
  curl                  # scrapes the node exporter
  systemd               # systemd-analyze verifies the package's units
)

# Test tools without their recommended packages. The node exporter reads
# the metrics file in a test, without its recommended collectors and D-Bus
# (promtool comes with the whole Prometheus server, about 100 MB: the
# exporter's own parser checks the format); lintian checks the packages.
lean_test_packages=(
  prometheus-node-exporter
  lintian
)

windows=false
tests=false
for arg in "$@"; do
  case $arg in
    --windows) windows=true ;;
    --tests) windows=true tests=true ;;
    *)
      echo "usage: $0 [--windows] [--tests]" >&2
      exit 2
      ;;
  esac
done

packages=("${build_packages[@]}")
if $windows; then
  # Wine runs the 32-bit Windows build.
  dpkg --add-architecture i386
  packages+=("${windows_packages[@]}")
fi
if $tests; then packages+=("${test_packages[@]}"); fi

apt-get update -q
apt-get install -y -q "${packages[@]}"
if $tests; then
  apt-get install -y -q --no-install-recommends "${lean_test_packages[@]}"
fi
