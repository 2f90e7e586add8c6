/*
 * Checks the blur and sharpen convolutions against a plain integer reference. The reference
 * computes the weighted sum, divides it with truncation and clamps it to 0..255. The output loses
 * size / 2 pixels on every side. The checks cover odd and tiny sizes, both the dispatched and the
 * baseline copies, uniform and single-pixel inputs and a truncation case. They also cover the
 * workloads' work formulas and output sizes, the caching of their shared source, and the
 * SharpenTask over a scaled photograph.
 */
#include "corvalane/workload/image_filter_workloads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "corvalane/workload/convolution.h"
#include "media_test_util.h"

namespace {

// The outer product of 1 4 6 4 1 with itself, whose weights sum to 16 x 16 = 256, so dividing by
// 256 leaves a uniform image unchanged.
constexpr int kBlur[25] = {1,  4, 6, 4,  1,  4,  16, 24, 16, 4, 6, 24, 36,
                           24, 6, 4, 16, 24, 16, 4,  1,  4,  6, 4, 1};
// The weights sum to 1, so with divisor 1 a flat area keeps its value.
constexpr int kSharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};

// The filters in integer arithmetic: the sum, divided (truncating) and clamped.
void reference(const Image& src, const int* kernel, int size, int divisor, Image* dst) {
  // For a 10 x 10 source, the 5 x 5 kernel gives half 2 and a 6 x 6 output, and the 3 x 3 kernel
  // gives 8 x 8.
  const uint32_t half = static_cast<uint32_t>(size / 2);
  dst->reset(src.width() - 2 * half, src.height() - 2 * half, 3);
  for (uint32_t y = 0; y < dst->height(); ++y) {
    for (uint32_t x = 0; x < dst->width(); ++x) {
      for (uint32_t c = 0; c < 3; ++c) {
        int sum = 0;
        for (int ky = 0; ky < size; ++ky) {
          for (int kx = 0; kx < size; ++kx) {
            // Pixels are interleaved with 3 channels, so sample (x, y, c) sits at (y x width + x)
            // x 3 + c.
            sum += kernel[ky * size + kx] * src.data()[((y + ky) * src.width() + x + kx) * 3 + c];
          }
        }
        dst->data()[(y * dst->width() + x) * 3 + c] =
            static_cast<unsigned char>(std::clamp(sum / divisor, 0, 255));
      }
    }
  }
}

bool same(const Image& a, const Image& b) {
  return a.width() == b.width() && a.height() == b.height() && a.channels() == b.channels() &&
         std::equal(a.data(), a.data() + a.width() * a.height() * a.channels(), b.data());
}

TEST(ConvolutionTest, EqualsIntegerReferenceBitForBit) {
  struct Size {
    uint32_t width, height;
  } const sizes[] = {{10, 10}, {5, 5}, {3, 7}, {37, 23}, {256, 31}};
  uint32_t seed = 1;
  for (const Size& size : sizes) {
    Image src;
    // Each size gets its own seed, so every image differs.
    media_test::noise_image(size.width, size.height, seed++, &src);
    Image ours;
    Image expected;
    if (size.width >= 5 && size.height >= 5) {
      blur_image(&src, &ours);
      reference(src, kBlur, 5, 256, &expected);
      EXPECT_TRUE(same(ours, expected)) << "blur " << size.width << "x" << size.height;
    }
    sharpen_image(&src, &ours);
    reference(src, kSharpen, 3, 1, &expected);
    EXPECT_TRUE(same(ours, expected)) << "sharpen " << size.width << "x" << size.height;
    // The copy for processors without FMA gives the same bytes.
    workload_internal::sharpen_image_baseline(&src, &ours);
    EXPECT_TRUE(same(ours, expected)) << "baseline sharpen " << size.width;
    if (size.width >= 5 && size.height >= 5) {
      workload_internal::blur_image_baseline(&src, &ours);
      // expected was overwritten by the sharpen reference above, so the blur reference is rebuilt
      // before the baseline blur is compared.
      reference(src, kBlur, 5, 256, &expected);
      EXPECT_TRUE(same(ours, expected)) << "baseline blur " << size.width;
    }
  }
}

TEST(ConvolutionTest, OutputSizesDropTheBorder) {
  Image src;
  media_test::noise_image(10, 10, 7, &src);
  Image out;
  blur_image(&src, &out);
  EXPECT_EQ(out.width(), 6u);
  EXPECT_EQ(out.height(), 6u);
  EXPECT_EQ(out.channels(), 3u);
  sharpen_image(&src, &out);
  EXPECT_EQ(out.width(), 8u);
  EXPECT_EQ(out.height(), 8u);
  // Smaller than the kernel: nothing to write.
  Image tiny;
  media_test::noise_image(4, 9, 7, &tiny);
  blur_image(&tiny, &out);
  // A width of 4 minus 4 leaves no columns, so the area is zero.
  EXPECT_EQ(out.width() * out.height(), 0u);
}

TEST(ConvolutionTest, UniformBrightPixelAndTruncation) {
  Image src;
  src.reset(10, 10, 3);
  std::fill_n(src.data(), 300, 100);
  Image out;
  blur_image(&src, &out);
  EXPECT_TRUE(
      std::all_of(out.data(), out.data() + 6 * 6 * 3, [](unsigned char v) { return v == 100; }));
  sharpen_image(&src, &out);
  EXPECT_TRUE(
      std::all_of(out.data(), out.data() + 8 * 8 * 3, [](unsigned char v) { return v == 100; }));

  // One bright pixel at (5, 5) on black: itself stays 255, its neighbours clamp to 0.
  std::fill_n(src.data(), 300, 0);
  std::fill_n(src.data() + (5 * 10 + 5) * 3, 3, 255);
  // Output (4, 4) is centred on the bright source pixel: 5 x 255 clamps to 255, and each edge
  // neighbour sums to -255, which clamps to 0.
  sharpen_image(&src, &out);
  auto at = [&](uint32_t x, uint32_t y) { return out.data()[(y * out.width() + x) * 3]; };
  EXPECT_EQ(at(4, 4), 255);
  EXPECT_EQ(at(3, 4), 0);
  EXPECT_EQ(at(4, 3), 0);

  // A blur sum of 25599 stores 99 (99.996 truncated): the centre weight 36
  // over 255, plus the rest made up by a neighbour.
  std::fill_n(src.data(), 300, 0);
  // 36 x 255 = 9180; 24 x 255 = 6120 twice -> 21420; 16 x 255 -> 25500; +99 -> 25599
  // from a weight-1 corner holding 99.
  auto set = [&](uint32_t x, uint32_t y, unsigned char v) { src.data()[(y * 10 + x) * 3] = v; };
  set(4, 4, 255);
  set(5, 4, 255);
  set(3, 4, 255);
  set(5, 5, 255);
  set(6, 6, 99);
  blur_image(&src, &out);
  // The blur drops two pixels per side, so output (2, 2) is centred on source (4, 4). That is why
  // (6, 6) falls on a corner weight of 1, and 25599 / 256 truncates to 99.
  EXPECT_EQ(out.data()[(2 * out.width() + 2) * 3], 99);
}

TEST(FilterWorkloadTest, WorkFormulasAndSources) {
  const WorkloadOptions options = media_test::short_run();
  const WorkloadParameters blur_params = media_test::pass(kWorkloadBlur, true);
  BlurImageWorkload blur(&blur_params, &options);
  // The 3000 x 2000 photograph at 0.25.
  ASSERT_EQ(blur.source().width(), 750u);
  ASSERT_EQ(blur.source().height(), 500u);
  blur.run();
  EXPECT_EQ(blur.result().work, 153ull * 748 * 498 * 2);
  EXPECT_EQ(blur.result().units, kWorkloadUnitFlops);
  // Each thread of the multithreaded pass keeps its own output, and 750 - 4 = 746 columns.
  EXPECT_EQ(blur.output(1).width(), 746u);
  Image expected;
  reference(blur.source(), kBlur, 5, 256, &expected);
  EXPECT_TRUE(same(blur.output(0), expected));

  const WorkloadParameters sharpen_params = media_test::pass(kWorkloadSharpen, false);
  SharpenImageWorkload sharpen(&sharpen_params, &options);
  ASSERT_EQ(sharpen.source().width(), 1200u);
  ASSERT_EQ(sharpen.source().height(), 800u);
  sharpen.run();
  EXPECT_EQ(sharpen.result().work, 57ull * 1198 * 798);
  reference(sharpen.source(), kSharpen, 3, 1, &expected);
  EXPECT_TRUE(same(sharpen.output(0), expected));
  // A second workload of the same size class shares the cached source.
  SharpenImageWorkload again(&sharpen_params, &options);
  // Equal addresses show that the second workload reuses the cached image instead of producing its
  // own.
  EXPECT_EQ(&again.source(), &sharpen.source());
}

TEST(SharpenTaskTest, SharpensTheScaledPhotograph) {
  SharpenTask task(0.17f);
  // (int)(3000 x 0.17f) by (int)(2000 x 0.17f)
  ASSERT_EQ(task.source().width(), 510u);
  ASSERT_EQ(task.source().height(), 340u);
  Image expected;
  reference(task.source(), kSharpen, 3, 1, &expected);
  // A second run must give the same bytes, so a repeated run() cannot depend on what the previous
  // one left in the output.
  for (int round = 0; round < 2; ++round) {
    task.run();
    EXPECT_TRUE(same(task.output(), expected)) << "round: " << round;
  }
}

}  // namespace
