# board_lib.sh -- the real world board for a test: a private PostgreSQL cluster (a Unix
# socket only, as the user postgres, never root) and walzenritt-board on 127.0.0.1, both
# ended by their process ids when the test ends. Source after lib.sh.
#
# Environment: BOARD_SERVER  the walzenritt-board executable (walzenritt-verify beside it)
# API:
#   start_board           sets BOARD_URL (http://127.0.0.1:PORT), BOARD_PID, PG_DIR
#   stop_board_server     ends the server only (the database stays), start_board_server again
#   board_json PATH       prints the server's answer to GET PATH (curl, 5 s at most)

PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
PG_DIR=""
BOARD_PID=""
BOARD_URL=""
BOARD_PORT=""

board_cleanup() {
  [ -n "$BOARD_PID" ] && end_pid "$BOARD_PID"
  if [ -n "$PG_DIR" ] && [ -f "$PG_DIR/data/postmaster.pid" ]; then
    runuser -u postgres -- "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m immediate -w stop >/dev/null 2>&1
  fi
  [ -n "$PG_DIR" ] && rm -rf "$PG_DIR"
  cleanup
}
trap board_cleanup EXIT

start_database() {
  [ -x "$PG_BIN/initdb" ] || fail "no PostgreSQL (Debian's postgresql package)"
  # A folder the user postgres may enter (the test's own folder is root's alone).
  PG_DIR=$(mktemp -d /tmp/walzenritt-pg-XXXXXX)
  chown postgres "$PG_DIR"
  runuser -u postgres -- "$PG_BIN/initdb" -D "$PG_DIR/data" -A trust -U board --no-sync \
    >"$WORK/initdb.log" 2>&1 || fail "initdb: $(tail -5 "$WORK/initdb.log")"
  runuser -u postgres -- "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/log" -w -t 60 \
    -o "-c listen_addresses='' -k $PG_DIR -c fsync=off" start >"$WORK/pg_ctl.log" 2>&1 ||
    fail "PostgreSQL did not start: $(tail -5 "$PG_DIR/log" 2>/dev/null)"
}

# start_board_server [PORT]: the server on that port (a free one when not given).
start_board_server() {
  local port="${1:-0}"
  : >"$WORK/board.out"
  "$BOARD_SERVER" --port "$port" --database "host=$PG_DIR user=board dbname=postgres" \
    --poll 200 >"$WORK/board.out" 2>"$WORK/board.err" &
  BOARD_PID=$!
  for _ in $(seq 1 300); do
    BOARD_URL=$(sed -n 's|^walzenritt-board: listening on \(http://[^ ]*\)/$|\1|p' "$WORK/board.out")
    [ -n "$BOARD_URL" ] && break
    kill -0 "$BOARD_PID" 2>/dev/null || fail "the board server ended: $(cat "$WORK/board.err")"
    sleep 0.1
  done
  [ -n "$BOARD_URL" ] || fail "the board server did not listen within 30 s: $(cat "$WORK/board.err")"
  BOARD_PORT=${BOARD_URL##*:}
}

stop_board_server() {
  end_pid "$BOARD_PID"
  BOARD_PID=""
}

start_board() {
  start_database
  start_board_server
}

board_json() {
  curl -s --max-time 5 "$BOARD_URL$1"
}

# await_json PATH JQ_FILTER [SECONDS]: asks until the filter holds (jq -e), prints the answer.
await_json() {
  local answer
  for _ in $(seq 1 $((${3:-30} * 4))); do
    answer=$(board_json "$1")
    echo "$answer" | jq -e "$2" >/dev/null 2>&1 && { echo "$answer"; return 0; }
    sleep 0.25
  done
  fail "the board's $1 never came to $2: $answer"
}
