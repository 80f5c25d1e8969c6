/*
 * Picks how to print by testing the standard output handle: a console gets the text through
 * WriteConsoleW after stdio's buffer is flushed, while anything else goes through fwrite
 * unchanged.
 */
#include "console.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include "wide_text.h"

namespace {

// GetConsoleMode succeeds only on console handles, so a null, invalid, pipe or file handle is
// taken as not a console.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

void WriteToStandardOutput(const std::string& text) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!IsConsole(out)) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return;
  }
  std::fflush(stdout);  // whatever was printed before comes first
  const std::wstring wide = Utf16FromUtf8(text);
  DWORD written = 0;
  WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

#else

void WriteToStandardOutput(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

#endif
