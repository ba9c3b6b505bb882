#!/bin/bash
# Closing the window mid-game (under a window manager) ends the program through the end
# picture; a damaged best-times file is survived and mended.
. "$(dirname "$0")/lib.sh"

# A damaged file: 60 bytes of junk, half a table.
head -c 60 /dev/urandom >"$WORK/toptimelist.ttt"
start_playing
"$XCLOSE" "$(game_window)" || fail "could not ask the window to close"
until_close end "$ASSETS/BMP_END.bmp" 0.03
end_game 12
f="$WORK/toptimelist.ttt"
[ "$(stat -c %s "$f")" = 140 ] || fail "the mended file is not 140 bytes"
rows_check "$f" || fail "the mended rows do not all check"
echo "e2e close: ok"
