#!/usr/bin/env bash
# examples/consumer cross-built for Windows with the project's mingw-w64
# toolchain, with Quorvane brought in by add_subdirectory (its rules then
# run a QuorvaneBuildStep built for this machine) or by find_package of an
# install for this machine in a toolchain that searches packages only in
# its target root (Quorvane_DIR given): the headers are written, the .exe
# links, and under Wine it prints the shader's table.
#   tests/cross_consumer_test.sh <project build folder> <source folder> <route>
set -euo pipefail
# A step that fails without a message of its own still says which it was.
trap 'echo "FAIL: ${BASH_SOURCE[0]##*/}:$LINENO: $BASH_COMMAND (status $?)" >&2' ERR
build=$1
source=$2
route=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL (cross, $route): $*" >&2; exit 1; }

case $route in
  add_subdirectory)
    mkdir -p "$work/quorvane"
    tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/quorvane" -xf -
    route_args=(-DQUORVANE_ROUTE=add_subdirectory -DQUORVANE_SOURCE="$work/quorvane")
    ;;
  find_package)
    cmake --install "$build" --prefix "$work/install" >/dev/null
    route_args=(-DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
      -DQuorvane_DIR="$work/install/lib/cmake/Quorvane")
    ;;
  *) fail "unknown route" ;;
esac

cmake -S "$source/examples/consumer" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" "${route_args[@]}" \
  -DSHADER="$source/examples/simple_ps.cso" >"$work/configure.log" 2>&1 ||
  fail "configure: $(cat "$work/configure.log")"
cmake --build "$work/build" --parallel 2 >"$work/build.log" 2>&1 || fail "build: $(cat "$work/build.log")"
[ -f "$work/build/shader_refl.h" ] || fail "no header"
[ -f "$work/build/consumer.exe" ] || fail "no consumer.exe"
export WINEPREFIX="$source/build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The prefix scripts/test-windows.sh makes; run alone (ctest -L windows),
# the test makes it itself.
if [ ! -d "$WINEPREFIX" ]; then
  echo "making the Wine prefix $WINEPREFIX (once)"
  timeout 300 wineboot --init >/dev/null 2>&1 || fail "wineboot could not make $WINEPREFIX"
fi
printed=$(wine "$work/build/consumer.exe" 2>/dev/null </dev/null | tr -d '\r') ||
  fail "consumer.exe did not run under Wine (prefix $WINEPREFIX)"
[ "$printed" = $'Color float 0 16\nUseTexture bool 16 4' ] || fail "consumer.exe printed: $printed"

if [ "$route" = add_subdirectory ]; then
  # A change to Quorvane's sources (a bumped submodule) reaches the headers
  # at the next build, through the tool built for this machine; a build
  # with nothing changed runs no rule.
  format="$work/quorvane/uniform_table/uniform_table_format.h"
  sed -i 's|kTail\[\] = "};\\n\\n#endif\\n"|kTail[] = "};\\n// changed\\n\\n#endif\\n"|' "$format"
  grep -q '// changed' "$format" || fail "the test could not change the format"
  cmake --build "$work/build" --parallel 2 >"$work/rebuild.log" 2>&1 ||
    fail "build after the change: $(cat "$work/rebuild.log")"
  grep -q '^// changed' "$work/build/shader_refl.h" ||
    fail "the header kept the old tool's text after its source changed: $(cat "$work/rebuild.log")"
  cmake --build "$work/build" --parallel 2 >"$work/again.log" 2>&1 || fail "build again"
  if grep -q 'Writing the uniform table' "$work/again.log"; then
    fail "a build with nothing changed ran the rules: $(cat "$work/again.log")"
  fi
fi
echo "cross consumer test passed ($route)"
