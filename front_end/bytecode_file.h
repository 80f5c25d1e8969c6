// Reads a compiled shader file whole into memory.
#ifndef QUORVANE_BYTECODE_FILE_H
#define QUORVANE_BYTECODE_FILE_H

#include <cstddef>
#include <cstdlib>
#include <memory>

struct FreeBlock {
  void operator()(unsigned char* block) const { std::free(block); }
};

// The file's bytes in a block one byte longer than the file, whose last byte
// is 0, and the number of bytes read. The block comes from malloc so that a
// stream of unknown length can grow it in place.
struct BytecodeBuffer {
  std::unique_ptr<unsigned char, FreeBlock> bytes;
  std::size_t count = 0;
};

// No compiled shader comes near this (the largest of thousands of real ones
// is under 1 MiB); a larger file or stream is refused before it costs more.
constexpr std::size_t kMaxBytecodeSize = std::size_t{256} << 20;

class RunReport;

// Returns 0 when the whole file was read, 1 otherwise, after reporting
// "File not found: ...", "Could not read file", "File is larger than ..."
// or "Not enough memory ..." as errors; an empty file is a failure that
// Quorvane does not print. Files that cannot be measured by seeking (pipes,
// devices) are read to their end or to the size limit.
int LoadBytecodeFile(const char* path, BytecodeBuffer* buffer, RunReport* report);

#endif  // QUORVANE_BYTECODE_FILE_H
