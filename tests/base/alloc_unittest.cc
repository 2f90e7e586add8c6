#include "base/alloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

uintptr_t address(const void* p) {
  return reinterpret_cast<uintptr_t>(p);
}

// Reads the header kept below a block: (recorded size, heap block start).
std::pair<uint64_t, void*> header(void* p) {
  uint64_t size;
  void* raw;
  std::memcpy(&size, static_cast<char*>(p) - 16, sizeof(size));
  std::memcpy(&raw, static_cast<char*>(p) - 8, sizeof(raw));
  return {size, raw};
}

TEST(AllocTest, StatisticsCountRequestedBytesAndPeak) {
  // The counters are process-wide; in a fresh process (as ctest runs each
  // test) this is exactly current 50, peak 150.
  auto [current0, peak0] = cv_alloc_stats();
  void* a = cv_alloc_impl(100, 16);
  void* b = cv_alloc_impl(50, 16);
  ASSERT_TRUE(a && b);
  cv_free(a);
  auto [current, peak] = cv_alloc_stats();
  EXPECT_EQ(current, current0 + 50);
  EXPECT_EQ(peak, std::max<uint64_t>(peak0, current0 + 150));
  cv_free(b);
  EXPECT_EQ(cv_alloc_stats().first, current0);
  EXPECT_EQ(cv_alloc_stats().second, peak);
}

TEST(AllocTest, BlockLayoutPerAlignment) {
  struct Row {
    size_t alignment;
    size_t min_offset;  // p - raw
    size_t max_offset;
  } rows[] = {
      {1, 16, 16},
      {16, 16, 31},
      {64, 16, 79},
  };
  for (const Row& row : rows) {
    const size_t size = 1000;
    void* p = cv_alloc_impl(size, row.alignment);
    ASSERT_NE(p, nullptr) << "alignment: " << row.alignment;
    EXPECT_EQ(address(p) % row.alignment, 0u) << "alignment: " << row.alignment;
    auto [recorded, raw] = header(p);
    EXPECT_EQ(recorded, size) << "alignment: " << row.alignment;
    size_t offset = address(p) - address(raw);
    EXPECT_GE(offset, row.min_offset) << "alignment: " << row.alignment;
    EXPECT_LE(offset, row.max_offset) << "alignment: " << row.alignment;
    // Every user byte is inside the heap block (AddressSanitizer checks this).
    std::memset(p, 0xab, size);
    cv_free(p);
  }
}

TEST(AllocTest, ZeroSizeBlockIsAlignedAndCountsNothing) {
  auto before = cv_alloc_stats();
  void* p = cv_alloc_impl(0, 16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(address(p) % 16, 0u);
  EXPECT_EQ(cv_alloc_stats().first, before.first);
  cv_free(p);
  EXPECT_EQ(cv_alloc_stats(), before);
}

TEST(AllocTest, FreeNullChangesNothing) {
  auto before = cv_alloc_stats();
  cv_free(nullptr);
  EXPECT_EQ(cv_alloc_stats(), before);
}

TEST(AllocTest, SizeThatOverflowsIsRefused) {
  constexpr size_t kMax = std::numeric_limits<size_t>::max();
  auto before = cv_alloc_stats();
  // size + alignment + 15 wraps around for each of these.
  EXPECT_EQ(cv_alloc_impl(kMax, 1), nullptr);
  EXPECT_EQ(cv_alloc_impl(kMax - 15, 1), nullptr);
  EXPECT_EQ(cv_alloc_impl(kMax - 30, 16), nullptr);
  EXPECT_EQ(cv_alloc_impl(size_t{1} << 63, size_t{1} << 63), nullptr);
  EXPECT_EQ(cv_alloc_stats(), before);
}

TEST(AllocTest, ConcurrentAllocationKeepsCountsConsistent) {
  auto before = cv_alloc_stats();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 500; ++i) {
        void* p = cv_alloc_impl(64 + t + i, 16);
        ASSERT_NE(p, nullptr);
        cv_free(p);
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(cv_alloc_stats().first, before.first);
}

TEST(AllocDeathTest, ZeroAlignmentStops) {
  EXPECT_DEATH(cv_alloc_impl(8, 0), "alignment != 0.*cv_alloc_impl.*src/base/alloc.cc");
}

TEST(AllocDeathTest, FreeingMoreThanIsCountedStops) {
  // A forged header claiming more bytes than are allocated, as a double free
  // or a foreign pointer would present.
  alignas(16) unsigned char fake[32] = {};
  uint64_t huge = std::numeric_limits<uint64_t>::max();
  std::memcpy(fake, &huge, sizeof(huge));
  EXPECT_DEATH(cv_free(fake + 16), "size <= m_current.*decrement.*src/base/alloc.cc");
}

}  // namespace
