#!/usr/bin/env bash
# Builds the two packages into dist/:
#   dist/tovimo_VERSION_amd64.deb                the Debian package (CPack over the
#                                                CMake install rules, release build)
#   dist/tovimo-VERSION-windows-x64-setup.exe    the Windows installer (NSIS)
#   dist/tovimo-VERSION-windows-x64-portable.zip the Windows program to run
#                                                without installing
#
#   TOVIMO_LINUX_BUILD   Linux build tree to package (default build/release)
#   TOVIMO_WINDOWS_EXE   a tovimo.exe built already; without it the Windows
#                        edition is built first (scripts/build.sh windows)
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(tovimo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }
deb="tovimo_${version}_amd64.deb"
setup="tovimo-${version}-windows-x64-setup.exe"
portable="tovimo-${version}-windows-x64-portable.zip"
mkdir -p dist
rm -f "dist/$deb" "dist/$setup" "dist/$portable"

# The Linux package. The same options as scripts/build.sh release, so the tree
# it shares with the tests is not rebuilt; the package needs only the program,
# the icons and the compressed documents.
linux_build="${TOVIMO_LINUX_BUILD:-build/release}"
bash scripts/build-libxlsxwriter.sh linux
werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIMO_WERROR="$werror" \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$linux_build" -j "$(nproc)" --target tovimo tovimo_icons tovimo_package_docs
rm -rf "$linux_build/cpack"
cpack --config "$linux_build/CPackConfig.cmake" -B "$linux_build/cpack" >/dev/null
cp "$linux_build/cpack/$deb" "dist/$deb"
echo "package: dist/$deb"

# The Windows installer, with the icon the Linux build drew, and the portable
# edition.
exe="${TOVIMO_WINDOWS_EXE:-}"
if [ -z "$exe" ]; then
  bash scripts/build.sh windows
  exe=build/windows/app/win/tovimo.exe
fi
[ -f "$exe" ] || { echo "package: $exe missing" >&2; exit 1; }
makensis -V2 -WX -DVERSION="$version" -DEXE="$(realpath "$exe")" \
  -DICON="$(realpath "$linux_build/packaging/tovimo.ico")" -DOUTFILE="$(realpath dist)/$setup" \
  packaging/windows/tovimo.nsi
echo "package: dist/$setup"
/usr/bin/python3 packaging/windows/make_portable.py "dist/$portable" --exe "$exe" \
  --readme packaging/windows/portable-readme.txt --version "$version"
echo "package: dist/$portable"
