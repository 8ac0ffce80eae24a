#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh release|asan|windows
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:-release}
werror=OFF
[ "${CI:-}" = true ] && werror=ON
case "$kind" in
  release)
    bash scripts/build-libxlsxwriter.sh linux
    extra=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)
    bash scripts/build-libxlsxwriter.sh linux
    extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIMO_SANITIZE=ON) ;;
  windows)
    # Cross-built with mingw-w64 against Windows builds of libxlsxwriter and libharu.
    bash scripts/build-libxlsxwriter.sh windows
    bash scripts/build-libharu-mingw.sh
    extra=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake) ;;
  *) echo "usage: scripts/build.sh release|asan|windows" >&2; exit 2 ;;
esac

cmake -S . -B "build/$kind" -G Ninja -DTOVIMO_WERROR="$werror" "${extra[@]}" >/dev/null
cmake --build "build/$kind" -j "$(nproc)"
