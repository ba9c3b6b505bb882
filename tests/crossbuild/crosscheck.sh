#!/bin/bash
# One game, three builds, one result: each build (Linux, Windows under wine, the browser's
# WebAssembly under node) records a bot game of its own (after another number of idle passes,
# so the three are different games, each with a pause), and every file is verified by every
# build's walzenritt-verify; and the bot's same plan gives the same game (time, end state,
# passes) in all three. All nine verifications must say "verified" (the recorded time and end
# state reached): the same input and clock readings play the same game in every build.
#
#   crosscheck.sh LINUX_BUILD WINDOWS_BUILD WEB_BUILD
# Each build folder holds walzenritt-verify (.exe, .js) and tests/crossbuild/walzenritt_botgame
# (.exe, .js); WINEPREFIX is the Windows build's. Prints the table of the nine verifications.
set -u
linux=$(realpath "$1") windows=$(realpath "$2") web=$(realpath "$3")
work=$(mktemp -d /tmp/walzenritt-crossbuild-XXXXXX)
trap 'rm -rf "$work"' EXIT
builds="linux windows web"
declare -A idle=([linux]=0 [windows]=7 [web]=13)

# run BUILD TOOL ARGS...: the build's tool (walzenritt_botgame or walzenritt-verify) in the
# current folder.
run() {
  local build=$1 tool=$2
  shift 2
  [ "$tool" = walzenritt_botgame ] && tool=tests/crossbuild/$tool
  case $build in
    linux) "$linux/$tool" "$@" ;;
    windows) wine "$windows/$tool.exe" "$@" ;;
    web) node "$web/$tool.js" "$@" ;;
  esac
}

failed=0
for b in $builds; do
  mkdir -p "$work/rec-$b"
  start=$(date +%s)
  if ! (cd "$work/rec-$b" && run "$b" walzenritt_botgame record "../$b.wzr" "${idle[$b]}" 10 40) >"$work/rec-$b.txt" 2>&1; then
    echo "the $b build recorded no game:"
    cat "$work/rec-$b.txt"
    failed=1
    continue
  fi
  sed -i 's/\r$//' "$work/rec-$b.txt"
  echo "$b build recorded: $(sed -n 's/^recorded: *//p' "$work/rec-$b.txt") ($(($(date +%s) - start)) s)"
done
[ "$failed" = 0 ] || exit 1

# The same plan in every build (3 idle passes, no pause): the same game, to the same end.
same=""
for b in $builds; do
  mkdir -p "$work/same-$b"
  (cd "$work/same-$b" && run "$b" walzenritt_botgame record "../same-$b.wzr" 3) 2>&1 | tr -d '\r' >"$work/same-$b.txt"
  line=$(sed -n 's/^recorded: *//p' "$work/same-$b.txt")
  echo "the same plan in the $b build: $line"
  [ -z "$same" ] && same=$line
  [ -n "$line" ] && [ "$line" = "$same" ] || failed=1
done
[ "$failed" = 0 ] || { echo "the builds play the same plan differently"; exit 1; }

printf '\n%-22s' "file \\ verified by"
for v in $builds; do printf '%-24s' "$v"; done
printf '\n'
for f in $builds; do
  printf '%-22s' "$f.wzr"
  for v in $builds; do
    out="$work/verify-$f-$v.txt"
    (cd "$work" && run "$v" walzenritt-verify "$f.wzr") >"$out" 2>&1
    rc=$?
    sed -i 's/\r$//' "$out"  # Windows ends its lines with CR LF
    t=$(sed -n 's/^time_hundredths=//p' "$out")
    if [ "$rc" = 0 ] && grep -qx outcome=verified "$out" && [ -n "$t" ]; then
      printf '%-24s' "$((t / 100)).$(printf %02d $((t % 100))) s verified"
    else
      printf '%-24s' "FAILED"
      failed=1
      cp "$out" "$out.keep"
    fi
  done
  printf '\n'
done
# And a control: the Linux file with its last state changed (its check made again) is refused
# by all three as playing otherwise than recorded.
python3 - "$work/linux.wzr" "$work/forged.wzr" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[-12] ^= 1  # the low byte of the last state, before the 8 bytes of the check
h = 14695981039346656037
for b in b"Walzenritt replay, recorded by the game" + bytes(data[:-8]):
    h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
data[-8:] = h.to_bytes(8, "little")
open(sys.argv[2], "wb").write(data)
PY
printf '%-22s' "forged.wzr"
for v in $builds; do
  out="$work/verify-forged-$v.txt"
  (cd "$work" && run "$v" walzenritt-verify forged.wzr) >"$out" 2>&1
  rc=$?
  sed -i 's/\r$//' "$out"
  if [ "$rc" = 1 ] && grep -qx code=differs "$out"; then
    printf '%-24s' "refused (differs)"
  else
    printf '%-24s' "NOT REFUSED"
    failed=1
    cp "$out" "$out.keep"
  fi
done
printf '\n'
if [ "$failed" != 0 ]; then
  for k in "$work"/*.keep; do
    echo "--- $(basename "$k" .txt.keep):"
    cat "$k"
  done
  exit 1
fi
# The page's music, made in WebAssembly, against the Linux build's generated file.
if [ -n "$web" ] && [ -f "$web/tests/crossbuild/walzenritt_music_check.js" ]; then
  node "$web/tests/crossbuild/walzenritt_music_check.js" "$work/music.wav"
  if ! cmp -s "$work/music.wav" "$linux/generated/assets/WAV_MUSIC.wav"; then
    echo "crosscheck: the music the browser's page makes differs from the build's WAV_MUSIC" >&2
    exit 1
  fi
  echo "crosscheck: the page's music is the build's WAV_MUSIC, byte for byte"
fi
echo "crosscheck: the nine verifications agree"
