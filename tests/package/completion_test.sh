#!/usr/bin/env bash
# The bash completion: option names, folders after --dir, files after --config, and after --month
# the months of the exports in the folder the program would read: --dir's, else TAVROLIN_DIR's,
# else that of the executable the command word names, found in PATH or by its path, symbolic
# links resolved; never the working directory's.
#
#   completion_test.sh COMPLETION_FILE
set -uo pipefail

framework=/usr/share/bash-completion/bash_completion
[[ -f $framework ]] || {
  echo "FAIL: $framework is missing (Debian package bash-completion)" >&2
  exit 1
}
# shellcheck source=/dev/null
source "$framework"
# shellcheck source=/dev/null
source "$1"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data/sub" "$work/other" "$work/install" "$work/links" "$work/variable"
touch "$work/data/Quarn_2024-01.txt" "$work/data/Quarn_2024-02.txt" "$work/data/notes.txt" \
  "$work/other/Quarn_2023-12.txt" "$work/install/Quarn_2023-11.txt" \
  "$work/variable/Quarn_2022-06.txt"
printf '#!/bin/sh\n' >"$work/install/tavrolin"
chmod +x "$work/install/tavrolin"
ln -s ../install/tavrolin "$work/links/tavrolin"
touch "$work/links/Quarn_2021-01.txt"
PATH=$work/install:$PATH
unset TAVROLIN_DIR
cd "$work/other" || exit 1

# Outside a real completion compopt refuses to run; what it would set is not under test.
compopt() { :; }

# The words as bash hands them over: COMP_WORDBREAKS cuts "--month=20" into "--month" "=" "20",
# while the line keeps them together.
completions() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE=$1
  local i
  for ((i = 1; i < $#; i++)); do
    if [[ ${COMP_WORDS[i]} == = || ${COMP_WORDS[i - 1]} == = ]]; then
      COMP_LINE+=${COMP_WORDS[i]}
    else
      COMP_LINE+=" ${COMP_WORDS[i]}"
    fi
  done
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _tavrolin tavrolin "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

failures=0
expect() {
  local wanted=$1
  shift
  local got
  got=$(completions "$@")
  if [[ $got != "$wanted" ]]; then
    echo "FAIL: '$*' completes to '$got', not '$wanted'" >&2
    failures=$((failures + 1))
  fi
}

expect "--month= " tavrolin --mo
expect "--verbose --version " tavrolin --ver
expect "--catch-up --config= --dir= --help --month= --records --report --verbose --version --year= " tavrolin --
expect "2023-11 " tavrolin --month ""
expect "2023-11 " "$work/install/tavrolin" --month ""
expect "2023-11 " "$work/links/tavrolin" --month ""
expect "2023-11 " ../install/tavrolin --month = ""
expect "" tavrolin-nowhere --month ""
TAVROLIN_DIR=$work/variable expect "2022-06 " tavrolin --month ""
TAVROLIN_DIR=$work/variable expect "2024-01 2024-02 " tavrolin --dir "$work/data" --month ""
TAVROLIN_DIR="" expect "2023-11 " tavrolin --month ""
expect "2024-01 2024-02 " tavrolin --dir "$work/data" --month 2024
expect "2024-02 " tavrolin --dir = "$work/data" --month 2024-02
expect "2024-01 2024-02 " tavrolin --dir "$work/data" --month = ""
expect "2024-01 " tavrolin --dir "$work/data" --month = 2024-01
expect "$work/data/sub " tavrolin --dir "$work/data/"
expect "" tavrolin --verbose x
expect "--report " tavrolin --rep
expect "--records " tavrolin --rec
expect "2024 " tavrolin --dir "$work/data" --year ""
expect "--catch-up --config= " tavrolin --c
expect "--catch-up " tavrolin --ca
expect "$work/data/notes.txt " tavrolin --config "$work/data/no"
expect "$work/data/notes.txt " tavrolin --config = "$work/data/no"
expect "$work/data/sub " tavrolin --verbose --config "$work/data/s"

((failures == 0)) && echo "completion: every case completes as expected"
exit $((failures > 0))
