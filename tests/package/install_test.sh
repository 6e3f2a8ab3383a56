#!/usr/bin/env bash
# Installs the build tree with `cmake --install` into a fresh prefix, and builds the Debian
# package with CPack, unpacks it with `dpkg-deb -x` and runs the unpacked program with --dir and
# --month on exports the unpacked sample generator wrote. Without --dir the program unpacked into
# ROOT/usr/bin works in the working directory, as one in /usr/bin does; the copy in PREFIX/bin
# looks beside itself.
#
#   install_test.sh BUILD_DIR VERSION
set -euo pipefail

build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The files every installed copy holds, under ROOT, the prefix that it was installed for being
# PREFIX.
expect_installed() {
  local root=$1 prefix=$2 path
  for path in bin/tavrolin bin/tavrolin-samplegen share/man/man1/tavrolin.1.gz \
    share/man/man1/tavrolin-samplegen.1.gz share/bash-completion/completions/tavrolin \
    share/doc/tavrolin/README.md share/doc/tavrolin/LICENSE share/doc/tavrolin/copyright \
    share/doc/tavrolin/tavrolin.example.toml \
    share/doc/tavrolin/changelog.gz share/doc/tavrolin/changelog.Debian.gz \
    lib/systemd/system/tavrolin@.service lib/systemd/system/tavrolin@.timer \
    lib/systemd/system/tavrolin-failure@.service; do
    [[ -f $root/$path ]] || fail "$root/$path is not installed"
  done
  [[ -x $root/bin/tavrolin ]] || fail "$root/bin/tavrolin is not executable"
  # The service starts the program where this copy put it.
  grep -q "^ExecStart=$prefix/bin/tavrolin " "$root/lib/systemd/system/tavrolin@.service" ||
    fail "$root/lib/systemd/system/tavrolin@.service does not start $prefix/bin/tavrolin"
}

# Runs the copy under ROOT on February 2024 from another working directory; the summary must be
# the one the build tree's program writes.
check_month_run() {
  local root=$1 data=$work/data-${1##*/}
  mkdir -p "$data"
  local month
  for month in 1 2 3; do
    "$root/bin/tavrolin-samplegen" --year 2024 --month "$month" --interval 900 \
      --stations ISS:2,BAR:1,AGR:1 --seed 5 --output "$data/$(printf 'Quarn_2024-%02d.txt' "$month")"
  done
  local out
  out=$(cd "$work" && "$root/bin/tavrolin" --dir "$data" --month 2024-02 --verbose) ||
    fail "$root/bin/tavrolin exited with status $?"
  [[ $out == "wrote $data/Tavrolin_2024-02.csv: days 1-29, 4 stations" ]] || fail "stdout: $out"

  mkdir -p "$work/reference"
  cp "$data"/Quarn_*.txt "$work/reference/"
  "$build/tavrolin" --dir "$work/reference" --month=2024-02
  cmp "$data/Tavrolin_2024-02.csv" "$work/reference/Tavrolin_2024-02.csv" ||
    fail "the installed program wrote another summary than the build tree's"
  rm -rf "$work/reference"
}

# Runs the copy under ROOT on February 2024 in the folder of exports check_month_run made, with
# no --dir and no TAVROLIN_DIR: INSTALLED says whether its folder is one of the system's folders
# of programs, where the run works in the working directory.
check_run_without_dir() {
  local root data installed=$2 out status=0
  root=$(cd "$1" && pwd -P)
  data=$(cd "$work/data-${1##*/}" && pwd -P)
  rm "$data/Tavrolin_2024-02.csv"
  out=$(cd "$data" && TAVROLIN_DIR='' "$root/bin/tavrolin" --month 2024-02 --verbose </dev/null \
    2>/dev/null) || status=$?
  if [[ $installed == yes ]]; then
    ((status == 0)) || fail "$root/bin/tavrolin without --dir exited with status $status"
    [[ $out == "reading and writing the working directory $data: tavrolin is installed in $root/bin"$'\n'"wrote $data/Tavrolin_2024-02.csv: days 1-29, 4 stations" ]] ||
      fail "stdout without --dir: $out"
  else
    ((status == 2)) || fail "$root/bin/tavrolin without --dir exited with status $status"
    [[ $out == *"Fichier $root/bin/Quarn_2024-01.txt introuvable."* ]] ||
      fail "stdout without --dir: $out"
    [[ ! -e $data/Tavrolin_2024-02.csv ]] || fail "the copy in $root/bin wrote into $data"
  fi
}

# cmake --install into a prefix that is not the configured one.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
expect_installed "$work/prefix" "$work/prefix"
check_month_run "$work/prefix"
check_run_without_dir "$work/prefix" no

# The Debian package.
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
debs=("$work"/package/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}

fields=$(dpkg-deb --field "$deb" Package Version Architecture Maintainer Depends Description)
for wanted in "Package: tavrolin" "Version: $version-1$" "Maintainer: " "Depends: .*libc6" \
  "Depends: .*libstdc\+\+6" "Description: Monthly climatological summary"; do
  grep -Eq "^$wanted" <<<"$fields" || fail "control field '$wanted' missing in: $fields"
done

dpkg-deb -x "$deb" "$work/root"
expect_installed "$work/root/usr" /usr
check_month_run "$work/root/usr"
check_run_without_dir "$work/root/usr" yes
echo "installed into a prefix and unpacked from $(basename "$deb"): both run, the unpacked one" \
  "in the working directory without --dir"
