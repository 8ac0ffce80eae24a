#!/bin/sh
# generate_mix_under_wine.sh TOVIMO-GENERATE.EXE DUMP_WORKBOOK.PY
# A mix made by tovimo-generate.exe under Wine (code page 936): its Chinese
# name, typed on the command line, becomes the workbook's exact name on drive C
# and its sheets' title; a name the editor refuses ends with 2.
set -eu
exe="$1"
dump="$2"
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run scripts/test-windows.sh" >&2; exit 1; }

fail() { echo "FAIL: $*" >&2; exit 1; }

folder="$WINEPREFIX/drive_c/数学题"
rm -rf "$folder"

out="$(wine "$exe" --mix in10_jia:30,yushu_chu:20 --name 周测复习 --answers --sheets 2)" ||
  fail "tovimo-generate.exe ended with $?: $out"
echo "$out" | grep -qF "已生成文件 C:/数学题/周测复习50题 (保存在C盘数学题文件夹内)" ||
  fail "no confirmation line in: $out"
left="$(ls -A "$folder" | LC_ALL=C sort | tr '\n' ' ')"
[ "$left" = "周测复习50题.xlsx 周测复习50题答案.xlsx " ] || fail "the folder holds: $left"
facts="$(/usr/bin/python3 "$dump" "$folder/周测复习50题.xlsx")" || fail "openpyxl cannot read it"
echo "$facts" | grep -qF "cell	F1	s	周测复习" || fail "F1 is not the mix's name"
problems="$(echo "$facts" | grep -cE '^cell	[ACEG]([3-9]|[1-4][0-9]|5[01])	s	')"
[ "$problems" -eq 100 ] || fail "$problems problems on two sheets, not 100"

set +e
wine "$exe" --mix in10_jia:100 --name 'a/b' >/dev/null 2>&1
code=$?
set -e
[ "$code" -eq 2 ] || fail "a refused name ended with $code, not 2"
echo "generate_mix_under_wine: ok"
