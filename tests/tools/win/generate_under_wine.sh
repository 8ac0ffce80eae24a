#!/bin/sh
# generate_under_wine.sh TOVIMO-GENERATE.EXE DUMP_WORKBOOK.PY
# Runs generations under Wine in the prefix of the test run (code page 936
# there) and checks from Linux that the workbook has its exact Chinese name on
# drive C, reads back in openpyxl, and that nothing else was left in the
# folder; that saves that fail are reported and leave nothing behind; and that
# a read-only key of earlier problems is reported with Windows' reason.
set -eu
exe="$1"
dump="$2"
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

# A second generation of the same type replaces the file, still one file.
wine "$exe" in10_jia >/dev/null || fail "the second generation failed"
[ "$(ls -A "$folder")" = "10以内加法100题.xlsx" ] || fail "second generation left: $(ls -A "$folder")"

# Saves that fail say so with the system's reason and leave no temporary file:
# a folder standing at the workbook's name, a file standing at the folder's.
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
failing_save "a folder at the workbook's name"
[ "$(ls -A "$folder")" = "10以内加法100题.xlsx" ] || fail "a failed save left: $(ls -A "$folder")"
[ -d "$workbook/inside" ] || fail "a failed save changed the folder in its way"
rm -rf "$folder"
: >"$folder"
# A file where the folder should be is named as such, with what to do.
failing_save "a file at the folder's name" "生成失败：C:/数学题 不是文件夹，而是一个名为“数学题”的文件，"
rm -f "$folder"

# A read-only key of earlier problems cannot be removed: the status says so
# with Windows' own reason, and the tool exits with 3.
key="$folder/10以内加法100题答案.xlsx"
wine "$exe" in10_jia --answers >/dev/null || fail "the generation with its key failed"
[ -f "$key" ] || fail "no key beside the workbook"
chmod a-w "$key"
set +e
out="$(wine "$exe" in10_jia)"
code=$?
set -e
chmod u+w "$key"
[ "$code" -eq 3 ] || fail "a read-only old key: tovimo-generate.exe ended with $code, not 3: $out"
line="$(echo "$out" | sed -n 2p)"
case "$line" in
  # Windows says "拒绝访问。", Wine "访问被拒绝"
  "旧答案与新题目不符，但未能删除：无法删除 "*"拒绝"*) ;;
  *) fail "a read-only old key: the second line is \"$line\"" ;;
esac
[ -z "$(ls -A "$folder" | grep -v '^10以内加法100题' || true)" ] || fail "left in the folder: $(ls -A "$folder")"
echo "ok: $workbook"
