#!/bin/bash
# Without any sound device (a driver named that finds none) the game starts, plays and
# ends as usual, silently, and says once on standard error that there is no sound; its
# tries to find one after that print nothing.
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

# Through ALSA on a machine without a sound card: ALSA's library complains at the first try
# (before the game's own message), never at the tries after it, one every two seconds of
# play. (A machine with a card opens it and skips this.)
export SDL_AUDIODRIVER=alsa
start_playing
sleep 10
if grep -q "No sound device" "$WORK/stderr.txt"; then
  after=$(sed -n '/No sound device/,$p' "$WORK/stderr.txt" | grep -c '^ALSA lib')
  [ "$after" = 0 ] || fail "ALSA told $after lines after the first try"
else
  echo "nosound: ALSA found a sound card; the quiet tries are not checked"
fi
key Escape
until_close end_alsa "$ASSETS/BMP_END.bmp" 0.03
end_game 12
echo "e2e nosound: ok"
