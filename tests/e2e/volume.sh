#!/bin/bash
# The volumes of the settings file and M, heard through SDL's disk audio driver (the mix as
# it leaves the game, written to a file in real time): a game played with the music at 0
# is silent until the tank fires, and silent altogether with the effects at 0 too; M in
# play mutes the music, so a game with M pressed early is mostly silent where the same game
# without it plays music throughout.
. "$(dirname "$0")/lib.sh"

start_x
settings="$XDG_CONFIG_HOME/walzenritt/settings.ini"
mkdir -p "$(dirname "$settings")"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=20

# sound NAME SETTINGS KEYS...: a game played with SETTINGS: Return, a second, then each of
# KEYS held 0.2 s with a second after it, then Escape; prints how many of the mix's bytes
# (silence is zero bytes, whatever the sample format) were not zero.
sound() {
  local name=$1 k
  printf '%s\n' "$2" >"$settings"
  shift 2
  export SDL_DISKAUDIOFILE="$WORK/$name.raw"
  start_playing
  sleep 1
  for k in "$@"; do
    key "$k" 0.2
    sleep 1
  done
  key Escape
  end_game 15
  tr -d '\0' <"$SDL_DISKAUDIOFILE" | wc -c
}

all=$(sound plain "" space space)
quiet=$(sound nomusic "music_volume = 0" space space)
none=$(sound silent "$(printf 'music_volume = 0\neffects_volume = 0')" space space)
muted=$(sound muted "" m space)
echo "bytes of sound: plain $all, no music $quiet, nothing $none, M pressed $muted"
[ "$all" -gt 100000 ] || fail "a plain game made almost no sound ($all bytes)"
[ "$none" = 0 ] || fail "with both volumes at 0 the game made sound ($none bytes)"
[ "$quiet" -gt 0 ] || fail "with the music at 0 the shells made no sound"
less_than "$quiet" "$((all / 2))" || fail "the music at 0 left most of the sound ($quiet of $all bytes)"
less_than "$muted" "$((all / 2))" || fail "M did not mute the music ($muted of $all bytes)"
echo "e2e volume: ok"
