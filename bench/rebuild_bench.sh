#!/usr/bin/env bash
# What a rebuilt or upgraded tool costs a project of N shaders: after its
# executable is touched, how many headers are rewritten and how many source
# files recompiled, and what the build after that does, under Ninja and
# Make. The project lists the headers on one target (quorvane_target_
# uniform_tables) and has 20 source files that each include N/20 of them.
#   bench/rebuild_bench.sh [<quorvane build folder> [N]]
# --smoke: N=40, to check that it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--smoke" ]; then
  shift
  set -- "${1:-build/native}" 40
fi
build=$(cd "${1:-build/native}" && pwd)
count=${2:-2000}
sources=20
source=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/install" >/dev/null
project="$work/project"
mkdir -p "$project/shaders" "$project/src"
for i in $(seq 1 "$count"); do cp "$source/examples/simple_ps.cso" "$project/shaders/s$i.cso"; done
for s in $(seq 1 "$sources"); do
  {
    echo '#include "shader_base.h"'
    for i in $(seq "$s" "$sources" "$count"); do echo "#include \"s${i}_refl.h\""; done
    echo "int Count$s() { return 0"
    for i in $(seq "$s" "$sources" "$count"); do echo "  + int(sizeof s${i}_refl)"; done
    echo "; }"
  } >"$project/src/part$s.cpp"
done
echo 'int main() { return 0; }' >"$project/src/main.cpp"
cat >"$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(RebuildBench CXX)
find_package(Quorvane 1 REQUIRED)
file(GLOB shaders "${CMAKE_CURRENT_SOURCE_DIR}/shaders/*.cso")
file(GLOB parts "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp")
add_executable(app ${parts})
target_include_directories(app PRIVATE "${QUORVANE_EXAMPLE_DIR}")
quorvane_target_uniform_tables(app SHADERS ${shaders} OUTPUT_DIR tables)
CMAKE

now() { date +%s%N; }
ms_since() { echo $((($(now) - $1) / 1000000)); }
newer_than() { find "$1" -name "$2" -newer "$3" | wc -l; }

printf '%-16s %10s %12s %12s %16s %12s\n' generator full_build touched_tool rewritten recompiled after_that
for generator in Ninja "Unix Makefiles"; do
  out="$work/build-${generator// /_}"
  cmake -S "$project" -B "$out" -G "$generator" -DCMAKE_PREFIX_PATH="$work/install" \
    -DQUORVANE_EXAMPLE_DIR="$source/examples/consumer" >/dev/null
  start=$(now)
  cmake --build "$out" --parallel 2 >/dev/null
  full=$(ms_since "$start")

  sleep 1
  touch "$work/marker"
  touch "$work/install/bin/QuorvaneBuildStep"
  start=$(now)
  cmake --build "$out" --parallel 2 >/dev/null
  touched=$(ms_since "$start")
  rewritten=$(newer_than "$out/tables" '*_refl.h' "$work/marker")
  recompiled=$(newer_than "$out" '*.o' "$work/marker")

  sleep 1
  touch "$work/marker"
  start=$(now)
  log=$(cmake --build "$out" --parallel 2)
  after=$(ms_since "$start")
  ran=$(($(newer_than "$out/tables" '*.stamp' "$work/marker") + $(newer_than "$out/tables" '*_refl.h' "$work/marker")))
  printf '%-16s %8d ms %9d ms %6d of %d %9d of %d %6d ms, %d rules\n' "$generator" "$full" "$touched" \
    "$rewritten" "$count" "$recompiled" "$sources" "$after" "$ran"
  [ "$ran" -eq 0 ] || { echo "the build after the touched tool ran rules: $log"; exit 1; }
done
