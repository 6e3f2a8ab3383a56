#!/usr/bin/env bash
# Starts or stops a throwaway PostgreSQL cluster for the store's tests, listening on a Unix socket
# only, and writes the connection string the tests read to FOLDER/conninfo. The cluster's data and
# socket are in a folder of its own under /tmp, named in FOLDER/cluster: the build tree may stand
# in a folder that the postgres user cannot enter (a clone in a folder of mktemp's, mode 0700).
#
#   tests/store/postgresql_cluster.sh start FOLDER
#   tests/store/postgresql_cluster.sh stop FOLDER
#
# initdb refuses to run as root: as root the cluster belongs to the postgres user.
set -eu -o pipefail

me=postgresql_cluster
(($# == 2)) || {
  echo "usage: $me start|stop FOLDER" >&2
  exit 64
}
action=$1
folder=$2

bin=$(find /usr/lib/postgresql -mindepth 2 -maxdepth 2 -name bin -type d 2>/dev/null | sort -V | tail -n 1)
[[ -x $bin/initdb ]] || {
  echo "$me: no PostgreSQL server under /usr/lib/postgresql (scripts/install-deps test)" >&2
  exit 1
}

as_owner=()
if [[ $(id -u) -eq 0 ]]; then
  as_owner=(runuser -u postgres --)
fi

stop() {
  [[ -f $folder/cluster ]] || return 0
  local cluster
  cluster=$(<"$folder/cluster")
  if [[ -f $cluster/data/postmaster.pid ]]; then
    "${as_owner[@]}" "$bin/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null
  fi
  rm -rf "$cluster"
}

case $action in
  start)
    stop 2>/dev/null || true
    rm -rf "$folder"
    mkdir -p "$folder"
    cluster=$(mktemp -d /tmp/tavrolin-pg.XXXXXX)
    echo "$cluster" >"$folder/cluster"
    [[ ${#as_owner[@]} -eq 0 ]] || chown postgres "$cluster"
    "${as_owner[@]}" "$bin/initdb" -D "$cluster/data" -A trust -U tavrolin --no-sync \
      >"$folder/initdb.log" 2>&1 || {
      cat "$folder/initdb.log" >&2
      exit 1
    }
    # No TCP at all, no durability to pay for, room for the tests running side by side.
    "${as_owner[@]}" "$bin/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w \
      -o "-k $cluster -c listen_addresses= -c fsync=off -c max_connections=200" start >/dev/null || {
      cat "$cluster/server.log" >&2
      exit 1
    }
    echo "host=$cluster port=5432 user=tavrolin dbname=postgres" >"$folder/conninfo"
    ;;
  stop)
    stop
    rm -rf "$folder"
    ;;
  *)
    echo "$me: unknown action '$action'" >&2
    exit 64
    ;;
esac
