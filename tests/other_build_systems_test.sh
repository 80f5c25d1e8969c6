#!/usr/bin/env bash
# examples/plain built by its plain Makefile and by Meson, from clean
# folders, with the QuorvaneBuildStep of the build folder: the program
# prints the shader's table; under Make a shader that cannot be written
# fails every build and leaves no header.
#   tests/other_build_systems_test.sh <project build folder> <source folder> <make|meson>
set -euo pipefail
# A step that fails without a message of its own still says which it was.
trap 'echo "FAIL: ${BASH_SOURCE[0]##*/}:$LINENO: $BASH_COMMAND (status $?)" >&2' ERR
build=$(cd "$1" && pwd)
source=$2
system=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL ($system): $*" >&2; exit 1; }

# The examples' layout, as the example expects it.
mkdir -p "$work/examples"
cp -r "$source/examples/plain" "$source/examples/consumer" "$source/examples/simple_ps.cso" \
  "$work/examples/"
rm -rf "$work/examples/plain/build"
step="$build/front_end/QuorvaneBuildStep"
expected=$'Color float 0 16\nUseTexture bool 16 4'

case $system in
  make)
    make -C "$work/examples/plain" QUORVANE_BUILD_STEP="$step" >"$work/build.log" 2>&1 ||
      fail "build: $(cat "$work/build.log")"
    [ "$("$work/examples/plain/build/consumer")" = "$expected" ] || fail "wrong table"
    cp "$source/tests/fixtures/int_first_ps_5_0.cso" "$work/examples/simple_ps.cso"
    for attempt in 1 2; do
      ! make -C "$work/examples/plain" QUORVANE_BUILD_STEP="$step" >"$work/bad.log" 2>&1 ||
        fail "build $attempt with an int in the first buffer succeeded"
      grep -q "simple_ps.cso:1:1: error: Unknown variable type" "$work/bad.log" ||
        fail "no error line: $(cat "$work/bad.log")"
    done
    # The last good header stays; the program was not rebuilt from a partial one.
    grep -q '"UseTexture"' "$work/examples/plain/build/tables/simple_ps_refl.h" ||
      fail "the last good header was lost"
    ;;
  meson)
    PATH="$build/front_end:$PATH" meson setup "$work/examples/plain/build" "$work/examples/plain" \
      >"$work/setup.log" 2>&1 || fail "setup: $(cat "$work/setup.log")"
    meson compile -C "$work/examples/plain/build" >"$work/build.log" 2>&1 ||
      fail "build: $(cat "$work/build.log")"
    [ "$("$work/examples/plain/build/consumer")" = "$expected" ] || fail "wrong table"
    ;;
  *) fail "unknown build system" ;;
esac
echo "other build systems test passed ($system)"
