#ifndef CORVALANE_WORKLOAD_BZIP2_TASK_H_
#define CORVALANE_WORKLOAD_BZIP2_TASK_H_

#include <cstdint>

#include "base/aligned_array.h"

// One bzip2 decompression of the head of the large page, as a repeatable unit
// of load for the endurance runs. A task belongs to one thread at a time.
class BZip2Task {
 public:
  // Compresses the first `length` bytes of the large page (the drivers pass
  // 170,000). A length beyond the page logs "Assert failed: length <=
  // asset->length. " and the task works on the whole page instead.
  // Throws std::runtime_error naming the asset when it is missing,
  // std::bad_alloc when the buffers cannot be had.
  explicit BZip2Task(uint32_t length);
  BZip2Task(const BZip2Task&) = delete;
  BZip2Task& operator=(const BZip2Task&) = delete;

  // Decompresses into the task's own output. Repeatable.
  void run();

  uint32_t length() const { return length_; }
  // The compressed buffer's size (bzip2_capacity of the length) and the
  // bytes of it the stream fills.
  uint32_t capacity() const { return static_cast<uint32_t>(compressed_.size()); }
  uint32_t compressed_length() const { return compressed_length_; }
  const char* output() const { return output_.data(); }

 private:
  AlignedArray<char> compressed_;
  uint32_t compressed_length_;
  AlignedArray<char> output_;
  uint32_t length_;
};

#endif  // CORVALANE_WORKLOAD_BZIP2_TASK_H_
