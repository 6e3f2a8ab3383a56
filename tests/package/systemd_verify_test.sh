#!/usr/bin/env bash
# The systemd service and timer as installed, checked by systemd-analyze verify for one instance,
# with nothing reported: an unknown key or a bad value is only a warning there, and fails here.
# Their hardening must leave the service an exposure of at most 2.0 (systemd-analyze security).
#
#   systemd_verify_test.sh BUILD_DIR
#
# No systemd runs in a container, and verify then checks the units alone: SYSTEMD_UNIT_PATH puts
# the installed folder of units ahead of the system's (whose targets the units name), an install
# into a prefix gives the service a program that exists where ExecStart names it, and MANPATH
# lets `man tavrolin(1)` of Documentation= find the installed page.
set -euo pipefail

build=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
command -v systemd-analyze >/dev/null 2>&1 ||
  fail "systemd-analyze is missing (Debian package systemd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
export SYSTEMD_UNIT_PATH=$work/prefix/lib/systemd/system:
export MANPATH=$work/prefix/share/man
instance=$(systemd-escape --path /srv/meteo)

report=$(systemd-analyze verify "tavrolin@$instance.service" "tavrolin@$instance.timer" 2>&1) ||
  fail "systemd-analyze verify failed:"$'\n'"$report"
[[ -z $report ]] || fail "systemd-analyze verify reports:"$'\n'"$report"

security=$(systemd-analyze security --offline=yes --threshold=20 "tavrolin@$instance.service" 2>&1) ||
  fail "the service is exposed more than 2.0:"$'\n'"$(tail -n 1 <<<"$security")"
echo "systemd-analyze: tavrolin@$instance.service and .timer verify clean;" \
  "$(grep -o 'exposure level.*' <<<"$security")"
