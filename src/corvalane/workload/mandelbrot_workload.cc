/*
 * Renders the Mandelbrot escape-time image with one shared kernel, compiled as a baseline copy
 * and, where available, an FMA-targeted copy, and mandelbrot picks one of them once per process.
 * The workload gives each thread its own image and derives the flop count from the iterations
 * actually run, read back from thread 0's pixels.
 */
#include "corvalane/workload/mandelbrot_workload.h"

#include <cmath>

#include "base/cpu_dispatch.h"

namespace {

// Columns outer, rows inner, while the image is stored row by row: the
// strided writes are part of the measured work.
CV_KERNEL_INLINE void render(int width, int height, Image* image) {
  image->reset(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1);
  if (width < 1 || height < 1)
    return;
  uint8_t* pixels = image->data();
  const float dx = 2.0f / static_cast<float>(width);
  const float dy = -2.0f / static_cast<float>(height);
  for (int x = 0; x < width; ++x) {
    // For width 400, dx is 0.005, so column 0 gives cr = -1.5 and column 399 gives 0.495; rows run
    // likewise from ci = 1.0 down to -0.995.
    const float cr = std::fma(dx, static_cast<float>(x), -1.5f);
    for (int y = 0; y < height; ++y) {
      const float ci = std::fma(dy, static_cast<float>(y), 1.0f);
      float zr = cr;
      float zi = ci;
      int k = 0;
      // z starts at c and is squared, and the escape test on the squared value runs before c is
      // added, so k counts only completed z^2 + c steps and stays 255 for points that never
      // escape.
      while (k < 255) {
        const float t = zi * zi;
        zi = (zr + zr) * zi;
        zr = std::fma(zr, zr, -t);
        if (std::fma(zi, zi, zr * zr) >= 4.0f)
          break;
        zr += cr;
        zi += ci;
        ++k;
      }
      pixels[static_cast<size_t>(x) + static_cast<size_t>(width) * static_cast<size_t>(y)] =
          static_cast<uint8_t>(k);
    }
  }
}

}  // namespace

void mandelbrot(int width, int height, Image* image) {
  using Kernel = void (*)(int, int, Image*);
  // A function-local static, so the CPU check runs on the first call only and the choice is fixed
  // afterwards; C++11 initialises it once even when first calls are concurrent.
  static const Kernel kernel = [] {
#if CV_HAVE_FMA_VARIANT
    if (cpu::has_fma())
      return &workload_internal::mandelbrot_fma;
#endif
    return &workload_internal::mandelbrot_baseline;
  }();
  kernel(width, height, image);
}

uint64_t mandelbrot_work(const Image& image, int width, int height) {
  uint64_t sum = 0;
  const uint8_t* pixels = image.data();
  const size_t size = static_cast<size_t>(image.width()) * image.height() * image.channels();
  for (size_t i = 0; i < size; ++i)
    sum += pixels[i];
  const int32_t fixed = 4 * width * height;
  // Each completed iteration counts 11 flops, on top of 4 per pixel plus 2. For 400 x 400 with a
  // pixel sum of 1000000 that is 640002 + 11000000 = 11640002.
  return static_cast<uint64_t>(static_cast<int64_t>(fixed) + 2) + 11 * sum;
}

Workload* MandelbrotWorkload::factory(const WorkloadParameters* params,
                                      const WorkloadOptions* options) {
  switch (options->size_class) {
    case 0:
      return new MandelbrotWorkload(params, options, 400, 400);
    case 1:
      return new MandelbrotWorkload(params, options, 800, 800);
  }
  return nullptr;
}

MandelbrotWorkload::MandelbrotWorkload(const WorkloadParameters* params,
                                       const WorkloadOptions* options,
                                       int width,
                                       int height)
    : Workload(params, options, &Workload::processor_governor),
      width_(width),
      height_(height),
      images_(thread_count()) {}

MandelbrotWorkload::~MandelbrotWorkload() = default;

void MandelbrotWorkload::worker(int tid) {
  mandelbrot(width_, height_, &images_[tid]);
}

uint64_t MandelbrotWorkload::compute_work() const {
  // Only thread 0's image is summed, which matches the other threads because every thread renders
  // the same size with the same deterministic kernel.
  return static_cast<uint64_t>(thread_count()) * mandelbrot_work(images_[0], width_, height_);
}

namespace workload_internal {

void mandelbrot_baseline(int width, int height, Image* image) {
  render(width, height, image);
}

#if CV_HAVE_FMA_VARIANT
CV_TARGET_FMA void mandelbrot_fma(int width, int height, Image* image) {
  render(width, height, image);
}
#endif

}  // namespace workload_internal
