/*
 * Checks the Mandelbrot renderer and the workload built on it. The renderer is tested on pixels
 * whose escape is known, on a zero width, and on whether its baseline and FMA builds agree byte
 * for byte. The workload is tested on its work formula and on the factory's image size for each
 * size class. Images are single-channel, one byte per pixel, stored row by row.
 */
#include "corvalane/workload/mandelbrot_workload.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/cpu_dispatch.h"

namespace {

uint8_t pixel(const Image& image, int x, int y) {
  // Row-major layout: pixel (x, y) sits at x + width * y.
  return image.data()[x + image.width() * y];
}

uint64_t pixel_sum(const Image& image) {
  uint64_t sum = 0;
  for (uint32_t i = 0; i < image.width() * image.height(); ++i)
    sum += image.data()[i];
  return sum;
}

// By the points below, column 0 is real part -1.5 and each column adds 0.005. Row 200 is the real
// axis and row 0 is +1.0i. Points that never escape read 255, and points that escape at once read
// 0.
TEST(MandelbrotTest, KnownPixels) {
  Image image;
  mandelbrot(400, 400, &image);
  ASSERT_EQ(image.width(), 400u);
  ASSERT_EQ(image.height(), 400u);
  ASSERT_EQ(image.channels(), 1u);
  // c within 1e-7 of 0 never escapes.
  EXPECT_EQ(pixel(image, 300, 200), 255);
  // c = -1.5 + 1.0i: the first step gives 1.25 - 3.0i, outside at once.
  EXPECT_EQ(pixel(image, 0, 0), 0);
  // c = -1.5: 2.25 lies beyond the radius at once.
  EXPECT_EQ(pixel(image, 0, 200), 0);
  // c = -1 (x 100, row 200) lies in the period-2 bulb.
  EXPECT_EQ(pixel(image, 100, 200), 255);
}

TEST(MandelbrotTest, EmptySizesAllocateNothingToRender) {
  Image image;
  // A zero width leaves the height as given, so the image holds no pixels.
  mandelbrot(0, 5, &image);
  EXPECT_EQ(image.width(), 0u);
  EXPECT_EQ(image.height(), 5u);
}

TEST(MandelbrotTest, BaselineAndFmaCopiesGiveIdenticalImagesAndWork) {
#if CV_HAVE_FMA_VARIANT
  if (!cpu::has_fma())
    GTEST_SKIP() << "processor has no FMA";
  // The 37 by 53 size is odd and not square, unlike the default 400 by 400.
  const int sizes[][2] = {{400, 400}, {37, 53}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size[0]);
    Image base;
    Image fused;
    workload_internal::mandelbrot_baseline(size[0], size[1], &base);
    workload_internal::mandelbrot_fma(size[0], size[1], &fused);
    ASSERT_EQ(base.width(), fused.width());
    ASSERT_EQ(base.height(), fused.height());
    // With one channel, width times height bytes cover the whole image.
    EXPECT_EQ(std::memcmp(base.data(), fused.data(), base.width() * base.height()), 0);
    // Work is derived from the image, so matching images must give matching work.
    EXPECT_EQ(mandelbrot_work(base, size[0], size[1]), mandelbrot_work(fused, size[0], size[1]));
  }
#else
  GTEST_SKIP() << "no separate FMA copy on this architecture";
#endif
}

TEST(MandelbrotWorkloadTest, WorkFromThreadZerosImage) {
  WorkloadParameters params{kWorkloadMandelbrot, true};
  WorkloadOptions options;
  options.threads = 3;
  options.iterations = 1;
  Workload* workload = MandelbrotWorkload::factory(&params, &options);
  ASSERT_NE(workload, nullptr);
  auto* mandelbrot_workload = static_cast<MandelbrotWorkload*>(workload);
  EXPECT_EQ(workload->units(), kWorkloadUnitFlops);
  workload->run();

  const Image& first = mandelbrot_workload->image(0);
  ASSERT_EQ(first.width(), 400u);
  const uint64_t sum = pixel_sum(first);
  EXPECT_GT(sum, 0u);
  // One thread's work is 4 per pixel plus 2, plus 11 per unit of pixel sum. For 400 by 400 the
  // fixed part is 640002, and the next line pins that number.
  const uint64_t one = 4 * 400 * 400 + 2 + 11 * sum;
  EXPECT_EQ(4 * 400 * 400 + 2, 640002);
  EXPECT_EQ(mandelbrot_work(first, 400, 400), one);
  // Three threads each render the same image, so the total is three times one thread's work.
  EXPECT_EQ(workload->result().work, 3 * one);
  EXPECT_EQ(workload->compute_work(), 3 * one);
  for (int tid = 1; tid < 3; ++tid) {
    const Image& other = mandelbrot_workload->image(tid);
    // Every thread's image must equal thread 0's.
    EXPECT_EQ(std::memcmp(first.data(), other.data(), 400 * 400), 0) << "tid " << tid;
  }
  delete workload;
}

TEST(MandelbrotWorkloadTest, FactorySizeClasses) {
  WorkloadParameters params{kWorkloadMandelbrot, false};
  WorkloadOptions options;
  options.iterations = 1;
  options.size_class = 1;
  Workload* large = MandelbrotWorkload::factory(&params, &options);
  ASSERT_NE(large, nullptr);
  large->run();
  // Size class 1 renders 800 pixels wide, where the default size class gives 400.
  EXPECT_EQ(static_cast<MandelbrotWorkload*>(large)->image(0).width(), 800u);
  delete large;
  options.size_class = 2;
  // An unknown size class makes the factory return null rather than a workload.
  EXPECT_EQ(MandelbrotWorkload::factory(&params, &options), nullptr);
}

}  // namespace
