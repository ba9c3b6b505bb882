#!/bin/bash
# The installed game, started as its menu entry starts it (the entry's Exec line, from the
# player's home folder), shows its window with the icon and the class the entry names, and
# keeps its best times in the player's data folder, made on the way (a game that entered no
# time writes no file there).
. "$SRC/tests/e2e/lib.sh"

id=io.github.walzenritt.Walzenritt
DESTDIR="$WORK/root" cmake --install "$BUILD" --prefix /usr >"$WORK/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$WORK/install.log")"
desktop="$WORK/root/usr/share/applications/$id.desktop"
read -r -a argv <<<"$(sed -n 's/^Exec=//p' "$desktop")"
[ "${argv[0]}" = /usr/bin/walzenritt ] || fail "the entry starts ${argv[0]}"
argv[0]="$WORK/root${argv[0]}"

export HOME="$WORK/home"
unset XDG_DATA_HOME
mkdir -p "$HOME"
GAME_DIR="$HOME"
start_game "${argv[@]}"
until_close title "$ASSETS/BMP_STARTUP.bmp" 0.03

w=$(game_window)
xprop -id "$w" WM_CLASS | grep -qF "\"$(sed -n 's/^StartupWMClass=//p' "$desktop")\"" ||
  fail "the window's class is not the entry's: $(xprop -id "$w" WM_CLASS)"
icon=$(xprop -id "$w" -notype 32c _NET_WM_ICON | sed -n 's/^_NET_WM_ICON = \([0-9]*\), \([0-9]*\),.*/\1x\2/p')
[ "$icon" = 64x64 ] || fail "the window icon is '$icon', not 64x64"

key Escape
until_close end "$ASSETS/BMP_END.bmp" 0.03
end_game 15
data="$HOME/.local/share/walzenritt"
[ -d "$data" ] || fail "no data folder $data"
[ "$(stat -c %a "$data")" = 700 ] || fail "$data is not the player's alone"
[ ! -e "$HOME/toptimelist.ttt" ] || fail "the best times landed in the folder the game was started in"
echo "e2e installed game: ok"
