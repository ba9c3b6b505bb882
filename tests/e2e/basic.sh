#!/bin/bash
# Title, a playing frame, Escape through the end picture.
. "$(dirname "$0")/lib.sh"

start_playing
shot playing
d=$(rmse "$WORK/playing.png" "$ASSETS/BMP_STARTUP.bmp")
less_than 0.1 "$d" || fail "Return did not leave the title (rmse $d)"
# The meadow between the tank and the cars is green.
read -r r g b <<<"$(mean_rgb "$WORK/playing.png" 60x60+20+300)"
[ "$g" -gt "$r" ] && [ "$g" -gt "$b" ] || fail "no meadow at the left edge ($r $g $b)"

xdotool keydown Escape; sleep 0.3
xdotool keyup Escape
until_close end "$ASSETS/BMP_END.bmp" 0.03
end_game 12
[ -e "$WORK/toptimelist.ttt" ] && fail "a game that entered no time wrote a best-times file"
echo "e2e basic: ok"
