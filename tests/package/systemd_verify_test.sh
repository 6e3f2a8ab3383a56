#!/usr/bin/env bash
# The systemd service, timer and warning of a failed morning as installed, checked by
# systemd-analyze verify for one instance, with nothing reported: an unknown key or a bad value is
# only a warning there, and fails here. The warning's command is run on stubs of systemctl and mail.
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

failure="tavrolin-failure@tavrolin@$instance.service.service"
report=$(systemd-analyze verify "tavrolin@$instance.service" "tavrolin@$instance.timer" \
  "$failure" 2>&1) ||
  fail "systemd-analyze verify failed:"$'\n'"$report"
[[ -z $report ]] || fail "systemd-analyze verify reports:"$'\n'"$report"

# A failed morning names the warning unit, whose command, run as systemd would start it for
# tavrolin@srv-meteo.service, logs one line and mails MAILTO when there is a `mail` command.
units=$work/prefix/lib/systemd/system
grep -qx "OnFailure=tavrolin-failure@%n.service" "$units/tavrolin@.service" ||
  fail "tavrolin@.service names no OnFailure= unit"
grep -qx "UMask=0002" "$units/tavrolin@.service" || fail "tavrolin@.service has no UMask=0002"
command=$(sed -n 's/^ExecStart=//p' "$units/tavrolin-failure@.service")
command=${command//%i/tavrolin@$instance.service}
command=${command//%H/meteo-host}
command=${command//\$\$/\$}
mkdir "$work/bin"
printf '#!/bin/sh\necho "status of $*"\n' >"$work/bin/systemctl"
printf '#!/bin/sh\n{ echo "mail $*"; /bin/cat; } >"%s"\n' "$work/mail" >"$work/bin/mail"
chmod +x "$work/bin/systemctl" "$work/bin/mail"
# Only the stubs are in PATH: a mailer of this machine is never reached.
logged=$(MAILTO=op@example.org PATH=$work/bin eval "$command") ||
  fail "the warning unit's command failed: $command"
[[ $logged == "tavrolin@$instance.service failed: journalctl -u tavrolin@$instance.service tells why" ]] ||
  fail "the warning unit logs: $logged"
wanted="mail -s tavrolin: tavrolin@$instance.service failed on meteo-host op@example.org"
[[ $(head -n 1 "$work/mail") == "$wanted" ]] || fail "the warning mail: $(cat "$work/mail")"
grep -q "^status of status --full --no-pager --lines=40 tavrolin@$instance.service$" "$work/mail" ||
  fail "the warning mail holds no status: $(cat "$work/mail")"
rm "$work/bin/mail" "$work/mail"
logged=$(PATH=$work/bin eval "$command") || fail "without mail, the command failed"
[[ $logged == *" tells why" && ! -e $work/mail ]] || fail "without mail: $logged"

security=$(systemd-analyze security --offline=yes --threshold=20 "tavrolin@$instance.service" 2>&1) ||
  fail "the service is exposed more than 2.0:"$'\n'"$(tail -n 1 <<<"$security")"
echo "systemd-analyze: tavrolin@$instance.service, .timer and $failure verify clean;" \
  "$(grep -o 'exposure level.*' <<<"$security")"
