#!/bin/sh
# pdf_under_wine.sh TOVIMO-GENERATE.EXE DUMP_WORKBOOK.PY
# tovimo-generate.exe --pdf under Wine: the faces are found as Windows finds
# them (under Wine, the host's fonts that Wine offers), and the PDFs beside the
# workbook and its key read back with poppler's tools: one A4 page per sheet,
# both faces embedded, the first page's words those of the workbook's
# first sheet and its foot that sheet's footer (number, count, minute).
set -eu
exe="$1"
dump="$2"
[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set: run scripts/test-windows.sh" >&2; exit 1; }

fail() { echo "FAIL: $*" >&2; exit 1; }

folder="$WINEPREFIX/drive_c/数学题"
rm -rf "$folder"

out="$(wine "$exe" in100_lianjia --pdf --answers --sheets 2)" || fail "tovimo-generate.exe ended with $?: $out"
out="$(printf '%s\n' "$out" | tr -d '\r')"  # the console's line ends
echo "$out" | grep -qxF "已生成答案 C:/数学题/100以内连续加法100题答案，并附PDF" ||
  fail "no line for the key and the PDFs in: $out"

for name in 100以内连续加法100题 100以内连续加法100题答案; do
  pdf="$folder/$name.pdf"
  workbook="$folder/$name.xlsx"
  [ -f "$pdf" ] || fail "$pdf is missing"
  info="$(pdfinfo "$pdf")" || fail "pdfinfo cannot read $pdf"
  echo "$info" | grep -qE '^Pages: +2$' || fail "$pdf: not 2 pages: $info"
  echo "$info" | grep -qF '595.276 x 841.89 pts (A4)' || fail "$pdf: not A4: $info"
  embedded="$(pdffonts "$pdf" 2>/dev/null | grep -c 'CID TrueType .* yes yes yes')"
  [ "$embedded" -eq 2 ] || fail "$pdf: $embedded faces embedded as subsets, not 2"

  # Each word with its upper edge: the footer's stand at the foot, below 800 pt.
  words="$(pdftotext -f 1 -l 1 -bbox "$pdf" - 2>/dev/null |
    sed -n 's/.*<word xMin="[^"]*" yMin="\([0-9.]*\)"[^>]*>\(.*\)<\/word>.*/\1 \2/p')"
  on_page="$(echo "$words" | awk '$1 < 800 { print $2 }')"
  at_foot="$(echo "$words" | awk '$1 >= 800 { print $2 }' | tr '\n' ' ')"
  dumped="$(/usr/bin/python3 "$dump" "$workbook")"
  # The first tab's cells, row by row, split into words; its footer's words.
  in_sheet="$(echo "$dumped" |
    awk -F'\t' '$1 == "in" { n++ } n == 1 && $1 == "cell" { print $4 }' | tr ' ' '\n' | grep -v '^$')"
  footer="$(echo "$dumped" | awk -F'\t' '$1 == "in" { n++ } n == 1 && $1 == "footer" { print $3 }')"
  [ "$(echo "$on_page" | wc -l)" -gt 100 ] || fail "$pdf: too few words on page 1"
  [ "$on_page" = "$in_sheet" ] || fail "$pdf: page 1 does not read as the first sheet"
  echo "$footer" | grep -qE '第 1 张 / 共 2 张  [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}$' ||
    fail "$workbook: the first sheet's footer reads \"$footer\""
  [ "$at_foot" = "$(echo "$footer" | tr -s ' ' | tr ' ' '\n' | tr '\n' ' ')" ] ||
    fail "$pdf: the foot of page 1 reads \"$at_foot\", the workbook's footer \"$footer\""
done

# What is on paper: every character whole in the embedded faces and every word
# with its ink in three readers, for these and for a mix with a Chinese name
# and the first and last of 40 sheets.
checks="$(dirname "$dump")"
out="$(wine "$exe" --mix in20_lianjia:50,yushu_tiankong:50 --name 周末练习 --pdf --answers)" ||
  fail "the mix ended with $?: $out"
out="$(wine "$exe" kuohao_hunhe --pdf --sheets 40)" || fail "40 sheets ended with $?: $out"
pdfs="100以内连续加法100题 100以内连续加法100题答案 周末练习100题 周末练习100题答案"
set --
for name in $pdfs; do set -- "$@" "$folder/$name.pdf"; done
forty="$(ls "$folder"/*括号*100题.pdf)"
/usr/bin/python3 "$checks/pdf_glyphs.py" "$@" "$forty" || fail "a glyph is not whole (above)"
/usr/bin/python3 "$checks/pdf_ink.py" "$@" "$forty:1,40" || fail "a word lost ink (above)"
echo "ok: PDFs in $folder"
