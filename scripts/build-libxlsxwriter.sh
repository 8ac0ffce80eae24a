#!/usr/bin/env bash
# Builds libxlsxwriter from Debian's source package as a static library:
#   scripts/build-libxlsxwriter.sh linux     into build/linux-deps/
#   scripts/build-libxlsxwriter.sh windows   into build/windows-deps/ (mingw-w64)
# (include/, lib/libxlsxwriter.a); does nothing when that is already there.
# TOVIMO_DEPS_DIR puts the Linux build elsewhere; TOVIMO_UPSTREAM_SOURCE=1
# builds the upstream tarball without Debian's changes (scripts/debian-source.sh).
#
# Both editions write numbers with the library's own formatting
# (USE_DTOA_LIBRARY): Debian's shared build formats column widths and row
# heights with the C library's locale, which the Qt window takes from the
# desktop, so a locale with a decimal comma wrote "13,5" and made the workbook
# invalid. Static, the library also needs no OpenSSL for image checksums the
# program never uses, and a command starts and writes sooner.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-source.sh

target="${1:-}"
root="$PWD"
case "$target" in
  linux)
    deps="${TOVIMO_DEPS_DIR:-$root/build/linux-deps}"
    toolchain=()
    # Debian's own minizip, as Debian builds the library.
    platform_options=(-DCMAKE_POSITION_INDEPENDENT_CODE=ON -DUSE_SYSTEM_MINIZIP=ON) ;;
  windows)
    deps="$root/build/windows-deps"
    toolchain=(cmake/mingw-w64-x86_64.cmake)
    # Its bundled minizip: there is none for mingw in Debian.
    platform_options=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
                      -DUSE_SYSTEM_MINIZIP=OFF -DZLIB_ROOT=/usr/x86_64-w64-mingw32) ;;
  *) echo "usage: scripts/build-libxlsxwriter.sh linux|windows" >&2; exit 2 ;;
esac
library="$deps/lib/libxlsxwriter.a"
# One build at a time: others wait for it and then find it done.
mkdir -p "$deps"
exec 9>"$deps.lock"
flock 9

# Built again when this recipe or the toolchain changes.
recipe="$(cat scripts/build-libxlsxwriter.sh scripts/debian-source.sh "${toolchain[@]}" |
  sha256sum | cut -d' ' -f1)${TOVIMO_UPSTREAM_SOURCE:+-upstream}"
stamp="$deps/recipe"
if [ -f "$library" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$recipe" ]; then
  exit 0
fi
rm -rf "$deps/include" "$deps/lib" "$stamp"

apt_dir="$deps/apt"
work="$deps/src"
fetch_debian_source libxlsxwriter "$apt_dir" "$work" ||
  { echo "build-libxlsxwriter: could not fetch the source" >&2; exit 1; }

build_failed() {
  cat "$work/build.log" >&2
  echo "build-libxlsxwriter: the build failed" >&2
  exit 1
}

cmake -S "$work/source" -B "$work/build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$deps" \
  -DBUILD_SHARED_LIBS=OFF \
  -DUSE_STANDARD_TMPFILE=OFF \
  -DUSE_DTOA_LIBRARY=ON \
  -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
  "${platform_options[@]}" >"$work/build.log" 2>&1 || build_failed
cmake --build "$work/build" -j 2 >>"$work/build.log" 2>&1 || build_failed
cmake --install "$work/build" >>"$work/build.log" 2>&1 || build_failed

[ -f "$library" ] || { echo "build-libxlsxwriter: $library was not made" >&2; exit 1; }
rm -rf "$work" "$apt_dir" "$deps/lib/pkgconfig"
echo "$recipe" >"$stamp"
echo "build-libxlsxwriter: $library"
