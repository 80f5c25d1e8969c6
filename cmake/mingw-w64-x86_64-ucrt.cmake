# Cross build for 64-bit Windows with Debian's mingw-w64, against the
# Universal C Runtime (ucrtbase.dll: Windows 10 and later carry it, and
# Visual Studio links it), not the old msvcrt.dll:
#   cmake -S . -B build/windows-ucrt -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64-ucrt.cmake
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)

# printf is the UCRT's own, which knows C99's formats, so mingw's
# replacement (__USE_MINGW_ANSI_STDIO) is left out.
set(CMAKE_C_FLAGS_INIT "")
set(CMAKE_CXX_FLAGS_INIT "")
# The UCRT's own declarations, for the product's code (the project adds
# these to its targets). Not for everything: Debian's libstdc++ was built
# for msvcrt, and code that reaches its codecvt (the tests' std::filesystem)
# must see msvcrt's mbstate_t, or it does not link.
set(QUORVANE_CRT_DEFINITIONS _UCRT __MSVCRT_VERSION__=0xE00)
# The link line with -lucrt (a GCC driver file), and _setjmp for Debian's
# winpthreads, which was built for msvcrt: the UCRT names that function
# __intrinsic_setjmp, and an alias, not a wrapper, keeps setjmp's frame.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-static -specs=${CMAKE_CURRENT_LIST_DIR}/mingw-w64-ucrt-link.gcc -Wl,--defsym,_setjmp=__intrinsic_setjmp")
