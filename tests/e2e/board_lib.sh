# board_lib.sh -- the real world board for a test: a private PostgreSQL cluster (a Unix
# socket only, as the user postgres, never root) and walzenritt-board on 127.0.0.1, both
# ended by their process ids when the test ends. Source after lib.sh.
#
# Environment: BOARD_SERVER  the walzenritt-board executable (walzenritt-verify beside it)
# API:
#   start_board           sets BOARD_URL (http://127.0.0.1:PORT), BOARD_PID, PG_DIR
#   stop_board_server     ends the server only (the database stays), start_board_server again
#   board_json PATH       prints the server's answer to GET PATH (curl, 5 s at most)
#   await_json PATH FILTER [SECONDS]  asks until jq's FILTER holds
#   world_view_check      on the best-times screen with BOT first on the board: W shows the
#                         world's table (checked by its pixels), W again the local one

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

# world_view_after_a_game: from the title (a demo that began meanwhile ended by Space), a
# game given up with F3, the local best times, then W: world_view_check.
world_view_after_a_game() {
  key space
  sleep 1
  key Return
  sleep 1
  key F3
  until_close local "$ASSETS/BMP_TOPTIMELIST.bmp" 0.03 800x150+0+0
  sleep 0.5
  world_view_check
}

world_view_check() {
  local n d world=""
  shot local
  key w 0.1
  for n in $(seq 1 40); do
    shot "world$n"
    # "WORLD ..." while loading; then the rows: the first row's name in the half-size font.
    convert "$WORK/local.png" -crop 72x46+100+200 +repage -sample 36x23\! "$WORK/bot_small.png"
    convert "$WORK/world$n.png" -crop 36x23+100+203 +repage "$WORK/row1.png"
    d=$(rmse "$WORK/row1.png" "$WORK/bot_small.png")
    if less_than "$d" 0.08; then
      world=$n
      break
    fi
    sleep 0.25
  done
  [ -n "$world" ] || fail "no world table with BOT in its first row (last rmse $d)"
  # The same background: the title and the bottom lines are the local screen's.
  d=$(rmse "$WORK/world$world.png" "$WORK/local.png" 800x150+0+0)
  less_than "$d" 0.01 || fail "the world's table is not on the best-times picture (rmse $d)"
  # The table's rows differ from the local ones, and "WORLD" and the answer's time show above.
  d=$(rmse "$WORK/world$world.png" "$WORK/local.png" 700x230+30+200)
  less_than 0.02 "$d" || fail "the world's rows look like the local ones (rmse $d)"
  d=$(rmse "$WORK/world$world.png" "$ASSETS/BMP_TOPTIMELIST.bmp" 140x23+340+164)
  less_than 0.02 "$d" || fail "no WORLD label above the table (rmse $d)"
  # The player's own run is marked.
  d=$(rmse "$WORK/world$world.png" "$ASSETS/BMP_TOPTIMELIST.bmp" 12x23+14+203)
  less_than 0.02 "$d" || fail "the player's own row is not marked (rmse $d)"
  [ -z "$E2E_KEEP" ] || { mkdir -p "$OUT" && cp "$WORK/world$world.png" "$WORK/local.png" "$OUT/"; }
  key w 0.1
  sleep 0.5
  shot back
  d=$(rmse "$WORK/back.png" "$WORK/local.png")
  less_than "$d" 0.005 || fail "W again does not give the local table back (rmse $d)"
}
