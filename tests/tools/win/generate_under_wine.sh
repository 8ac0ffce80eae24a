#!/bin/sh
# generate_under_wine.sh TOVIMO-GENERATE.EXE DUMP_WORKBOOK.PY HOLD_OPEN.EXE
# Runs generations under Wine in the prefix of the test run (code page 936
# there) and checks from Linux that the workbook has its exact Chinese name on
# drive C, reads back in openpyxl, and that nothing else was left in the
# folder; that saves that fail are reported and leave nothing behind; that a
# read-only key, or a workbook or key held open by another program, stops a
# generation and changes nothing; and that our own stale temporary files go.
set -eu
exe="$1"
dump="$2"
hold_open="$3"
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run scripts/test-windows.sh" >&2; exit 1; }

fail() { echo "FAIL: $*" >&2; exit 1; }

folder="$WINEPREFIX/drive_c/数学题"
workbook="$folder/10以内加法100题.xlsx"
rm -rf "$folder"

out="$(wine "$exe" in10_jia)" || fail "tovimo-generate.exe ended with $?: $out"
echo "$out" | grep -qF "已生成文件 C:/数学题/10以内加法100题 (保存在C盘数学题文件夹内)" ||
  fail "no confirmation line in: $out"

[ -f "$workbook" ] || { ls -la "$folder" >&2 || true; fail "$workbook is missing"; }
left="$(ls -A "$folder")"
[ "$left" = "10以内加法100题.xlsx" ] || fail "the folder holds more than the workbook: $left"

facts="$(/usr/bin/python3 "$dump" "$workbook")" || fail "openpyxl cannot read $workbook"
for fact in "sheet	Sheet2" "cell	A1	s	班级" "cell	F1	s	10以内加法"; do
  echo "$facts" | grep -qF "$fact" || fail "openpyxl does not read \"$fact\""
done
# The layout as on Linux: widths of 9.5 characters (stored with the padding as
# 72 px / 7), rows 1 to 51 at 13.5 points, the rest at the default.
layout="$(echo "$facts" | grep -E '^(width|height)	')"
expected="$(for c in A B C D E F G; do printf 'width\t%s\t10.28515625\n' "$c"; done
  for r in $(seq 1 53); do
    if [ "$r" -le 51 ]; then printf 'height\t%s\t13.5\n' "$r"; else printf 'height\t%s\tdefault\n' "$r"; fi
  done)"
[ "$layout" = "$expected" ] || fail "layout differs from the expected widths and heights:
$layout"
problems="$(echo "$facts" | grep -cE '^cell	[ACEG][0-9]+	s	[0-9]+ \+ [0-9]+ = $')"
[ "$problems" -eq 100 ] || fail "$problems problems read back, not 100"

# A second generation of the same type replaces the file, still one file;
# the earlier one is kept whole under 以前.
earlier="$(sha1sum < "$folder/10以内加法100题.xlsx")"
wine "$exe" in10_jia >/dev/null || fail "the second generation failed"
[ "$(ls -A "$folder")" = "$(printf '%s\n' 10以内加法100题.xlsx 以前)" ] || fail "second generation left: $(ls -A "$folder")"
set -- "$folder"/以前/*/10以内加法100题.xlsx
[ "$#" -eq 1 ] && [ -f "$1" ] && [ "$(sha1sum < "$1")" = "$earlier" ] ||
  fail "the earlier workbook is not kept whole: $(ls -R "$folder/以前")"

# Saves that fail say why and leave no temporary file: a folder standing at
# the workbook's name (not the program's to replace), a file at the folder's.
# failing_save WHAT [HEAD]: the status line starts with HEAD and gives a cause.
failing_save() {
  set +e
  out="$(wine "$exe" in10_jia)"
  code=$?
  set -e
  [ "$code" -eq 1 ] || fail "$1: tovimo-generate.exe ended with $code, not 1"
  head="${2:-生成失败：无法保存 C:/数学题/10以内加法100题.xlsx：}"
  line="$(echo "$out" | head -n1)"
  case "$line" in
    "$head"*[!\ ]*) ;;
    *) fail "$1: the status line is \"$line\"" ;;
  esac
}
rm -rf "$folder"
mkdir -p "$workbook/inside"
failing_save "a folder at the workbook's name" \
  "生成失败：10以内加法100题.xlsx 是一个文件夹，"
[ "$(ls -A "$folder")" = "10以内加法100题.xlsx" ] || fail "a failed save left: $(ls -A "$folder")"
[ -d "$workbook/inside" ] || fail "a failed save changed the folder in its way"
rm -rf "$folder"
: >"$folder"
# A file where the folder should be is named as such, with what to do.
failing_save "a file at the folder's name" "生成失败：C:/数学题 不是文件夹，而是一个名为“数学题”的文件，"
rm -f "$folder"

# A read-only key is neither replaced nor removed, with the key ticked or
# not: nothing changes, and the status says why and what to do.
key="$folder/10以内加法100题答案.xlsx"
wine "$exe" in10_jia --answers >/dev/null || fail "the generation with its key failed"
[ -f "$key" ] || fail "no key beside the workbook"
# Every file, the ones kept under 以前 too.
snapshot() { (cd "$folder" && ls -AR && find . -type f -exec sha256sum {} + | sort) 2>/dev/null; }
# refused WHAT EXPECTED-LINE [ARGS...]: exit 1, that status line, and the
# folder exactly as it was.
refused() {
  what="$1"; expected="$2"; shift 2
  before="$(snapshot)"
  set +e
  out="$(wine "$exe" in10_jia "$@")"
  code=$?
  set -e
  [ "$code" -eq 1 ] || fail "$what: tovimo-generate.exe ended with $code, not 1: $out"
  line="$(echo "$out" | head -n1 | tr -d '\r')"
  [ "$line" = "$expected" ] || fail "$what: the status line is \"$line\""
  [ "$(snapshot)" = "$before" ] || fail "$what: the folder changed:
$(snapshot)"
}
chmod a-w "$key"
refused "a read-only key, key ticked" \
  "生成失败：10以内加法100题答案.xlsx 是只读文件，不能替换：请去掉它的只读属性后再点一次" --answers
refused "a read-only key, key unticked" \
  "生成失败：10以内加法100题答案.xlsx 是只读文件，不能替换：请去掉它的只读属性后再点一次"
chmod u+w "$key"

# A file held open as WPS or Excel holds an open workbook (read access,
# others may only read): nothing changes, the status names the file and
# what to do; once it is let go, the next generation goes through.
ready="$WINEPREFIX/drive_c/hold-ready"
release="$WINEPREFIX/drive_c/hold-release"
holder=""
hold() {
  rm -f "$ready" "$release"
  wine "$hold_open" "C:\\数学题\\$1" 'C:\hold-ready' 'C:\hold-release' &
  holder=$!
  waited=0
  while [ ! -f "$ready" ]; do
    kill -0 "$holder" 2>/dev/null || fail "hold_open.exe could not hold $1"
    waited=$((waited + 1))
    [ "$waited" -lt 600 ] || fail "hold_open.exe did not hold $1 within a minute"
    sleep 0.1
  done
}
let_go() {
  : >"$release"
  wait "$holder" || fail "hold_open.exe ended with $?"
  rm -f "$ready" "$release"
}
# A workbook is said to be held by WPS or Excel, a PDF by some other program.
busy_line() {
  case "$1" in
    *.xlsx) echo "生成失败：$1 正在被其他程序（WPS 或 Excel）打开，请关闭它后再点一次" ;;
    *) echo "生成失败：$1 正在被其他程序打开，请关闭它后再点一次" ;;
  esac
}

hold "10以内加法100题.xlsx"
refused "the workbook held, key ticked" "$(busy_line 10以内加法100题.xlsx)" --answers
refused "the workbook held, key unticked" "$(busy_line 10以内加法100题.xlsx)"
let_go
before="$(sha256sum "$workbook" "$key")"
wine "$exe" in10_jia --answers >/dev/null || fail "the generation after the workbook was let go failed"
[ "$(sha256sum "$workbook" "$key")" != "$before" ] || fail "the released workbook was not replaced"

hold "10以内加法100题答案.xlsx"
refused "the key held, key ticked" "$(busy_line 10以内加法100题答案.xlsx)" --answers
refused "the key held, key unticked" "$(busy_line 10以内加法100题答案.xlsx)"
let_go
wine "$exe" in10_jia >/dev/null || fail "the generation after the key was let go failed"
[ ! -e "$key" ] || fail "the old key stayed beside new problems"
[ "$(ls -A "$folder")" = "$(printf '%s\n' 10以内加法100题.xlsx 以前)" ] ||
  fail "left in the folder: $(ls -A "$folder")"

# The PDFs of a generation, where the tool writes them, held the same way.
if wine "$exe" 2>&1 | grep -q -- "--pdf"; then
  wine "$exe" in10_jia --answers --pdf >/dev/null || fail "the generation with PDFs failed"
  for pdf in 10以内加法100题.pdf 10以内加法100题答案.pdf; do
    [ -f "$folder/$pdf" ] || fail "no $pdf"
    hold "$pdf"
    refused "$pdf held, PDFs ticked" "$(busy_line "$pdf")" --answers --pdf
    refused "$pdf held, PDFs unticked" "$(busy_line "$pdf")" --answers
    let_go
  done
  wine "$exe" in10_jia >/dev/null || fail "the generation after the PDFs were let go failed"
fi

# A temporary file that an ended save of ours left behind (its process is
# gone) is removed at the next save; another program's stays.
: >"$folder/~tovimo-7ffffff0-1-1.tmp"
: >"$folder/~other-program.tmp"
wine "$exe" in10_jia >/dev/null || fail "the generation beside a stale temporary file failed"
[ ! -e "$folder/~tovimo-7ffffff0-1-1.tmp" ] || fail "a stale temporary file of ours stayed"
[ -e "$folder/~other-program.tmp" ] || fail "another program's file was removed"
rm -f "$folder/~other-program.tmp"
[ "$(ls -A "$folder")" = "$(printf '%s\n' 10以内加法100题.xlsx 以前)" ] ||
  fail "left in the folder: $(ls -A "$folder")"
echo "ok: $workbook"
