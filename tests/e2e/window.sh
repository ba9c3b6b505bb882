#!/bin/bash
# Alt+Enter on the title: full screen becomes a window of the largest whole multiple of
# 800 x 600 whose outer size (the window manager's frame included) fits the screen, centred,
# with the picture in it, and back again; the Return of
# Alt+Enter never starts a game. A key press ends the end picture early.
. "$(dirname "$0")/lib.sh"

start_x
read -r sw sh <<<"$(echo "${E2E_SCREEN:-800x600}" | tr x ' ')"

geometry() {  # x y w h of the game's window as it is now ("- - - -" while it has none)
  local id
  id=$(game_window)
  [ -n "$id" ] || { echo "- - - -"; return; }
  xwininfo -id "$id" |
    awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END {print x, y, w, h}'
}
alt_enter() {
  xdotool keydown alt; sleep 0.1
  xdotool keydown Return; sleep 0.3
  xdotool keyup Return; sleep 0.1
  xdotool keyup alt
}
# await_size W H: the window takes that size within 30 s.
await_size() {
  for _ in $(seq 1 150); do
    read -r x y w h <<<"$(geometry)"
    [ "$w $h" = "$1 $2" ] && return 0
    sleep 0.2
  done
  fail "the window is ${w}x$h, not $1x$2"
}

# await_focus: the game's window has the keyboard (a window manager gives it a moment
# after the window appears or changes).
await_focus() {
  for _ in $(seq 1 150); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(game_window)" ] && return 0
    sleep 0.2
  done
  fail "the game's window does not get the keyboard"
}

# on_screen NAME PICTURE: waits (up to 30 s) until the full screen shows the picture fitted
# with its aspect kept, black beside it.
on_screen() {
  local fw fh fx fy d
  read -r fw fh fx fy <<<"$(awk -v w="$sw" -v h="$sh" 'BEGIN {
    fw = w; fh = int(w * 600 / 800); if (fh > h) { fh = h; fw = int(h * 800 / 600) }
    print fw, fh, int((w - fw) / 2), int((h - fh) / 2) }')"
  convert -size "${sw}x${sh}" xc:black \( "$2" -resize "${fw}x${fh}!" \) \
    -geometry "+$fx+$fy" -composite "$WORK/expected_$1.png"
  for _ in $(seq 1 120); do
    shot "$1"
    convert "$WORK/$1.png" -crop "${sw}x$sh+0+0" +repage "$WORK/$1.png"
    d=$(rmse "$WORK/$1.png" "$WORK/expected_$1.png")
    less_than "$d" 0.05 && return 0
    sleep 0.25
  done
  fail "$1: the screen does not show $(basename "$2") (rmse $d)"
}

start_game
await_size "$sw" "$sh"
await_focus
on_screen title "$ASSETS/BMP_STARTUP.bmp"

alt_enter
# The frame's left, right, top and bottom, once the window manager has framed the window
# (no window manager: none).
for _ in $(seq 1 50); do
  read -r w h <<<"$(geometry | cut -d' ' -f3,4)"
  [ "$w $h" != "$sw $sh" ] && break
  sleep 0.2
done
fl=0 fr=0 ft=0 fb=0
if [ -n "$E2E_WM" ]; then
  for _ in $(seq 1 50); do
    read -r fl fr ft fb <<<"$(xprop -id "$(game_window)" _NET_FRAME_EXTENTS |
      sed -n 's/.* = //p' | tr -d ,)"
    [ "${ft:-0}" -gt 0 ] && break
    sleep 0.2
  done
  [ "${ft:-0}" -gt 0 ] || fail "the window manager gave the window no frame"
fi
k=1
while [ $((800 * (k + 1) + fl + fr)) -le "$sw" ] && [ $((600 * (k + 1) + ft + fb)) -le "$sh" ]; do
  k=$((k + 1))
done
await_size $((800 * k)) $((600 * k))
# The outer rectangle is on the screen, centred (a pixel of rounding either way); the move
# may come a moment after the size.
for _ in $(seq 1 100); do
  read -r x y w h <<<"$(geometry)"
  ox=$((x - fl)) oy=$((y - ft)) ow=$((w + fl + fr)) oh=$((h + ft + fb))
  dx=$((2 * ox + ow - sw)) dy=$((2 * oy + oh - sh))
  [ "$ox" -ge 0 ] && [ "$oy" -ge 0 ] && [ $((ox + ow)) -le "$sw" ] && [ $((oy + oh)) -le "$sh" ] &&
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] && break
  sleep 0.2
done
[ "$ox" -ge 0 ] && [ "$oy" -ge 0 ] && [ $((ox + ow)) -le "$sw" ] && [ $((oy + oh)) -le "$sh" ] ||
  fail "the window with its frame ($ow x $oh at $ox,$oy) is not on the ${sw}x$sh screen"
[ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] || fail "the window is not centred ($ow x $oh at $ox,$oy)"
echo "window ${w}x$h at $x,$y, frame $fl $fr $ft $fb on ${sw}x$sh"
# In the window the title is the picture at a whole multiple: pure nearest pixel.
convert "$ASSETS/BMP_STARTUP.bmp" -filter point -resize "${w}x$h!" "$WORK/expected_window.png"
for _ in $(seq 1 60); do
  shot screen
  convert "$WORK/screen.png" -crop "${w}x$h+$x+$y" +repage "$WORK/window.png"
  d=$(rmse "$WORK/window.png" "$WORK/expected_window.png")
  less_than "$d" 0.03 && break
  sleep 0.5
done
less_than "$d" 0.03 || fail "the window does not show the title (rmse $d): a game started?"

await_focus
alt_enter
await_size "$sw" "$sh"
on_screen full_again "$ASSETS/BMP_STARTUP.bmp"

await_focus
key Escape
on_screen end "$ASSETS/BMP_END.bmp"
key space 0.2  # the end picture ends early
end_game 4
echo "e2e window ${sw}x$sh ${E2E_WM:-no window manager}: ok"
