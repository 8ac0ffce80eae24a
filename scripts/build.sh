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
    bash scripts/build-libharu.sh linux
    extra=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan)
    # Its libraries are built from the upstream tarballs alone, as on a machine
    # whose mirror lacks a package's Debian part: the tests then cover both.
    asan_deps="$PWD/build/asan-deps"
    TOVIMO_UPSTREAM_SOURCE=1 TOVIMO_DEPS_DIR="$asan_deps" bash scripts/build-libxlsxwriter.sh linux
    TOVIMO_UPSTREAM_SOURCE=1 TOVIMO_DEPS_DIR="$asan_deps" bash scripts/build-libharu.sh linux
    extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVIMO_SANITIZE=ON
           -DTOVIMO_XLSXWRITER_PREFIX="$asan_deps" -DTOVIMO_LIBHARU_PREFIX="$asan_deps/libharu") ;;
  windows)
    # Cross-built with mingw-w64 against Windows builds of libxlsxwriter and libharu.
    bash scripts/build-libxlsxwriter.sh windows
    bash scripts/build-libharu.sh windows
    extra=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake) ;;
  *) echo "usage: scripts/build.sh release|asan|windows" >&2; exit 2 ;;
esac

cmake -S . -B "build/$kind" -G Ninja -DTOVIMO_WERROR="$werror" "${extra[@]}" >/dev/null
cmake --build "build/$kind" -j "$(nproc)"
