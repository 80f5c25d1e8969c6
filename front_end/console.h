// What the programs print, as the user will read it.
#ifndef QUORVANE_CONSOLE_H
#define QUORVANE_CONSOLE_H

#include <string>

// Writes `text` (UTF-8: paths in any language arrive so, through the
// manifest on Windows) to standard output. A Windows console is given the
// text as UTF-16 (WriteConsoleW), so it shows what was given whatever its
// code page, and the C run time cannot convert it a second time; a pipe
// or a file, and every other system, gets the bytes as they are.
void WriteToStandardOutput(const std::string& text);

#endif  // QUORVANE_CONSOLE_H
