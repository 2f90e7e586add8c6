#ifndef CORVALANE_WORKLOAD_CIPHER_WORKLOAD_H_
#define CORVALANE_WORKLOAD_CIPHER_WORKLOAD_H_

#include <cstdint>
#include <vector>

#include "base/aligned_array.h"
#include "corvalane/workload/workload.h"

// The shape of the block-cipher workloads: one read-only input, shared by
// every thread, which each thread encrypts whole into an output buffer of
// its own once per iteration. Rates are in bytes per second.
class CipherWorkload : public Workload {
 public:
  // The 16-byte key both cipher workloads use.
  static constexpr uint8_t kKey[16] = {0x4f, 0x1a, 0x9c, 0x2e, 0x7b, 0x30, 0xd5, 0x8e,
                                       0x6a, 0x2f, 0x41, 0xc9, 0x7d, 0x0b, 0x3e, 0x85};

  WorkloadUnit units() const override { return kWorkloadUnitBytesPerSecond; }
  // The input never changes and the outputs are overwritten.
  void reset() override {}
  // threads x size bytes.
  uint64_t compute_work() const override;

  uint64_t size() const { return size_; }
  const uint8_t* input() const { return input_.data(); }
  // Null until thread tid's buffer exists.
  const uint8_t* output(int tid) const { return outputs_[tid].data(); }

 protected:
  // Allocates the input (size bytes, 16-byte aligned, left for the subclass
  // to fill) and an empty output slot per thread. Throws std::bad_alloc.
  CipherWorkload(const WorkloadParameters* params, const WorkloadOptions* options, uint64_t size);

  // Allocates thread tid's output buffer. Throws std::bad_alloc.
  void allocate_output(int tid);

  uint8_t* mutable_input() { return input_.data(); }
  uint8_t* mutable_output(int tid) { return outputs_[tid].data(); }

 private:
  uint64_t size_;
  AlignedArray<uint8_t> input_;
  // One slot per thread; a slot is written only by the thread it belongs to,
  // or before the run starts.
  std::vector<AlignedArray<uint8_t>> outputs_;
};

// The input size of a cipher workload for a size class: 8 MiB for 0, 32 MiB
// for 1, 0 (no workload) for any other.
uint64_t cipher_input_size(uint32_t size_class);

#endif  // CORVALANE_WORKLOAD_CIPHER_WORKLOAD_H_
