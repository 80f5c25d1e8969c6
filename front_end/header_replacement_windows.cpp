// The build step's file work on Windows. Paths arrive as UTF-8 (the
// manifest's code page) and are converted once to the wide form the
// system's own functions take.
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "header_replacement.h"
#include "shared_file_open.h"
#include "system_error.h"
#include "wide_text.h"

namespace {

bool Fail(DWORD error, std::string* reason) {
  *reason = WindowsErrorText(error);
  return false;
}

// Opened only to look: no access asked for, so another program's share
// mode cannot refuse it.
HANDLE OpenToLook(const std::string& path) {
  return CreateFileW(Utf16FromUtf8(path).c_str(), 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const std::string::size_type cut = path.find_last_of("\\/:");
  if (cut == std::string::npos) {
    *folder = ".";
    *name = path;
  } else {
    // "C:x" names x in the drive's current folder, which "C:" stands for.
    *folder = path.substr(0, path[cut] == ':' ? cut + 1 : (cut == 0 ? 1 : cut));
    *name = path.substr(cut + 1);
  }
}

std::string InFolder(const std::string& folder, const std::string& name) {
  const char last = folder.empty() ? '\0' : folder.back();
  return last == '\\' || last == '/' || last == ':' ? folder + name : folder + "\\" + name;
}

// Where a link at the path leads, as the system resolved it.
bool FinalPath(HANDLE file, std::string* path) {
  std::wstring buffer(32768, L'\0');
  const DWORD length =
      GetFinalPathNameByHandleW(file, &buffer[0], 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= 32768) return false;
  *path = Utf8FromUtf16(buffer.data(), length);
  return true;
}

// CON, PRN, AUX, NUL, COM0-9 and LPT0-9, in any case, with any extension
// and trailing dots or spaces: Windows opens the device, wherever the name
// stands, so "aux.h" would report success and write no file, and "COM1"
// would go to a serial port.
bool IsDeviceName(const std::string& path) {
  const std::string::size_type cut = path.find_last_of("\\/:");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  name = name.substr(0, name.find('.'));
  const std::string::size_type kept = name.find_last_not_of(' ');
  name.erase(kept == std::string::npos ? 0 : kept + 1);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL") return true;
  return name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) &&
         name[3] >= '0' && name[3] <= '9';
}

bool HeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

}  // namespace

HeaderFile::~HeaderFile() = default;

namespace {

// Which file this is on its volume, whatever path reached it.
bool IdentityOf(HANDLE file, unsigned long long identity[2]) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file, &info) == 0) return false;
  identity[0] = info.dwVolumeSerialNumber;
  identity[1] = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

// Closed when the header has been looked at: a handle kept open, even one
// that shares deletion, makes the move over the header fail (under Wine,
// and on Windows before its POSIX rename semantics).
struct ClosedAtEnd {
  HANDLE handle;
  ~ClosedAtEnd() { CloseHandle(handle); }
};

}  // namespace

bool HeaderFile::Open(const char* path, std::string* reason) {
  path_ = path;
  if (IsDeviceName(path)) {
    *reason = "the name of a device on Windows";
    return false;
  }
  HANDLE file = OpenToLook(path);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return Fail(error, reason);
    kind_ = Kind::kAbsent;
    SplitPath(path, &folder_, &name_);
    return true;
  }
  const ClosedAtEnd closed{file};
  if (GetFileType(file) != FILE_TYPE_DISK) {
    kind_ = Kind::kStream;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file, &info) == 0) return Fail(GetLastError(), reason);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *reason = ErrnoText(EISDIR);  // the words the other systems use
    return false;
  }
  // Quorvane could not open it for writing; replacing it would get round that.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
    return Fail(ERROR_ACCESS_DENIED, reason);
  kind_ = Kind::kRegular;
  hidden_ = (info.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  if (!IdentityOf(file, identity_)) return Fail(GetLastError(), reason);
  std::string where = path;
  const DWORD own_attributes = GetFileAttributesW(Utf16FromUtf8(path).c_str());
  const bool link = own_attributes != INVALID_FILE_ATTRIBUTES &&
                    (own_attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // A link stays a link: the file it leads to is replaced.
  if (link && !FinalPath(file, &where)) return Fail(GetLastError(), reason);
  SplitPath(where, &folder_, &name_);
  return true;
}

bool HeaderFile::IsFile(const char* other_path) const {
  if (kind_ != Kind::kRegular) return false;
  HANDLE other = OpenToLook(other_path);
  if (other == INVALID_HANDLE_VALUE) return false;
  const ClosedAtEnd closed{other};
  unsigned long long theirs[2] = {};
  return IdentityOf(other, theirs) && theirs[0] == identity_[0] && theirs[1] == identity_[1];
}

// A device (NUL, CON) is opened by its name, as Quorvane opens it.
std::FILE* HeaderFile::TakeStream() { return OpenForWritingExclusively(path_.c_str()); }

NewHeader::~NewHeader() {
  if (exists_) DeleteFileW(Utf16FromUtf8(InFolder(header_.folder_, name_)).c_str());
}

bool NewHeader::Create(std::string* reason, NameSource names) {
  for (unsigned attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    name_ = names(attempt);
    // CREATE_NEW: never an existing file; no sharing, as Quorvane's header.
    HANDLE file = CreateFileW(Utf16FromUtf8(InFolder(header_.folder_, name_)).c_str(),
                              GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
    if (file == INVALID_HANDLE_VALUE) return Fail(GetLastError(), reason);
    exists_ = true;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_TEXT);
    if (fd == -1) {
      CloseHandle(file);
      return Fail(ERROR_TOO_MANY_OPEN_FILES, reason);
    }
    stream_ = _fdopen(fd, "w+");  // text mode, as Quorvane writes
    if (stream_ != nullptr) return true;
    _close(fd);
    return Fail(ERROR_TOO_MANY_OPEN_FILES, reason);
  }
  return Fail(ERROR_FILE_EXISTS, reason);
}

bool NewHeader::SameBytesAsHeader() const {
  if (header_.kind_ != HeaderFile::Kind::kRegular) return false;
  std::FILE* header =
      _wfopen(Utf16FromUtf8(InFolder(header_.folder_, header_.name_)).c_str(), L"rb");
  if (header == nullptr) return false;
  std::FILE* own = _wfopen(Utf16FromUtf8(InFolder(header_.folder_, name_)).c_str(), L"rb");
  const bool same = own != nullptr && SameStreamContents(header, own);
  std::fclose(header);
  if (own != nullptr) std::fclose(own);
  return same;
}

// A header another program holds for a moment (a virus scanner, an
// indexer, both of which share read, write and delete and still make the
// move fail) is tried again for about ten seconds, the budget MSBuild's own
// build copies have (ten retries a second apart), with short pauses first
// so that a brief hold costs little.
bool NewHeader::MoveOverHeader(std::string* reason) {
  constexpr DWORD kBudgetMs = 10000;
  const std::wstring from = Utf16FromUtf8(InFolder(header_.folder_, name_));
  const std::wstring to = Utf16FromUtf8(InFolder(header_.folder_, header_.name_));
  // A hidden header stays hidden, as Quorvane's, written in place, does.
  if (header_.hidden_ && SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_HIDDEN) == 0)
    return Fail(GetLastError(), reason);
  DWORD waited = 0;
  for (DWORD pause = 50;; pause = pause < 500 ? 2 * pause : 1000) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
      exists_ = false;
      return true;
    }
    const DWORD error = GetLastError();
    if (waited >= kBudgetMs || !HeldByAnother(error)) return Fail(error, reason);
    Sleep(pause);
    waited += pause;
  }
}

Stamp::~Stamp() {
  if (handle_ != nullptr) CloseHandle(handle_);
  if (made_here_ && !kept_) DeleteFileW(Utf16FromUtf8(path_).c_str());
}

bool Stamp::Open(const char* path, std::string* reason) {
  path_ = path;
  HANDLE file = CreateFileW(Utf16FromUtf8(path).c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(GetLastError(), reason);
  made_here_ = GetLastError() != ERROR_ALREADY_EXISTS;
  handle_ = file;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    *reason = "not a regular file";
    return false;
  }
  return true;
}

bool Stamp::Touch(std::string* reason) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  if (SetFileTime(handle_, nullptr, nullptr, &now) == 0) return Fail(GetLastError(), reason);
  kept_ = true;
  return true;
}

// Console control events reach a Windows process on a thread of their own;
// nothing here holds them back.
InterruptsHeld::InterruptsHeld() = default;
InterruptsHeld::~InterruptsHeld() = default;
