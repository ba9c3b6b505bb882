#!/bin/sh
# Installs what is missing, builds the game and starts it in the folder this was run from,
# where the game keeps its best times. Options are passed on to the game.
set -e
repo=$(cd "$(dirname "$0")/.." && pwd)
(
  cd "$repo"
  sh tools/deps.sh
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DWALZENRITT_TESTS=OFF >/dev/null
  cmake --build build/release --target walzenritt -j"$(nproc)"
)
exec "$repo/build/release/walzenritt" "$@"
