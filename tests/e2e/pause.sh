#!/bin/bash
# P pauses a game: the field stands still under "PAUSE"; P again lets it go on; Escape
# quits from a pause.
. "$(dirname "$0")/lib.sh"

start_playing
shot playing
key p 0.1
sleep 0.5
shot paused1
sleep 1.5
shot paused2
d=$(rmse "$WORK/paused1.png" "$WORK/paused2.png")
less_than "$d" 0.005 || fail "the field moved during the pause (rmse $d)"
# "PAUSE" in the middle, over what showed there before.
d=$(rmse "$WORK/playing.png" "$WORK/paused1.png" 120x46+340+277)
less_than 0.05 "$d" || fail "no PAUSE in the middle of the screen (rmse $d)"
key p 0.1
sleep 1
shot going
d=$(rmse "$WORK/paused2.png" "$WORK/going.png")
less_than 0.005 "$d" || fail "the game did not go on after P (rmse $d)"
key p 0.1
sleep 0.5
key Escape
end_game 12
echo "e2e pause: ok"
