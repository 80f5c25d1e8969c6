#!/usr/bin/env bash
# The header names the CMake functions choose compile: shaders whose names
# hold several dots, dashes, spaces, bytes beyond ASCII, a leading digit or
# no extension build into a program that uses every array, under Ninja and
# Make (the rules are named one shader at a time and their target's list
# all at once, and the two must agree); an OUTPUT whose array would not be an identifier, and
# two headers that differ only in case, are refused when CMake configures.
#   tests/header_names_test.sh <project build folder> <source folder>
set -euo pipefail
# A step that fails without a message of its own still says which it was.
trap 'echo "FAIL: ${BASH_SOURCE[0]##*/}:$LINENO: $BASH_COMMAND (status $?)" >&2' ERR
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/install" >/dev/null
mkdir -p "$work/shaders/a" "$work/shaders/b" "$work/shaders/v1.2"
for name in sky.vs sky.ps post-fx 2d_blit a/Sky b/sky "ui text.ps" Bloom.PS über.ps; do
  cp "$source/examples/simple_ps.cso" "$work/shaders/$name.cso"
done
cp "$source/examples/simple_ps.cso" "$work/shaders/v1.2/noext"

project() {  # folder, CMake lines
  mkdir -p "$1"
  cat >"$1/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.16)
project(Names CXX)
find_package(Quorvane 1 REQUIRED)
$2
EOF
  cp "$source/examples/consumer/shader_base.h" "$1/"
}
configure() {  # folder [generator]
  cmake -S "$1" -B "$1/build" -G "${2:-Ninja}" -DCMAKE_PREFIX_PATH="$work/install" >"$1.log" 2>&1
}
said() {  # log, words (CMake wraps its messages, so they are read as one line)
  tr -s ' \n' ' ' <"$1" | grep -q -F "$2"
}

project "$work/good" "
add_executable(names main.cpp)
quorvane_target_uniform_tables(names SHADERS
  $work/shaders/sky.vs.cso $work/shaders/sky.ps.cso $work/shaders/post-fx.cso $work/shaders/2d_blit.cso
  \"$work/shaders/ui text.ps.cso\" $work/shaders/Bloom.PS.cso $work/shaders/über.ps.cso
  $work/shaders/v1.2/noext)"
cat >"$work/good/main.cpp" <<'EOF'
#include "shader_base.h"
#include "sky_vs_refl.h"
#include "sky_ps_refl.h"
#include "post_fx_refl.h"
#include "_2d_blit_refl.h"
#include "ui_text_ps_refl.h"
#include "Bloom_PS_refl.h"
#include "__ber_ps_refl.h"
#include "noext_refl.h"
int main() {
  PrintTable(sky_vs_refl);
  PrintTable(sky_ps_refl);
  PrintTable(post_fx_refl);
  PrintTable(_2d_blit_refl);
  PrintTable(ui_text_ps_refl);
  PrintTable(Bloom_PS_refl);
  PrintTable(__ber_ps_refl);
  PrintTable(noext_refl);
}
EOF
for generator in Ninja "Unix Makefiles"; do
  rm -rf "$work/good/build"
  configure "$work/good" "$generator" || fail "configure ($generator): $(cat "$work/good.log")"
  cmake --build "$work/good/build" >"$work/good.log" 2>&1 ||
    fail "build ($generator): $(cat "$work/good.log")"
  [ "$("$work/good/build/names" | wc -l)" -eq 16 ] ||
    fail "the program built by $generator does not print eight tables"
done

project "$work/output" "quorvane_uniform_table(T SHADER $work/shaders/sky.vs.cso OUTPUT post-fx.h)"
! configure "$work/output" || fail "an OUTPUT named post-fx.h was accepted"
said "$work/output.log" "would name its array 'post-fx', which is not a C++ identifier" ||
  fail "no reason given: $(cat "$work/output.log")"

project "$work/case" "
add_executable(names main.cpp)
quorvane_target_uniform_tables(names SHADERS $work/shaders/a/Sky.cso $work/shaders/b/sky.cso)"
touch "$work/case/main.cpp"
! configure "$work/case" || fail "Sky_refl.h and sky_refl.h were both accepted"
said "$work/case.log" "would both write" || fail "no reason given: $(cat "$work/case.log")"
echo "header names test passed"
