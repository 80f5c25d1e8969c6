// The floor of the whole-process benchmark for one shader: what any tool
// must do with it. Reads the file whole, optionally computes the container's
// checksum over it (no reader that verifies the file can do less), and
// writes `output_bytes` bytes to a new file, the size of the tool's header.
//   floor <input> <output> <output_bytes> [checksum]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dxbc_checksum.h"
#include "prefault.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: floor <input> <output> <output_bytes> [checksum]\n");
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) return 1;
  // One read into a block of the file's size, as the tool reads it.
  if (std::fseek(in, 0, SEEK_END) != 0) return 1;
  const long size = std::ftell(in);
  if (size < 0 || std::fseek(in, 0, SEEK_SET) != 0) return 1;
  const auto length = static_cast<std::size_t>(size);
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[length]);  // not cleared first
  ground::PrefaultForWriting(bytes.get(), length);  // as the tool's loader does
  if (std::fread(bytes.get(), 1, length, in) != length) return 1;
  std::fclose(in);

  int status = 0;
  if (argc == 5 && length >= 20) {
    const shader_reflection::DxbcChecksum sum =
        shader_reflection::ComputeDxbcChecksum(bytes.get(), length);
    // Compared, so the work cannot be left out.
    if (std::memcmp(sum.data(), bytes.get() + 4, 16) != 0) status = 3;
  }

  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 1;
  std::size_t left = std::strtoul(argv[3], nullptr, 10);
  static unsigned char piece[65536];
  std::memset(piece, 'x', sizeof piece);
  while (left > 0) {
    const std::size_t n = left < sizeof piece ? left : sizeof piece;
    if (std::fwrite(piece, 1, n, out) != n) return 1;
    left -= n;
  }
  return std::fclose(out) == 0 ? status : 1;
}
