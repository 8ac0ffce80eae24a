#!/usr/bin/env bash
# Tries the Windows installer and the portable edition as a school PC would
# meet them, in a fresh Wine prefix (Chinese locale, virtual screen) in a
# temporary folder:
#
#   scripts/test-windows-install.sh SETUP.EXE PORTABLE.ZIP TOVIMO.EXE TOVIMO.ICO [UI_PROBE.EXE]
#
# TOVIMO.EXE and TOVIMO.ICO are what the packages were made from; an earlier
# version's installer is made from them here, to upgrade over. UI_PROBE.EXE
# reads the installer's pages (default: the Windows build's, which
# scripts/build.sh windows makes).
#
# - Just for the user: an earlier version installed with /S /CurrentUser, then
#   the current one over it with /S alone, which finds that install and
#   replaces it in its folder; one uninstall entry (HKCU), one Start-menu and
#   one desktop shortcut; uninstalled, nothing of it left.
# - For all users: the same with /S /AllUsers (Program Files, HKLM, the common
#   Start menu and desktop); the installed program started, installing and
#   uninstalling refused while it runs; uninstalled, nothing of it left.
# - Changing scope: /S /AllUsers over /S /CurrentUser and the reverse, then the
#   same through the pages (clicked with xdotool, read with UI_PROBE.EXE): the
#   earlier install is removed first, one copy, entry and set of shortcuts
#   remain, the workbooks in C:\数学题 stay. On an upgrade the components page,
#   the last before installing, has the button "安装".
# - A standard user over an install for all users: told where it is, nothing
#   installed, exit code 3, silent or not.
# - The portable edition unpacked into a folder of its own and started from
#   there: its window shows, C:\数学题 is made, a button makes its workbook
#   there, and the program's own folder stays as unpacked.
#
# Wine runs every program as an administrator, so the installer always sees
# administrator rights; what a standard user gets is tried with an installer
# made with -DTEST_AS_STANDARD_USER, which takes the rights for a standard
# user's after they are read (the per-user install with no choice and
# /AllUsers refused are not reached). Wine links the user's
# Desktop to HOME, which is in the temporary folder; winemenubuilder is off
# (scripts/wine-prefix.sh), so no menu entry or desktop file is made.
set -euo pipefail
cd "$(dirname "$0")/.."

[ $# -eq 4 ] || [ $# -eq 5 ] || {
  echo "usage: scripts/test-windows-install.sh SETUP.EXE PORTABLE.ZIP TOVIMO.EXE TOVIMO.ICO [UI_PROBE.EXE]" >&2
  exit 2
}
setup=$(realpath "$1") portable=$(realpath "$2") exe=$(realpath "$3") ico=$(realpath "$4")
probe=$(realpath "${5:-build/windows/tests/app/win/ui_probe.exe}")
[ -f "$probe" ] || {
  echo "test-windows-install: $probe missing (bash scripts/build.sh windows makes it)" >&2
  exit 2
}
version=$(sed -n 's/^project(tovimo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
older_version=1.0.0
title="Tovimo-小学数学出题机v${version}"
lnk="Tovimo 小学数学出题机.lnk"

step() { echo "test-windows-install: $*"; }
fail() {
  echo "test-windows-install: FAIL: $*" >&2
  exit 1
}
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

. scripts/wine-prefix.sh
wine_scratch_begin
wine_screen_start
wine_prefix_make "$WINE_SCRATCH/prefix"
c="$WINEPREFIX/drive_c"
user=$(id -un)
compgen -G "$TMPDIR/wine-*" >/dev/null || fail "Wine's server folder is not in the temporary folder"

older="$WINE_SCRATCH/tovimo-${older_version}-windows-x64-setup.exe"
makensis -V2 -WX -DVERSION="$older_version" -DEXE="$exe" -DICON="$ico" -DOUTFILE="$older" \
  packaging/windows/tovimo.nsi
standard="$WINE_SCRATCH/tovimo-${version}-standard-user-setup.exe"
makensis -V2 -WX -DVERSION="$version" -DEXE="$exe" -DICON="$ico" -DOUTFILE="$standard" \
  -DTEST_AS_STANDARD_USER packaging/windows/tovimo.nsi

# Where a scope puts things: folder (Unix and Windows), registry root, Start
# menu and desktop.
scope() {
  case "$1" in
    user)
      dir="$c/users/$user/AppData/Local/Programs/Tovimo"
      windir="C:\\users\\$user\\AppData\\Local\\Programs\\Tovimo"
      root=HKEY_CURRENT_USER other_root=HKEY_LOCAL_MACHINE
      menu="$c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
      desktop="$c/users/$user/Desktop"
      ;;
    all)
      dir="$c/Program Files/Tovimo"
      windir='C:\Program Files\Tovimo'
      root=HKEY_LOCAL_MACHINE other_root=HKEY_CURRENT_USER
      menu="$c/ProgramData/Microsoft/Windows/Start Menu/Programs"
      desktop="$c/users/Public/Desktop"
      ;;
  esac
}

# The uninstall entry under root $1, as UTF-8 lines; nothing when there is none.
entry_of() {
  rm -f "$c/entry.reg"
  wine regedit /E 'C:\entry.reg' "$1\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovimo" \
    >/dev/null 2>&1 || true
  [ -f "$c/entry.reg" ] || return 0
  iconv -f UTF-16 -t UTF-8 "$c/entry.reg" | tr -d '\r'
  rm -f "$c/entry.reg"
}

# Every shortcut of ours in the prefix and in HOME (the user's Desktop), each
# once: find does not follow the prefix's links into HOME.
shortcuts() {
  find "$c" "$HOME" -name "$lnk" -print0 | xargs -0 -r realpath | sort
}

no_desktop_files() {
  local made
  made=$(find "$HOME" \( -name '*.desktop' -o -name '*.menu' -o -name 'mimeinfo.cache' \) -print)
  [ -z "$made" ] || fail "Wine's menu integration made: $made"
}

check_installed() {
  local what=$1 want_version=$2
  scope "$what"
  cmp -s "$dir/tovimo.exe" "$exe" || fail "$windir\\tovimo.exe is not the program built"
  [ -s "$dir/uninstall.exe" ] || fail "$windir\\uninstall.exe missing"
  local other
  for other in "$c/Program Files/Tovimo" "$c/users/$user/AppData/Local/Programs/Tovimo"; do
    [ "$other" = "$dir" ] || [ ! -e "$other" ] || fail "also installed in $other"
  done

  local entry escaped
  entry=$(entry_of "$root")
  [ -n "$entry" ] || fail "no uninstall entry under $root"
  escaped=${windir//\\/\\\\}
  while IFS= read -r line; do
    grep -qxF "$line" <<<"$entry" || fail "the uninstall entry under $root lacks $line"
  done <<EOF
"DisplayName"="Tovimo 小学数学出题机"
"DisplayVersion"="$want_version"
"Publisher"="Tovimo 开发组"
"InstallLocation"="$escaped"
"DisplayIcon"="$escaped\\\\tovimo.exe,0"
"UninstallString"="\\"$escaped\\\\uninstall.exe\\""
"QuietUninstallString"="\\"$escaped\\\\uninstall.exe\\" /S"
EOF
  [ -z "$(entry_of "$other_root")" ] || fail "an uninstall entry under $other_root too"

  local expected
  expected=$(realpath "$menu/$lnk" "$desktop/$lnk" 2>/dev/null | sort)
  [ "$(shortcuts)" = "$expected" ] ||
    fail "shortcuts: wanted the Start menu's and the desktop's, found: $(shortcuts)"
  for link in "$menu/$lnk" "$desktop/$lnk"; do
    iconv -f UTF-16LE -t UTF-8 "$link" 2>/dev/null | grep -qF "$windir\\tovimo.exe" ||
      grep -aqF "$windir\\tovimo.exe" "$link" || fail "$link does not start $windir\\tovimo.exe"
  done
  no_desktop_files
}

uninstall() {
  scope "$1"
  # The uninstaller copies itself elsewhere and returns at once.
  wine "$windir\\uninstall.exe" /S || fail "silent uninstall exit status $?"
  wait_for 600 test ! -e "$dir" || fail "left in $windir: $(ls -A "$dir")"
  [ -z "$(shortcuts)" ] || fail "shortcuts left: $(shortcuts)"
  [ -z "$(entry_of HKEY_CURRENT_USER)$(entry_of HKEY_LOCAL_MACHINE)" ] || fail "the uninstall entry stays"
}

find_window() { xdotool search --name "^${title}\$" 2>/dev/null | head -n1; }
window_shown() { [ -n "$(find_window)" ]; }
app_pid=
# Asks the window to close, as its close box does, and waits for the program.
close_program() {
  wine taskkill /IM tovimo.exe >/dev/null 2>&1 || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=
  wait_for 100 eval '! window_shown' || fail "the window stays after closing"
}

# ---------------------------------------------------------------- the pages

# The installer's window (or its message box) as JSON lines, one a control:
# id, text, whether shown, where on the screen. Nothing when there is no such
# window. Its title is "Tovimo 小学数学出题机 安装" and what the page adds.
installer_controls() {
  local out="$WINE_SCRATCH/probe.json" id title
  id=$(xdotool search --name "^Tovimo 小学数学出题机 安装" 2>/dev/null | head -n1)
  [ -n "$id" ] || return 0
  title=$(xdotool getwindowname "$id" 2>/dev/null) || return 0
  wine "$probe" dump "$title" >"$out" 2>/dev/null </dev/null || return 0
  /usr/bin/python3 - "$out" <<'PY'
import json, sys
for c in json.load(open(sys.argv[1], encoding="utf-8"))["controls"]:
    print(json.dumps({"id": c["id"], "text": c["text"], "visible": c["visible"],
                      "screen": c["screen"]}, ensure_ascii=False))
PY
}
# The text of control $1 when shown; of every control shown with "all".
control_text() {
  installer_controls | /usr/bin/python3 -c '
import json, sys
for line in sys.stdin:
    c = json.loads(line)
    if (sys.argv[1] == "all" or c["id"] == int(sys.argv[1])) and c["visible"]:
        print(c["text"])' "$1"
}
# The page: its header title (control 1037; none on the welcome and finish
# pages) and the text of its next button (1).
page() { printf '%s|%s\n' "$(control_text 1037)" "$(control_text 1)"; }
# Waits up to a minute for the page whose header title is $1 (empty: the
# welcome or finish page) and whose next button says $2.
wanted_page=
page_is_wanted() { [ "$(page)" = "$wanted_page" ]; }
wait_page() {
  wanted_page="$1|$2"
  wait_for 300 page_is_wanted || fail "wanted the page \"$1\" with \"$2\", found \"$(page)\""
}
# Clicks the control with id $1 in the middle.
click_control() {
  local at
  at=$(installer_controls | /usr/bin/python3 -c '
import json, sys
for line in sys.stdin:
    c = json.loads(line)
    if c["id"] == int(sys.argv[1]) and c["visible"]:
        x, y, w, h = c["screen"]
        print(x + w // 2, y + h // 2)' "$1")
  [ -n "$at" ] || fail "no control $1 to click"
  # shellcheck disable=SC2086
  xdotool mousemove $at click 1
}
next_button="下一步(&N) >" install_button="安装(&I)" finish_button="完成(&F)"
installer_pid=
# The installer through its pages: $1 the scope page's choice (given on the
# command line, which the page then shows chosen), $2 whether it is an
# upgrade (the folder page skipped). "运行 Tovimo" stays ticked: the program
# it starts is closed again.
install_with_pages() {
  local scope=$1 upgrade=$2
  wine "$setup" "/$scope" >/dev/null 2>&1 &
  installer_pid=$!
  wait_page "" "$next_button"
  click_control 1
  wait_page "选择用户" "$next_button"
  click_control 1
  if [ "$upgrade" = upgrade ]; then
    wait_page "选择组件" "$install_button"
    click_control 1
  else
    wait_page "选择组件" "$next_button"
    click_control 1
    wait_page "选择安装位置" "$install_button"
    click_control 1
  fi
  wait_page "" "$finish_button"
  click_control 1
  local status=0
  wait "$installer_pid" || status=$?
  installer_pid=
  [ "$status" -eq 0 ] || fail "the installer through its pages: exit status $status"
  wait_for 600 window_shown || fail "\"运行 Tovimo\" started no window"
  close_program
}

step "the installer asks no UAC prompt of a standard user"
grep -aq 'requestedExecutionLevel level="highestAvailable"' "$setup" ||
  fail "the installer's manifest does not ask for highestAvailable"

step "just for the user: an earlier version, then this one over it"
wine "$older" /S /CurrentUser || fail "installing $older_version /CurrentUser: exit status $?"
check_installed user "$older_version"
wine "$setup" /S || fail "upgrading: exit status $?"
check_installed user "$version"

step "just for the user: uninstall"
uninstall user

step "for all users: an earlier version, then this one over it"
wine "$older" /S /AllUsers || fail "installing $older_version /AllUsers: exit status $?"
check_installed all "$older_version"
wine "$setup" /S /AllUsers || fail "upgrading: exit status $?"
check_installed all "$version"

step "for all users: the installed program runs; installing and uninstalling are refused meanwhile"
wine 'C:\Program Files\Tovimo\tovimo.exe' >/dev/null 2>&1 &
app_pid=$!
wait_for 600 window_shown || fail "the installed tovimo.exe shows no window \"$title\""
for installer in "$setup" "$older"; do
  # The earlier version's installer looks for its own title: only the class finds this window.
  status=0
  wine "$installer" /S /AllUsers >/dev/null 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "$(basename "$installer") installed while the program runs"
done
# _?= keeps the uninstaller in place, so its exit status tells. Only cmd
# passes that argument unquoted.
printf '@"C:\\Program Files\\Tovimo\\uninstall.exe" /S _?=C:\\Program Files\\Tovimo\r\n@exit /b %%errorlevel%%\r\n' \
  >"$c/uninstall-in-place.bat"
status=0
wine cmd /c 'C:\uninstall-in-place.bat' >/dev/null 2>&1 || status=$?
rm -f "$c/uninstall-in-place.bat"
[ "$status" -ne 0 ] || fail "uninstalling while the program runs succeeded"
check_installed all "$version"
close_program

step "for all users: uninstall"
uninstall all

# A teacher's workbook, which no change of scope may touch.
mkdir -p "$c/数学题"
printf 'a workbook\n' >"$c/数学题/10以内加法100题.xlsx"
workbooks_stay() {
  [ "$(cat "$c/数学题/10以内加法100题.xlsx" 2>/dev/null)" = "a workbook" ] || fail "C:\\数学题 changed"
}

step "changing scope, silently: /S /AllUsers over /S /CurrentUser"
wine "$older" /S /CurrentUser || fail "installing $older_version /CurrentUser: exit status $?"
check_installed user "$older_version"
wine "$setup" /S /AllUsers || fail "all users over just the user: exit status $?"
check_installed all "$version"
workbooks_stay

step "changing scope, silently: /S /CurrentUser over /S /AllUsers"
wine "$setup" /S /CurrentUser || fail "just the user over all users: exit status $?"
check_installed user "$version"
workbooks_stay

step "changing scope with the pages: for all users over just the user"
install_with_pages AllUsers new
check_installed all "$version"
workbooks_stay

step "changing scope with the pages: just the user over for all users"
install_with_pages CurrentUser new
check_installed user "$version"
workbooks_stay

step "upgrading with the pages: the components page's button says 安装"
wine "$older" /S /CurrentUser || fail "installing $older_version /CurrentUser: exit status $?"
check_installed user "$older_version"
install_with_pages CurrentUser upgrade
check_installed user "$version"
uninstall user
workbooks_stay

step "a standard user over an install for all users: told where, nothing installed"
wine "$setup" /S /AllUsers || fail "installing /AllUsers: exit status $?"
check_installed all "$version"
status=0
wine "$standard" /S || status=$?
[ "$status" -eq 3 ] || fail "silently: exit status $status, wanted 3"
check_installed all "$version"
wine "$standard" >/dev/null 2>&1 &
installer_pid=$!
told() { control_text all | grep -qF "已经为这台电脑的所有用户安装在 C:\Program Files\Tovimo，"; }
wait_for 300 told || fail "no message box saying where, found: $(control_text all)"
click_control 1
status=0
wait "$installer_pid" || status=$?
installer_pid=
[ "$status" -eq 3 ] || fail "with pages: exit status $status, wanted 3"
check_installed all "$version"
uninstall all
workbooks_stay
rm -rf "$c/数学题"

step "portable edition: what the zip holds"
/usr/bin/python3 - "$portable" "$exe" "$version" <<'EOF' || fail "the portable zip"
import struct, sys, zipfile, zlib
path, exe, version = sys.argv[1:]
with zipfile.ZipFile(path) as z:
    entries = z.infolist()
    # No UTF-8 flag: stored names are GBK, read back here as code page 437.
    names = [e.filename.encode("cp437").decode("gbk") for e in entries]
    assert names == ["tovimo.exe", "使用说明.txt"], names
    for e in entries:
        assert not e.flag_bits & 0x800, e.filename
    readme = entries[1]
    field, size, unicode_version, crc = struct.unpack("<HHBI", readme.extra[:9])
    assert (field, unicode_version) == (0x7075, 1), readme.extra
    assert crc == zlib.crc32("使用说明.txt".encode("gbk"))
    assert readme.extra[9:4 + size].decode("utf-8") == "使用说明.txt"
    assert z.read(entries[0]) == open(exe, "rb").read()
    text = z.read(readme)
assert text.startswith(b"\xef\xbb\xbf"), "no byte-order mark"
assert text.count(b"\n") == text.count(b"\r\n"), "a line end without CR"
text = text.decode("utf-8")
for needle in (version, "tovimo.exe", "C:\\数学题", "不需要安装 WPS 或 Office", "%APPDATA%\\Tovimo"):
    assert needle in text, needle
EOF

step "portable edition: started from a folder of its own"
folder="$c/U盘/Tovimo"
mkdir -p "$folder"
unzip -q "$portable" -d "$folder"
[ "$(find "$folder" -mindepth 1 -printf '%P\n' | sort)" = "$(printf '%s\n' tovimo.exe 使用说明.txt | sort)" ] ||
  fail "unpacked: $(ls -A "$folder")"
listing() { (cd "$folder" && ls -lA --time-style=full-iso); }
before=$(listing)
rm -rf "$c/数学题"
# From its own folder, as a double click starts it.
(cd "$folder" && exec wine tovimo.exe >/dev/null 2>&1) &
app_pid=$!
wait_for 600 window_shown || fail "the portable tovimo.exe shows no window \"$title\""
[ -d "$c/数学题" ] || fail "C:\\数学题 not made at start"
# b_in10_jia: x 10, y 140 in the window's client area, which is Wine's X window.
# A click that comes while the new window still settles may be lost: pressed
# again, the button makes the same workbook again.
workbook="$c/数学题/10以内加法100题.xlsx"
for _ in 1 2 3; do
  xdotool mousemove --window "$(find_window)" 40 150 click 1
  wait_for 100 test -s "$workbook" && break
done
[ -s "$workbook" ] || fail "no workbook after pressing 10以内-加法"
[ "$(listing)" = "$before" ] || fail "the program wrote beside itself: $(listing)"
close_program
[ "$(listing)" = "$before" ] || fail "the program wrote beside itself: $(listing)"
no_desktop_files

step "all passed"
