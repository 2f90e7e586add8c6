/*
 * Builds the stream workloads. The factory sizes the arrays from physical memory and the size
 * class, initialize() gives each thread its own filled arrays, and worker() runs the kernel that
 * params()->type selects over them repetitions times.
 */
#include "corvalane/workload/stream_workload.h"

#include <algorithm>

#include "base/check.h"
#include "corvalane/workload/stream_kernels.h"
#include "sysinfo/sysinfo.h"

Workload* StreamWorkload::factory(const WorkloadParameters* params,
                                  const WorkloadOptions* options) {
  return new StreamWorkload(params, options, array_length(memory_size(), options->size_class));
}

uint64_t StreamWorkload::array_length(uint64_t memory_bytes, uint32_t size_class) {
  switch (size_class) {
    case 0:
      // memory_bytes >> 24 counts 16 MiB units: 512 MiB gives 32, which is not below 25, so the
      // arrays get 5242880 floats.
      return (memory_bytes >> 24) < 25 ? 2097152 : 5242880;
    case 1:
      return (memory_bytes >> 23) < 125 ? 10485760 : 20971520;
  }
  return 0;
}

StreamWorkload::StreamWorkload(const WorkloadParameters* params,
                               const WorkloadOptions* options,
                               uint64_t length)
    : Workload(params, options, &Workload::memory_governor),
      length_(length),
      buffers_(thread_count()) {}

StreamWorkload::~StreamWorkload() = default;

// Alignment 16, as the buffers have always had.
StreamWorkload::Buffers::Buffers(uint64_t length)
    : n(length), a(length, 16), b(length, 16), c(length, 16) {}

void StreamWorkload::initialize(int tid) {
  auto buffers = std::make_unique<Buffers>(length_);
  std::fill_n(buffers->a.data(), length_, 1.0f);
  std::fill_n(buffers->b.data(), length_, 2.0f);
  // The slot is set only after allocation and filling succeed, so a throw leaves it null; c stays
  // unfilled until worker() writes it.
  buffers_[tid] = std::move(buffers);
}

void StreamWorkload::worker(int tid) {
  Buffers& buf = *buffers_[tid];
  const float* a = buf.a.data();
  const float* b = buf.b.data();
  float* c = buf.c.data();
  for (uint64_t r = 0; r < repetitions_; ++r) {
    switch (params()->type) {
      case kWorkloadStreamCopy:
        stream_copy(a, c, buf.n);
        break;
      case kWorkloadStreamScale:
        stream_scale(a, c, buf.scalar, buf.n);
        break;
      case kWorkloadStreamAdd:
        stream_add(a, b, c, buf.n);
        break;
      case kWorkloadStreamTriad:
        stream_triad(a, b, c, buf.scalar, buf.n);
        break;
      // An unknown type soft-fails and ends this worker call without running the remaining
      // repetitions.
      default:
        CV_SOFT_CHECK(false);
        return;
    }
  }
}

uint64_t StreamWorkload::compute_work() const {
  uint64_t bytes_per_element;
  switch (params()->type) {
    case kWorkloadStreamCopy:
    case kWorkloadStreamScale:
      // Copy and Scale read one float and write one, 8 bytes per element; Add and Triad read two
      // and write one, 12 bytes.
      bytes_per_element = 8;
      break;
    case kWorkloadStreamAdd:
    case kWorkloadStreamTriad:
      bytes_per_element = 12;
      break;
    default:
      CV_SOFT_CHECK(false);
      bytes_per_element = 4;
      break;
  }
  // For example, 2 threads x 2097152 floats x 8 repetitions x 12 bytes = 402653184.
  return static_cast<uint64_t>(thread_count()) * length_ * repetitions_ * bytes_per_element;
}
