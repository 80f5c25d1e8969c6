#include "console.h"

#ifdef _WIN32
#include <windows.h>

Utf8ConsoleOutput::Utf8ConsoleOutput() {
  const UINT current = GetConsoleOutputCP();  // 0 when there is no console
  if (current != 0 && current != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) previous_ = current;
}

Utf8ConsoleOutput::~Utf8ConsoleOutput() {
  if (previous_ != 0) SetConsoleOutputCP(previous_);
}

#else

Utf8ConsoleOutput::Utf8ConsoleOutput() = default;
Utf8ConsoleOutput::~Utf8ConsoleOutput() = default;

#endif
