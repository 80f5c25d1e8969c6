#!/usr/bin/env bash
# Unpacks each package that scripts/package.sh made into a temporary root,
# runs the tool from there on the example shader (the Windows one under
# Wine), and has a consumer project find the CMake package in that root
# through CMAKE_PREFIX_PATH.
#   tests/package_test.sh <folder with the packages>
set -euo pipefail
# A step that fails without a message of its own still says which it was.
trap 'echo "FAIL: ${BASH_SOURCE[0]##*/}:$LINENO: $BASH_COMMAND (status $?)" >&2' ERR
cd "$(dirname "$0")/.."
packages=$(cd "$1" && pwd)
source=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expected=$(cat <<'HEADER'
#ifndef simple_ps_refl

const QEX::CAPI::D3D_NS::ShaderBase::Uniform simple_ps_refl[] =
{
	{ "Color", 	QEX::CAPI::D3D_NS::ShaderBase::VARTYPE_FLOAT, 0, 16 },
	{ "UseTexture", 	QEX::CAPI::D3D_NS::ShaderBase::VARTYPE_BOOL, 16, 4 },
};

#endif
HEADER
)

check_example() {  # root runner... tool
  local root=$1
  shift
  mkdir -p "$root.run"
  cp examples/simple_ps.cso "$root.run/"
  (cd "$root.run" && "$@" simple_ps.cso simple_ps_refl.h >/dev/null 2>&1) ||
    fail "the tool in $root does not run"
  [ "$(tr -d '\r' <"$root.run/simple_ps_refl.h")" = "$expected" ] ||
    fail "the tool in $root wrote another header"
}

# An archive unpacks into one folder named after it, and nothing else.
unpacked_folder() {  # folder unpacked into, archive
  local name
  name=$(basename "$2")
  name=${name%.tar.gz}
  name=${name%.zip}
  [ "$(ls -A "$1")" = "$name" ] || fail "$(basename "$2") does not unpack into one folder $name: $(ls -A "$1")"
  echo "$1/$name"
}

tgz=$(ls "$packages"/quorvane-*-Linux-*.tar.gz)
mkdir "$work/tgz"
tar -C "$work/tgz" -xzf "$tgz"
top=$(unpacked_folder "$work/tgz" "$tgz")
[ ! -e "$top/share/lintian" ] || fail "$(basename "$tgz") carries Debian's lintian override"
check_example "$top" "$top/bin/Quorvane"
tests/consumer_test.sh - Ninja "$source" prefix "$top"
echo "package passed: $(basename "$tgz")"

deb=$(ls "$packages"/quorvane_*.deb)
dpkg-deb -x "$deb" "$work/deb"
[ -f "$work/deb/usr/share/lintian/overrides/quorvane" ] || fail "$(basename "$deb") has no lintian override"
check_example "$work/deb" "$work/deb/usr/bin/Quorvane"
tests/consumer_test.sh - Ninja "$source" prefix "$work/deb/usr"
echo "package passed: $(basename "$deb")"

zip=$(ls "$packages"/quorvane-*-Windows-*.zip)
mkdir "$work/zip"
(cd "$work/zip" && unzip -q "$zip")
top=$(unpacked_folder "$work/zip" "$zip")
export WINEPREFIX="$source/build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
check_example "$top" wine "$top/bin/Quorvane.exe"
# Its tools run on Windows only: a configure here refuses it and says which
# package to use.
mkdir -p "$work/refuse"
cat >"$work/refuse/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(RefuseQuorvane NONE)
find_package(Quorvane 1 REQUIRED)
CMAKE
if cmake -S "$work/refuse" -B "$work/refuse/build" -DQuorvane_DIR="$top/lib/cmake/Quorvane" \
  >"$work/refuse.log" 2>&1; then
  fail "a configure on $(uname -s) accepted the Windows package: $(cat "$work/refuse.log")"
fi
grep -q "built for.*Windows" "$work/refuse.log" && grep -q "Use the Quorvane package for" "$work/refuse.log" ||
  fail "the Windows package was refused without saying why: $(cat "$work/refuse.log")"
echo "package passed: $(basename "$zip")"
