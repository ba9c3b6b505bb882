#!/bin/bash
# Without any sound device (a driver named that finds none) the game starts, plays and
# ends as usual, silently, and says once on standard error that there is no sound.
. "$(dirname "$0")/lib.sh"

export SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=unix:/nonexistent/walzenritt-no-sound
start_playing
shot start
sleep 1.5
shot later
d=$(rmse "$WORK/start.png" "$WORK/later.png" 120x46+680+0)
less_than "$d" 0.01 && fail "the clock does not run without sound"
[ "$(grep -c "No sound device" "$WORK/stderr.txt")" = 1 ] || fail "no sound device was not said once"
grep -q "Fehler" "$WORK/stderr.txt" && fail "a start-up failure was reported"
key Escape
until_close end "$ASSETS/BMP_END.bmp" 0.03
end_game 12
echo "e2e nosound: ok"
