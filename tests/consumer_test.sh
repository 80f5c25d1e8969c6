#!/usr/bin/env bash
# Builds examples/consumer with Quorvane brought in by one route, where
# GoogleTest cannot be found, and checks the tables its programs print, that
# the header rules rerun exactly when the shader changes, and that a failing
# shader fails the build every time and leaves no header.
#   tests/consumer_test.sh <project build folder> <generator> <source folder> <route> [<prefix>]
# route: find_package (installs <project build folder>), add_subdirectory (a
# copy of the source), FetchContent (a git repository made from that copy),
# or prefix (find_package of what is already in <prefix>, an unpacked
# package; the build folder is not used).
set -euo pipefail
# A step that fails without a message of its own still says which it was.
trap 'echo "FAIL: ${BASH_SOURCE[0]##*/}:$LINENO: $BASH_COMMAND (status $?)" >&2' ERR
build=$1
generator=$2
source=$3
route=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL ($route, $generator): $*" >&2; exit 1; }

# The project's files as they are now, committed or not, without builds.
copy_source() {
  mkdir -p "$1"
  tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$1" -xf -
}

case $route in
  find_package)
    cmake --install "$build" --prefix "$work/install" >/dev/null
    route_args=(-DCMAKE_PREFIX_PATH="$work/install")
    ;;
  add_subdirectory)
    copy_source "$work/quorvane"
    route_args=(-DQUORVANE_ROUTE=add_subdirectory -DQUORVANE_SOURCE="$work/quorvane")
    ;;
  FetchContent)
    copy_source "$work/quorvane"
    git -C "$work/quorvane" init -q -b main
    git -C "$work/quorvane" add -A
    git -C "$work/quorvane" -c user.name=test -c user.email=test@localhost commit -q -m snapshot
    route_args=(-DQUORVANE_ROUTE=FetchContent -DQUORVANE_SOURCE="file://$work/quorvane")
    ;;
  prefix)
    route_args=(-DCMAKE_PREFIX_PATH="$5")
    ;;
  *) fail "unknown route" ;;
esac

cp "$source/examples/simple_ps.cso" "$work/simple_ps.cso"
configure() {  # build-folder shader
  # Debug: the routes that build Quorvane itself compile it faster so.
  cmake -S "$source/examples/consumer" -B "$1" -G "$generator" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "${route_args[@]}" -DSHADER="$2" >"$1.configure.log" 2>&1 ||
    fail "configure: $(cat "$1.configure.log")"
}

# A multi-configuration generator builds Debug here, and Release at the end.
build_args=()
bin="$work/good"
if [ "$generator" = "Ninja Multi-Config" ]; then
  build_args=(--config Debug)
  bin="$work/good/Debug"
fi
build() {  # build-folder [arguments...]
  cmake --build "$@" "${build_args[@]}"
}

configure "$work/good" "$work/simple_ps.cso"
build "$work/good" --parallel 2 >"$work/build.log" 2>&1 || fail "build: $(cat "$work/build.log")"
expected=$'Color float 0 16\nUseTexture bool 16 4'
[ "$("$bin/consumer")" = "$expected" ] || fail "consumer does not print the shader's table"
for program in consumer_many consumer_shared_a consumer_shared_b consumer_through_lib; do
  [ "$("$bin/$program")" = "$expected" ] || fail "$program does not print the shader's table"
done

# What a build did: compiled or linked anything, or wrote a header or a stamp.
did_work() {  # log marker
  grep -q -E "Writing the uniform table|Building CXX|Linking" <<<"$1" ||
    [ -n "$(find "$work/good" \( -name '*_refl.h' -o -name '*.stamp' \) -newer "$2")" ]
}

# A rebuilt or upgraded tool: the rules run again, write the same bytes,
# and nothing that includes a header is compiled again; then nothing runs.
sleep 1
touch "$work/marker"
find "$work" -name QuorvaneBuildStep -type f -exec touch {} +
log=$(build "$work/good")
! grep -q -E "Building CXX|Linking" <<<"$log" || fail "touched tool, sources rebuilt: $log"
[ -z "$(find "$work/good" -name '*_refl.h' -newer "$work/marker")" ] ||
  fail "touched tool, headers rewritten with the same bytes"
sleep 1
touch "$work/marker"
log=$(build "$work/good")
! did_work "$log" "$work/marker" || fail "build after the touched tool did work: $log"

# A changed shader: the headers and what includes them, nothing else.
cp "$source/tests/fixtures/globals_ps_4_0.cso" "$work/simple_ps.cso"
log=$(build "$work/good")
grep -q "main.cpp" <<<"$log" || fail "changed shader, main.cpp not rebuilt: $log"
! grep -q "unrelated.cpp" <<<"$log" || fail "changed shader, unrelated.cpp rebuilt: $log"
expected=$'Color float 0 16\nUseTexture bool 16 4\nUnused float 20 4\nWeights float 32 20'
[ "$("$bin/consumer")" = "$expected" ] || fail "consumer does not print the new table"
for program in consumer_many consumer_shared_a consumer_shared_b consumer_through_lib; do
  [ "$("$bin/$program")" = "$expected" ] || fail "$program does not print the new table"
done

# No change: no work.
sleep 1
touch "$work/marker"
log=$(build "$work/good")
! did_work "$log" "$work/marker" || fail "second build did work: $log"

# Headers deleted by hand come back at the next build, under every
# generator here (Make's rules output stamps: a step removes the stamps of
# missing headers first).
rm -f "$work/good/tables/simple_ps_refl.h" "$work/good/shared_tables/simple_ps_refl.h"
build "$work/good" >"$work/deleted.log" 2>&1 ||
  fail "build after deleting headers: $(cat "$work/deleted.log")"
for header in tables/simple_ps_refl.h shared_tables/simple_ps_refl.h; do
  [ -f "$work/good/$header" ] || fail "deleted $header did not come back: $(cat "$work/deleted.log")"
done
# Again, straight after that build, which wrote the headers (and so changed
# their folders itself).
rm -f "$work/good/tables/simple_ps_refl.h"
build "$work/good" >"$work/deleted.log" 2>&1 ||
  fail "build after deleting a header again: $(cat "$work/deleted.log")"
[ -f "$work/good/tables/simple_ps_refl.h" ] ||
  fail "a header deleted right after a build did not come back: $(cat "$work/deleted.log")"

# Switching configurations, with no shader changed, runs no rule,
# recompiles nothing and rewrites no header: the rules run one tool
# whatever the configuration (in the tree, one built in a configuration of
# its own).
if [ "$generator" = "Ninja Multi-Config" ]; then
  cmake --build "$work/good" --config Release --parallel 2 >"$work/release.log" 2>&1 ||
    fail "release build: $(cat "$work/release.log")"
  sleep 1
  touch "$work/marker"
  for config in Debug Release Debug; do
    log=$(cmake --build "$work/good" --config $config)
    ! grep -q -E "Building CXX|Linking" <<<"$log" || fail "switching to $config recompiled: $log"
    ! grep -q "Writing the uniform table" <<<"$log" || fail "switching to $config ran rules: $log"
    [ -z "$(find "$work/good" -name '*_refl.h' -newer "$work/marker")" ] ||
      fail "switching to $config rewrote headers"
  done
fi

# An int in the first buffer: the build fails each time and leaves no header.
cp "$source/tests/fixtures/int_first_ps_5_0.cso" "$work/bad.cso"
configure "$work/bad" "$work/bad.cso"
for attempt in 1 2; do
  if build "$work/bad" >"$work/bad.log" 2>&1; then
    fail "build $attempt with an int in the first buffer succeeded"
  fi
  grep -q "bad.cso:1:1: error: Unknown variable type for variable: 'Mode'" "$work/bad.log" ||
    fail "no reason shown: $(cat "$work/bad.log")"
  [ ! -e "$work/bad/shader_refl.h" ] || fail "build $attempt left a header behind"
  [ ! -e "$work/bad/tables/bad_refl.h" ] || fail "build $attempt left a table behind"
done
echo "consumer test passed ($route, $generator)"
