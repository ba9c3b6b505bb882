#!/bin/bash
# Closing the window mid-game (under a window manager) ends the program through the end
# picture; a damaged best-times file is survived and, as no time was entered, left as it was.
. "$(dirname "$0")/lib.sh"

# A damaged file: 60 bytes of junk, half a table.
head -c 60 /dev/urandom >"$WORK/toptimelist.ttt"
cp "$WORK/toptimelist.ttt" "$WORK/damaged.before"
start_playing
"$XCLOSE" "$(game_window)" || fail "could not ask the window to close"
until_close end "$ASSETS/BMP_END.bmp" 0.03
end_game 12
f="$WORK/toptimelist.ttt"
cmp -s "$f" "$WORK/damaged.before" || fail "the damaged file was written"
echo "e2e close: ok"
