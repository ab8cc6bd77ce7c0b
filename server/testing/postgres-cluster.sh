#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the server's tests and load run: made in
# a fresh folder under /tmp, listening only on a Unix socket in that folder,
# run as the postgres user when started by root. It stops and is removed by
# `stop`, or by itself once the process that started it is gone (a test that
# crashed leaves nothing running).
#   postgres-cluster.sh start [OWNER_PID]  prints the cluster's folder
#   postgres-cluster.sh stop FOLDER
# Connect with postgresql:///DATABASE?host=FOLDER&user=postgres
set -euo pipefail

bin_dir() {
  local dir found=
  for dir in /usr/lib/postgresql/*/bin; do
    [ -x "$dir/initdb" ] && found=$dir
  done
  echo "$found"
}

as_postgres() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

start() {
  local owner=${1:-$PPID} bin dir
  bin=$(bin_dir)
  if [ -z "$bin" ]; then
    echo "PostgreSQL isn't installed (no initdb under /usr/lib/postgresql)." >&2
    exit 1
  fi
  # Short: the socket's path must stay under 108 bytes.
  dir=$(mktemp -d /tmp/wpg-XXXXXX)
  chmod 700 "$dir"
  if [ "$(id -u)" = 0 ]; then chown postgres:postgres "$dir"; fi
  if ! as_postgres "$bin/initdb" -D "$dir/data" -U postgres --auth=trust --no-sync -E UTF8 --locale=C \
    >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    rm -rf "$dir"
    exit 1
  fi
  # Throwaway data: no syncing to disk.
  if ! as_postgres "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
    start >/dev/null; then
    cat "$dir/server.log" >&2
    rm -rf "$dir"
    exit 1
  fi
  # The watcher holds none of this script's output open.
  setsid bash -c 'while kill -0 "$1" 2>/dev/null && [ -d "$2/data" ]; do sleep 1; done; exec "$3" stop "$2"' \
    watcher "$owner" "$dir" "$(realpath "$0")" </dev/null >/dev/null 2>&1 &
  echo "$dir"
}

stop() {
  local dir=$1 bin
  case "$dir" in
    /tmp/wpg-*) ;;
    *)
      echo "Not a cluster folder: $dir" >&2
      exit 1
      ;;
  esac
  bin=$(bin_dir)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_postgres "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

case "${1:-}" in
  start) start "${2:-}" ;;
  stop) stop "${2:?the cluster folder}" ;;
  *)
    echo "Usage: $0 start [OWNER_PID] | stop FOLDER" >&2
    exit 2
    ;;
esac
