/*
 * Fail formats a reason in two vsnprintf passes, first measuring and then writing; ReadableName
 * escapes names for such reasons.
 */
#include "failure_reason.h"

#include <cstdarg>
#include <cstdio>

#include "escaped_text.h"

namespace shader_reflection {

bool Fail(std::string* reason, const char* format, ...) {
  if (reason == nullptr) return false;
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf consumes `args`, so the second pass needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
    // One extra byte for the NUL vsnprintf writes; pop_back drops it.
    reason->assign(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(&(*reason)[0], reason->size(), format, again);
    reason->pop_back();
  } else {
    reason->clear();
  }
  va_end(again);
  return false;
}

std::string ReadableName(const char* name) {
  constexpr std::size_t kShown = 64;
  return ground::EscapedText(name, ground::IsPrintableAscii, kShown);
}

}  // namespace shader_reflection
