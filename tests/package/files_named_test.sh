#!/usr/bin/env bash
# Every file a run writes in its folder is named by --help and by the man page: the month run
# with --report, --year and --records, each on the same sample exports. A file added to a run and
# left out of either text fails here.
#
#   files_named_test.sh BUILD
set -euo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for month in 1 2 3; do
  "$build/tools/tavrolin-samplegen" --year 2024 --month "$month" --interval 600 \
    --stations ISS:1,BAR:1 --seed 7 --output "$work/Quarn_2024-0$month.txt"
done
"$build/tavrolin" --dir "$work" --month 2024-02 --report >/dev/null
"$build/tavrolin" --dir "$work" --year 2024 >/dev/null 2>&1 || true
"$build/tavrolin" --dir "$work" --records >/dev/null 2>&1 || true

help=$("$build/tavrolin" --help)
man=$(LC_ALL=C MANWIDTH=200 man -l "$build/tavrolin.1" 2>/dev/null)

# A name as both texts write it: the year and the month as placeholders.
pattern_of() {
  sed -E 's/_[0-9]{4}-[0-9]{2}\./_<year>-<MM>./; s/_[0-9]{4}\./_<year>./' <<<"$1"
}
# The stem of a pattern and its suffix: "Tavrolin_<year>-<MM>" and ".tidy.csv".
stem_of() { sed -E 's/^([^.]*)\..*$/\1/' <<<"$1"; }
suffix_of() { sed -E 's/^[^.]*(\..*)$/\1/' <<<"$1"; }

written=0
for path in "$work"/*; do
  name=${path##*/}
  [[ $name == Quarn_* ]] && continue
  written=$((written + 1))
  pattern=$(pattern_of "$name")
  grep -qF -- "$pattern" <<<"$man" || fail "the man page does not name $pattern"
  # --help names a stem once and its other files by their suffixes on the same line.
  grep -F -- "$(stem_of "$pattern")" <<<"$help" | grep -qF -- "$(suffix_of "$pattern")" ||
    fail "--help does not name $pattern"
done
((written >= 9)) || fail "the runs wrote $written files: the sample month did not run"
echo "the $written files written are named in --help and the man page"
