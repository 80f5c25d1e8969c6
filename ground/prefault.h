// A hint for a large block about to be filled: the kernel maps its pages in
// one call instead of one page fault at a time. Measured here (a 2-core
// VM, 20,000 fresh pages, best of 9): 1.6-1.9 us a page by faults, 1.35 us
// populated in one call. Nothing depends on it working. Buys 3 to 7% of a
// 16,384-variable build step run (medians of 300 runs: 3.86 against 3.97
// ms, 3.90 against 4.18 ms); blocks under 256 KiB are left alone.
#ifndef QUORVANE_GROUND_PREFAULT_H
#define QUORVANE_GROUND_PREFAULT_H

#include <cstddef>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace ground {

inline void PrefaultForWriting(const void* block, std::size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  // Below this the call costs more than the faults it saves.
  constexpr std::size_t kWorthIt = 256 * 1024;
  constexpr std::uintptr_t kPage = 4096;
  if (block == nullptr || size < kWorthIt) return;
  // Whole pages inside the block only: the pages at its edges may hold
  // other allocations, which populating would not harm but need not touch.
  const auto start = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(kPage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)size;
#endif
}

}  // namespace ground

#endif  // QUORVANE_GROUND_PREFAULT_H
