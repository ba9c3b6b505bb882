#!/bin/bash
# The settings file: fire bound to F fires on F and no more on Space; a bad line is told once
# on standard error and its default (Space) fires; with pause_when_away off the clock runs on
# while another window has the keyboard. The window is remembered at quit and restored at
# start; a damaged state file is left aside.
. "$(dirname "$0")/lib.sh"

start_x
settings="$XDG_CONFIG_HOME/walzenritt/settings.ini"
state="$XDG_STATE_HOME/walzenritt/window"
mkdir -p "$(dirname "$settings")" "$(dirname "$state")"

# shells NAME KEY: holds KEY for 2.5 s while taking screenshots; prints how many of them show
# a shot: the tank stands where a game starts, its turret to the right, and a shell (pure
# black pixels; nothing else on the field is) crosses the strip to the right of it, or a car
# it hit there explodes (fire's orange; only a shot makes it). A car that happens to stand in
# the line of fire stops the first shell within a picture or two.
shells() {
  local n=0 black fire
  xdotool keydown "$2"
  for i in $(seq 1 8); do
    shot "$1_$i"
    black=$(convert "$WORK/$1_$i.png" -crop 520x20+280+158 +repage -fx 'r==0&&g==0&&b==0?1:0' \
      -format '%[fx:round(mean*w*h)]' info:)
    fire=$(convert "$WORK/$1_$i.png" -crop 520x20+280+158 +repage \
      -fx 'r>0.8&&g>0.3&&g<0.75&&b<0.3?1:0' -format '%[fx:round(mean*w*h)]' info:)
    { [ "$black" -ge 8 ] || [ "$fire" -ge 20 ]; } && n=$((n + 1))
    sleep 0.2
  done
  xdotool keyup "$2"
  echo "$n"
}

# window_size: the game's window's width and height into w and h.
window_size() {
  read -r w h <<<"$(xwininfo -id "$(game_window)" | awk '/Width/{w=$2} /Height/{h=$2} END {print w, h}')"
}

clock() { shot "$1"; convert "$WORK/$1.png" -crop 130x50+670+0 +repage "$WORK/$1_clock.png"; }

cat >"$settings" <<EOF
# fire on F; the game runs on while the player is away
key_fire = F
pause_when_away = off
EOF
start_playing
n=$(shells space space)
[ "$n" = 0 ] || fail "Space fired although fire is bound to F ($n pictures with a shell)"
n=$(shells f f)
[ "$n" -ge 2 ] || fail "F did not fire ($n pictures with a shell)"
[ -s "$WORK/stderr.txt" ] && fail "a good settings file gave messages: $(cat "$WORK/stderr.txt")"
# The keyboard to the root window: the game is away, and does not pause.
xdotool windowfocus "$(xwininfo -root | awk '/Window id/{print $4}')"
sleep 0.5
clock away1
sleep 1.5
clock away2
d=$(rmse "$WORK/away1_clock.png" "$WORK/away2_clock.png")
less_than 0.02 "$d" || fail "the clock stood still while the player was away (rmse $d)"
xdotool windowfocus "$(game_window)"
sleep 0.5
key Escape
end_game 12
grep -q "mode=fullscreen" "$state" || fail "the full screen was not remembered: $(cat "$state")"

# A bad line: told once, naming its line and setting; Space fires as it always did.
cat >"$settings" <<EOF
music_volume = 80

key_fire = Spacebar
EOF
start_playing
want='settings.ini, line 3, key_fire: SDL knows no key named "Spacebar"; the default, Space, is used.'
[ "$(grep -cF "$want" "$WORK/stderr.txt")" = 1 ] || fail "the bad line was not told once as: $want"
[ "$(wc -l <"$WORK/stderr.txt")" = 1 ] || fail "more than the one message: $(cat "$WORK/stderr.txt")"
n=$(shells bad space)
[ "$n" -ge 2 ] || fail "Space (the default) did not fire ($n pictures with a shell)"
key Escape
end_game 12

# The window: a remembered window of 640 x 480 opens as such and is remembered again; Alt+Enter
# makes it full screen, and that is remembered.
rm "$settings"
printf 'mode=window\nsize=640x480\n' >"$state"
start_game
sleep 1
window_size
[ "$w x $h" = "640 x 480" ] || fail "the remembered window opened as ${w}x$h"
key Escape
end_game 12
grep -q "mode=window" "$state" && grep -q "size=640x480" "$state" || fail "the window was not remembered: $(cat "$state")"
start_game
sleep 1
xdotool keydown alt; sleep 0.1; xdotool keydown Return; sleep 0.3; xdotool keyup Return; sleep 0.1; xdotool keyup alt
sleep 1
key Escape
end_game 12
grep -q "mode=fullscreen" "$state" && grep -q "size=640x480" "$state" || fail "full screen was not remembered: $(cat "$state")"
# A damaged state file: the game starts full screen as ever, and writes a good one.
printf 'mode=win\x01dow\nsize=64' >"$state"
start_game
sleep 1
window_size
[ "$w x $h" = "800 x 600" ] || fail "with a damaged state file the window is ${w}x$h"
key Escape
end_game 12
grep -q "mode=fullscreen" "$state" || fail "no good state file after a damaged one: $(cat "$state")"
echo "e2e settings: ok"
