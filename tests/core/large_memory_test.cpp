// Large tables in huge pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/large_memory.h"

namespace {

// Sizes about a huge page's edge and far past it: each whole and writable,
// on a huge page's start.
TEST(LargeMemory, BlocksAreWholeAndOnAHugePagesStart) {
  constexpr std::size_t kHuge = std::size_t(2) << 20;
  for (const std::size_t bytes : {kLargeMemory, kHuge - 1, kHuge, kHuge + 1, 5 * kHuge + 123}) {
    auto* p = static_cast<unsigned char*>(AllocateLarge(bytes));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % kHuge, 0u) << bytes;
    std::memset(p, 0xA5, bytes);
    EXPECT_EQ(p[0], 0xA5);
    EXPECT_EQ(p[bytes - 1], 0xA5);
    FreeLarge(p, bytes);
  }
  FreeLarge(nullptr, kHuge);
}

// A container grown from the heap into large memory and back keeps what it holds.
TEST(LargeMemory, AContainerKeepsItsItemsAcrossTheSizes) {
  std::vector<std::uint64_t, TLargeAllocator<std::uint64_t>> v;
  const std::size_t n = 3 * kLargeMemory / sizeof(std::uint64_t);
  for (std::size_t i = 0; i < n; ++i) v.push_back(i * 7);
  for (std::size_t i = 0; i < n; i += 997) ASSERT_EQ(v[i], i * 7) << i;
  v.resize(10);
  v.shrink_to_fit();
  EXPECT_EQ(v.back(), 63u);
}

}  // namespace
