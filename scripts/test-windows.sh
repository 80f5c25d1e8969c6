#!/usr/bin/env bash
# Cross-builds Quorvane.exe, QuorvaneBuildStep.exe and the unit tests for
# 64-bit Windows with mingw-w64 (statically linked: they need no DLL but
# the C run time Windows carries; the build also compiles the reflection
# header beside <windows.h>), runs the unit tests under Wine, and runs the
# end-to-end tests against the two programs. Twice: against the Universal
# C Runtime (build/windows-ucrt, what the release zip ships) and against
# the old msvcrt.dll (build/windows). Installs the Debian packages when they
# are missing. Expects the native test build in build/native
# (scripts/test.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/.."

# googletest: the sources the unit tests are built from for Windows.
scripts/ensure-packages.sh g++-mingw-w64-x86-64 wine wine64 googletest

# Each build folder with its toolchain.
for pair in "build/windows-ucrt cmake/mingw-w64-x86_64-ucrt.cmake" \
            "build/windows cmake/mingw-w64-x86_64.cmake"; do
  read -r build toolchain <<<"$pair"
  # Both toolchains pass CMake's own checks (the compiler's ABI, the size
  # of a pointer) with no warning, from a fresh cache.
  rm -f "$build/CMakeCache.txt"
  configured=$(cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_TESTS=ON 2>&1)
  if grep -E -i -- '- failed|CMake Warning' <<<"$configured"; then
    echo "FAIL: configuring with $toolchain"
    exit 1
  fi
  cmake --build "$build"
done
# What the UCRT build may need on a Windows 10 machine: the system and the
# UCRT's API sets, nothing else.
for exe in Quorvane QuorvaneBuildStep; do
  others=$(x86_64-w64-mingw32-objdump -p "build/windows-ucrt/front_end/$exe.exe" |
    sed -n 's/^\tDLL Name: //p' | grep -v -i -E '^(KERNEL32\.dll|api-ms-win-crt-.*\.dll)$' || true)
  [ -z "$others" ] || { echo "FAIL: the UCRT $exe.exe imports $others"; exit 1; }
done
x86_64-w64-mingw32-g++ -O2 -static -o build/windows/hold_open.exe tests/windows/hold_open.cpp

if [ ! -x build/native/tests/end_to_end_tests ]; then
  cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/native --target end_to_end_tests
fi

# A prefix of our own, made once, quietly; later runs reuse it.
export WINEPREFIX="$PWD/build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -d "$WINEPREFIX" ]; then
  timeout 300 wineboot --init >/dev/null 2>&1 || true
fi
# One wine server for the whole run: when each of the hundreds of short runs
# starts its own, a run now and then meets the previous server shutting down
# and fails to start at all.
# wineboot leaves its server running for a few seconds; replace it.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
wineserver -p
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

# Output to files: Wine's helper processes can hold a pipe open after the
# program ends.
for build in build/windows-ucrt build/windows; do
  for unit_test in shader_reflection_tests corpus_conformance_tests front_end_tests robustness_tests; do
    log="$build/tests/$unit_test.log"
    if ! timeout 900 wine "$build/tests/$unit_test.exe" >"$log" 2>&1 </dev/null; then
      cat "$log"
      echo "FAILED under Wine ($build): $unit_test"
      exit 1
    fi
    grep -E '^\[  (PASSED|SKIPPED) ' "$log" | sed "s|^|$unit_test under Wine ($build): |"
  done

  echo "end-to-end tests under Wine ($build)"
  QUORVANE_TARGET=windows QUORVANE_RUNNER=wine \
  QUORVANE_EXE="$PWD/$build/front_end/Quorvane.exe" \
  QUORVANE_BUILD_STEP_EXE="$PWD/$build/front_end/QuorvaneBuildStep.exe" \
  QUORVANE_HOLD_OPEN="$PWD/build/windows/hold_open.exe" \
    timeout 900 build/native/tests/end_to_end_tests
done
