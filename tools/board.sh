#!/bin/sh
# Runs the world board on this machine: installs what is missing, builds the server and the
# verifier, makes a private PostgreSQL cluster (a Unix socket in a folder of its own, no TCP),
# starts the server on 127.0.0.1 and prints "Board: http://127.0.0.1:PORT/" once it answers.
# Neither the database nor the server runs as root: started as root, both run as the
# postgres user. SIGINT or SIGTERM stop the server and the cluster.
#
#   sh tools/board.sh [--data DIR]     PORT=8000 picks the port (else a free one)
#   --data DIR keeps the database in DIR across runs (else it goes when the board stops)
#   BUILD_DIR=build/test uses the programs of that build as they are (for the tests)
set -e
cd "$(dirname "$0")/.."
data=""
while [ $# -gt 0 ]; do
  case "$1" in
    --data) [ $# -ge 2 ] || { echo "board.sh: --data needs a folder" >&2; exit 2; }; data="$2"; shift 2 ;;
    --data=*) data="${1#--data=}"; shift ;;
    *) echo "usage: sh tools/board.sh [--data DIR]   (PORT=N picks the port)" >&2; exit 2 ;;
  esac
done
case "${PORT:-0}" in *[!0-9]*) echo "board.sh: PORT must be a number" >&2; exit 2 ;; esac

if [ -z "$BUILD_DIR" ]; then
  sh tools/deps.sh board
  BUILD_DIR=build/board
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DWALZENRITT_TESTS=OFF >/dev/null
  cmake --build "$BUILD_DIR" -j"$(nproc)" --target walzenritt-board walzenritt-verify >/dev/null
fi
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)

as_user=""
if [ "$(id -u)" -eq 0 ]; then as_user="setpriv --reuid=postgres --regid=postgres --init-groups --reset-env --"; fi
tmp=$(mktemp -d /tmp/walzenritt-board.XXXXXX)
chmod 755 "$tmp"
mkdir -m 700 "$tmp/sock"
[ -n "$as_user" ] && chown postgres:postgres "$tmp" "$tmp/sock"
if [ -z "$data" ]; then
  data="$tmp/data"
else
  mkdir -p "$data"
  data=$(cd "$data" && pwd)
  if [ -n "$as_user" ]; then chown postgres:postgres "$data"; fi
  chmod 700 "$data"
fi

server=""
stopped=no
stop() {
  [ "$stopped" = yes ] && return
  stopped=yes
  trap '' INT TERM  # a second signal does not cut the cleaning up short
  if [ -n "$server" ]; then
    kill -TERM "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  $as_user "$pgbin/pg_ctl" -D "$data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap 'stop; exit 0' INT TERM
trap stop EXIT

if [ ! -f "$data/PG_VERSION" ]; then
  # Trust is safe here: the only way in is the socket in a folder only its owner can enter.
  $as_user "$pgbin/initdb" -D "$data" -A trust -U board >/dev/null
fi
$as_user "$pgbin/pg_ctl" -D "$data" -l "$tmp/postgres.log" -w \
  -o "-c listen_addresses='' -k $tmp/sock" start >/dev/null

: >"$tmp/server.out"
$as_user "$BUILD_DIR/walzenritt-board" --port "${PORT:-0}" --workers "$(nproc)" \
  --database "host=$tmp/sock user=board dbname=postgres" >"$tmp/server.out" &
server=$!
url=""
for _ in $(seq 1 300); do
  url=$(sed -n 's|^walzenritt-board: listening on \(http://[^ ]*\)$|\1|p' "$tmp/server.out" 2>/dev/null) || url=""
  [ -n "$url" ] && curl -fsS -o /dev/null "${url}healthz" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { echo "board.sh: the server did not start" >&2; exit 1; }
  url=""
  sleep 0.1
done
[ -n "$url" ] || { echo "board.sh: the server does not answer" >&2; exit 1; }
echo "Board: $url"
rc=0
wait "$server" || rc=$?
server=""
exit "$rc"
