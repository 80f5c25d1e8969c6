#!/usr/bin/env bash
# Compiles every product and test source that a Windows build compiles with
# clang in MSVC mode (the front end Visual Studio's clang-cl uses), with
# /W4's warnings and the conversion warnings as errors, against mingw-w64's
# headers and libstdc++ (tests/msvc/msvc_mode.h works around those headers).
# Syntax only: nothing is linked or run. Needs clang, g++-mingw-w64-x86-64
# and googletest (the Debian packages).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh clang g++-mingw-w64-x86-64 googletest

gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
system_includes=(
  -isystem "$gcc_dir/include/c++" -isystem "$gcc_dir/include/c++/x86_64-w64-mingw32"
  -isystem "$gcc_dir/include/c++/backward" -isystem "$(clang++ -print-resource-dir)/include"
  -isystem /usr/x86_64-w64-mingw32/include -isystem /usr/src/googletest/googletest/include)
# The end-to-end and build tests drive the programs through a POSIX shell
# and are not part of a Windows build.
sources=(ground/*.cpp shader_reflection/src/*.cpp shader_reflection/checksum/*.cpp uniform_table/*.cpp
  $(ls front_end/*.cpp | grep -v '_posix\.cpp$') test_support/*.cpp tests/windows/*.cpp
  tests/shader_reflection_test.cpp tests/corpus_conformance_test.cpp tests/table_name_test.cpp
  tests/bytecode_file_test.cpp tests/uniform_table_writer_test.cpp tests/robustness_test.cpp)
failed=0
for source in "${sources[@]}"; do
  clang++ --target=x86_64-pc-windows-msvc -fms-compatibility -fms-extensions -fsyntax-only \
    -std=c++17 -nostdinc "${system_includes[@]}" -include tests/msvc/msvc_mode.h \
    -Wall -Wextra -Wconversion -Wsign-conversion -Werror \
    -Ishader_reflection/include -Ishader_reflection/src -Ishader_reflection/checksum \
    -Iground -Iuniform_table -Ifront_end -Itest_support -DQUORVANE_VERSION='"0"' \
    -DQUORVANE_FIXTURE_DIR='"."' -DQUORVANE_CORPUS_DIR='"."' -DQUORVANE_TESTS_DIR='"."' \
    "$source" || failed=1
done
[ $failed -eq 0 ] || { echo "FAILED: the MSVC-mode compile"; exit 1; }
echo "MSVC-mode compile clean: ${#sources[@]} sources"
