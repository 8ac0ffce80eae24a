#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Only what is missing is installed; runs as root or through sudo.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config
  # core tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # workbook files: libxlsxwriter is built from its Debian source package
  # (scripts/build-libxlsxwriter.sh) against Debian's minizip and zlib, and
  # read back by an independent reader in tests
  dpkg-dev libminizip-dev zlib1g-dev python3 python3-openpyxl
  # the earlier build that bench/whole_process.sh compares with
  libxlsxwriter-dev
  # PDFs: libharu is built from its Debian source package with the project's
  # patches (scripts/build-libharu.sh), fontconfig finds the fonts embedded in
  # them; the fonts; and for the tests, the readers that draw the pages
  # (poppler, MuPDF, Ghostscript), qpdf, and fontTools and Pillow to compare
  # the glyphs and the ink with the font files
  patch libfontconfig-dev fonts-crosextra-carlito fonts-wqy-microhei poppler-utils
  mupdf-tools ghostscript qpdf python3-fonttools python3-pil
  # the earlier build that bench/whole_process.sh compares with uses Debian's libharu
  libhpdf-dev
  # the teacher's mixes file (header-only, also for the Windows edition)
  nlohmann-json3-dev
  # the window
  qt6-base-dev fonts-wqy-microhei xvfb xauth
  # printing through CUPS, in the fonts the pages are set in
  fonts-crosextra-carlito cups cups-client cups-bsd
  printer-driver-cups-pdf libcups2-dev poppler-utils
  # the Windows edition: cross compiler, zlib for libxlsxwriter, the installer,
  # and Wine on a virtual screen to test it
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nsis wine wine64 xdotool x11-utils
  dpkg-dev imagemagick
  # the locale sources from which the Windows tests build zh_CN.UTF-8 for Wine
  locales
  # the Debian package and its checks
  lintian desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
