/*
 * Checks the Sobel edge filter against a plain integer reference, on noise images of awkward sizes
 * and on hand-built uniform and step images. It then checks the Sobel workload's source sizes, its
 * work count and its output. sobel() takes a three-channel source and writes a one-channel edge
 * map of the same width and height whose outer ring is 0.
 */
#include "corvalane/workload/sobel_workload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "media_test_util.h"

namespace {

// The edge map computed the plain way: grey of each pixel, then the two
// Sobel sums over every interior pixel.
std::vector<unsigned char> reference(const Image& src) {
  const int w = static_cast<int>(src.width());
  const int h = static_cast<int>(src.height());
  std::vector<int> grey(static_cast<size_t>(w) * h);
  for (int i = 0; i < w * h; ++i) {
    const unsigned char* p = src.data() + i * 3;
    // Grey is a fixed-point weighted sum of R, G and B whose weights add up to 32768. Shifting by
    // 15 therefore maps white to exactly 255: 255 * 32768 >> 15 = 255.
    grey[i] = (p[0] * 6969 + p[1] * 23434 + p[2] * 2365) >> 15;
  }
  auto g = [&](int x, int y) { return grey[y * w + x]; };
  std::vector<unsigned char> out(static_cast<size_t>(w) * h, 0);
  // Only interior pixels get sums, so the outer ring keeps the 0 from the initialiser. An image
  // narrower or shorter than 3 is entirely 0.
  for (int y = 1; y < h - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) {
      const int gx = g(x - 1, y - 1) + 2 * g(x - 1, y) + g(x - 1, y + 1) - g(x + 1, y - 1) -
                     2 * g(x + 1, y) - g(x + 1, y + 1);
      const int gy = g(x - 1, y - 1) + 2 * g(x, y - 1) + g(x + 1, y - 1) - g(x - 1, y + 1) -
                     2 * g(x, y + 1) - g(x + 1, y + 1);
      // The magnitude is |gx| + |gy|, with no square root, clamped to 255.
      out[y * w + x] = static_cast<unsigned char>(std::min(std::abs(gx) + std::abs(gy), 255));
    }
  }
  return out;
}

bool matches(const Image& out, const std::vector<unsigned char>& expected) {
  // The edge map must have one channel, the same pixel count and the same bytes. The size check
  // comes first, so std::equal never reads past the output.
  return out.channels() == 1 && out.width() * out.height() == expected.size() &&
         std::equal(expected.begin(), expected.end(), out.data());
}

TEST(SobelTest, EqualsIntegerReferenceBitForBit) {
  struct Size {
    uint32_t width, height;
  } const sizes[] = {{1, 1}, {2, 5}, {5, 2}, {3, 3}, {64, 48}, {301, 7}};
  uint32_t seed = 3;
  for (const Size& size : sizes) {
    Image src;
    media_test::noise_image(size.width, size.height, seed++, &src);
    Image out;
    sobel(&src, &out);
    ASSERT_EQ(out.width(), size.width);
    ASSERT_EQ(out.height(), size.height);
    EXPECT_TRUE(matches(out, reference(src))) << size.width << "x" << size.height;
  }
}

TEST(SobelTest, UniformAndStepImages) {
  Image src;
  src.reset(8, 6, 3);
  std::fill_n(src.data(), 8 * 6 * 3, 255);  // white stays 255: no overflow
  Image out;
  sobel(&src, &out);
  EXPECT_TRUE(std::all_of(out.data(), out.data() + 48, [](unsigned char v) { return v == 0; }));

  // Black columns 0-3, white columns 4-7: |gx| = 1020 clamps to 255 at
  // columns 3 and 4, every other pixel is 0.
  for (uint32_t y = 0; y < 6; ++y)
    std::fill_n(src.data() + y * 24, 12, 0);
  sobel(&src, &out);
  for (uint32_t y = 0; y < 6; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      // Rows 0 and 5 are border rows and stay 0 even beside the step.
      const bool edge = y > 0 && y < 5 && (x == 3 || x == 4);
      EXPECT_EQ(out.data()[y * 8 + x], edge ? 255 : 0) << x << "," << y;
    }
  }
}

TEST(SobelWorkloadTest, SourcesAndWork) {
  WorkloadOptions options = media_test::short_run();
  const WorkloadParameters params = media_test::pass(kWorkloadSobel, true);
  SobelWorkload small(&params, &options);
  // 0.7 of 3000 x 2000, bicubic.
  ASSERT_EQ(small.source().width(), 2100u);
  ASSERT_EQ(small.source().height(), 1400u);
  small.run();
  // The work counts the 2100 * 1400 source pixels twice.
  EXPECT_EQ(small.result().work, 2100ull * 1400 * 2);
  EXPECT_EQ(small.result().units, kWorkloadUnitPixelsPerSecond);
  // The map from output(1) must equal the reference computed from the same resized source.
  EXPECT_TRUE(matches(small.output(1), reference(small.source())));

  options.size_class = 1;
  SobelWorkload large(&params, &options);
  // Size class 1 keeps the full 3000 x 2000 source.
  EXPECT_EQ(large.source().width(), 3000u);
  EXPECT_EQ(large.source().height(), 2000u);
}

}  // namespace
