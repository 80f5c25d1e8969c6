#include "shared_file_open.h"

#ifdef _WIN32
#include <share.h>
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef _WIN32

std::FILE* OpenForReadingDenyWriters(const char* path) { return _fsopen(path, "rb", _SH_DENYWR); }

// A read-only file is refused whatever the C run time's open makes of it:
// under Wine whose server runs as root, fopen writes one.
std::FILE* OpenForWritingExclusively(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return nullptr;
  return _fsopen(path, "w+", _SH_DENYRW);
}

// The console handles of a Windows process are not numbered descriptors
// that a file can take over.
bool FillClosedStandardDescriptors() { return true; }

#else

std::FILE* OpenForReadingDenyWriters(const char* path) { return std::fopen(path, "rb"); }

namespace {

// flock rather than fcntl locks: an flock belongs to the open file, so it
// lasts exactly as long as the stream and no other descriptor of the process
// can drop it; Linux and macOS both have it, and on NFS Linux maps it onto
// fcntl locks. File systems that have no locks at all (EINVAL, ENOLCK,
// EOPNOTSUPP) are written without one rather than refused. Only a regular
// file is locked: two runs can interleave only there, and a lock on a
// device such as /dev/null would be one lock for the whole system.
bool LockIfRegular(int fd, const struct stat& status) {
  if (!S_ISREG(status.st_mode) || flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  return errno != EWOULDBLOCK && errno != EINTR;
}

// Only regular files have a length to cut; a device or a FIFO is written
// as it is, as "w" would.
bool CutToZero(int fd, const struct stat& status) {
  return !S_ISREG(status.st_mode) || ftruncate(fd, 0) == 0;
}

}  // namespace

// Write-only, as cp opens its target: a FIFO is then waited on until
// someone reads it, where read-write access would throw the bytes away.
std::FILE* OpenForWritingExclusively(const char* path) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !LockIfRegular(fd, status) || !CutToZero(fd, status)) {
    const int error = errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  std::FILE* out = fdopen(fd, "w");
  if (out == nullptr) close(fd);
  return out;
}

bool FillClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free descriptor, which is this one.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) {
      if (opened >= 0) close(opened);
      return false;
    }
  }
  return true;
}

#endif
