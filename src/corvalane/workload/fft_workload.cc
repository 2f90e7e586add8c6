/*
 * Implements the FFT workload. The factory picks the signal length from the size class. The
 * constructor allocates the shared signal, one output buffer per thread and an n-point plan, then
 * writes the signal. Each worker runs the plan over every whole block of the shared signal, and
 * each block's result overwrites that thread's single buffer. compute_work multiplies one thread's
 * flop count by the thread count.
 */
#include "corvalane/workload/fft_workload.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

template <typename T>
Workload* FFT1DWorkload<T>::factory(const WorkloadParameters* params,
                                    const WorkloadOptions* options) {
  switch (options->size_class) {
    case 0:
      return new FFT1DWorkload<T>(params, options, 0x200000, 4096);
    case 1:
      return new FFT1DWorkload<T>(params, options, 0x800000, 4096);
  }
  // Any size class other than 0 or 1 gets no workload.
  return nullptr;
}

template <typename T>
FFT1DWorkload<T>::FFT1DWorkload(const WorkloadParameters* params,
                                const WorkloadOptions* options,
                                uint64_t size,
                                uint64_t n)
    : Workload(params, options, &Workload::processor_governor),
      size_(size),
      n_(n),
      signal_(size),
      plan_(n) {
  std::fill(signal_.begin(), signal_.end(), Complex<T>{0, 0});
  outputs_.reserve(thread_count());
  for (int tid = 0; tid < thread_count(); ++tid) {
    outputs_.push_back(AlignedArray<Complex<T>>::for_one_worker(n));
    // Zeroed so that output(tid) holds defined values even before any worker has run.
    std::fill(outputs_.back().begin(), outputs_.back().end(), Complex<T>{0, 0});
  }
  // The qualified call runs this class's version, not an override.
  FFT1DWorkload<T>::load_test_data();
}

template <typename T>
FFT1DWorkload<T>::~FFT1DWorkload() = default;

template <typename T>
void FFT1DWorkload<T>::worker(int tid) {
  Complex<T>* out = outputs_[tid].data();
  // The test offset + n_ <= size_ drops a partial tail. With 2,097,152 points and n 4096, this
  // gives exactly 512 blocks.
  for (uint64_t offset = 0; offset + n_ <= size_; offset += n_) {
    plan_.fft1d(out, signal_.data() + offset);
  }
}

template <typename T>
uint64_t FFT1DWorkload<T>::compute_work() const {
  // Every thread transforms the whole signal, so one thread's count is multiplied by the thread
  // count.
  return fft_work(size_, n_) * static_cast<uint64_t>(thread_count());
}

template <typename T>
void FFT1DWorkload<T>::load_test_data() {
  const double size = static_cast<double>(size_);
  if constexpr (std::is_same_v<T, double>) {
    const double two_pi = 2.0 * std::numbers::pi;
    for (uint64_t i = 0; i < size_; ++i) {
      signal_[i].re = std::sin(11.0 * (static_cast<double>(i) * two_pi / size));
      signal_[i].im = std::sin(11.0 * (static_cast<double>(size_ + i) * two_pi / size));
    }
  } else {
    // Single-precision rounding at each step, the sines themselves in double.
    const double two_pi = static_cast<float>(2.0 * std::numbers::pi);
    for (uint64_t i = 0; i < size_; ++i) {
      const auto first = static_cast<float>(static_cast<double>(i) * two_pi / size);
      const auto second =
          static_cast<float>(static_cast<double>(static_cast<float>(size_ + i)) * two_pi / size);
      signal_[i].re = static_cast<float>(std::sin(static_cast<double>(first) * 11.0));
      signal_[i].im = static_cast<float>(std::sin(static_cast<double>(second) * 11.0));
    }
  }
}

uint64_t fft_work(uint64_t size, uint64_t n) {
  // The n == 0 test avoids dividing by zero; zero whole blocks count as no work.
  const uint64_t blocks = n == 0 ? 0 : size / n;
  if (blocks == 0)
    return 0;
  const double value = std::log(static_cast<double>(n)) * 1.4426950408889634 *
                       (static_cast<double>(n) * (static_cast<double>(blocks) * 5.0));
  return static_cast<uint64_t>(value);
}

template class FFT1DWorkload<float>;
template class FFT1DWorkload<double>;
