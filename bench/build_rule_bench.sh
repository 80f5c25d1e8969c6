#!/usr/bin/env bash
# What the build rule costs per shader: a Ninja build (-j1) that writes N
# headers with quorvane_uniform_table(), against a Ninja build of N plain
# custom commands with the same inputs and outputs that run the tool itself,
# in alternating rounds. Prints each round and the median ratio.
#   bench/build_rule_bench.sh [<quorvane build folder> [N [rounds]]]
# --smoke: N=20, 1 round, to check that it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--smoke" ]; then
  shift
  set -- "${1:-build/native}" 20 1
fi
build=$(cd "${1:-build/native}" && pwd)
count=${2:-300}
rounds=${3:-5}
source=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/install" >/dev/null
mkdir -p "$work/shaders"
for i in $(seq -w 1 "$count"); do cp "$source/examples/simple_ps.cso" "$work/shaders/s$i.cso"; done

# A project whose loop body ($2) adds one rule writing ${header} from ${shader}.
make_project() {  # folder, loop body
  mkdir -p "$1"
  {
    echo 'cmake_minimum_required(VERSION 3.16)'
    echo 'project(RuleBench NONE)'
    echo 'find_package(Quorvane 1 REQUIRED)'
    echo "file(GLOB shaders \"$work/shaders/*.cso\")"
    echo 'set(headers "")'
    echo 'foreach(shader IN LISTS shaders)'
    echo '  get_filename_component(name "${shader}" NAME_WE)'
    echo "  $2"
    echo '  list(APPEND headers "${header}")'
    echo 'endforeach()'
    echo 'add_custom_target(tables ALL DEPENDS ${headers})'
  } >"$1/CMakeLists.txt"
  cmake -S "$1" -B "$1/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/install" >/dev/null
  ninja -C "$1/build" -j1 >/dev/null
}
make_project "$work/rule" 'quorvane_uniform_table(header SHADER "${shader}")'
make_project "$work/plain" 'set(header "${CMAKE_CURRENT_BINARY_DIR}/${name}_refl.h")
  add_custom_command(OUTPUT "${header}" COMMAND Quorvane::Quorvane "${shader}" "${name}_refl.h"
                     DEPENDS "${shader}" VERBATIM)'

now() { date +%s%N; }
build_all() {  # project folder; prints nanoseconds
  rm -f "$1"/build/*_refl.h
  local start
  start=$(now)
  ninja -C "$1/build" -j1 >/dev/null
  echo $(($(now) - start))
  [ "$(ls "$1"/build/*_refl.h | wc -l)" -eq "$count" ] || {
    echo "headers missing in $1" >&2
    exit 1
  }
}
ratios=()
for round in $(seq 1 "$rounds"); do
  rule=$(build_all "$work/rule")
  plain=$(build_all "$work/plain")
  ratio=$(awk -v a="$rule" -v b="$plain" 'BEGIN { printf "%.3f", a / b }')
  ratios+=("$ratio")
  awk -v r="$round" -v a="$rule" -v b="$plain" -v n="$count" -v q="$ratio" 'BEGIN {
    printf "round %d: build rule %.2f ms per shader, plain commands %.2f ms per shader, ratio %s\n",
           r, a / n / 1e6, b / n / 1e6, q }'
done
printf '%s\n' "${ratios[@]}" | sort -n |
  awk '{ v[NR] = $1 } END { printf "median ratio over %d rounds: %s\n", NR, v[int((NR + 1) / 2)] }'
