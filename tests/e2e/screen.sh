#!/bin/bash
# Full screen on a screen of any size, with or without a window manager: the window
# covers the screen and the whole 800 x 600 picture is on it, fitted with its aspect kept
# and black bars beside it, the clock's corner included.
. "$(dirname "$0")/lib.sh"

start_x
read -r sw sh <<<"$(echo "${E2E_SCREEN:-800x600}" | tr x ' ')"
# Where the picture goes: the largest 4:3 rectangle, centred.
read -r fw fh fx fy <<<"$(awk -v w="$sw" -v h="$sh" 'BEGIN {
  fw = w; fh = int(w * 600 / 800); if (fh > h) { fh = h; fw = int(h * 800 / 600) }
  print fw, fh, int((w - fw) / 2), int((h - fh) / 2) }')"

start_game
# expected NAME PICTURE: the picture scaled to the fitted rectangle on a black screen.
expected() {
  convert -size "${sw}x${sh}" xc:black \( "$2" -resize "${fw}x${fh}!" \) \
    -geometry "+$fx+$fy" -composite "$WORK/expected_$1.png"
}
# The title, whole.
expected title "$ASSETS/BMP_STARTUP.bmp"
until_close title "$WORK/expected_title.png" 0.05

# Sharp at any factor: the title's hard edges, found in the 800 x 600 picture, are at most
# one screen pixel soft on the screen (nearest pixel to a whole multiple, then linear down).
convert "$ASSETS/BMP_STARTUP.bmp" "$WORK/title_picture.ppm"
convert "$WORK/title.png" "$WORK/title_screen.ppm"
edges=$("$EDGEWIDTH" "$WORK/title_picture.ppm" "$WORK/title_screen.ppm" "$fx" "$fy" "$fw" "$fh") ||
  fail "no hard edges of the title found on the screen"
echo "title's hard edges at ${sw}x$sh: $edges"
less_than 0.85 "${edges##* }" || fail "too many soft edges: $edges"

id=$(game_window)
[ -n "$id" ] || fail "the game's window is not shown"
read -r wx wy ww wh <<<"$(xwininfo -id "$id" |
  awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END {print x, y, w, h}')"
[ "$wx $wy $ww $wh" = "0 0 $sw $sh" ] || fail "the window is at $wx,$wy ${ww}x$wh, not over the screen"

# The bars, if any, are black.
if [ "$fx" -gt 0 ]; then
  for g in "${fx}x${sh}+0+0" "${fx}x${sh}+$((fx + fw))+0"; do
    [ "$(mean_rgb "$WORK/title.png" "$g")" = "0 0 0" ] || fail "the bar $g is not black"
  done
fi

key Return
sleep 1.5
shot playing
# The clock's corner (game pixels 700..800 x 0..46): light blue digits over the meadow.
cx=$((fx + fw * 700 / 800)); cw=$((fw * 100 / 800)); ch=$((fh * 46 / 600))
digits=$(convert "$WORK/playing.png" -crop "${cw}x${ch}+$cx+$fy" +repage \
  -fx '(b > 0.6 && b > g) ? 1 : 0' -format '%[fx:mean]' info:)
less_than 0.02 "$digits" || fail "no clock in the top right corner (blue share $digits)"
# The picture's far corners are the meadow, not cut off.
for g in "20x20+$((fx + fw - 20))+$((fy + fh - 20))" "20x20+$((fx + fw - 20))+$((fy + 60))" \
  "20x20+$fx+$((fy + fh - 20))"; do
  read -r r gr b <<<"$(mean_rgb "$WORK/playing.png" "$g")"
  [ "$gr" -gt "$r" ] && [ "$gr" -gt "$b" ] || fail "no meadow at $g ($r $gr $b)"
done

expected end "$ASSETS/BMP_END.bmp"
key Escape
until_close end "$WORK/expected_end.png" 0.05
end_game 12
echo "e2e screen ${sw}x$sh ${E2E_WM:-no window manager}: ok"
