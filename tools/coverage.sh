#!/bin/sh
# Line coverage of the best-times code and the file device under the best-times tests:
# builds build/coverage with gcc's --coverage, runs the tests, prints gcov's figure per file.
# Usage: sh tools/coverage.sh [FILE...]   (default: besttimes/*.cpp platform/file_posix.cpp)
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
out=build/coverage
cmake -S . -B $out -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=--coverage \
  "-DCMAKE_EXE_LINKER_FLAGS=--coverage -Wl,--undefined=__gcov_dump" >/dev/null
cmake --build $out -j2 --target toptimelist_test >/dev/null
find $out -name '*.gcda' -delete
# Children that run as another user (the tests do so as root) write their counts too.
find $out -name '*.dir' -type d -exec chmod a+w {} +
(cd $out/besttimes && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software \
  ./toptimelist_test >/dev/null)
[ $# -gt 0 ] || set -- besttimes/toptimelist.cpp besttimes/toptimelist_file.cpp \
  besttimes/toptimelist_screen.cpp platform/file_posix.cpp
mkdir -p $out/gcov
for f in "$@"; do
  data=$(find "$root/$out" -name "$(basename "$f").gcda" | head -1)
  (cd $out/gcov && gcov "$data" 2>/dev/null | grep -A1 "^File '$root/$f'" | tail -1 | sed "s|^|$f: |")
done
echo "Lines never run: $out/gcov/<file>.gcov, marked #####"
