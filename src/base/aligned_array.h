#ifndef BASE_ALIGNED_ARRAY_H_
#define BASE_ALIGNED_ARRAY_H_

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

#include "base/alloc.h"

// Deleter for blocks from cv_alloc_impl, for use with std::unique_ptr.
struct AlignedFreeDeleter {
  void operator()(void* p) const { cv_free(p); }
};

// An owned, aligned, counted array of trivially constructible elements over
// cv_alloc_impl: the contents start uninitialised, as workload buffers want
// them (each worker first touches its own). Move-only; empty when default
// constructed.
template <typename T>
class AlignedArray {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>,
                "AlignedArray holds plain data only");

 public:
  AlignedArray() = default;

  // Throws std::bad_alloc when the heap refuses or count * sizeof(T)
  // overflows, so a failed set-up reaches the caller instead of a null
  // pointer reaching a kernel.
  explicit AlignedArray(size_t count, size_t alignment = 64) : size_(count) {
    if (count > static_cast<size_t>(-1) / sizeof(T))
      throw std::bad_alloc();
    data_.reset(static_cast<T*>(cv_alloc_impl(count * sizeof(T), alignment)));
    if (data_ == nullptr)
      throw std::bad_alloc();
  }

  // Space left unused behind an array made by for_one_worker.
  static constexpr size_t kWorkerSpacing = 64 * 1024;

  // An array for a buffer that one worker writes in a timed window: page
  // aligned and followed by kWorkerSpacing bytes it does not use, so the
  // buffers of different workers lie at least that far apart. Back to back,
  // each of eight DFFT workers wrote its output up to 45 % slower than alone;
  // 64 KiB apart, as fast as alone.
  static AlignedArray for_one_worker(size_t count) {
    constexpr size_t kPage = 4096;
    constexpr size_t kSpare = (kWorkerSpacing + sizeof(T) - 1) / sizeof(T);
    if (count > static_cast<size_t>(-1) - kSpare)
      throw std::bad_alloc();
    AlignedArray array(count + kSpare, kPage);
    array.size_ = count;
    return array;
  }

  AlignedArray(AlignedArray&&) noexcept = default;
  AlignedArray& operator=(AlignedArray&&) noexcept = default;

  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](size_t i) { return data_.get()[i]; }
  const T& operator[](size_t i) const { return data_.get()[i]; }

  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }

 private:
  std::unique_ptr<T[], AlignedFreeDeleter> data_;
  size_t size_ = 0;
};

#endif  // BASE_ALIGNED_ARRAY_H_
