#!/usr/bin/env bash
# Builds the Windows edition and runs its tests under Wine: one Wine prefix for
# all of them in a temporary folder, a Chinese locale (so Wine's ANSI code page
# is 936, as on a Chinese Windows), a virtual screen for the window's tests.
# Everything is made in a temporary folder and removed at the end; the user's
# home folder, ~/.wine and the machine's locales are not touched.
#
#   scripts/test-windows.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh windows

scratch="$(mktemp -d -t tovimo-wine.XXXXXX)"
xvfb_pid=""
cleanup() {
  set +e
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

export HOME="$scratch/home"
export WINEPREFIX="$scratch/prefix"
export WINEDEBUG=-all
# No Mono or Gecko install prompts: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
mkdir -p "$HOME"

# zh_CN.UTF-8 built into the scratch folder; Wine takes its code page from it.
export LOCPATH="$scratch/locale"
mkdir -p "$LOCPATH"
localedef -i zh_CN -f UTF-8 "$LOCPATH/zh_CN.UTF-8" 2>/dev/null ||
  [ -d "$LOCPATH/zh_CN.UTF-8" ] || { echo "test-windows: localedef zh_CN.UTF-8 failed" >&2; exit 1; }
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8

# A virtual screen on a free display number.
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    display=":$n"
    break
  fi
done
[ -n "$display" ] || { echo "test-windows: no free display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$scratch/xvfb.log" >&2; exit 1; }
  sleep 0.1
done

echo "test-windows: making a Wine prefix in $WINEPREFIX"
wineboot -i >"$scratch/wineboot.log" 2>&1 || { cat "$scratch/wineboot.log" >&2; exit 1; }
wineserver -w
# One server for the whole run: every test starts faster, and it is stopped
# before ctest's output is read (its helpers would otherwise hold it open).
wineserver -p
codepage="$(wine cmd /c 'chcp' 2>/dev/null | tr -dc '0-9' || true)"
echo "test-windows: Wine's console code page is ${codepage:-unknown}"

status=0
ctest --test-dir build/windows --output-on-failure "$@" || status=$?
wineserver -k || true
exit "$status"
