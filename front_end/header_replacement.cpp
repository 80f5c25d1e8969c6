#include "header_replacement.h"

#include <chrono>
#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

std::uint64_t ProcessId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<std::uint64_t>(getpid());
#endif
}

// splitmix64's finalizer: every input bit moves every output bit, so names
// of one run's attempts, and of runs a clock tick apart, share nothing.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

// The process id keeps runs on one machine apart; the clock and the stack's
// place keep apart runs on machines that share the folder. Creation is
// exclusive anyway, so a clash costs one more attempt, never a shared file.
std::string TemporaryName(unsigned attempt) {
  const auto ticks = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  const char here = 0;
  std::uint64_t bits = Mix(Mix(ProcessId() ^ (std::uint64_t{attempt} << 32)) ^ ticks ^
                           static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&here)));
  // Letters of one case and digits: names that differ only in case are one
  // name on Windows and macOS.
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  std::string name = ".";
  for (int i = 0; i < 12; ++i, bits >>= 5) name += kDigits[bits & 31];
  return name + ".quorvane-tmp";
}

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
