#!/usr/bin/env bash
# The morning run of the installed tavrolin@.service, by hand: its own ExecStart line, with the
# folder that the instance names in place of %f, run at 09:15 on the 1st of a month (libfaketime
# preloaded), must write the files that --month writes for the month before, and say so alike.
#
#   timer_run_test.sh BUILD_DIR SOURCE_DIR
#
# The line holds --catch-up, which finds the month before complete (its summary of the month
# before that is written first) and leaves it alone; a program without that option runs the line
# without it, and says so.
set -euo pipefail

build=$1
source=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
command -v systemd-escape >/dev/null 2>&1 || fail "systemd-escape is missing (Debian package systemd)"
faketime=$("$source/scripts/find-libfaketime") || fail "no libfaketime.so.1 (Debian package libfaketime)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
# A dash and a space in the folder's name, which the instance name escapes.
data="$work/meteo data-1"
reference=$work/reference
mkdir -p "$data" "$reference"
for month in 1 2 3; do
  "$prefix/bin/tavrolin-samplegen" --year 2024 --month "$month" --interval 900 \
    --stations ISS:2,BAR:1,AGR:1 --seed 8 --missing 0.02 \
    --output "$data/$(printf 'Quarn_2024-%02d.txt' "$month")"
done
"$prefix/bin/tavrolin-samplegen" --year 2023 --month 12 --interval 900 \
  --stations ISS:2,BAR:1,AGR:1 --seed 8 --missing 0.02 --output "$data/Quarn_2023-12.txt"
# January's summary, whole, as the run of 1 February wrote it: --catch-up leaves it alone.
"$prefix/bin/tavrolin" --dir="$data" --month=2024-01
cp "$data"/Quarn_*.txt "$data"/Tavrolin_2024-01.csv "$reference/"

# %f is the instance unescaped as a path, as systemd gives it.
instance=$(systemd-escape --path "$data")
folder=$(systemd-escape --unescape --path "$instance")
[[ $folder == "$data" ]] || fail "instance $instance names $folder, not $data"

line=$(sed -n 's/^ExecStart=//p' "$prefix/lib/systemd/system/tavrolin@.service")
[[ -n $line ]] || fail "tavrolin@.service has no ExecStart line"
read -ra words <<<"$line"
command=()
for word in "${words[@]}"; do
  if [[ $word == --catch-up ]] && ! "${words[0]}" --help | grep -q -- --catch-up; then
    echo "note: ${words[0]} has no --catch-up yet: the line runs without it"
    continue
  fi
  command+=("${word//%f/$folder}")
done

export TZ=UTC
status=0
out=$(LD_PRELOAD=$faketime FAKETIME='@2024-03-01 09:15:00' "${command[@]}" 2>"$work/err") ||
  status=$?
((status == 0)) || fail "'${command[*]}' exited with $status: $(cat "$work/err")"
[[ ! -s $work/err ]] || fail "'${command[*]}' wrote on stderr: $(cat "$work/err")"

wanted=$("$prefix/bin/tavrolin" --dir="$reference" --month=2024-02 --report --verbose)
[[ $out == "${wanted//"$reference"/"$data"}" ]] || fail "the service said '$out', --month '$wanted'"
[[ $(ls "$data") == "$(ls "$reference")" ]] ||
  fail "the service left $(ls "$data" | tr '\n' ' '), --month $(ls "$reference" | tr '\n' ' ')"
for file in "$reference"/Tavrolin_*; do
  cmp "$file" "$data/${file##*/}" || fail "the service wrote another ${file##*/} than --month"
done
echo "tavrolin@$instance.service wrote what --month=2024-02 --report writes:" \
  "$(cd "$data" && echo Tavrolin_*)"
