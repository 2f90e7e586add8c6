#include "corvalane/workload/gemm_workload.h"

#include <cstdint>
#include <new>
#include <type_traits>

namespace {

// (i + j * n) mod 10 on unsigned 64-bit integers: small integers, so every
// product and partial sum of the kernel is exact.
template <typename T>
void fill(GEMMData<T>& data) {
  const uint64_t n = data.n;
  for (uint64_t i = 0; i < n; ++i) {
    for (uint64_t j = 0; j < n; ++j) {
      const T value = static_cast<T>((i + j * n) % 10);
      data.a[i][j] = value;
      data.b[i][j] = value;
      data.c[i][j] = 0;
    }
  }
}

// n * n, or std::bad_alloc when that wraps: a wrapped count would give an
// element block far smaller than the rows pointing into it.
uint64_t element_count(uint64_t n) {
  if (n != 0 && n > UINT64_MAX / n)
    throw std::bad_alloc();
  return n * n;
}

}  // namespace

template <typename T>
GEMMData<T>::GEMMData(uint64_t n, uint64_t block)
    : n(n),
      block(block),
      a_elements(element_count(n), 16),
      b_elements(element_count(n), 16),
      c_elements(element_count(n), 16),
      a(n, 16),
      b(n, 16),
      c(n, 16) {
  for (uint64_t i = 0; i < n; ++i) {
    a[i] = a_elements.data() + i * n;
    b[i] = b_elements.data() + i * n;
    c[i] = c_elements.data() + i * n;
  }
}

template <typename T>
Workload* GEMMWorkload<T>::factory(const WorkloadParameters* params,
                                   const WorkloadOptions* options) {
  // Blocks of 64 KiB of float, 32 KiB of double.
  constexpr uint64_t kBlock = std::is_same_v<T, float> ? 128 : 64;
  switch (options->size_class) {
    case 0:
      return new GEMMWorkload<T>(params, options, 512, kBlock);
    case 1:
      return new GEMMWorkload<T>(params, options, 896, kBlock);
  }
  return nullptr;
}

template <typename T>
GEMMWorkload<T>::GEMMWorkload(const WorkloadParameters* params,
                              const WorkloadOptions* options,
                              uint64_t n,
                              uint64_t block)
    : Workload(params, options, &Workload::processor_governor), n_(n), block_(block) {
  data_.reserve(thread_count());
  for (int tid = 0; tid < thread_count(); ++tid)
    data_.emplace_back(n, block);
}

template <typename T>
GEMMWorkload<T>::~GEMMWorkload() = default;

template <typename T>
void GEMMWorkload<T>::reset() {
  for (GEMMData<T>& data : data_)
    fill(data);
}

template <typename T>
void GEMMWorkload<T>::worker(int tid) {
  GEMMData<T>& data = data_[tid];
  gemm_block_kernel<T>(data.a.data(), data.b.data(), data.c.data(), data.n, data.block);
}

template <typename T>
uint64_t GEMMWorkload<T>::compute_work() const {
  return 2 * n_ * n_ * n_ * static_cast<uint64_t>(thread_count());
}

template struct GEMMData<float>;
template struct GEMMData<double>;
template class GEMMWorkload<float>;
template class GEMMWorkload<double>;
