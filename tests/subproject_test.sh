#!/usr/bin/env bash
# Quorvane as a good subproject and a good top-level project:
# - added with add_subdirectory, it leaves the consumer's target names free
#   (shader_reflection, front_end, ...) and its `cmake --install` installs
#   nothing of Quorvane's;
# - its install components hold what they say, and --component honours them;
# - a top-level configure without GoogleTest succeeds, tests off, and says
#   how to turn them on.
#   tests/subproject_test.sh <project build folder> <source folder>
set -euo pipefail
# A step that fails without a message of its own still says which it was.
trap 'echo "FAIL: ${BASH_SOURCE[0]##*/}:$LINENO: $BASH_COMMAND (status $?)" >&2' ERR
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/consumer"
cat >"$work/consumer/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.16)
project(Consumer NONE)
add_subdirectory("$source" quorvane)
foreach(name shader_reflection uniform_table front_end dxbc_checksum test_support)
  add_custom_target(\${name})
endforeach()
EOF
cmake -S "$work/consumer" -B "$work/consumer/build" -G Ninja \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/consumer.log" 2>&1 ||
  fail "a consumer with targets named like Quorvane's own: $(cat "$work/consumer.log")"
cmake --install "$work/consumer/build" --prefix "$work/consumer-install" >/dev/null
[ -z "$(find "$work/consumer-install" -type f 2>/dev/null)" ] ||
  fail "the consumer's install installed Quorvane's files: $(find "$work/consumer-install" -type f)"

cmake --install "$build" --component Quorvane_CMake --prefix "$work/cmake-only" >/dev/null
[ -f "$work/cmake-only/lib/cmake/Quorvane/QuorvaneConfig.cmake" ] || fail "no CMake package"
[ ! -e "$work/cmake-only/bin" ] || fail "the CMake package component holds executables"
cmake --install "$build" --component Quorvane_Tool --prefix "$work/tool-only" >/dev/null
[ -x "$work/tool-only/bin/QuorvaneBuildStep" ] || fail "no QuorvaneBuildStep in the tool component"
[ -f "$work/tool-only/share/man/man1/Quorvane.1.gz" ] || fail "no manual page in the tool component"
[ ! -e "$work/tool-only/lib" ] || fail "the tool component holds the CMake package"

cmake -S "$source" -B "$work/top" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$work/top.log" 2>&1 || fail "top-level configure without GoogleTest: $(cat "$work/top.log")"
grep -q "GoogleTest not found, so the tests are off" "$work/top.log" ||
  fail "no status line about the tests: $(cat "$work/top.log")"
echo "subproject test passed"
