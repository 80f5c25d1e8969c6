#!/usr/bin/env bash
# Shaders that the build itself compiles: one by a rule of the same folder,
# named by a relative path, and one by a target of another folder, named
# with DEPENDS. Their headers are written and compiled under the generator
# given, from a clean folder.
#   tests/generated_shaders_test.sh <project build folder> <generator> <source folder>
set -euo pipefail
# A step that fails without a message of its own still says which it was.
trap 'echo "FAIL: ${BASH_SOURCE[0]##*/}:$LINENO: $BASH_COMMAND (status $?)" >&2' ERR
build=$1
generator=$2
source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL ($generator): $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/install" >/dev/null
project="$work/project"
mkdir -p "$project/compile"
cp "$source/examples/simple_ps.cso" "$project/simple_ps.cso"
cp "$source/examples/consumer/shader_base.h" "$project/"
# A copy stands in for a shader compiler.
cat >"$project/compile/CMakeLists.txt" <<'EOF'
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/other.cso"
  COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/simple_ps.cso" other.cso
  DEPENDS "${PROJECT_SOURCE_DIR}/simple_ps.cso")
add_custom_target(compiled_shaders DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/other.cso")
EOF
cat >"$project/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(Generated CXX)
find_package(Quorvane 1 REQUIRED)
add_subdirectory(compile)
file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/compiled")
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/compiled/here.cso"
  COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_CURRENT_SOURCE_DIR}/simple_ps.cso" compiled/here.cso
  DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/simple_ps.cso")
add_executable(app main.cpp)
target_include_directories(app PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
quorvane_target_uniform_tables(app SHADERS compiled/here.cso)
quorvane_uniform_table(OTHER SHADER "${CMAKE_CURRENT_BINARY_DIR}/compile/other.cso"
                       DEPENDS compiled_shaders)
target_sources(app PRIVATE "${OTHER}")
EOF
cat >"$project/main.cpp" <<'EOF'
#include "shader_base.h"
#include "here_refl.h"
#include "other_refl.h"
int main() {
  PrintTable(here_refl);
  PrintTable(other_refl);
}
EOF
cmake -S "$project" -B "$project/build" -G "$generator" -DCMAKE_PREFIX_PATH="$work/install" \
  >"$work/configure.log" 2>&1 || fail "configure: $(cat "$work/configure.log")"
cmake --build "$project/build" >"$work/build.log" 2>&1 || fail "build: $(cat "$work/build.log")"
[ "$("$project/build/app" | wc -l)" -eq 4 ] || fail "the program does not print both tables"
echo "generated shaders test passed ($generator)"
