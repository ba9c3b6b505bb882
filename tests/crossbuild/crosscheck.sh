#!/bin/bash
# One game, three builds, one result: each build (Linux, Windows under wine, the browser's
# WebAssembly under node) records a bot game of its own (after another number of idle passes,
# so the three are different games, each with a pause), and every file is verified by every
# build. All nine verifications must say "verified" at the recorded time: the same input and
# clock readings play the same game, to the same end state, in every build.
#
#   crosscheck.sh LINUX_TOOL WINDOWS_TOOL WEB_TOOL
# The tools are walzenritt_botgame of each build (.exe, .js); WINEPREFIX is the Windows
# build's. Prints the table of the nine verifications.
set -u
linux=$(realpath "$1") windows=$(realpath "$2") web=$(realpath "$3")
work=$(mktemp -d /tmp/walzenritt-crossbuild-XXXXXX)
trap 'rm -rf "$work"' EXIT
builds="linux windows web"
declare -A idle=([linux]=0 [windows]=7 [web]=13)

# run BUILD ARGS...: the build's tool in the current folder.
run() {
  local build=$1
  shift
  case $build in
    linux) "$linux" "$@" ;;
    windows) wine "$windows" "$@" ;;
    web) node "$web" "$@" ;;
  esac
}

failed=0
for b in $builds; do
  mkdir -p "$work/rec-$b"
  start=$(date +%s)
  if ! (cd "$work/rec-$b" && run "$b" record "../$b.wzr" "${idle[$b]}" 10 40) >"$work/rec-$b.txt" 2>&1; then
    echo "the $b build recorded no game:"
    cat "$work/rec-$b.txt"
    failed=1
    continue
  fi
  echo "$b build recorded: $(sed -n 's/^recorded: *//p' "$work/rec-$b.txt") ($(($(date +%s) - start)) s)"
done
[ "$failed" = 0 ] || exit 1

printf '\n%-22s' "file \\ verified by"
for v in $builds; do printf '%-24s' "$v"; done
printf '\n'
for f in $builds; do
  printf '%-22s' "$f.wzr"
  for v in $builds; do
    out="$work/verify-$f-$v.txt"
    (cd "$work" && run "$v" verify "$f.wzr") >"$out" 2>&1
    rc=$?
    reached=$(sed -n 's/^time reached: *//p' "$out")
    recorded=$(sed -n 's/^recorded time: *//p' "$out")
    if [ "$rc" = 0 ] && grep -qx verified "$out" && [ -n "$reached" ] && [ "$reached" = "$recorded" ]; then
      printf '%-24s' "$reached verified"
    else
      printf '%-24s' "FAILED"
      failed=1
      cp "$out" "$out.keep"
    fi
  done
  printf '\n'
done
if [ "$failed" != 0 ]; then
  for k in "$work"/*.keep; do
    echo "--- $(basename "$k" .txt.keep):"
    cat "$k"
  done
  exit 1
fi
echo "crosscheck: the nine verifications agree"
