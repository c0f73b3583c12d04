#pragma once
// Memory for the large tables of a long report (its rows, its texts): taken
// from the system in huge pages where it allows them, so that filling tens
// of megabytes costs a page fault per two megabytes rather than per four
// kilobytes. Smaller requests go to the heap as usual.
#include <cstddef>
#include <new>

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
