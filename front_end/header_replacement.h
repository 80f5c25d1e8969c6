// How the build step puts a header in place: the header's path is opened
// by the system (which follows its links and makes its checks on them),
// the new bytes go to a private file of the run's own in the folder where
// the opened file lives, and that file is moved over it in one step, only
// when the bytes differ. Every failure comes back with the system's reason.
#ifndef QUORVANE_HEADER_REPLACEMENT_H
#define QUORVANE_HEADER_REPLACEMENT_H

#include <cstdio>
#include <string>

#ifndef _WIN32
#include <signal.h>
#endif

// Shared by both systems' halves: a name for the new file, different at
// each attempt (12 letters and digits from the process, the clock, the
// attempt and where the stack lies), and a comparison of two open files.
std::string TemporaryName(unsigned attempt);
constexpr unsigned kTemporaryNameAttempts = 64;
bool SameStreamContents(std::FILE* a, std::FILE* b);

// The header as the system opened it.
class HeaderFile {
 public:
  enum class Kind {
    kAbsent,   // nothing at the path: a new file is made in its folder
    kRegular,  // a regular file: replaced by a new one moved over it
    kStream,   // a device, a FIFO, a socket: written through, never replaced
  };

  HeaderFile() = default;
  ~HeaderFile();
  HeaderFile(const HeaderFile&) = delete;
  HeaderFile& operator=(const HeaderFile&) = delete;

  // Opens `path` for writing as Quorvane would, without cutting it; false,
  // with `reason`, when the system refuses (a folder, a file the user may
  // not write, a link the system will not follow, a link to nothing). A
  // FIFO that nobody reads yet is waited for, as cp waits for it.
  bool Open(const char* path, std::string* reason);
  Kind kind() const { return kind_; }
  // True when `other_path` names this very file, whatever its spelling.
  bool IsFile(const char* other_path) const;
  // kStream: the opened file as a stream for the writer, which closes it.
  std::FILE* TakeStream();

 private:
  friend class NewHeader;
  Kind kind_ = Kind::kAbsent;
  std::string folder_;  // where the file lives (or will), and its name there
  std::string name_;
#ifdef _WIN32
  unsigned long long identity_[2] = {};  // volume and file index of a regular header
  bool hidden_ = false;
  std::string path_;
#else
  int fd_ = -1;         // the opened header; -1 when absent
  int folder_fd_ = -1;  // the folder, so names in it are never looked up by path again
  unsigned mode_ = 0;   // what the new file gets: the header's bits, less set-id
#endif
};

// A new file of the run's own in the header's folder, under a short unique
// name that no other run uses ("." and 12 letters and digits, then
// ".quorvane-tmp", so any header name the system takes still fits),
// created exclusively and readable by this user alone until it replaces the
// header. Removed when the run ends, unless it was moved over the header.
class NewHeader {
 public:
  explicit NewHeader(const HeaderFile& header) : header_(header) {}
  ~NewHeader();
  NewHeader(const NewHeader&) = delete;
  NewHeader& operator=(const NewHeader&) = delete;

  // `names` gives the name to try at each attempt; tests plant files there.
  using NameSource = std::string (*)(unsigned attempt);
  bool Create(std::string* reason, NameSource names = TemporaryName);
  // For the writer, which closes it.
  std::FILE* stream() const { return stream_; }
  // True when the header can be read and holds the same bytes.
  bool SameBytesAsHeader() const;
  // Gives the file the header's permissions and renames it over the header.
  bool MoveOverHeader(std::string* reason);

 private:
  const HeaderFile& header_;
  std::string name_;
  std::FILE* stream_ = nullptr;
  bool exists_ = false;
#ifndef _WIN32
  int fd_ = -1;  // our own descriptor, still open once the writer closed its stream
#endif
};

// The stamp a rule leaves for build tools that cannot see that a header
// kept its bytes (Make). Opened, or made, before the header is touched,
// without ever waiting on it; touched after a successful run; removed
// again when this run made it and the run failed.
class Stamp {
 public:
  Stamp() = default;
  ~Stamp();
  Stamp(const Stamp&) = delete;
  Stamp& operator=(const Stamp&) = delete;

  bool Open(const char* path, std::string* reason);
  // Sets its modification time to now, and keeps it.
  bool Touch(std::string* reason);

 private:
  std::string path_;
  bool made_here_ = false;
  bool kept_ = false;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// While it lives, SIGINT, SIGTERM and SIGHUP wait, so a run that is
// interrupted first removes the files it made and then dies by the same
// signal (the signal takes effect when it is destroyed). Nothing on Windows.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
#ifndef _WIN32
  sigset_t previous_;
#endif
};

#endif  // QUORVANE_HEADER_REPLACEMENT_H
