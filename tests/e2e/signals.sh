#!/bin/bash
# The ways a session ends from outside all keep the best times: SIGHUP (a closed terminal)
# during play, SIGTERM on the best-times screen, and the X server going away (a logout).
# Each run starts from a file of five rows slower than any game, so that even a game given
# up with F3 enters a row (at the top): a file with that row proves that the save ran. A
# game ended before it entered anything leaves the file as it was.
. "$(dirname "$0")/lib.sh"

f="$WORK/toptimelist.ttt"
slow_rows() {  # five empty names, times 2147483647 with their check words
  { head -c 100 /dev/zero
    for _ in 1 2 3 4 5; do printf '\377\377\377\177'; done
    for _ in 1 2 3 4 5; do printf '\352\303\027\332'; done; } >"$f"
  cp "$f" "$WORK/before.ttt"
}
# to_besttimes: a game given up at once with F3 enters its row: the best-times screen.
to_besttimes() {
  slow_rows
  start_playing
  key F3
  until_close besttimes "$ASSETS/BMP_TOPTIMELIST.bmp" 0.03 800x180+0+0
}
saved() {  # saved WHAT: the file holds the row of the game given up, and every row checks
  [ "$(od -An -t d4 -j 100 -N 4 "$f" | tr -d ' ')" = 99999900 ] && rows_check "$f" ||
    fail "$1: the best times were not saved"
}

# SIGHUP during play: the game ends the orderly way, through the end picture, and writes
# nothing, as it entered nothing.
slow_rows
start_playing
kill -HUP "$GAME_PID"
until_close end-hup "$ASSETS/BMP_END.bmp" 0.03
end_game 15
cmp -s "$f" "$WORK/before.ttt" || fail "SIGHUP during play: the file was written"

# SIGTERM on the best-times screen.
to_besttimes
kill -TERM "$GAME_PID"
until_close end-term "$ASSETS/BMP_END.bmp" 0.03
end_game 15
saved "SIGTERM on the best-times screen"

# The X server goes away on the best-times screen: the game saves, says why it ends and
# ends with exit code 1, without waiting for a display that will not come back.
to_besttimes
kill -KILL "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null
XVFB_PID=""
end_game 15 1
saved "lost display"
grep -q "connection to the display is lost" "$WORK/stderr.txt" || fail "the lost display was not told"
echo "e2e signals: ok"
