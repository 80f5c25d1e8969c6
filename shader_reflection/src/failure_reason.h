// Failure reasons: printf-style text stored for the caller, whole however
// long, and false, so a check reads `if (bad) return Fail(reason, "...", ...);`.
#ifndef SHADER_REFLECTION_FAILURE_REASON_H
#define SHADER_REFLECTION_FAILURE_REASON_H

#include <string>

namespace shader_reflection {

#if defined(__MINGW32__)
// mingw builds use its C99 printf (see the toolchain file), not msvcrt's.
__attribute__((format(gnu_printf, 2, 3)))
#elif defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
bool Fail(std::string* reason, const char* format, ...);

// A name from the file as a reason may show it: bytes outside printable
// ASCII as \xNN, so no name can put a line end or a terminal's escape
// sequence into a message, and cut after 64 bytes with "...".
std::string ReadableName(const char* name);

}  // namespace shader_reflection

#endif  // SHADER_REFLECTION_FAILURE_REASON_H
