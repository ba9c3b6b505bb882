#!/bin/bash
# install.sh BUILD SOURCE: cmake --install into a DESTDIR under a prefix of its own, then
# checks what lands there as a packager would: every expected file and nothing else, the
# menu entry and the metadata through their validators, the icons' sizes, the manual page.
set -u
build=$1
src=$2
work=$(mktemp -d /tmp/walzenritt-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

id=io.github.walzenritt.Walzenritt
prefix=/opt/walzenritt-test
DESTDIR="$work/root" cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1 ||
  { cat "$work/log" >&2; fail "cmake --install"; }
root="$work/root$prefix"

expected="bin/walzenritt
share/applications/$id.desktop
share/doc/walzenritt/changelog.gz
share/doc/walzenritt/copyright
share/doc/walzenritt/settings.ini.example
share/man/man6/walzenritt.6.gz
share/metainfo/$id.metainfo.xml"
for s in 16 32 48 64 128 256; do
  expected="$expected
share/icons/hicolor/${s}x${s}/apps/$id.png"
done
actual=$(cd "$work/root" && find . -type f -o -type l | sed "s#^\./${prefix#/}/##" | sort)
diff <(echo "$expected" | sort) <(echo "$actual") >&2 || fail "installed files differ from the list (< expected, > installed)"
[ -x "$root/bin/walzenritt" ] || fail "the executable is not executable"

desktop="$root/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
for line in "Exec=$prefix/bin/walzenritt --use-data-dir" "Icon=$id" "Categories=Game;ArcadeGame;" \
            "Name=Walzenritt" "Name[de]=Walzenritt" "Terminal=false"; do
  grep -qxF "$line" "$desktop" || fail "the menu entry has no line '$line'"
done
grep -q '^Comment=' "$desktop" && grep -q '^Comment\[de\]=' "$desktop" || fail "no English and German comment"

metainfo="$root/share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
grep -qF "<project_license>MIT</project_license>" "$metainfo" || fail "the metainfo names no MIT licence"
grep -qx "License: Expat" "$root/share/doc/walzenritt/copyright" || fail "the copyright file names no MIT (Expat) licence"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo launches another entry"
version=$("$root/bin/walzenritt" --version) || fail "--version"
grep -qF "<release version=\"${version#walzenritt }\"" "$metainfo" || fail "no release $version in the metainfo"
# Every screenshot it names is a picture of the repository's docs/ folder.
shots=$(sed -n 's#.*/\([a-z_]*\.png\)</image>.*#\1#p' "$metainfo")
[ -n "$shots" ] || fail "no screenshots"
for s in $shots; do
  [ "$(identify -format '%wx%h' "$src/docs/$s" 2>/dev/null)" = 800x600 ] || fail "docs/$s is not an 800x600 picture"
done

for s in 16 32 48 64 128 256; do
  png="$root/share/icons/hicolor/${s}x${s}/apps/$id.png"
  [ "$(identify -format '%wx%h %[channels]' "$png")" = "${s}x${s} srgba" ] || fail "$png: $(identify "$png")"
done
# 16 and 32 are pixel art drawn at their size: every pixel opaque or clear, none half
# covered as in a picture scaled down.
for s in 16 32; do
  png="$root/share/icons/hicolor/${s}x${s}/apps/$id.png"
  alphas=$(convert "$png" -alpha extract -unique-colors -depth 8 txt:- | grep -c '^[0-9]')
  [ "$alphas" -le 2 ] || fail "the $s pixel icon has $alphas levels of alpha: scaled down?"
done
# The window icon is the 64 pixel picture of the set: both encoders agree pixel for pixel.
diff=$(compare -metric AE "$root/share/icons/hicolor/64x64/apps/$id.png" \
  "$build/generated/assets/IDI_ICON.bmp" null: 2>&1)
[ "$diff" = 0 ] || fail "the window icon differs from the 64 pixel icon in $diff pixels"

# Its options: help and version end at once with 0, anything unknown with 2 and the usage.
"$root/bin/walzenritt" --help | grep -qF -- "--use-data-dir" || fail "--help does not tell --use-data-dir"
"$root/bin/walzenritt" --bogus 2>"$work/err"
code=$?
[ "$code" = 2 ] && grep -qF "unknown option '--bogus'" "$work/err" || fail "an unknown option gave $code: $(cat "$work/err")"

man="$root/share/man/man6/walzenritt.6.gz"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page: $warnings"
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$man" 2>/dev/null)
for text in CONTROLS FILES ENVIRONMENT "EXIT STATUS" "--use-data-dir" \
            "~/.local/share/walzenritt/toptimelist.ttt" XDG_DATA_HOME; do
  grep -qF -- "$text" <<<"$page" || fail "the manual page does not tell '$text'"
done
echo "install: ok"
