#!/usr/bin/env bash
# A private PostgreSQL cluster for the server tests, under a temporary folder,
# reachable only through a Unix socket there.
#   eval "$(tests/server/pg-cluster.sh start)"   starts one, prints its environment
#   tests/server/pg-cluster.sh env DIR            prints the environment again
#   tests/server/pg-cluster.sh stop DIR           stops it and removes DIR
# The server refuses to run as root: as root, the cluster belongs to an
# unprivileged user (nobody). Roles: kvam_admin (superuser, trusted) and
# kvam_clerk (a password, checked with SCRAM), for the wrong-password case.
set -euo pipefail

port=5432 # names the socket file only: no TCP port is opened
admin=kvam_admin
clerk=kvam_clerk
clerk_password=kvam-clerk-secret

bindir() {
  local d
  d=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$d" ] || [ ! -x "$d/initdb" ]; then
    echo "pg-cluster: no PostgreSQL server installed (/usr/lib/postgresql/*/bin/initdb)" >&2
    exit 1
  fi
  echo "$d"
}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

print_env() {
  local dir=$1
  cat <<ENV
export KVAM_TEST_PGDIR='$dir'
export KVAM_TEST_PGHOST='$dir/socket'
export KVAM_TEST_PGPORT='$port'
export KVAM_TEST_PGUSER='$admin'
export KVAM_TEST_PGCLERK='$clerk'
export KVAM_TEST_PGPASSWORD='$clerk_password'
ENV
}

start() {
  local bin dir
  bin=$(bindir)
  # As root, under /tmp: the owner must reach the folder, which a TMPDIR
  # inside root's home would not let it.
  local base=${TMPDIR:-/tmp}
  [ "$(id -u)" -eq 0 ] && base=/tmp
  dir=$(mktemp -d "$base/kvam-pg.XXXXXX")
  mkdir "$dir/socket"
  chmod 755 "$dir"
  [ "$(id -u)" -eq 0 ] && chown -R nobody "$dir"
  if ! as_owner "$bin/initdb" -D "$dir/data" -U "$admin" --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
      --no-sync >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    rm -rf "$dir"
    exit 1
  fi
  cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$dir/socket'
port = $port
fsync = off
synchronous_commit = off
full_page_writes = off
shared_buffers = 32MB
max_connections = 40
password_encryption = 'scram-sha-256'
CONF
  cat >"$dir/data/pg_hba.conf" <<HBA
local all $clerk scram-sha-256
local all all trust
HBA
  if ! as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null; then
    cat "$dir/server.log" >&2
    rm -rf "$dir"
    exit 1
  fi
  "$bin/psql" -X -q -h "$dir/socket" -p "$port" -U "$admin" -d postgres -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE $clerk LOGIN CREATEDB PASSWORD '$clerk_password'" >&2
  print_env "$dir"
}

stop() {
  local dir=${1:?the cluster folder}
  [ -d "$dir/data" ] || { echo "pg-cluster: no cluster in $dir" >&2; exit 1; }
  as_owner "$(bindir)/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null || true
  rm -rf "$dir"
}

case "${1:-}" in
start) start ;;
stop) stop "${2:-${KVAM_TEST_PGDIR:-}}" ;;
env) print_env "${2:?the cluster folder}" ;;
*)
  echo "usage: $0 start | stop DIR | env DIR" >&2
  exit 2
  ;;
esac
