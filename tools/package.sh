#!/usr/bin/env bash
# Builds a package into BUILD_DIR/packages and prints its path:
#   tools/package.sh deb [BUILD_DIR]   the Debian package (default build/linux)
#   tools/package.sh zip [BUILD_DIR]   the zip of the Windows programs, from
#                                      the cross build (default build/windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-}
case $kind in
  deb)
    build=${2:-$root/build/linux}
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    generator=DEB
    ;;
  zip)
    build=${2:-$root/build/windows}
    cmake -S "$root" -B "$build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
    generator=ZIP
    ;;
  *)
    echo "usage: $0 deb|zip [BUILD_DIR]" >&2
    exit 2
    ;;
esac
cmake --build "$build" -j"$(nproc)"
rm -rf "$build/packages"
(cd "$build" && cpack -G "$generator" >/dev/null)
ls "$build"/packages/*."$kind"
