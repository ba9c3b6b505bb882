#!/bin/bash
# Things in the best-times file's place that the game must neither hang on nor write:
# a FIFO, a link to nowhere, a link to another user's file. Each time the game reaches
# the title, says on Escape why the best times were not saved (the player clicks the
# box's OK), shows the end picture, ends with exit code 0, and has written nothing.
. "$(dirname "$0")/lib.sh"

f="$WORK/toptimelist.ttt"

# dismiss_box WHAT: waits for the "not saved" message, then clicks OK in its box, as a
# player would. The box is a top-level window of its own named "Walzenritt" without a class.
dismiss_box() {
  local geometry="" w h x y
  for _ in $(seq 1 100); do
    geometry=$(xwininfo -root -tree 2>/dev/null | sed -n 's/.*"Walzenritt": ()  *\([0-9x+-]*\).*/\1/p' | head -1)
    [ -n "$geometry" ] && break
    sleep 0.2
  done
  [ -n "$geometry" ] || fail "$1: no message box"
  grep -q "Best times not saved" "$WORK/stderr.txt" || fail "$1: the player was not told on standard error"
  IFS='x+' read -r w h x y <<<"$geometry"
  # The OK button sits centred at the bottom of the box.
  xdotool mousemove $((x + w / 2)) $((y + h - 28)) click 1
}

run_case() {  # run_case WHAT: the file's place is prepared
  start_game
  until_close "title-$1" "$ASSETS/BMP_STARTUP.bmp" 0.03
  key Escape
  dismiss_box "$1"
  until_close "end-$1" "$ASSETS/BMP_END.bmp" 0.03
  end_game 15
}

mkfifo "$f"
run_case fifo
[ -p "$f" ] || fail "fifo: the FIFO was replaced"
rm -f "$f"

ln -s "$WORK/nowhere.ttt" "$f"
run_case dangling
[ -e "$WORK/nowhere.ttt" ] && fail "dangling: the link's target was created"
rm -f "$f"

if [ "$(id -u)" = 0 ]; then
  # Another user's file, open for anybody to write: only the game's own rule keeps it.
  head -c 150 /dev/urandom >"$WORK/other.ttt"
  chown 65534:65534 "$WORK/other.ttt"
  chmod 0666 "$WORK/other.ttt"
  cp "$WORK/other.ttt" "$WORK/other.before"
  ln -s "$WORK/other.ttt" "$f"
  run_case other-user
  cmp -s "$WORK/other.ttt" "$WORK/other.before" || fail "other-user: another user's file was written"
else
  echo "other-user: skipped (making another user's file needs root)"
fi
echo "e2e oddfiles: ok"
