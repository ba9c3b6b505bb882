#!/bin/bash
# Frame rate on; F3 to the best times; F2 to a new game; Escape; two games given up write
# no best-times file.
. "$(dirname "$0")/lib.sh"

# Black pixels in the frame-rate text's box (47..138 x 583..591)?
framerate_shown() {
  convert "$1" -crop 92x9+47+583 +repage -threshold 10% -negate -format '%[fx:mean]' info:
}

start_playing
xdotool keydown a keydown d keydown i
sleep 0.4
xdotool keyup i keyup d keyup a
sleep 0.5
shot framerate
less_than 0.05 "$(framerate_shown "$WORK/framerate.png")" || fail "no frame-rate text after A, D and I"

# Play past ten seconds, so that the clock has five characters.
sleep 9
shot longgame
read -r _ _ b_long <<<"$(mean_rgb "$WORK/longgame.png" 24x46+654+0)"
key F3
# The picture's title shows; the rows are drawn over the backdrop below it.
until_close besttimes "$ASSETS/BMP_TOPTIMELIST.bmp" 0.03 800x180+0+0

sleep 2
key F2
sleep 0.6
shot newgame
d=$(rmse "$WORK/newgame.png" "$WORK/besttimes.png")
less_than 0.1 "$d" || fail "F2 did not start a new game"
# The clock is back near 0.00: the cell of the tens digit is meadow again. Cars drive
# through that corner too, so the least blue of a few pictures counts.
b_new=255
for n in 1 2 3 4; do
  shot "clock$n"
  read -r _ _ b <<<"$(mean_rgb "$WORK/clock$n.png" 24x46+654+0)"
  [ "$b" -lt "$b_new" ] && b_new=$b
  sleep 0.4
done
[ "$b_new" -lt $((b_long - 15)) ] || fail "the clock did not start again (blue $b_long, then $b_new)"
less_than 0.05 "$(framerate_shown "$WORK/newgame.png")" || fail "the frame rate went away after a restart"

xdotool keydown Escape; sleep 0.3; xdotool keyup Escape
end_game 12
[ -e "$WORK/toptimelist.ttt" ] && fail "games given up wrote a best-times file"
echo "e2e flow: ok"
