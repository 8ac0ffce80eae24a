#!/usr/bin/env bash
# Builds libharu (the PDF library) for 64-bit Windows from Debian's source
# package, as a static library linked against Debian's mingw-w64 zlib, without
# libpng (the pages hold no images). Installs into build/windows-deps/libharu/
# (include/, lib/libhpdfs.a); does nothing when that is already there.
#
# The source comes through apt with a source list, state and cache of this
# script's own under build/windows-deps/libharu-apt, so the machine's apt
# configuration stays as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-source.sh

root="$PWD"
deps="$root/build/windows-deps"
prefix="$deps/libharu"
library="$prefix/lib/libhpdfs.a"
# One build at a time: others wait for it and then find it done.
mkdir -p "$deps"
exec 9>"$deps/libharu.lock"
flock 9

# Built again when this recipe or the toolchain file changes.
recipe="$(cat scripts/build-libharu-mingw.sh scripts/debian-source.sh cmake/mingw-w64-x86_64.cmake | sha256sum | cut -d' ' -f1)"
stamp="$prefix/recipe"
if [ -f "$library" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$recipe" ]; then
  exit 0
fi
rm -rf "$prefix"

apt_dir="$deps/libharu-apt"
work="$deps/libharu-src"
if ! fetch_debian_source libharu "$apt_dir" "$work"; then
  # Some mirrors lack the small Debian part of this package; the upstream
  # tarball apt did fetch (and check against the signed archive) builds the
  # same library, without Debian's patches.
  orig="$(ls "$work"/libharu_*.orig.tar.* 2>/dev/null | head -n1)"
  [ -n "$orig" ] || { echo "build-libharu-mingw: could not fetch the source" >&2; exit 1; }
  echo "build-libharu-mingw: Debian's changes could not be fetched; building the upstream source" >&2
  mkdir "$work/source"
  tar -xf "$orig" -C "$work/source" --strip-components=1
fi

build_failed() {
  cat "$work/build.log" >&2
  echo "build-libharu-mingw: the build failed" >&2
  exit 1
}

# The library's own CMake build with the cross compiler, static only. libpng
# is left out on purpose: CMAKE_DISABLE_FIND_PACKAGE_PNG keeps the host's from
# being picked up, and the library then builds without PNG images.
cmake -S "$work/source" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON -DLIBHPDF_EXAMPLES=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON \
  -DZLIB_ROOT=/usr/x86_64-w64-mingw32 >"$work/build.log" 2>&1 || build_failed
cmake --build "$work/build" -j 2 >>"$work/build.log" 2>&1 || build_failed
cmake --install "$work/build" >>"$work/build.log" 2>&1 || build_failed

[ -f "$library" ] || { echo "build-libharu-mingw: $library was not made" >&2; exit 1; }
# Only the headers and the static library are used; the install also brings
# language bindings, documents and a copy of zlib's import library.
find "$prefix" -mindepth 1 -maxdepth 1 ! -name include ! -name lib -exec rm -rf {} +
find "$prefix/lib" -mindepth 1 ! -name libhpdfs.a -exec rm -rf {} +
rm -rf "$work" "$apt_dir"
echo "$recipe" >"$stamp"
echo "build-libharu-mingw: $library"
