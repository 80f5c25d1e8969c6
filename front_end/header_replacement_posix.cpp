// The build step's file work on Linux and macOS. Paths are looked up once:
// the header is opened by the kernel (which follows its links, with every
// check it makes on them, fs.protected_symlinks among them), and from then
// on names are taken relative to the folder that holds the opened file.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "header_replacement.h"
#include "system_error.h"

namespace {

bool Fail(int error, std::string* reason) {
  *reason = ErrnoText(error);
  return false;
}

void CloseIfOpen(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder part and the name part of a path, as the kernel splits them.
void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) {
    *folder = ".";
    *name = path;
  } else {
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
}

// A folder opened only to name files in it.
int OpenFolder(const std::string& folder) {
#ifdef O_PATH
  return open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
  return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

HeaderFile::~HeaderFile() {
  CloseIfOpen(&fd_);
  CloseIfOpen(&folder_fd_);
}

bool HeaderFile::Open(const char* path, std::string* reason) {
  // Write access without cutting, and without waiting on a FIFO yet.
  fd_ = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat status {};
  if (fd_ < 0 && errno == ENXIO && stat(path, &status) == 0 && S_ISFIFO(status.st_mode))
    fd_ = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);  // nobody reads it yet: wait for a reader
  if (fd_ < 0 && errno == ENOENT) {
    if (lstat(path, &status) == 0 && S_ISLNK(status.st_mode)) {
      // As cp: a link to nothing is not written through, since where it
      // leads is the planter's choice, not the build's.
      *reason = "a symbolic link to a file that does not exist";
      return false;
    }
    kind_ = Kind::kAbsent;
    mode_ = 0666 & ~CurrentUmask();  // as Quorvane creates it
    SplitPath(path, &folder_, &name_);
    if (name_.empty()) return Fail(EISDIR, reason);
    folder_fd_ = OpenFolder(folder_);
    return folder_fd_ >= 0 || Fail(errno, reason);
  }
  if (fd_ < 0) return Fail(errno, reason);
  if (fstat(fd_, &status) != 0) return Fail(errno, reason);

  if (!S_ISREG(status.st_mode)) {
    kind_ = Kind::kStream;
    const int flags = fcntl(fd_, F_GETFL);
    return (flags >= 0 && fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == 0) || Fail(errno, reason);
  }
  kind_ = Kind::kRegular;
  mode_ = status.st_mode & 0777;  // set-id bits are not handed on
  // Reached through a descriptor after its last name went: no folder holds
  // it, and a new file must not appear under a name the system made up.
  if (status.st_nlink == 0) {
    *reason = "the file was deleted";
    return false;
  }
  // Where the opened file lives: the path's own folder unless its last
  // part is a link, then the folder the system resolves it to. Either way
  // the name found there must be the opened file itself.
  std::string where = path;
  for (int tries = 0; tries < 2; ++tries) {
    SplitPath(where, &folder_, &name_);
    CloseIfOpen(&folder_fd_);
    folder_fd_ = OpenFolder(folder_);
    struct stat named {};
    if (folder_fd_ >= 0 && fstatat(folder_fd_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(named, status))
      return true;
    std::unique_ptr<char, decltype(&free)> resolved(realpath(path, nullptr), &free);
    if (resolved == nullptr) break;
    where = resolved.get();
  }
  *reason = "the file it names could not be found in any folder";
  return false;
}

bool HeaderFile::IsFile(const char* other_path) const {
  struct stat mine {};
  struct stat other {};
  return fd_ >= 0 && fstat(fd_, &mine) == 0 && stat(other_path, &other) == 0 &&
         SameFile(mine, other);
}

std::FILE* HeaderFile::TakeStream() {
  std::FILE* stream = fdopen(fd_, "w");
  if (stream != nullptr) fd_ = -1;
  return stream;
}

NewHeader::~NewHeader() {
  CloseIfOpen(&fd_);
  if (exists_) unlinkat(header_.folder_fd_, name_.c_str(), 0);
}

bool NewHeader::Create(std::string* reason, NameSource names) {
  for (unsigned attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    name_ = names(attempt);
    // Never an existing name, never through a link; private until it is
    // complete and given the header's permissions.
    const int fd = openat(header_.folder_fd_, name_.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return Fail(errno, reason);
    exists_ = true;
    fd_ = fd;
    const int writer_fd = dup(fd);
    stream_ = writer_fd < 0 ? nullptr : fdopen(writer_fd, "w");
    if (stream_ != nullptr) return true;
    const int error = errno;
    if (writer_fd >= 0) close(writer_fd);
    return Fail(error, reason);
  }
  return Fail(EEXIST, reason);
}

bool NewHeader::SameBytesAsHeader() const {
  if (header_.kind_ != HeaderFile::Kind::kRegular) return false;
  const int header_fd =
      openat(header_.folder_fd_, header_.name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (header_fd < 0) return false;
  std::FILE* header = fdopen(header_fd, "rb");
  const int own_fd = dup(fd_);
  std::FILE* own = own_fd < 0 ? nullptr : fdopen(own_fd, "rb");
  bool same = false;
  if (header != nullptr && own != nullptr && lseek(own_fd, 0, SEEK_SET) == 0)
    same = SameStreamContents(header, own);
  if (header != nullptr)
    std::fclose(header);
  else
    close(header_fd);
  if (own != nullptr)
    std::fclose(own);
  else if (own_fd >= 0)
    close(own_fd);
  return same;
}

bool NewHeader::MoveOverHeader(std::string* reason) {
  if (fchmod(fd_, static_cast<mode_t>(header_.mode_)) != 0) return Fail(errno, reason);
  if (renameat(header_.folder_fd_, name_.c_str(), header_.folder_fd_, header_.name_.c_str()) != 0)
    return Fail(errno, reason);
  exists_ = false;
  return true;
}

Stamp::~Stamp() {
  if (fd_ >= 0) close(fd_);
  if (made_here_ && !kept_) unlink(path_.c_str());
}

bool Stamp::Open(const char* path, std::string* reason) {
  path_ = path;
  // Made here when it did not exist, so that a failed run can take it back.
  fd_ = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  made_here_ = fd_ >= 0;
  // Never waits: a FIFO nobody reads is refused, not waited on.
  if (fd_ < 0 && errno == EEXIST) fd_ = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return Fail(errno, reason);
  struct stat status {};
  if (fstat(fd_, &status) != 0) return Fail(errno, reason);
  if (!S_ISREG(status.st_mode)) {
    *reason = "not a regular file";
    return false;
  }
  return true;
}

bool Stamp::Touch(std::string* reason) {
  if (futimens(fd_, nullptr) != 0) return Fail(errno, reason);
  kept_ = true;
  return true;
}

InterruptsHeld::InterruptsHeld() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeld::~InterruptsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
