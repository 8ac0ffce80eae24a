#!/usr/bin/env bash
# Builds libxlsxwriter for 64-bit Windows from Debian's source package, as a
# static library linked against Debian's mingw-w64 zlib. Installs into
# build/windows-deps/ (include/, lib/libxlsxwriter.a); does nothing when that
# is already there.
#
# The source comes through apt with a source list, state and cache of this
# script's own under build/windows-deps/apt, so the machine's apt configuration
# stays as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

root="$PWD"
deps="$root/build/windows-deps"
library="$deps/lib/libxlsxwriter.a"
# One build at a time: others wait for it and then find it done.
mkdir -p "$deps"
exec 9>"$deps.lock"
flock 9

# Built again when this recipe or the toolchain file changes.
recipe="$(cat scripts/build-libxlsxwriter-mingw.sh cmake/mingw-w64-x86_64.cmake | sha256sum | cut -d' ' -f1)"
stamp="$deps/recipe"
if [ -f "$library" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$recipe" ]; then
  exit 0
fi
rm -rf "$deps/include" "$deps/lib" "$stamp"

package=libxlsxwriter
apt_dir="$deps/apt"
work="$deps/src"
rm -rf "$apt_dir" "$work"
mkdir -p "$apt_dir/etc" "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$work"

# The archive this machine installs from (first URIs of its deb822 sources),
# for the same release; the stock mirror otherwise.
mirror=http://deb.debian.org/debian
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  found="$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)"
  [ -n "$found" ] && mirror="$found"
fi
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
echo "deb-src [signed-by=$keyring] $mirror $codename main" >"$apt_dir/etc/sources.list"

apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/etc/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/etc/sources.list.d"
  -o "Dir::State=$apt_dir/state"
  -o "Dir::Cache=$apt_dir/cache"
)
mkdir -p "$apt_dir/etc/sources.list.d"
# apt drops to the _apt user for downloads; it needs to write into our folders.
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
  chown -R _apt "$apt_dir/state/lists" "$apt_dir/cache"
  chmod -R a+rwX "$work"
fi

echo "build-libxlsxwriter-mingw: fetching the $package source package from $mirror"
apt-get "${apt_opts[@]}" -qq update
(cd "$work" && apt-get "${apt_opts[@]}" -qq source --download-only "$package")
dsc="$(ls "$work"/${package}_*.dsc | head -n1)"
# Unpacked by dpkg-source, so Debian's patches are applied as in the Debian
# build. apt has checked the files against the signed archive already.
(cd "$work" && dpkg-source --no-check -x "$(basename "$dsc")" source >/dev/null)

build_failed() {
  cat "$work/build.log" >&2
  echo "build-libxlsxwriter-mingw: the build failed" >&2
  exit 1
}

# The library's own CMake build with the cross compiler, static, with its
# bundled minizip (Debian builds against the system's; there is none for
# mingw), and its own number formatting, so that widths and heights are written
# with a decimal point whatever the C library's locale.
cmake -S "$work/source" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$deps" \
  -DBUILD_SHARED_LIBS=OFF \
  -DUSE_SYSTEM_MINIZIP=OFF \
  -DUSE_STANDARD_TMPFILE=OFF \
  -DUSE_DTOA_LIBRARY=ON \
  -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
  -DZLIB_ROOT=/usr/x86_64-w64-mingw32 >"$work/build.log" 2>&1 || build_failed
cmake --build "$work/build" -j 2 >>"$work/build.log" 2>&1 || build_failed
cmake --install "$work/build" >>"$work/build.log" 2>&1 || build_failed

[ -f "$library" ] || { echo "build-libxlsxwriter-mingw: $library was not made" >&2; exit 1; }
rm -rf "$work" "$apt_dir" "$deps/lib/pkgconfig"
echo "$recipe" >"$stamp"
echo "build-libxlsxwriter-mingw: $library"
