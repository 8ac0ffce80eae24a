#!/usr/bin/env bash
# Builds both packages (scripts/package.sh) and tries them as a user would.
#
# Debian package: lintian, desktop-file-validate and appstreamcli on what it
# holds; installed with apt, the installed tovimo started on a private Xvfb
# with HOME in a temporary folder, a problem-type button pressed and the
# workbook read back; purged, and nothing of it left.
#
# Windows editions (scripts/test-windows-install.sh): the installer for all
# users and just for the user, each over an earlier version and uninstalled,
# with its shortcuts and uninstall entry checked, the installed program
# started, installing and uninstalling refused while it runs; the portable
# edition started from a folder of its own, which it leaves as it was.
#
# Runs as root (apt). Whatever happens, the package is purged, the servers
# are stopped and the temporary folder removed. Passes TOVIMO_LINUX_BUILD and
# TOVIMO_WINDOWS_EXE on to scripts/package.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(tovimo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="dist/tovimo_${version}_amd64.deb"
setup="dist/tovimo-${version}-windows-x64-setup.exe"
portable="dist/tovimo-${version}-windows-x64-portable.zip"
linux_build="${TOVIMO_LINUX_BUILD:-build/release}"
windows_exe="${TOVIMO_WINDOWS_EXE:-build/windows/app/win/tovimo.exe}"
title="Tovimo-小学数学出题机v${version}"
app_id=org.tovimo.Tovimo
python=/usr/bin/python3 # Debian's, which has openpyxl

step() { echo "test-packages: $*"; }
fail() {
  echo "test-packages: FAIL: $*" >&2
  exit 1
}

tmp=$(mktemp -d /tmp/tovimo-packages.XXXXXX)
xvfb_pid=
app_pid=
added_packages=()
apt_used=
cleanup() {
  local status=$?
  set +e
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ -n "$apt_used" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=300 \
      tovimo "${added_packages[@]}" >/dev/null 2>&1
  fi
  rm -rf "$tmp"
  [ "$status" -eq 0 ] && step "all passed" || echo "test-packages: failed" >&2
  exit "$status"
}
trap cleanup EXIT

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

installed() { dpkg-query -W -f='${Status}' tovimo 2>/dev/null | grep -q 'ok installed'; }
! installed || fail "tovimo is installed on this machine already; remove it first"

step "building the packages"
bash scripts/package.sh
[ -f "$deb" ] || fail "$deb missing"
[ -f "$setup" ] || fail "$setup missing"
[ -f "$portable" ] || fail "$portable missing"

# ---------------------------------------------------------------- Debian package

step "lintian"
status=0
TMPDIR="$tmp" lintian --fail-on error,warning "$deb" >"$tmp/lintian" 2>&1 || status=$?
grep -v 'running with root privileges' "$tmp/lintian" || true
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings"

step "what the package holds"
root="$tmp/deb"
dpkg-deb -x "$deb" "$root"
control=$(dpkg-deb -f "$deb")
for path in usr/bin/tovimo "usr/share/applications/$app_id.desktop" \
  "usr/share/metainfo/$app_id.metainfo.xml" usr/share/doc/tovimo/copyright \
  usr/share/doc/tovimo/changelog.gz usr/share/man/man1/tovimo.1.gz; do
  [ -f "$root/$path" ] || fail "/$path not in the package"
done
[ -z "$(find "$root" -name 'tovimo-generate*')" ] || fail "the developer tool is in the package"
grep -qx "Recommends: cups" <<<"$control" || fail "Recommends line differs"
# libxlsxwriter is linked in whole; the minizip it zips with is Debian's.
for lib in fonts-wqy-microhei fonts-crosextra-carlito libqt6widgets6 libminizip1 libcups2; do
  grep -q "^Depends:.*$lib" <<<"$control" || fail "Depends lacks $lib (shlibdeps)"
done
# libharu is linked in too, with the project's patches: Debian's would lose glyphs.
! grep -q "^Depends:.*libhpdf" <<<"$control" || fail "Depends names Debian's libharu"
# Each theme icon is a PNG of its folder's size.
"$python" - "$root/usr/share/icons/hicolor" "$app_id" <<'EOF' || fail "theme icons"
import pathlib, struct, sys
theme, name = pathlib.Path(sys.argv[1]), sys.argv[2]
for size in (16, 32, 48, 64, 128, 256):
    data = (theme / f"{size}x{size}" / "apps" / f"{name}.png").read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", size
    assert struct.unpack(">II", data[16:24]) == (size, size), size
EOF

step "desktop-file-validate and appstreamcli"
desktop="$root/usr/share/applications/$app_id.desktop"
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop entry"
appstreamcli validate --no-net "$metainfo" || fail "metainfo"
# The names that tie them together: the menu entry's icon is the theme icon,
# and the metainfo launches the menu entry.
grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry's icon is not $app_id"
grep -qx 'Exec=tovimo' "$desktop" || fail "the desktop entry does not run tovimo"
grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $app_id.desktop"

step "installing with apt"
dpkg-query -W -f='${Package}\n' | sort >"$tmp/before"
apt_used=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  -o DPkg::Lock::Timeout=300 "./$deb" >"$tmp/apt.log" 2>&1 || {
  cat "$tmp/apt.log" >&2
  fail "apt-get install"
}
dpkg-query -W -f='${Package}\n' | sort >"$tmp/after"
mapfile -t added_packages < <(comm -13 "$tmp/before" "$tmp/after" | grep -vx tovimo || true)
[ ${#added_packages[@]} -eq 0 ] || step "apt also installed: ${added_packages[*]} (purged at the end)"
[ "$(command -v tovimo)" = /usr/bin/tovimo ] || fail "tovimo is not /usr/bin/tovimo"

step "the installed program on a virtual screen"
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
xvfb_pid=$!
wait_for 100 test -s "$tmp/display" || fail "Xvfb did not start"
DISPLAY=":$(cat "$tmp/display")"
export DISPLAY
mkdir -p "$tmp/home" "$tmp/cwd"
# Its own runtime folder (where the one-window lock lives), so none is left under /tmp.
mkdir -m 700 "$tmp/runtime"
(cd "$tmp/cwd" && HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" exec /usr/bin/tovimo \
  >"$tmp/tovimo.log" 2>&1) &
app_pid=$!
find_window() { xdotool search --name "^${title}\$" 2>/dev/null | head -n1; }
window_shown() { [ -n "$(find_window)" ]; }
wait_for 300 window_shown || fail "no window \"$title\""
window=$(find_window)
workbook="$tmp/home/数学题/10以内加法100题.xlsx"
# b_in10_jia: x 10, y 140 in the window, 27 characters wide.
xdotool mousemove --window "$window" 40 150 click 1
wait_for 300 test -s "$workbook" || fail "no workbook after pressing 10以内-加法"
"$python" - "$workbook" <<'EOF' || fail "workbook read back"
import re, sys
import openpyxl
book = openpyxl.load_workbook(sys.argv[1])
assert len(book.worksheets) == 1, book.sheetnames
sheet = book.worksheets[0]
header = [sheet.cell(1, c).value for c in range(1, 7)]
assert header == ["班级", "姓名", "学号", "时间", "得分", "10以内加法"], header
problems = [sheet.cell(r, c).value for r in range(3, sheet.max_row + 1) for c in (1, 3, 5, 7)]
problems = [p for p in problems if p]
assert len(problems) == 100, len(problems)
for text in problems:
    a, b = map(int, re.fullmatch(r"(\d+) \+ (\d+) = ", text).groups())
    assert 1 <= a and 1 <= b and a + b <= 10, text
EOF
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
[ -z "$(ls -A "$tmp/cwd")" ] || fail "the program left files in its working folder: $(ls -A "$tmp/cwd")"

step "purging the package"
dpkg -L tovimo >"$tmp/files"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=300 tovimo >/dev/null
! installed || fail "tovimo still installed"
left=()
while IFS= read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  # Shared folders such as /usr/share/icons/hicolor/48x48/apps stay.
  [ -d "$path" ] && dpkg -S "$path" >/dev/null 2>&1 && continue
  left+=("$path")
done <"$tmp/files"
[ ${#left[@]} -eq 0 ] || fail "left after purge: ${left[*]}"

# ---------------------------------------------------------------- Windows editions

# Both scopes, upgrades, shortcuts and the portable edition, in a Wine prefix
# of their own.
bash scripts/test-windows-install.sh "$setup" "$portable" "$windows_exe" "$linux_build/packaging/tovimo.ico" ||
  fail "Windows installer or portable edition"
