// Holds a file open the way another Windows program would, runs a command
// while it is held, and returns the command's exit status. Used by the
// end-to-end tests under Wine to check the tool's share modes.
//   hold_open.exe <read|write|glance> <file> <program> [arguments...]
//   read:   reading, others may read but not write (a viewer or a copier)
//   write:  writing, others may read and write (an editor saving the file)
//   glance: as read, but let go 300 ms after the program starts (an
//           indexer)
//   scan:   reading, sharing read, write and delete, let go 2 s after the
//           program starts (a virus scanner looking at a new file)
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string QuoteArgument(const std::string& argument) { return "\"" + argument + "\""; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: hold_open <read|write|glance|scan> <file> <program> [arguments...]\n");
    return 2;
  }
  const bool writing = std::string(argv[1]) == "write";
  const bool glance = std::string(argv[1]) == "glance";
  const bool scan = std::string(argv[1]) == "scan";
  const DWORD sharing = scan      ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                        : writing ? FILE_SHARE_READ | FILE_SHARE_WRITE
                                  : FILE_SHARE_READ;
  HANDLE held = CreateFileA(argv[2], writing ? GENERIC_WRITE : GENERIC_READ, sharing, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot hold %s open\n", argv[2]);
    return 2;
  }
  std::string command = QuoteArgument(argv[3]);
  for (int i = 4; i < argc; ++i) command += " " + QuoteArgument(argv[i]);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "cannot start %s\n", argv[3]);
    return 2;
  }
  if ((glance || scan) &&
      WaitForSingleObject(process.hProcess, scan ? 2000 : 300) == WAIT_TIMEOUT) {
    CloseHandle(held);
    held = INVALID_HANDLE_VALUE;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 2;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  return static_cast<int>(status);
}
