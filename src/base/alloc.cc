#include "base/alloc.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/check.h"
#include "base/mutex.h"

namespace {

// Header stored in the 16 bytes just below every pointer handed out.
constexpr size_t kHeaderSize = 16;
constexpr size_t kSizeOffset = 16;  // requested size, 8 bytes
constexpr size_t kRawOffset = 8;    // the heap block's own pointer, 8 bytes

class AllocStats {
 public:
  void increment(uint64_t size) {
    MutexLock hold(m_mutex);
    m_current += size;
    if (m_peak < m_current)
      m_peak = m_current;
  }

  void decrement(uint64_t size) {
    MutexLock hold(m_mutex);
    CV_CHECK(size <= m_current);
    m_current -= size;
  }

  std::pair<uint64_t, uint64_t> get() {
    MutexLock hold(m_mutex);
    return {m_current, m_peak};
  }

 private:
  uint64_t m_current = 0;  // Guarded by m_mutex.
  uint64_t m_peak = 0;     // Guarded by m_mutex.
  Mutex m_mutex;
};

// Built on first use and never destroyed, so blocks allocated or freed from
// other static constructors or destructors still find it alive.
AllocStats& stats() {
  static AllocStats* instance = new AllocStats;
  return *instance;
}

// Built before main so the first allocation does not pay for it.
[[maybe_unused]] const AllocStats& stats_at_startup = stats();

}  // namespace

void* cv_alloc_impl(size_t size, size_t alignment) {
  CV_CHECK(alignment != 0);

  constexpr size_t kMax = std::numeric_limits<size_t>::max();
  if (alignment > kMax - (kHeaderSize - 1) || size > kMax - (kHeaderSize - 1) - alignment) {
    return nullptr;
  }
  void* raw = std::malloc(size + alignment + (kHeaderSize - 1));
  if (!raw)
    return nullptr;

  // The first multiple of alignment at least 16 bytes past raw; the user's
  // bytes then end at most alignment + 15 bytes past raw.
  uintptr_t address = (reinterpret_cast<uintptr_t>(raw) + alignment + (kHeaderSize - 1)) &
                      (0 - static_cast<uintptr_t>(alignment));
  char* p = reinterpret_cast<char*>(address);

  uint64_t recorded_size = size;
  std::memcpy(p - kSizeOffset, &recorded_size, sizeof(recorded_size));
  std::memcpy(p - kRawOffset, &raw, sizeof(raw));
  static_assert(sizeof(raw) <= 8);

  stats().increment(size);
  return p;
}

void cv_free(void* p) {
  if (!p)
    return;
  char* block = static_cast<char*>(p);
  uint64_t size;
  void* raw;
  std::memcpy(&size, block - kSizeOffset, sizeof(size));
  std::memcpy(&raw, block - kRawOffset, sizeof(raw));
  stats().decrement(size);
  std::free(raw);
}

std::pair<uint64_t, uint64_t> cv_alloc_stats() {
  return stats().get();
}
