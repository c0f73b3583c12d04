#pragma once
// Memory for the large tables of a long report (its rows, its texts): taken
// from the system in huge pages where it allows them, so that filling tens
// of megabytes costs a page fault per two megabytes rather than per four
// kilobytes. Smaller requests go to the heap as usual.
#include <cstddef>
#include <new>

// How the heap keeps what is freed, set once at start (main) before anything
// large is taken. The program works in bursts over large sets (50,000 tags,
// a declaration, a year's journal) that free hundreds of megabytes and soon
// take them again: the C library's own settings give the heap's top back to
// the system after every burst and fault every page in anew on the next,
// and when depends on which blocks happened to be freed first. Here freed
// memory stays the process's (a load that knows it is done gives it back:
// ReturnMemory of the exchange load).
void SettleHeap();

// Requests of at least this many bytes are taken as large.
constexpr std::size_t kLargeMemory = std::size_t(1) << 20;

// At least bytes of memory, aligned for any type; throws std::bad_alloc.
// Give it back with FreeLarge and the same size.
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* p, std::size_t bytes) noexcept;

// An allocator for standard containers that takes its large requests
// through AllocateLarge.
template <class T>
struct TLargeAllocator {
  using value_type = T;
  TLargeAllocator() = default;
  template <class U>
  TLargeAllocator(const TLargeAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= kLargeMemory) return static_cast<T*>(AllocateLarge(bytes));
    return static_cast<T*>(::operator new(bytes));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= kLargeMemory)
      FreeLarge(p, bytes);
    else
      ::operator delete(p);
  }
  template <class U>
  bool operator==(const TLargeAllocator<U>&) const noexcept {
    return true;
  }
};
