#include "failure_reason.h"

#include <cstdarg>
#include <cstdio>

namespace shader_reflection {

bool Fail(std::string* reason, const char* format, ...) {
  if (reason == nullptr) return false;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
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
  std::string text;
  std::size_t count = 0;
  for (const char* p = name; *p != '\0'; ++p, ++count) {
    if (count == kShown) return text + "...";
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c <= 0x7e) {
      text += *p;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      text += escaped;
    }
  }
  return text;
}

}  // namespace shader_reflection
