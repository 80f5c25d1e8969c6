#!/usr/bin/env bash
# How the build rules scale with the number of shaders: for each N, a
# project whose one target lists N headers through
# quorvane_target_uniform_tables, against one with N plain add_custom_command
# calls running the tool itself, same inputs and outputs, each header added
# to the target as it is made (a growing list would cost more than the rules). Configure and
# generate (one cmake run), full build (-j2) and no-op build, under Ninja
# and Make.
#   bench/scale_bench.sh [<quorvane build folder> [N ...]]   (default N: 2000 10000)
# --smoke: N=50, to check that it runs.
# --configure-only: leave out the builds.
set -euo pipefail
cd "$(dirname "$0")/.."
smoke=0
configure_only=0
while [ $# -gt 0 ]; do
  case $1 in
    --smoke) smoke=1; shift ;;
    --configure-only) configure_only=1; shift ;;
    *) break ;;
  esac
done
build=$(cd "${1:-build/native}" && pwd)
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(2000 10000)
[ "$smoke" -eq 0 ] || counts=(50)
source=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/install" >/dev/null

now() { date +%s%N; }
ms_since() { echo $((($(now) - $1) / 1000000)); }

# A project of N shaders ($1) whose headers come from $2 (rule or plain).
make_project() {
  local dir="$work/$2-$1"
  mkdir -p "$dir/shaders"
  for i in $(seq 1 "$1"); do ln -s "$source/examples/simple_ps.cso" "$dir/shaders/s$i.cso"; done
  {
    echo 'cmake_minimum_required(VERSION 3.16)'
    echo 'project(ScaleBench CXX)'
    echo 'find_package(Quorvane 1 REQUIRED)'
    echo 'file(GLOB shaders "${CMAKE_CURRENT_SOURCE_DIR}/shaders/*.cso")'
    echo 'add_executable(tables main.cpp)'
    if [ "$2" = rule ]; then
      echo 'quorvane_target_uniform_tables(tables SHADERS ${shaders})'
    else
      echo 'foreach(shader IN LISTS shaders)'
      echo '  get_filename_component(name "${shader}" NAME_WE)'
      echo '  add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${name}_refl.h"'
      echo '    COMMAND Quorvane::Quorvane "${shader}" "${name}_refl.h"'
      echo '    DEPENDS "${shader}" Quorvane::Quorvane VERBATIM)'
      echo '  target_sources(tables PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/${name}_refl.h")'
      echo 'endforeach()'
    fi
  } >"$dir/CMakeLists.txt"
  echo 'int main() { return 0; }' >"$dir/main.cpp"
  echo "$dir"
}

printf '%-6s %-15s %-6s %12s %12s %10s\n' N generator rules configure full_build no_op
for count in "${counts[@]}"; do
  for kind in plain rule; do
    dir=$(make_project "$count" "$kind")
    for generator in Ninja "Unix Makefiles"; do
      out="$dir/build-${generator// /_}"
      start=$(now)
      cmake -S "$dir" -B "$out" -G "$generator" -DCMAKE_PREFIX_PATH="$work/install" >/dev/null
      configure=$(ms_since "$start")
      full=-
      noop=-
      if [ "$configure_only" -eq 0 ]; then
        start=$(now)
        cmake --build "$out" --parallel 2 >/dev/null
        full="$(ms_since "$start") ms"
        start=$(now)
        cmake --build "$out" --parallel 2 >/dev/null
        noop="$(ms_since "$start") ms"
      fi
      printf '%-6s %-15s %-6s %9d ms %12s %10s\n' "$count" "$generator" "$kind" "$configure" "$full" "$noop"
    done
  done
done
