# Sourced by the scripts that run the Windows edition under Wine:
#
#   . scripts/wine-prefix.sh
#   wine_scratch_begin            # temporary folder, HOME, Chinese locale; trap on exit
#   wine_screen_start             # optional: Xvfb on a free display, DISPLAY exported
#   wine_prefix_make "$WINE_SCRATCH/prefix"   # WINEPREFIX made and exported, server kept running
#   ...wine ...
#
# Everything lives in one temporary folder, removed on exit with the Wine
# server and the screen stopped; the user's home folder, ~/.wine and the
# machine's locales are not touched.

WINE_SCRATCH=""
wine_xvfb_pid=""
wine_prefixes=()

wine_scratch_end() {
  local prefix
  for prefix in "${wine_prefixes[@]}"; do
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  done
  if [ -n "$wine_xvfb_pid" ]; then
    kill "$wine_xvfb_pid" 2>/dev/null || true
    wait "$wine_xvfb_pid" 2>/dev/null || true
  fi
  [ -n "$WINE_SCRATCH" ] && rm -rf "$WINE_SCRATCH"
  return 0
}

wine_scratch_begin() {
  WINE_SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/tovimo-wine.XXXXXX")"
  trap wine_scratch_end EXIT
  trap 'exit 130' INT TERM HUP

  export HOME="$WINE_SCRATCH/home"
  mkdir -p "$HOME"
  export WINEDEBUG=-all
  # No Mono or Gecko install prompts: nothing here needs .NET or a browser.
  # No menu entries or shortcuts written for the machine's desktop either.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINEARCH=win64

  # zh_CN.UTF-8 built into the scratch folder: Wine takes its code pages from
  # the locale, so the ANSI code page is 936 as on a Chinese Windows.
  export LOCPATH="$WINE_SCRATCH/locale"
  mkdir -p "$LOCPATH"
  if ! localedef -i zh_CN -f UTF-8 "$LOCPATH/zh_CN.UTF-8" 2>/dev/null &&
    [ ! -d "$LOCPATH/zh_CN.UTF-8" ]; then
    echo "wine-prefix: localedef zh_CN.UTF-8 failed" >&2
    return 1
  fi
  export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
}

# A virtual screen (Xvfb) on a free display number, for windows under Wine.
wine_screen_start() {
  local n display=""
  for n in $(seq 90 160); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      display=":$n"
      break
    fi
  done
  [ -n "$display" ] || { echo "wine-prefix: no free display number" >&2; return 1; }
  Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp >"$WINE_SCRATCH/xvfb.log" 2>&1 &
  wine_xvfb_pid=$!
  export DISPLAY="$display"
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && return 0
    if ! kill -0 "$wine_xvfb_pid" 2>/dev/null; then
      cat "$WINE_SCRATCH/xvfb.log" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "wine-prefix: Xvfb did not start on $display" >&2
  return 1
}

# Makes a new prefix at $1, exports WINEPREFIX, and keeps its server running
# (every later program starts faster; wine_scratch_end stops it). Checks that
# the ANSI code page is 936: exact Chinese file names mean something only there.
wine_prefix_make() {
  export WINEPREFIX="$1"
  wine_prefixes+=("$WINEPREFIX")
  if ! wineboot -i >"$WINE_SCRATCH/wineboot.log" 2>&1; then
    cat "$WINE_SCRATCH/wineboot.log" >&2
    return 1
  fi
  wineserver -w
  wineserver -p
  local acp
  acp="$(wine reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP 2>/dev/null |
    awk '$1 == "ACP" {print $3}' | tr -d '\r' || true)"
  if [ "$acp" != 936 ]; then
    echo "wine-prefix: Wine's ANSI code page is '$acp', not 936" >&2
    return 1
  fi
}
