#!/bin/bash
# The ways a session ends from outside all keep the best times: SIGHUP (a closed terminal)
# during play, SIGTERM on the best-times screen, and the X server going away (a logout).
# Each run starts from a damaged file (60 bytes of junk); the save mends it to 140 bytes
# whose rows all check, so a mended file proves that the save ran.
. "$(dirname "$0")/lib.sh"

f="$WORK/toptimelist.ttt"
damaged() { head -c 60 /dev/urandom >"$f"; }
# to_besttimes: from a damaged file, a game given up at once with F3: the best-times screen.
to_besttimes() {
  damaged
  start_playing
  key F3
  until_close besttimes "$ASSETS/BMP_TOPTIMELIST.bmp" 0.03 800x180+0+0
}
saved() {  # saved WHAT: the file was written whole by the save
  [ "$(stat -c %s "$f")" = 140 ] && rows_check "$f" || fail "$1: the best times were not saved"
}

# SIGHUP during play: the game ends the orderly way, through the end picture.
damaged
start_playing
kill -HUP "$GAME_PID"
until_close end-hup "$ASSETS/BMP_END.bmp" 0.03
end_game 15
saved "SIGHUP during play"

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
