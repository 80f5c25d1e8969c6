// How the build step puts a header in place without ever touching anything
// but the header: a new file of its own beside it, moved over the header
// only when it differs.
#ifndef QUORVANE_HEADER_REPLACEMENT_H
#define QUORVANE_HEADER_REPLACEMENT_H

#include <cstdio>
#include <string>

enum class HeaderPlacement {
  kReplace,       // nothing there, or a regular file: write beside it, then move over it
  kWriteInPlace,  // a device or a FIFO: written through, as Quorvane writes it
  kRefuse,        // a folder, a file the user may not write, a path that cannot be looked at
};

struct HeaderTarget {
  HeaderPlacement placement = HeaderPlacement::kRefuse;
  // Where the bytes go: the header, or the file a symbolic link at the
  // header's path leads to, so the link stays a link.
  std::string path;
  bool exists = false;
  unsigned permissions = 0;  // of an existing header, kept by the new one (POSIX)
};

HeaderTarget FindHeaderTarget(const char* output_path);

// A file that did not exist before, created beside the target under a name
// no other run uses, "<header>.<unique>.quorvane-tmp"; nothing already
// there is ever opened, followed or cut. A killed run may leave one; a
// clean rule may remove them.
// On failure `stream` is null and `path` holds the last name tried.
struct TemporaryHeader {
  std::string path;
  std::FILE* stream = nullptr;
};
TemporaryHeader CreateTemporaryBeside(const HeaderTarget& target);

// True when both files can be read and hold the same bytes.
bool SameContents(const std::string& a, const std::string& b);

// Renames `from` over `to` in one step. On Windows a target that another
// program holds for a moment (an indexer, a virus scanner) is tried again
// for about a second.
bool MoveIntoPlace(const std::string& from, const std::string& to);

void RemoveFile(const std::string& path);

// Creates the file if need be and sets its modification time to now: the
// stamp a rule leaves for build tools that cannot see that a header kept
// its bytes (Make). False when that cannot be done.
bool TouchFile(const std::string& path);

#endif  // QUORVANE_HEADER_REPLACEMENT_H
