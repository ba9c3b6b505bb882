#!/bin/bash
# F12 keeps the picture on screen as an 800 x 600 PNG in the pictures folder that
# user-dirs.dirs names, equal to a screenshot of the 800 x 600 screen, on the title, in a
# paused game and on the end picture (which F12 does not end); a second file of the same
# second gets a new name; the game goes on and ends as always.
. "$(dirname "$0")/lib.sh"

export HOME="$WORK/home"
unset XDG_CONFIG_HOME XDG_PICTURES_DIR XDG_DATA_HOME
mkdir -p "$HOME/.config" "$HOME/Bilder der Spiele"
printf '# the desktop'"'"'s folders\nXDG_PICTURES_DIR="$HOME/Bilder der Spiele"\n' >"$HOME/.config/user-dirs.dirs"
PICTURES="$HOME/Bilder der Spiele"

# screenshot NAME COUNT: F12 and a screenshot of the screen right after it (nothing moves on
# it), then waits until the folder holds COUNT files; the newest is compared with that
# screenshot pixel by pixel.
screenshot() {
  key F12 0.1
  shot "$1"
  for _ in $(seq 1 100); do
    [ "$(ls "$PICTURES" | wc -l)" -ge "$2" ] && break
    sleep 0.1
  done
  [ "$(ls "$PICTURES" | wc -l)" -eq "$2" ] || fail "$1: F12 made $(ls "$PICTURES" | wc -l) files, not $2"
  local file
  file="$PICTURES/$(ls -t "$PICTURES" | head -1)"
  cp "$file" "$WORK/$1-f12.png"
  [ "$(identify -format '%w %h %m' "$file")" = "800 600 PNG" ] ||
    fail "$1: $(basename "$file") is $(identify -format '%w x %h %m' "$file")"
  local ae
  ae=$(compare -metric AE "$file" "$WORK/$1.png" null: 2>&1)
  [ "$ae" = 0 ] || fail "$1: $(basename "$file") differs from the screen in $ae pixels"
}

start_game
until_close title "$ASSETS/BMP_STARTUP.bmp" 0.03
screenshot title 1
ls "$PICTURES" | grep -Eq '^walzenritt-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.png$' ||
  fail "the file's name is $(ls "$PICTURES")"
# A game runs (the title has gone), then P pauses it: the picture stands still.
key Return
for n in $(seq 1 100); do
  shot "playing$n"
  d=$(rmse "$WORK/playing$n.png" "$ASSETS/BMP_STARTUP.bmp")
  less_than 0.1 "$d" && break
  sleep 0.1
done
less_than 0.1 "$d" || fail "Return started no game (rmse to the title $d)"
key p 0.1
still=""
for n in $(seq 1 100); do
  shot "pause$n"
  if [ "$n" -gt 1 ] && [ "$(compare -metric AE "$WORK/pause$n.png" "$WORK/pause$((n - 1)).png" null: 2>&1)" = 0 ]; then
    still=$n
    break
  fi
  sleep 0.2
done
[ -n "$still" ] || fail "the picture does not stand still after P"
screenshot paused 2
key F12 0.1  # a second of the same picture: another name, the first file stays
screenshot paused_again 4
[ "$(md5sum "$PICTURES"/* | awk '{print $1}' | sort | uniq -d | wc -l)" -ge 1 ] ||
  fail "the same picture twice gave no two equal files"
key Escape
until_close end "$ASSETS/BMP_END.bmp" 0.03
# The screen right after F12 still shows the end picture: F12 does not end it (checked at
# once, since the picture ends by itself after seven seconds).
screenshot end 5
d=$(rmse "$WORK/end.png" "$ASSETS/BMP_END.bmp")
less_than "$d" 0.03 || fail "F12 ended the end picture"
end_game 12
[ "$(grep -c '^Screenshot saved: ' "$WORK/stderr.txt")" = 5 ] || fail "not five lines 'Screenshot saved'"
echo "e2e screenshot: ok"
