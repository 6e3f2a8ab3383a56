#!/usr/bin/env bash
# scripts/install-deps against an apt-get that stands in for the real one: while another run
# holds the lock of the package lists, apt-get update fails, and install-deps tries it again,
# saying once on stderr that it waits; every apt-get it runs has dpkg's lock timeout; an error
# that is no lock ends it at once with apt-get's message.
#
#   install_deps_test.sh SOURCE_DIR
set -euo pipefail

source=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The only commands in PATH: the stand-ins and the few tools the script uses. Nothing counts as
# installed, so the one package of the use is missing.
bin=$work/bin
mkdir -p "$bin"
for tool in bash env grep stat sleep id cat; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done
printf '#!/bin/bash\nexit 1\n' >"$bin/dpkg-query"
printf '#!/bin/bash\nexec "$@"\n' >"$bin/sudo"
# Fails the first $UPDATE_FAILURES updates with $UPDATE_ERROR; logs every call.
cat >"$bin/apt-get" <<'STAND_IN'
#!/bin/bash
echo "$*" >>"$CALLS"
if [[ " $* " == *" update "* ]]; then
  failed=$(grep -c ' update ' "$CALLS")
  if ((failed <= UPDATE_FAILURES)); then
    echo "$UPDATE_ERROR" >&2
    exit 100
  fi
fi
echo "Reading package lists..."
STAND_IN
chmod +x "$bin"/dpkg-query "$bin"/sudo "$bin"/apt-get

# install-deps coverage with update failing the given number of times with the given error.
run_install_deps() {
  : >"$work/calls"
  status=0
  PATH=$bin CALLS=$work/calls UPDATE_FAILURES=$1 UPDATE_ERROR=$2 \
    bash "$source/scripts/install-deps" coverage >"$work/out" 2>"$work/err" || status=$?
}

run_install_deps 2 "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)"
((status == 0)) || fail "install-deps exited with $status: $(cat "$work/err")"
[[ $(grep -c 'waiting for it, up to 10 minutes' "$work/err") == 1 ]] ||
  fail "stderr does not say once that it waits: $(cat "$work/err")"
[[ $(grep -c ' update ' "$work/calls") == 3 && $(grep -c ' install ' "$work/calls") == 1 ]] ||
  fail "apt-get calls: $(cat "$work/calls")"
[[ $(grep -c -- '^-o DPkg::Lock::Timeout=600 ' "$work/calls") == 4 ]] ||
  fail "not every apt-get waits for dpkg's lock: $(cat "$work/calls")"
grep -q ' install .*gcovr' "$work/calls" || fail "gcovr was not installed: $(cat "$work/calls")"

run_install_deps 1 "E: The repository 'x' does not have a Release file."
((status == 1)) || fail "install-deps exited with $status on an error that is no lock"
grep -q "does not have a Release file" "$work/err" || fail "apt-get's error is lost: $(cat "$work/err")"
! grep -q 'waiting' "$work/err" || fail "install-deps waited on an error that is no lock"
[[ $(grep -c ' update ' "$work/calls") == 1 ]] || fail "update was tried again: $(cat "$work/calls")"
echo "install-deps: waits for the lock of the package lists, once said, and stops on other errors"
