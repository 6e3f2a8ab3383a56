#!/usr/bin/env bash
# The man page renders without a single warning from groff, and man shows it with its version
# and each text WANTED.
#
#   man_page_test.sh PAGE VERSION WANTED...
set -euo pipefail

page=$1
version=$2
shift 2
warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
if [[ -n $warnings ]]; then
  echo "FAIL: groff warns about $page:" >&2
  echo "$warnings" >&2
  exit 1
fi
# Justified lines stretch their spaces: runs of blanks are read as one.
shown=$(MANWIDTH=80 man -l "$page" 2>&1 | tr -s ' ')
for wanted in "tavrolin $version" "EXIT STATUS" "$@"; do
  grep -qF -- "$wanted" <<<"$shown" || {
    echo "FAIL: man -l $page does not show '$wanted'" >&2
    exit 1
  }
done
echo "$page renders without warnings"
