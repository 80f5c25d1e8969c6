#include "header_replacement.h"

#include <chrono>
#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/utime.h>
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#endif

namespace {

constexpr char kTemporarySuffix[] = ".quorvane-tmp";

std::uint64_t ProcessId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<std::uint64_t>(getpid());
#endif
}

// The process id keeps runs on one machine apart; the clock and the attempt
// keep apart runs on machines that share the folder. Creation is exclusive
// anyway, so a clash costs one more attempt, never a shared file.
std::string TemporaryName(const std::string& target, unsigned attempt) {
  const auto ticks = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  char unique[48];
  std::snprintf(
      unique, sizeof unique, ".%llx-%llx", static_cast<unsigned long long>(ProcessId()),
      static_cast<unsigned long long>((ticks ^ (std::uint64_t{attempt} << 40)) & 0xffffffffffULL));
  return target + unique + kTemporarySuffix;
}

constexpr unsigned kNameAttempts = 64;

bool SameStreamContents(std::FILE* a, std::FILE* b) {
  char chunk_a[16384];
  char chunk_b[16384];
  for (;;) {
    const std::size_t got_a = std::fread(chunk_a, 1, sizeof chunk_a, a);
    const std::size_t got_b = std::fread(chunk_b, 1, sizeof chunk_b, b);
    if (got_a != got_b || std::memcmp(chunk_a, chunk_b, got_a) != 0) return false;
    if (got_a < sizeof chunk_a) return !std::ferror(a) && !std::ferror(b);
  }
}

}  // namespace

bool TouchFile(const std::string& path) {
  // Opening to append creates the file and leaves what it holds; the time
  // is set explicitly, as opening an empty file need not change it.
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr || std::fclose(file) != 0) return false;
#ifdef _WIN32
  return _utime(path.c_str(), nullptr) == 0;
#else
  return utime(path.c_str(), nullptr) == 0;
#endif
}

bool SameContents(const std::string& a, const std::string& b) {
  std::FILE* file_a = std::fopen(a.c_str(), "rb");
  if (file_a == nullptr) return false;
  std::FILE* file_b = std::fopen(b.c_str(), "rb");
  if (file_b == nullptr) {
    std::fclose(file_a);
    return false;
  }
  const bool same = SameStreamContents(file_a, file_b);
  std::fclose(file_a);
  std::fclose(file_b);
  return same;
}

#ifdef _WIN32

namespace {

HeaderTarget Target(HeaderPlacement placement, std::string path, bool exists) {
  HeaderTarget target;
  target.placement = placement;
  target.path = std::move(path);
  target.exists = exists;
  return target;
}

// A header reached through a symbolic link is replaced where the link leads.
bool FinalPath(HANDLE file, std::string* path) {
  char buffer[32768];
  const DWORD length = GetFinalPathNameByHandleA(file, buffer, sizeof buffer,
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= sizeof buffer) return false;
  path->assign(buffer, length);
  return true;
}

bool HeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

}  // namespace

HeaderTarget FindHeaderTarget(const char* output_path) {
  // No access asked for: this only looks, and another program's share mode
  // cannot refuse it.
  HANDLE file = CreateFileA(output_path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return Target(absent ? HeaderPlacement::kReplace : HeaderPlacement::kRefuse, output_path,
                  false);
  }
  const DWORD type = GetFileType(file);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool described = GetFileInformationByHandle(file, &info) != 0;
  std::string path = output_path;
  const DWORD own_attributes = GetFileAttributesA(output_path);
  const bool link = own_attributes != INVALID_FILE_ATTRIBUTES &&
                    (own_attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const bool resolved = !link || FinalPath(file, &path);
  CloseHandle(file);
  if (type != FILE_TYPE_DISK) return Target(HeaderPlacement::kWriteInPlace, output_path, true);
  if (!described || !resolved ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
    return Target(HeaderPlacement::kRefuse, output_path, true);
  return Target(HeaderPlacement::kReplace, path, true);
}

// A new file at `path`, or null; *name_taken says whether the name was in
// use, so that another name is worth a try.
static std::FILE* OpenNewFile(const std::string& path, const HeaderTarget&, bool* name_taken) {
  // CREATE_NEW: never an existing file; no sharing, as Quorvane's header.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *name_taken = GetLastError() == ERROR_FILE_EXISTS;
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_TEXT);
  if (fd == -1) {
    CloseHandle(file);
    RemoveFile(path);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, "w+");  // text mode, as Quorvane writes
  if (stream == nullptr) {
    _close(fd);
    RemoveFile(path);
  }
  return stream;
}

bool MoveIntoPlace(const std::string& from, const std::string& to) {
  constexpr int kAttempts = 20;
  constexpr DWORD kPauseMs = 50;
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    if (attempt == kAttempts || !HeldByAnother(GetLastError())) return false;
    Sleep(kPauseMs);
  }
}

void RemoveFile(const std::string& path) { DeleteFileA(path.c_str()); }

#else

namespace {

HeaderTarget Target(HeaderPlacement placement, std::string path, const struct stat* status) {
  HeaderTarget target;
  target.placement = placement;
  target.path = std::move(path);
  target.exists = status != nullptr;
  if (status != nullptr) target.permissions = status->st_mode & 07777;
  return target;
}

// Where a link at `path` leads, taken from the link's own folder when relative.
bool FollowLink(std::string* path) {
  std::string target(4096, '\0');
  const ssize_t length = readlink(path->c_str(), &target[0], target.size());
  if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return false;
  target.resize(static_cast<std::size_t>(length));
  const std::string::size_type slash = path->rfind('/');
  if (target[0] != '/' && slash != std::string::npos) target = path->substr(0, slash + 1) + target;
  *path = target;
  return true;
}

}  // namespace

HeaderTarget FindHeaderTarget(const char* output_path) {
  constexpr int kMostLinks = 40;  // as the kernel allows in one path
  std::string path = output_path;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
      // A missing folder shows when the temporary file cannot be created.
      const bool absent = errno == ENOENT;
      return Target(absent ? HeaderPlacement::kReplace : HeaderPlacement::kRefuse, path, nullptr);
    }
    if (S_ISLNK(status.st_mode)) {
      if (links == kMostLinks || !FollowLink(&path))
        return Target(HeaderPlacement::kRefuse, path, nullptr);
      continue;
    }
    if (S_ISDIR(status.st_mode)) return Target(HeaderPlacement::kRefuse, path, &status);
    // Devices, FIFOs and sockets are written as Quorvane writes them.
    if (!S_ISREG(status.st_mode))
      return Target(HeaderPlacement::kWriteInPlace, output_path, &status);
    // Quorvane could not open it for writing; replacing it would get round that.
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
      return Target(HeaderPlacement::kRefuse, path, &status);
    return Target(HeaderPlacement::kReplace, path, &status);
  }
}

static std::FILE* OpenNewFile(const std::string& path, const HeaderTarget& target,
                              bool* name_taken) {
  const int fd =
      open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    *name_taken = errno == EEXIST;
    return nullptr;
  }
  if (target.exists) (void)fchmod(fd, static_cast<mode_t>(target.permissions));
  std::FILE* stream = fdopen(fd, "w+");
  if (stream == nullptr) {
    close(fd);
    RemoveFile(path);
  }
  return stream;
}

bool MoveIntoPlace(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

#endif

TemporaryHeader CreateTemporaryBeside(const HeaderTarget& target) {
  TemporaryHeader temporary;
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary.path = TemporaryName(target.path, attempt);
    bool name_taken = false;
    temporary.stream = OpenNewFile(temporary.path, target, &name_taken);
    if (temporary.stream != nullptr) return temporary;
    if (!name_taken) break;
  }
  return temporary;
}
