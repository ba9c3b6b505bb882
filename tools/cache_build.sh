# cache_build.sh -- sourced by the scripts that build a library once into the cache
# (tools/sdl2_build.sh, tools/gtest_build.sh).
#
#   cache_build PREFIX SOURCE CMAKE-ARGUMENTS...
# configures SOURCE with the arguments, builds it (two jobs) and installs it into PREFIX,
# marks PREFIX as built and prints it; the steps' output goes to PREFIX.log, whose last
# lines go to standard error when a step fails (and the script ends with 1).
cache_build() {
  _prefix=$1 _src=$2
  shift 2
  rm -rf "$_prefix" "$_prefix.build"
  cmake -S "$_src" -B "$_prefix.build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$_prefix" "$@" >"$_prefix.log" 2>&1 &&
    cmake --build "$_prefix.build" -j2 >>"$_prefix.log" 2>&1 &&
    cmake --install "$_prefix.build" >>"$_prefix.log" 2>&1 ||
    { tail -n 40 "$_prefix.log" >&2; exit 1; }
  rm -rf "$_prefix.build"
  date >"$_prefix/built"
  echo "$_prefix"
}
