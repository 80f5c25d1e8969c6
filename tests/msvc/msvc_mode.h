// Force-included by scripts/check-msvc-mode.sh, which compiles the sources
// with clang in MSVC mode against mingw-w64's headers and libstdc++, the
// only Windows headers this machine has. Each line works around those
// headers, not our code: Visual Studio's own headers need none of it.
#include <_mingw.h>

// _mingw.h puts __declspec(...) after the declarator for a compiler that is
// not GCC, where MSVC's grammar does not allow it; the attributes only
// inform warnings.
#undef __MINGW_ATTRIB_DEPRECATED
#define __MINGW_ATTRIB_DEPRECATED
#undef __MINGW_ATTRIB_DEPRECATED_MSG
#define __MINGW_ATTRIB_DEPRECATED_MSG(x)
#undef __MINGW_NOTHROW
#define __MINGW_NOTHROW
#undef __MINGW_ATTRIB_NORETURN
#define __MINGW_ATTRIB_NORETURN
#undef __MINGW_ATTRIB_MALLOC
#define __MINGW_ATTRIB_MALLOC

// _mingw.h defines __attribute__ away for a compiler that is not GCC; clang
// knows it, and its own intrinsics headers need it.
#undef __attribute__

// libstdc++ expects what GCC predefines in ISO mode and for <atomic>.
#define __STRICT_ANSI__ 1
#define __GCC_ATOMIC_TEST_AND_SET_TRUEVAL 1
#define __GCC_ATOMIC_BOOL_LOCK_FREE 2
#define __GCC_ATOMIC_CHAR_LOCK_FREE 2
#define __GCC_ATOMIC_CHAR8_T_LOCK_FREE 2
#define __GCC_ATOMIC_CHAR16_T_LOCK_FREE 2
#define __GCC_ATOMIC_CHAR32_T_LOCK_FREE 2
#define __GCC_ATOMIC_WCHAR_T_LOCK_FREE 2
#define __GCC_ATOMIC_SHORT_LOCK_FREE 2
#define __GCC_ATOMIC_INT_LOCK_FREE 2
#define __GCC_ATOMIC_LONG_LOCK_FREE 2
#define __GCC_ATOMIC_LLONG_LOCK_FREE 2
#define __GCC_ATOMIC_POINTER_LOCK_FREE 2

// <windows.h>'s SAL annotations __in and __out are libstdc++'s parameter
// names; mingw-w64 leaves them undefined for GCC's C++ and so do we.
#include <sal.h>
#undef __in
#undef __out
