#!/usr/bin/env bash
# Builds libharu (the PDF library) from Debian's source package with the
# project's patch series (scripts/patches/libharu/series), as a static
# library without libpng (the pages hold no images):
#   scripts/build-libharu.sh linux     into build/linux-deps/libharu/
#   scripts/build-libharu.sh windows   into build/windows-deps/libharu/ (mingw-w64)
# (include/, lib/libhpdfs.a); does nothing when that is already there.
# TOVIMO_DEPS_DIR puts the Linux build elsewhere (the sanitizer build's own,
# made from the upstream tarball, so that both paths of a fetch are built).
#
# The patches make the embedded fonts whole and small: every component of a
# composite glyph, a real ToUnicode map, and only the metrics and codes the
# pages use (see each patch's opening lines).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-source.sh

target="${1:-}"
root="$PWD"
case "$target" in
  linux)
    deps="${TOVIMO_DEPS_DIR:-$root/build/linux-deps}"
    toolchain=()
    platform_options=(-DCMAKE_POSITION_INDEPENDENT_CODE=ON) ;;
  windows)
    deps="$root/build/windows-deps"
    toolchain=(cmake/mingw-w64-x86_64.cmake)
    platform_options=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
                      -DZLIB_ROOT=/usr/x86_64-w64-mingw32) ;;
  *) echo "usage: scripts/build-libharu.sh linux|windows" >&2; exit 2 ;;
esac
prefix="$deps/libharu"
library="$prefix/lib/libhpdfs.a"
# One build at a time: others wait for it and then find it done.
mkdir -p "$deps"
exec 9>"$deps/libharu.lock"
flock 9

# Built again when this recipe, its patches or the toolchain change.
patches=scripts/patches/libharu
recipe="$(cat scripts/build-libharu.sh scripts/debian-source.sh "$patches"/series \
  "$patches"/*.patch "${toolchain[@]}" | sha256sum | cut -d' ' -f1)${TOVIMO_UPSTREAM_SOURCE:+-upstream}"
stamp="$prefix/recipe"
if [ -f "$library" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$recipe" ]; then
  exit 0
fi
rm -rf "$prefix"

apt_dir="$deps/libharu-apt"
work="$deps/libharu-src"
fetch_debian_source libharu "$apt_dir" "$work" ||
  { echo "build-libharu: could not fetch the source" >&2; exit 1; }

build_failed() {
  cat "$work/build.log" >&2
  echo "build-libharu: the build failed" >&2
  exit 1
}

# Debian's changes bring a ready-made hpdf_config.h that says libpng is there;
# it would shadow the one the library's CMake build writes for this build.
rm -f "$work/source/include/hpdf_config.h"
while read -r patch; do
  [ -n "$patch" ] || continue
  patch -d "$work/source" -p1 --quiet --forward <"$patches/$patch" >>"$work/build.log" 2>&1 ||
    build_failed
done <"$patches/series"

# The library's own CMake build, static only. CMAKE_DISABLE_FIND_PACKAGE_PNG
# keeps the host's libpng from being picked up.
cmake -S "$work/source" -B "$work/build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON -DLIBHPDF_EXAMPLES=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON \
  "${platform_options[@]}" >>"$work/build.log" 2>&1 || build_failed
cmake --build "$work/build" -j 2 >>"$work/build.log" 2>&1 || build_failed
cmake --install "$work/build" >>"$work/build.log" 2>&1 || build_failed

[ -f "$library" ] || { echo "build-libharu: $library was not made" >&2; exit 1; }
# Only the headers and the static library are used; the install also brings
# language bindings, documents and a copy of zlib's import library.
find "$prefix" -mindepth 1 -maxdepth 1 ! -name include ! -name lib -exec rm -rf {} +
find "$prefix/lib" -mindepth 1 ! -name libhpdfs.a -exec rm -rf {} +
rm -rf "$work" "$apt_dir"
echo "$recipe" >"$stamp"
echo "build-libharu: $library"
