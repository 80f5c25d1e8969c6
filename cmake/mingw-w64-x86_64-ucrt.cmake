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
# GCC 12 has no -mcrtdll, and its default link line ends in -lmsvcrt: the
# default libraries are left out (-nodefaultlibs) and listed again, the
# same but for -lucrt in place of -lmsvcrt. Debian's winpthreads was built
# for msvcrt and calls _setjmp, which the UCRT names __intrinsic_setjmp: an
# alias, not a wrapper, keeps setjmp's frame.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-static -nodefaultlibs -Wl,-u,__intrinsic_setjmp -Wl,--defsym,_setjmp=__intrinsic_setjmp")
set(_quorvane_ucrt_libraries
  "-lmingw32 -lgcc -lgcc_eh -lmoldname -lmingwex -lucrt -lpthread -ladvapi32 -lshell32 -luser32 -lkernel32")
set(CMAKE_C_STANDARD_LIBRARIES "-Wl,--start-group ${_quorvane_ucrt_libraries} -Wl,--end-group"
  CACHE STRING "The C link line's libraries, with the UCRT")
set(CMAKE_CXX_STANDARD_LIBRARIES
  "-Wl,--start-group -lstdc++ ${_quorvane_ucrt_libraries} -Wl,--end-group"
  CACHE STRING "The C++ link line's libraries, with the UCRT")
# CMake's own checks (the compiler's ABI, its size of a pointer) link test
# programs in projects of their own: they need the same library list, or
# -nodefaultlibs leaves them unlinked and CMAKE_SIZEOF_VOID_P empty.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CMAKE_C_STANDARD_LIBRARIES
  CMAKE_CXX_STANDARD_LIBRARIES)
