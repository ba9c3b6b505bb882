#!/bin/sh
# Installs what is missing, builds the game and starts it.
set -e
cd "$(dirname "$0")/.."
sh tools/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DWALZENRITT_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
exec ./build/release/walzenritt
