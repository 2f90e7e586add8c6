#include "base/image.h"

#include <cmath>
#include <new>
#include <utility>

#include "base/alloc.h"
#include "base/check.h"
#include "base/cpu_dispatch.h"

// The resamplers call for fused multiply-adds, so each kernel has an FMA copy
// chosen on first use (base/cpu_dispatch.h); results are identical.

namespace {

// Read-only view of a source image. Everything outside it reads as black:
// -1 converts to a huge unsigned coordinate and fails the same test.
struct Source {
  const unsigned char* data;
  uint32_t width;
  uint32_t height;
  uint32_t channels;

  CV_KERNEL_INLINE float at(int32_t x, int32_t y, uint32_t c) const {
    uint32_t ux = static_cast<uint32_t>(x);
    uint32_t uy = static_cast<uint32_t>(y);
    if (ux < width && uy < height)
      return data[channels * (uy * width + ux) + c];
    return 0.0f;
  }
};

// Truncates, never rounds; NaN and negatives give 0.
CV_KERNEL_INLINE unsigned char to_byte(float v) {
  if (v > 255.0f)
    return 255;
  if (!(v > 0.0f))
    return 0;
  return static_cast<unsigned char>(static_cast<int32_t>(v));
}

// Source position of one output row or column: whole part and fraction.
struct Position {
  int32_t index;
  float fraction;

  CV_KERNEL_INLINE Position(float ratio, int i) {
    float f = ratio * static_cast<float>(i);
    index = static_cast<int32_t>(f);
    fraction = f - static_cast<float>(index);
  }
};

CV_KERNEL_INLINE void bilinear_body(const Source& src, int width, int height, unsigned char* out) {
  const uint32_t k = src.channels;
  const float rx = static_cast<float>(src.width) / static_cast<float>(width);
  const float ry = static_cast<float>(src.height) / static_cast<float>(height);
  for (int y = 0; y < height; ++y) {
    const Position py(ry, y);
    const int32_t iy = py.index;
    const float ty = py.fraction;
    const float uy = 1.0f - ty;
    for (int x = 0; x < width; ++x) {
      const Position px(rx, x);
      const int32_t ix = px.index;
      const float tx = px.fraction;
      const float ux = 1.0f - tx;
      unsigned char* dst = out + k * (static_cast<uint32_t>(y) * static_cast<uint32_t>(width) +
                                      static_cast<uint32_t>(x));
      for (uint32_t c = 0; c < k; ++c) {
        // The pair (ix - 1, ix), not (ix, ix + 1): every output pixel sits one
        // source pixel up and left of its nominal position.
        float top = std::fma(ux, src.at(ix - 1, iy - 1, c), tx * src.at(ix, iy - 1, c));
        float bottom = std::fma(ux, src.at(ix - 1, iy, c), tx * src.at(ix, iy, c));
        dst[c] = to_byte(std::fma(uy, top, ty * bottom));
      }
    }
  }
}

// The t-dependent factors of the Catmull-Rom kernel, each one rounded
// single-precision operation.
struct CubicWeights {
  float t;
  float half_t;  // 0.5 t
  float t2;      // t^2
  float t2_2_5;  // 2.5 t^2
  float t2_2;    // 2 t^2
  float t2_0_5;  // 0.5 t^2
  float t3_1_5;  // 1.5 t^3
  float t3_0_5;  // 0.5 t^3

  CV_KERNEL_INLINE explicit CubicWeights(float fraction) : t(fraction) {
    t2 = t * t;
    float t3 = t * t2;
    half_t = 0.5f * t;
    t2_2_5 = 2.5f * t2;
    t2_2 = t2 + t2;
    t2_0_5 = 0.5f * t2;
    t3_1_5 = 1.5f * t3;
    t3_0_5 = 0.5f * t3;
  }
};

// p1 + 0.5t(p2 - p0) + t^2(p0 - 2.5p1 + 2p2 - 0.5p3) + t^3(1.5(p1 - p2) + 0.5(p3 - p0)),
// evaluated as this exact chain so results match bit for bit everywhere; at
// t = 0 it returns p1 exactly.
CV_KERNEL_INLINE float cubic(float p0, float p1, float p2, float p3, const CubicWeights& w) {
  float a = std::fma(w.half_t, p2 - p0, p1);
  a = std::fma(w.t2, p0, a);
  a = std::fma(-w.t2_2_5, p1, a);
  a = std::fma(w.t2_2, p2, a);
  a = std::fma(-w.t2_0_5, p3, a);
  a = std::fma(w.t3_1_5, p1 - p2, a);
  a = std::fma(w.t3_0_5, p3 - p0, a);
  return a;
}

CV_KERNEL_INLINE void bicubic_body(const Source& src, int width, int height, unsigned char* out) {
  const uint32_t k = src.channels;
  const float rx = static_cast<float>(src.width) / static_cast<float>(width);
  const float ry = static_cast<float>(src.height) / static_cast<float>(height);
  for (int y = 0; y < height; ++y) {
    const Position py(ry, y);
    const int32_t iy = py.index;
    const CubicWeights wy(py.fraction);
    for (int x = 0; x < width; ++x) {
      const Position px(rx, x);
      const int32_t ix = px.index;
      const CubicWeights wx(px.fraction);
      unsigned char* dst = out + k * (static_cast<uint32_t>(y) * static_cast<uint32_t>(width) +
                                      static_cast<uint32_t>(x));
      for (uint32_t c = 0; c < k; ++c) {
        float rows[4];
        for (int j = 0; j < 4; ++j) {
          const int32_t sy = iy - 1 + j;
          rows[j] = cubic(src.at(ix - 1, sy, c), src.at(ix, sy, c), src.at(ix + 1, sy, c),
                          src.at(ix + 2, sy, c), wx);
        }
        dst[c] = to_byte(cubic(rows[0], rows[1], rows[2], rows[3], wy));
      }
    }
  }
}

using Kernel = void (*)(const Source& src, int width, int height, unsigned char* out);

void bilinear_portable(const Source& src, int width, int height, unsigned char* out) {
  bilinear_body(src, width, height, out);
}

void bicubic_portable(const Source& src, int width, int height, unsigned char* out) {
  bicubic_body(src, width, height, out);
}

#if CV_HAVE_FMA_VARIANT
CV_TARGET_FMA void bilinear_fma(const Source& src, int width, int height, unsigned char* out) {
  bilinear_body(src, width, height, out);
}

CV_TARGET_FMA void bicubic_fma(const Source& src, int width, int height, unsigned char* out) {
  bicubic_body(src, width, height, out);
}
#endif

// Chosen once, on the first resample.
struct Kernels {
  Kernel bilinear;
  Kernel bicubic;
};

const Kernels& kernels() {
  static const Kernels chosen = [] {
#if CV_HAVE_FMA_VARIANT
    if (cpu::has_fma())
      return Kernels{bilinear_fma, bicubic_fma};
#endif
    return Kernels{bilinear_portable, bicubic_portable};
  }();
  return chosen;
}

}  // namespace

Image::Image(Image&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      channels_(std::exchange(other.channels_, 0)),
      data_(std::exchange(other.data_, nullptr)) {}

Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    clear();
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    channels_ = std::exchange(other.channels_, 0);
    data_ = std::exchange(other.data_, nullptr);
  }
  return *this;
}

Image::~Image() {
  cv_free(data_);
}

void Image::clear() {
  width_ = 0;
  height_ = 0;
  channels_ = 0;
  cv_free(data_);
  data_ = nullptr;
}

void Image::reset(uint32_t width, uint32_t height, uint32_t channels) {
  // Row offsets are 32-bit; a larger image would wrap them outside the buffer.
  CV_CHECK(static_cast<uint64_t>(width) * height * channels <= UINT32_MAX);
  clear();
  unsigned char* block = static_cast<unsigned char*>(cv_alloc_impl(width * height * channels, 1));
  if (block == nullptr)
    throw std::bad_alloc();
  width_ = width;
  height_ = height;
  channels_ = channels;
  data_ = block;
}

void Image::bilinear(int width, int height, Image* out) const {
  CV_CHECK(width >= 0 && height >= 0);
  CV_CHECK(out != this);
  out->reset(static_cast<uint32_t>(width), static_cast<uint32_t>(height), channels_);
  if (height < 1 || width < 1)
    return;
  kernels().bilinear(Source{data_, width_, height_, channels_}, width, height, out->data_);
}

void Image::bicubic(int width, int height, Image* out) const {
  CV_CHECK(width >= 0 && height >= 0);
  CV_CHECK(out != this);
  out->reset(static_cast<uint32_t>(width), static_cast<uint32_t>(height), channels_);
  if (height < 1 || width < 1)
    return;
  kernels().bicubic(Source{data_, width_, height_, channels_}, width, height, out->data_);
}
