#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests labelled postgres and the server benchmark:
#   pgcluster.sh start DIR [PORT [CERT KEY]]
#                            initdb into DIR as an unprivileged user and start
#                            it, listening on a Unix socket in DIR, and with a
#                            PORT on 127.0.0.1:PORT too, with TLS by CERT and
#                            KEY (PEM files) when they are given
#   pgcluster.sh stop DIR    stop it and remove DIR
#   pgcluster.sh installed   succeeds only when PostgreSQL is installed
# Clients reach it as postgresql://tarvix@<DIR, percent-encoded>:5432/DBNAME (PORT in place of
# 5432 when one is given);
# the role tarvix_password, once a case makes it, has to give its password.
set -euo pipefail
action=$1
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
[ "$action" = installed ] && { [ -x "$bin/initdb" ]; exit; }
[ -x "$bin/initdb" ] || { echo "PostgreSQL is not installed (scripts/common.sh installs it)" >&2; exit 1; }
dir=$2
owner=nobody
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$owner" -- "$@"; else "$@"; fi
}
case $action in
start)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown "$owner" "$dir"
  as_owner "$bin/initdb" -D "$dir/data" -U tarvix --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  # One role signs in only with its password, for the cases that type one.
  as_owner sed -i '1i local all tarvix_password scram-sha-256' "$dir/data/pg_hba.conf"
  listen="-c listen_addresses='' -c port=5432"
  if [ -n "${3:-}" ]; then
    listen="-c listen_addresses=127.0.0.1 -c port=$3"
  fi
  if [ -n "${5:-}" ]; then
    # The server reads its key only when no one else may.
    cp "$4" "$dir/data/server.crt"
    cp "$5" "$dir/data/server.key"
    chmod 600 "$dir/data/server.key"
    if [ "$(id -u)" -eq 0 ]; then chown "$owner" "$dir/data/server.crt" "$dir/data/server.key"; fi
    listen="$listen -c ssl=on"
  fi
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
    -o "$listen -c unix_socket_directories='$dir' -c fsync=off" start >/dev/null ||
    { cat "$dir/server.log" >&2; exit 1; }
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start DIR [PORT [CERT KEY]] | stop DIR | installed" >&2
  exit 2
  ;;
esac
