/*
 * Applies fixed 3x3 and 5x5 kernels to interleaved 3-channel 8-bit images, keeping only the
 * positions where the whole kernel fits. blur_image and sharpen_image pass their kernel to
 * convolve, which checks the input, sizes dst and calls the row routine for that size from a
 * Kernels table. The table comes from kernels(), which picks it once per process by whether the
 * processor has FMA; the workload_internal variants use the fixed baseline table instead. Every
 * table entry instantiates the same template, so the entries differ only in instruction set.
 */
#include "corvalane/workload/convolution.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/check.h"
#include "base/cpu_dispatch.h"
#include "base/image.h"

namespace {

// The kernel size is a template argument so the tap loops unroll.
template <size_t kSize>
CV_KERNEL_INLINE void convolve_rows(const Image* src,
                                    const float* kernel,
                                    float divisor,
                                    Image* dst) {
  const uint32_t src_width = src->width();
  const uint32_t width = dst->width();
  const uint32_t height = dst->height();
  const uint8_t* in = src->data();
  uint8_t* out = dst->data();
  // Rows are packed RGB with no padding, so one source row is width * 3 bytes; dst is written
  // strictly in order, so its rows must be packed the same way.
  const size_t stride = static_cast<size_t>(src_width) * 3;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = in + y * stride;
    for (uint32_t x = 0; x < width; ++x) {
      for (uint32_t c = 0; c < 3; ++c) {
        float acc = 0.0f;
        for (size_t ky = 0; ky < kSize; ++ky) {
          // Tap (kx, ky) of output (x, y) is source pixel (x + kx, y + ky); the step of kx * 3
          // skips the other two channels.
          const uint8_t* taps = row + ky * stride + static_cast<size_t>(x) * 3 + c;
          for (size_t kx = 0; kx < kSize; ++kx) {
            acc = std::fma(kernel[ky * kSize + kx], static_cast<float>(taps[kx * 3]), acc);
          }
        }
        const float v = acc / divisor;
        uint8_t byte = 0;
        // Negative sums and NaN fail both tests and give 0; a sharpen sum of -10 becomes 0 and one
        // of 300 becomes 255.
        if (v > 255.0f) {
          byte = 255;
        } else if (v >= 0.0f) {
          byte = static_cast<uint8_t>(v);
        }
        *out++ = byte;
      }
    }
  }
}

using RowsKernel = void (*)(const Image*, const float*, float, Image*);

struct Kernels {
  RowsKernel size3;
  RowsKernel size5;
};

void size3_baseline(const Image* s, const float* k, float d, Image* o) {
  convolve_rows<3>(s, k, d, o);
}
void size5_baseline(const Image* s, const float* k, float d, Image* o) {
  convolve_rows<5>(s, k, d, o);
}
#if CV_HAVE_FMA_VARIANT
CV_TARGET_FMA void size3_fma(const Image* s, const float* k, float d, Image* o) {
  convolve_rows<3>(s, k, d, o);
}
CV_TARGET_FMA void size5_fma(const Image* s, const float* k, float d, Image* o) {
  convolve_rows<5>(s, k, d, o);
}
#endif

// The static is built on the first call and shared after that, so the FMA test runs once.
const Kernels& kernels() {
#if CV_HAVE_FMA_VARIANT
  static const Kernels chosen =
      cpu::has_fma() ? Kernels{size3_fma, size5_fma} : Kernels{size3_baseline, size5_baseline};
#else
  static const Kernels chosen{size3_baseline, size5_baseline};
#endif
  return chosen;
}

// Only the two kernel sizes the filters use exist.
void convolve(const Image* src,
              const float* kernel,
              float divisor,
              size_t size,
              Image* dst,
              const Kernels& variant) {
  CV_CHECK(src->channels() == 3);
  CV_CHECK(size == 3 || size == 5);
  const uint32_t half = static_cast<uint32_t>(size / 2);
  // A source exactly the kernel's size passes this test and gives a 1x1 image.
  if (src->width() < size || src->height() < size) {
    dst->reset(0, 0, 3);
    return;
  }
  // For a 10x8 source with the 5x5 blur, half is 2 and the output is 6x4.
  dst->reset(src->width() - 2 * half, src->height() - 2 * half, 3);
  (size == 3 ? variant.size3 : variant.size5)(src, kernel, divisor, dst);
}

void blur(const Image* src, Image* dst, const Kernels& variant) {
  static const float kernel[] = {1,  4, 6, 4,  1,  4,  16, 24, 16, 4, 6, 24, 36,
                                 24, 6, 4, 16, 24, 16, 4,  1,  4,  6, 4, 1};
  convolve(src, kernel, 256.0f, 5, dst, variant);
}

void sharpen(const Image* src, Image* dst, const Kernels& variant) {
  static const float kernel[] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
  convolve(src, kernel, 1.0f, 3, dst, variant);
}

// The fixed table for the workload_internal entry points, used whatever the processor supports.
const Kernels kBaseline{size3_baseline, size5_baseline};

}  // namespace

void blur_image(const Image* src, Image* dst) {
  blur(src, dst, kernels());
}

void sharpen_image(const Image* src, Image* dst) {
  sharpen(src, dst, kernels());
}

namespace workload_internal {

void blur_image_baseline(const Image* src, Image* dst) {
  blur(src, dst, kBaseline);
}

void sharpen_image_baseline(const Image* src, Image* dst) {
  sharpen(src, dst, kBaseline);
}

}  // namespace workload_internal
