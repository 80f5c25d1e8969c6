// The system's own words for why a file operation failed, for the build
// step's error line ("Permission denied", "No space left on device").
#ifndef QUORVANE_SYSTEM_ERROR_H
#define QUORVANE_SYSTEM_ERROR_H

#include <string>

// For an errno value; empty for 0, which no failed call leaves.
std::string ErrnoText(int error);

#ifdef _WIN32
// For a GetLastError() value, in the system's language, without the
// trailing period and line end.
std::string WindowsErrorText(unsigned long error);
#endif

#endif  // QUORVANE_SYSTEM_ERROR_H
