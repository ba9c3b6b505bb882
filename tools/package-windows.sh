#!/bin/sh
# Builds the Windows zip on Debian: walzenritt-<version>-windows-x64.zip in build/, holding
# a folder with walzenritt.exe (static: it needs no DLL besides Windows' own), README.txt,
# settings.ini.example and LICENSE.txt. Installs what is missing, builds SDL2 for Windows once (cached).
# Nothing here runs under wine: the asset generator is built for this machine and runs here.
# WALZENRITT_ZIP_BUILD names another build folder (tools/test_windows.sh uses one of its own).
set -e
cd "$(dirname "$0")/.."
sh tools/deps.sh windows
sdl=$(sh tools/sdl2_build.sh windows)
build=${WALZENRITT_ZIP_BUILD:-build/windows-zip}
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DWALZENRITT_TESTS=OFF -DSDL2_DIR="$sdl/lib/cmake/SDL2" >/dev/null
cmake --build "$build" -j2 --target walzenritt
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
exe="$build/walzenritt.exe"

# Only Windows' own DLLs may be imported.
system_dlls="advapi32 bcrypt gdi32 imm32 kernel32 msvcrt ole32 oleaut32 setupapi shell32 user32 version winhttp winmm"
for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/.*DLL Name: *//p' | tr 'A-Z' 'a-z'); do
  case " $system_dlls " in
    *" ${dll%.dll} "*) ;;
    *)
      echo "package-windows.sh: walzenritt.exe imports $dll, which Windows does not have" >&2
      exit 1
      ;;
  esac
done

name=walzenritt-$version-windows-x64
stage="$build/zip"
rm -rf "$stage"
mkdir -p "$stage/$name"
x86_64-w64-mingw32-strip -o "$stage/$name/walzenritt.exe" "$exe"
cp "$build/README.txt" "$stage/$name/README.txt"
sed 's/$/\r/' dist/settings.ini.example >"$stage/$name/settings.ini.example"
if [ -f LICENSE ]; then
  sed 's/$/\r/' LICENSE >"$stage/$name/LICENSE.txt"
else
  echo "package-windows.sh: no LICENSE in the repository; the zip has none" >&2
fi
# The same bytes for the same sources: every file dated by the last commit (in UTC).
export TZ=UTC
stamp=$(git log -1 --format=%cd --date=format:%Y%m%d%H%M.%S 2>/dev/null || date +%Y%m%d%H%M.%S)
find "$stage" -exec touch -t "$stamp" {} +
zip_file="$PWD/build/$name.zip"
rm -f "$zip_file"
(cd "$stage" && zip -q -X -r -9 "$zip_file" "$name")
echo "$zip_file"
