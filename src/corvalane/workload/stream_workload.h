#ifndef CORVALANE_WORKLOAD_STREAM_WORKLOAD_H_
#define CORVALANE_WORKLOAD_STREAM_WORKLOAD_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "base/aligned_array.h"
#include "corvalane/workload/workload.h"

// The memory section: Stream Copy, Scale, Add and Triad (3001-3004), told
// apart by params()->type. Each worker thread owns three float arrays,
// allocated and first touched on that thread in initialize() (which throws
// std::bad_alloc when they cannot be had, before any timing), and runs its
// kernel over them repetitions() times per iteration.
class StreamWorkload : public Workload {
 public:
  // Serves all four table rows; the array length comes from the physical
  // memory and the size class.
  static Workload* factory(const WorkloadParameters* params, const WorkloadOptions* options);

  // Floats per array for a machine with memory_bytes of physical memory:
  // size class 0 gives 2 Mi floats below 400 MiB, else 5 Mi; size class 1
  // gives 10 Mi below 1000 MiB, else 20 Mi; other size classes give 0.
  static uint64_t array_length(uint64_t memory_bytes, uint32_t size_class);

  // Runs at most two threads per processor package.
  StreamWorkload(const WorkloadParameters* params, const WorkloadOptions* options, uint64_t length);
  ~StreamWorkload() override;

  WorkloadUnit units() const override { return kWorkloadUnitBytesPerSecond; }
  void initialize(int tid) override;
  void reset() override {}
  void worker(int tid) override;
  // threads x length x repetitions x bytes moved per element (8 for Copy and
  // Scale, 12 for Add and Triad).
  uint64_t compute_work() const override;

  uint64_t length() const { return length_; }
  uint64_t repetitions() const { return repetitions_; }
  // Arrays of thread tid; c is undefined until the first worker() call.
  const float* a(int tid) const { return buffers_[tid]->a.data(); }
  const float* b(int tid) const { return buffers_[tid]->b.data(); }
  const float* c(int tid) const { return buffers_[tid]->c.data(); }

 private:
  struct Buffers {
    explicit Buffers(uint64_t length);

    uint64_t n;
    AlignedArray<float> a;
    AlignedArray<float> b;
    AlignedArray<float> c;
    float scalar = 3.0f;
  };

  uint64_t length_;
  uint64_t repetitions_ = 8;
  // One slot per thread, each written only by its own thread in initialize().
  std::vector<std::unique_ptr<Buffers>> buffers_;
};

#endif  // CORVALANE_WORKLOAD_STREAM_WORKLOAD_H_
