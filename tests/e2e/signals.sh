#!/bin/bash
# The ways a session ends from outside all keep the best times and end the game at once:
# SIGHUP (a closed terminal) during play, SIGTERM in the name entry, SIGINT with a FIFO in
# the file's place, and the X server going away (a logout).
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

# gone_within WHAT SECONDS: the game ends by itself, exit code 0, and how long it took
# from now is told (a signal ends the game within a second on a quiet machine; the limit
# here leaves room for a busy one).
gone_within() {
  local t0 t1 ms
  t0=$(date +%s%N)
  end_game "$2"
  t1=$(date +%s%N)
  ms=$(( (t1 - t0) / 1000000 ))
  echo "$1: the game was gone $ms ms after the signal"
  grep -q "Best times not saved" "$WORK/stderr.txt" && [ -z "$3" ] && fail "$1: the save failed"
  return 0
}

# SIGHUP during play: the game ends at once, without the end picture or a box, and writes
# nothing, as it entered nothing.
slow_rows
start_playing
kill -HUP "$GAME_PID"
gone_within "SIGHUP during play" 5
cmp -s "$f" "$WORK/before.ttt" || fail "SIGHUP during play: the file was written"

# SIGTERM in the name entry, two letters typed: the row is saved as it stands.
to_besttimes
sleep 0.5
key a 0.15
sleep 0.5
key b 0.15
sleep 1
kill -TERM "$GAME_PID"
gone_within "SIGTERM in the name entry" 5
saved "SIGTERM in the name entry"
[ "$(head -c 2 "$f")" = AB ] || fail "SIGTERM in the name entry: the typed name was not saved"

# SIGINT in the name entry with a FIFO put in the file's place meanwhile: the save fails,
# which is said on standard error only, and the game still ends at once.
to_besttimes
rm -f "$f"
mkfifo "$f"
kill -INT "$GAME_PID"
gone_within "SIGINT with a FIFO in the file's place" 5 failing
[ -p "$f" ] || fail "SIGINT with a FIFO: the FIFO was replaced"
grep -q "Best times not saved" "$WORK/stderr.txt" || fail "SIGINT with a FIFO: the failure was not told"
rm -f "$f"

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
