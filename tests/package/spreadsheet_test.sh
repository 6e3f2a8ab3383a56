#!/usr/bin/env bash
# The README's LibreOffice Calc recipe, checked by tools/check-spreadsheet on a summary the
# program wrote from generated exports (many readings missing, so " ---- " cells too) and on a
# small summary with the rarer cells: -0.0, a seven-character value, the last minute of a day;
# and the workbook of that run (--report), opened with no filter options, in French and English.
# Skipped (exit 77) only where LibreOffice is not installed.
#
#   spreadsheet_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$1
source=$2
command -v soffice >/dev/null 2>&1 || {
  echo "soffice is not installed (Debian package libreoffice-calc): the recipe is not checked"
  exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for month in 1 2 3; do
  "$build/tools/tavrolin-samplegen" --year 2024 --month "$month" --interval 3600 \
    --stations ISS:2,BAR:1,AGR:1 --missing 0.85 --seed 3 \
    --output "$work/$(printf 'Quarn_2024-%02d.txt' "$month")"
done
"$build/tavrolin" --dir "$work" --month 2024-02 --report
grep -q -- ' ---- ' "$work/Tavrolin_2024-02.csv" || {
  echo "FAIL: the generated summary has no ' ---- ' cell to check" >&2
  exit 1
}

printf '%s\r\n' \
  '          ;ISS Nord;      ;      ;      ;BAR Abri;      ;' \
  '----------;------;------;------;------;------;------;' \
  '   Date   ; Temp ; Heure; Pluie;BarMer; Heure;BarMer;' \
  '          ; Min  ; Temp ; Jour ; Min  ;BarMer; Max  ;' \
  '          ;deg C.;  Min ;  mm  ; hPa  ; Min  ; hPa  ;' \
  '----------;------;------;------;------;------;------;' \
  '01/02/2024; -0.0 ; 06:45; 0.8  ;1008.6; 00:00;10000.0;' \
  '31/12/2024; ---- ; ---- ; 0.0  ; -12.4; 23:59; 0.0  ;' >"$work/rare_cells.csv"

"$source/tools/check-spreadsheet" "$work/Tavrolin_2024-02.csv" "$work/rare_cells.csv"
"$source/tools/check-spreadsheet" --workbook "$work/Tavrolin_2024-02.xlsx"
