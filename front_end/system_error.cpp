/*
 * Turns errno values and Windows error codes into the system's own message text, trimmed to one
 * bare phrase, for the build step's error line.
 */
#include "system_error.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

std::string ErrnoText(int error) {
  // No setlocale anywhere in the tool, so these are the C locale's words.
  return error == 0 ? std::string() : std::string(std::strerror(error));
}

#ifdef _WIN32
std::string WindowsErrorText(unsigned long error) {
  char* text = nullptr;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, which is why &text is
  // passed and LocalFree is called.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0,
      nullptr);
  std::string result;
  if (length != 0 && text != nullptr) result.assign(text, length);
  LocalFree(text);
  // For example, "Access is denied.\r\n" becomes "Access is denied".
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                             result.back() == ' ' || result.back() == '.'))
    result.pop_back();
  // A code with no system message still gives nonempty text.
  if (result.empty()) result = "Windows error " + std::to_string(error);
  return result;
}
#endif
