// A hint for large blocks the reader is about to fill: the kernel maps
// their pages in one call instead of one page fault at a time. On virtual
// machines a fault costs microseconds, and the records and objects of a
// 16,384-variable buffer span hundreds of pages. Nothing depends on it.
#ifndef SHADER_REFLECTION_PREFAULT_H
#define SHADER_REFLECTION_PREFAULT_H

#include <cstddef>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace shader_reflection {

inline void PrefaultForWriting(const void* block, std::size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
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

}  // namespace shader_reflection

#endif  // SHADER_REFLECTION_PREFAULT_H
