#include "core/large_memory.h"

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t Rounded(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void SettleHeap() {
#if defined(__GLIBC__)
  // Up to 1 GiB free at the top is kept rather than trimmed, and the heap
  // grows 256 MiB of address space at a time (pages are taken only when
  // touched), so a burst's large blocks come from the heap and are used again
  // instead of being mapped and faulted in anew. Fixed values also end the
  // library's moving thresholds, which made the cost of the same work differ
  // with the order of earlier frees.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 256 << 20);
#endif
}

void* AllocateLarge(std::size_t bytes) {
  const std::size_t size = Rounded(bytes);
  if (size < bytes || size + kHugePage < size) throw std::bad_alloc();
  // A mapping a huge page longer than asked, cut to the huge pages' edges:
  // only whole aligned huge pages can be given as such.
  void* const mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(mapped, aligned - start);
  const std::uintptr_t end = start + size + kHugePage;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  void* const p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(p, size, MADV_HUGEPAGE);  // a hint: where it is refused, ordinary pages serve
#endif
  return p;
}

void FreeLarge(void* p, std::size_t bytes) noexcept {
  if (p) munmap(p, Rounded(bytes));
}
