#include "bytecode_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "prefault.h"
#include "run_report.h"
#include "shared_file_open.h"
#include "system_error.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// The stream's length by seeking, or -1 when it cannot seek.
std::int64_t MeasureBySeeking(std::FILE* in) {
#ifdef _WIN32
  if (_fseeki64(in, 0, SEEK_END) != 0) return -1;
  const std::int64_t length = _ftelli64(in);
  if (length < 0 || _fseeki64(in, 0, SEEK_SET) != 0) return -1;
#else
  if (std::fseek(in, 0, SEEK_END) != 0) return -1;
  const std::int64_t length = std::ftell(in);
  if (length < 0 || std::fseek(in, 0, SEEK_SET) != 0) return -1;
#endif
  return length;
}

int Close(std::FILE* in, int status) {
  std::fclose(in);
  return status;
}

int ReportReadFailure(std::FILE* in, RunReport* report) {
  report->Error(Failure::kCouldNotRead, "Could not read file", ErrnoText(errno));
  return Close(in, 1);
}

int ReportEmpty(std::FILE* in, const char* path, RunReport* report) {
  report->FailSilently(Failure::kEmptyFile, std::string("File is empty: ") + path);
  return Close(in, 1);
}

int ReportTooLarge(std::FILE* in, const char* path, RunReport* report) {
  report->Error(Failure::kFileTooLarge, "File is larger than the " +
                                            std::to_string(kMaxBytecodeSize >> 20) +
                                            " MiB a compiled shader may have: " + path);
  return Close(in, 1);
}

int ReportNoMemory(std::FILE* in, const char* path, std::size_t size, RunReport* report) {
  report->Error(Failure::kNoMemory,
                "Not enough memory to read " + std::to_string(size) + " bytes of file: " + path);
  return Close(in, 1);
}

// Grows the block to `capacity` bytes in place where the allocator can
// (glibc moves large blocks by remapping pages, not by copying them).
bool Grow(BytecodeBuffer* buffer, std::size_t capacity) {
  void* grown = std::realloc(buffer->bytes.get(), capacity);
  if (grown == nullptr) return false;
  (void)buffer->bytes.release();
  buffer->bytes.reset(static_cast<unsigned char*>(grown));
  return true;
}

// Pipes, devices, and files that report a length of zero but have contents:
// read into one block that doubles as it fills, up to one byte past the
// limit, which tells a stream at the limit from one beyond it.
int ReadStream(std::FILE* in, const char* path, BytecodeBuffer* buffer, RunReport* report) {
  constexpr std::size_t kFirstCapacity = 64 * 1024;
  constexpr std::size_t kMaxCapacity = kMaxBytecodeSize + 1;
  std::size_t capacity = 0;
  std::size_t count = 0;
  for (;;) {
    if (count == capacity) {
      if (capacity == kMaxCapacity) return ReportTooLarge(in, path, report);
      const std::size_t wanted =
          capacity == 0 ? kFirstCapacity : std::min(2 * capacity, kMaxCapacity);
      if (!Grow(buffer, wanted)) return ReportNoMemory(in, path, wanted, report);
      ground::PrefaultForWriting(buffer->bytes.get() + capacity, wanted - capacity);
      capacity = wanted;
    }
    const std::size_t got = std::fread(buffer->bytes.get() + count, 1, capacity - count, in);
    count += got;
    buffer->count = count;
    if (got == 0) break;
  }
  if (std::ferror(in)) return ReportReadFailure(in, report);
  if (count == 0) return ReportEmpty(in, path, report);
  if (count == capacity && !Grow(buffer, count + 1))
    return ReportNoMemory(in, path, count + 1, report);
  buffer->bytes.get()[count] = 0;
  return Close(in, 0);
}

// POSIX opens a folder for reading; it is no more a file to read than a
// missing one, as Windows, which refuses to open it, says.
bool IsFolder(std::FILE* in) {
#ifdef _WIN32
  (void)in;
  return false;
#else
  struct stat status {};
  return fstat(fileno(in), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

}  // namespace

int LoadBytecodeFile(const char* path, BytecodeBuffer* buffer, RunReport* report) {
  std::FILE* in = OpenForReadingDenyWriters(path);
  int open_error = errno;
  if (in != nullptr && IsFolder(in)) {
    std::fclose(in);
    in = nullptr;
    open_error = EISDIR;
  }
  if (in == nullptr) {
    report->Error(Failure::kFileNotFound, std::string("File not found: ") + path,
                  ErrnoText(open_error));
    return 1;
  }
  // Unbuffered: the whole file goes straight into the block in one read,
  // and measuring does not read a buffer's worth first.
  std::setvbuf(in, nullptr, _IONBF, 0);
  const std::int64_t length = MeasureBySeeking(in);
  if (length <= 0) return ReadStream(in, path, buffer, report);
  if (static_cast<std::uint64_t>(length) > kMaxBytecodeSize)
    return ReportTooLarge(in, path, report);

  const auto size = static_cast<std::size_t>(length);
  buffer->bytes.reset(static_cast<unsigned char*>(std::malloc(size + 1)));
  if (buffer->bytes == nullptr) return ReportNoMemory(in, path, size + 1, report);
  ground::PrefaultForWriting(buffer->bytes.get(), size + 1);
  errno = 0;  // a file cut short while read says no more than that
  buffer->count = std::fread(buffer->bytes.get(), 1, size, in);
  if (buffer->count != size) return ReportReadFailure(in, report);
  buffer->bytes.get()[size] = 0;
  return Close(in, 0);
}
