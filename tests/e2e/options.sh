#!/bin/bash
# The command line and the settings file as a player meets them, before any window: each
# wrong use of an option is told in one clear line with exit code 2 and writes nothing; a
# settings file full of lines the game cannot take is told in 20 lines and a count; the
# file's bytes reach the terminal escaped; what is no regular file in its place is refused
# by name, without hanging. (No display: the game then ends with its display message.)
. "$(dirname "$0")/lib.sh"

unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
cd "$WORK" || fail "no work folder"

# run NAME ARGS...: the game with ARGS, standard error into $WORK/NAME.txt, its exit code in $code.
run() {
  local name=$1
  shift
  timeout 30 "$GAME" "$@" >"$WORK/$name.out" 2>"$WORK/$name.txt"
  code=$?
  [ "$code" = 124 ] && fail "$name: the game hung ($*)"
  return 0
}

# The options' table: arguments, exit code, what standard error says.
ls / >"$WORK/root-before"
while IFS='|' read -r name code_wanted said args; do
  eval "set -- $args"
  run "$name" "$@"
  [ "$code" = "$code_wanted" ] || fail "$name: exit code $code, not $code_wanted: $(cat "$WORK/$name.txt")"
  grep -qF -- "$said" "$WORK/$name.txt" || fail "$name: not told \"$said\": $(cat "$WORK/$name.txt")"
  grep -q "unknown option" "$WORK/$name.txt" && fail "$name: an option was called unknown: $(cat "$WORK/$name.txt")"
done <<'TABLE'
export_empty_dir|2|the folder DIR is empty|--export-replay 1 ""
export_no_values|2|--export-replay needs a row N (1 to 5) and a folder DIR|--export-replay
export_no_dir|2|--export-replay needs a row N (1 to 5) and a folder DIR|--export-replay 1
export_huge_row|2|"99999999999" is no row of the best times (1 to 5)|--export-replay 99999999999 .
export_row_0|2|"0" is no row of the best times (1 to 5)|--export-replay 0 .
export_row_6|2|"6" is no row of the best times (1 to 5)|--export-replay 6 .
export_row_word|2|"one" is no row of the best times (1 to 5)|--export-replay one .
export_row_sign|2|"+1" is no row of the best times (1 to 5)|--export-replay +1 .
play_no_file|2|--play needs a replay FILE|--play
verify_empty_file|2|--verify needs a replay FILE|--verify ""
TABLE
ls / >"$WORK/root-after"
cmp -s "$WORK/root-before" "$WORK/root-after" || fail "something was written into /: $(diff "$WORK/root-before" "$WORK/root-after")"
grep -q "1215752191" "$WORK/export_huge_row.txt" && fail "the row was wrapped: $(cat "$WORK/export_huge_row.txt")"

# The settings file. Each run ends at the missing display, after the file was read.
settings="$XDG_CONFIG_HOME/walzenritt/settings.ini"
mkdir -p "$(dirname "$settings")"
told() { grep -c "^Walzenritt: settings file" "$WORK/$1.txt"; }

# 100,000 names no setting has: 20 lines and one saying how many more.
seq 1 100000 | sed 's/^/u/; s/$/=1/' >"$settings"  # 789 KB
run flood
[ "$(told flood)" = 21 ] || fail "flood: $(told flood) lines told, not 21"
grep -q "99980 more messages were not shown" "$WORK/flood.txt" || fail "flood: the count is not told: $(tail -2 "$WORK/flood.txt")"
[ "$(wc -c <"$WORK/flood.txt")" -lt 8000 ] || fail "flood: $(wc -c <"$WORK/flood.txt") bytes on standard error"
grep -q "DDraw Fehler" "$WORK/flood.txt" || fail "flood: the game did not go on to the display"

# Escape sequences, a NUL, bytes beyond ASCII and a long line: escaped, cut, never raw.
{
  printf 'scaling = \033]0;owned\007\033[2J\r\n'
  printf 'key_fire = Sp\000ace\n'
  printf 'm\303\274sic = 1\n'
  printf 'key_pause = %s\n' "$(head -c 5000 /dev/zero | tr '\0' x)"
} >"$settings"
run bytes
[ "$(told bytes)" = 4 ] || fail "bytes: $(told bytes) lines told, not 4: $(cat -v "$WORK/bytes.txt")"
LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f-\xff]' "$WORK/bytes.txt" && fail "bytes: raw bytes reached standard error: $(cat -v "$WORK/bytes.txt")"
grep -qF '"\x1B]0;owned\x07\x1B[2J"' "$WORK/bytes.txt" || fail "bytes: the escape sequence: $(cat -v "$WORK/bytes.txt")"
grep -qF 'SDL knows no key named "Sp\x00ace"; the default, Space, is used' "$WORK/bytes.txt" ||
  fail "bytes: the NUL cut the message: $(cat -v "$WORK/bytes.txt")"
grep -qF 'm\xC3\xBCsic: no setting has this name' "$WORK/bytes.txt" || fail "bytes: $(cat -v "$WORK/bytes.txt")"
grep -qF '... (5000 bytes)"' "$WORK/bytes.txt" || fail "bytes: the long value was not cut: $(cat -v "$WORK/bytes.txt")"

# long_file: a comment of almost 1 MB, then a line that ends past 1 MB.
long_file() {
  { head -c 1048570 /dev/zero | tr '\0' '#'; printf '\nbogus_setting = 1\n'; } >"$settings"
}
# What is no regular file is refused by name; a file longer than 1 MB is refused whole (its
# cut last line is never taken).
while IFS='|' read -r name make said; do
  rm -rf "$settings"
  eval "$make"
  run "$name"
  grep -qF "cannot read the settings file $settings ($said); the defaults are used." "$WORK/$name.txt" ||
    fail "$name: $(cat "$WORK/$name.txt")"
done <<'TABLE'
fifo|mkfifo "$settings"|it is a FIFO, not a file
device|ln -s /dev/zero "$settings"|it is a device, not a file
folder|mkdir "$settings"|it is a folder, not a file
long|long_file|it is longer than 1 MB, which no settings file is
TABLE
grep -q "bogus_setting" "$WORK/long.txt" && fail "long: the line past 1 MB was read"
echo "e2e options: ok"
