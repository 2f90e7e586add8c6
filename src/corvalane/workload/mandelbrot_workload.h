#ifndef CORVALANE_WORKLOAD_MANDELBROT_WORKLOAD_H_
#define CORVALANE_WORKLOAD_MANDELBROT_WORKLOAD_H_

#include <cstdint>
#include <vector>

#include "base/image.h"
#include "corvalane/workload/workload.h"

// Renders the escape-time image of the Mandelbrot set in single precision
// into image, reset to width x height with one channel: each byte is the
// iteration (0-255) at which the point escaped, 255 when it never did. The
// image spans real parts [-1.5, 0.5) left to right and imaginary parts from
// 1.0 at the top row down towards -1.0. The pixel buffer is allocated anew on
// every call.
void mandelbrot(int width, int height, Image* image);

// "Mandelbrot" (2002): every thread renders the full image into its own Image.
class MandelbrotWorkload : public Workload {
 public:
  // 400 x 400 for size class 0, 800 x 800 for 1; null for any other.
  static Workload* factory(const WorkloadParameters* params, const WorkloadOptions* options);

  MandelbrotWorkload(const WorkloadParameters* params,
                     const WorkloadOptions* options,
                     int width,
                     int height);
  ~MandelbrotWorkload() override;

  WorkloadUnit units() const override { return kWorkloadUnitFlops; }
  void reset() override {}
  void worker(int tid) override;
  // threads x (4 x width x height + 2 + 11 x S), S the sum of the pixel
  // values of thread 0's latest image.
  uint64_t compute_work() const override;

  const Image& image(int tid) const { return images_[tid]; }

 private:
  int width_;
  int height_;
  std::vector<Image> images_;
};

// The flop count of one rendered image (the bracket above).
uint64_t mandelbrot_work(const Image& image, int width, int height);

namespace workload_internal {
// The two compiled copies of mandelbrot; mandelbrot picks one. The _fma copy
// exists only where CV_HAVE_FMA_VARIANT is 1 and may run only when
// cpu::has_fma() (base/cpu_dispatch.h).
void mandelbrot_baseline(int width, int height, Image* image);
void mandelbrot_fma(int width, int height, Image* image);
}  // namespace workload_internal

#endif  // CORVALANE_WORKLOAD_MANDELBROT_WORKLOAD_H_
