#!/bin/bash
# The world board end to end: the real server with a PostgreSQL of the test's own, the real
# game in an X server of its own.
#
# The bot's finished game (REPLAY_TOOL replayfile, named BOT: eleven cars cannot be put out of
# action from xdotool without seeing them) waits in the game's outbox as a run an earlier game
# could not send, while the board is down. The game starts, keeps the run (its file now says
# one failed try), the board comes up on the same port, and the game sends the run at its next
# try; the board re-plays it and lists it. On the best-times screen W shows the world's table:
# its pixels are checked against the local table's glyphs, W again gives the local table back
# unchanged. Then the command line: --board, --submit of a second bot game, --board-forget.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/board_lib.sh"

export XDG_DATA_HOME="$WORK/data"
data="$XDG_DATA_HOME/walzenritt"
mkdir -p "$data/outbox" "$XDG_CONFIG_HOME/walzenritt"

# Two bot games, different by the passes they wait before playing.
for idle in 0 8; do
  mkdir -p "$WORK/rec$idle"
  "$REPLAY_TOOL" replayfile . "$WORK/rec$idle" "$idle" >"$WORK/rec$idle/summary.txt" 2>&1 ||
    fail "the bot's game was not recorded: $(cat "$WORK/rec$idle/summary.txt")"
done
first=$(ls "$WORK"/rec0/toptimelist.replays/*.wzr)
second=$(ls "$WORK"/rec8/toptimelist.replays/*.wzr)
cmp -s "$first" "$second" && fail "the two bot games are one"
cp "$WORK/rec0/toptimelist.ttt" "$WORK/"
cp -r "$WORK/rec0/toptimelist.replays" "$WORK/"
cp "$first" "$data/outbox/1766000000-0b0b0b0b~0~0.wzr"

# The board's database and a port, then the server away.
start_board
port=$BOARD_PORT
stop_board_server
echo "board = http://127.0.0.1:$port/" >"$XDG_CONFIG_HOME/walzenritt/settings.ini"

start_game
until_close title "$ASSETS/BMP_STARTUP.bmp" 0.03
kept=""
for _ in $(seq 1 100); do
  kept=$(ls "$data/outbox")
  case "$kept" in 1766000000-0b0b0b0b~1~*.wzr) break ;; esac
  sleep 0.1
done
case "$kept" in 1766000000-0b0b0b0b~1~*.wzr) ;; *) fail "the run was not kept after a failed try: '$kept'" ;; esac
[ "$(stat -c %a "$data/board.key")" = 600 ] || fail "the player key is not the player's alone"
grep -qE '^[0-9a-f]{64}$' "$data/board.key" || fail "the player key is not 64 hex digits"
grep -qf "$data/board.key" "$WORK/stderr.txt" && fail "the player key was printed"

# The board is back: the game's next try (30 s after the first) sends the run.
start_board_server "$port"
board=$(await_json "/api/v1/board?limit=10" '.rows | length == 1 and .[0].name == "BOT"' 60)
[ -z "$(ls "$data/outbox")" ] || fail "the run stayed in the outbox: $(ls "$data/outbox")"
echo "$board" | jq -e ".rows[0].rank == 1" >/dev/null || fail "the board: $board"

# The best-times screen: a game given up (F3), the local table, then W: the world's. The
# title waited more than 20 s for the board: its demo plays, and a key (Space) ends it.
world_view_after_a_game
key Escape
end_game 15

# The command line: the board as text, a second run sent by hand, the player gone.
"$GAME" --board >"$WORK/board.txt" 2>&1 || fail "--board: $(cat "$WORK/board.txt")"
grep -qE '^1 +BOT ' "$WORK/board.txt" || fail "--board: $(cat "$WORK/board.txt")"
grep -q '^you:' "$WORK/board.txt" && grep -A1 '^you:' "$WORK/board.txt" | grep -qE '^1 +BOT' ||
  fail "--board tells no own row: $(cat "$WORK/board.txt")"
"$GAME" --submit "$second" >"$WORK/submit.txt" 2>&1 || fail "--submit: $(cat "$WORK/submit.txt")"
id=$(sed -n 's/^202 .*"id": *"\([0-9a-f]*\)".*/\1/p' "$WORK/submit.txt")
[ -n "$id" ] || fail "--submit answered no new run: $(cat "$WORK/submit.txt")"
await_json "/api/v1/runs/$id" '.status == "verified"' 30 >/dev/null
"$GAME" --submit "$second" >"$WORK/again.txt" 2>&1 || fail "--submit again: $(cat "$WORK/again.txt")"
grep -q "^200 .*$id" "$WORK/again.txt" || fail "the same file again: $(cat "$WORK/again.txt")"
"$GAME" --submit "$WORK/toptimelist.ttt" >"$WORK/bad.txt" 2>&1 && fail "a table file was taken: $(cat "$WORK/bad.txt")"
grep -q '^400 ' "$WORK/bad.txt" || fail "a table file: $(cat "$WORK/bad.txt")"
"$GAME" --board-forget >"$WORK/forget.txt" 2>&1 || fail "--board-forget: $(cat "$WORK/forget.txt")"
[ -e "$data/board.key" ] && fail "the key stayed after --board-forget"
await_json "/api/v1/board?limit=10" '.rows | length == 0' 10 >/dev/null
echo "e2e board: ok"
