#!/usr/bin/env bash
# The Debian package as lintian judges it: no error and no warning (a tag the package overrides
# is not shown). Lintian reads the hardening off the programs, so the tree's compile commands
# are checked too for the flags that it cannot always see.
#
#   lintian_test.sh BUILD_DIR
set -euo pipefail

build=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
command -v lintian >/dev/null 2>&1 || fail "lintian is missing (Debian package lintian)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every source is compiled position-independent with the stack protector and, in a tree built
# for speed without sanitizers, with the C library's checked functions.
wanted=(-fPIE -fstack-protector-strong)
if ! grep -Eq '^(CMAKE_BUILD_TYPE:STRING=Debug|TAVROLIN_(SANITIZE|FUZZ|COVERAGE):BOOL=ON)$' \
  "$build/CMakeCache.txt"; then
  wanted+=(-D_FORTIFY_SOURCE=2)
fi
commands=$(grep -c '"command":' "$build/compile_commands.json")
((commands > 0)) || fail "$build/compile_commands.json holds no command"
for flag in "${wanted[@]}"; do
  with=$(grep '"command":' "$build/compile_commands.json" | grep -cF -- " $flag ") || true
  ((with == commands)) || fail "$flag is in $with of the $commands compile commands"
done

cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null 2>&1 || fail "cpack failed"
debs=("$work"/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb: ${debs[*]}"

# Lintian's own status fails on errors only; a warning fails here too.
report=$(lintian --tag-display-limit 0 "${debs[0]}" 2>&1) || fail "lintian failed: $report"
tags=$(grep -E '^[EW]: ' <<<"$report" || true)
[[ -z $tags ]] || fail "lintian on $(basename "${debs[0]}"):"$'\n'"$tags"
echo "lintian: no error and no warning on $(basename "${debs[0]}") (${wanted[*]} everywhere)"
