/*
 * Tests Image, a buffer of interleaved samples with a width, height and channel count, and its two
 * resamplers. The lifecycle checks cover reset, clear and moves, plus an out-of-memory throw in a
 * child process whose address space is capped. The resampler checks build a source with
 * fill_picture or raw samples and resample into a separate output Image. They then read single
 * samples through at, or compare whole buffers with image_bytes. Bicubic cases pin exact values at
 * equal size, at even positions of a doubled size and at halfway points with known kernel results.
 * Bilinear cases pin its one-pixel shift and black border, and death tests cover the checked
 * preconditions.
 */
#include "base/image.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "image_test_util.h"

namespace {

using image_test::fill_picture;

unsigned char at(const Image& image, uint32_t x, uint32_t y, uint32_t c) {
  // Samples are interleaved and rows follow one another: sample c of pixel (x, y) sits at channels
  // * (y * width + x) + c. For example, width 18, 3 channels, pixel (4, 2), channel 1 gives 3 * (2
  // * 18 + 4) + 1 = 121. Callers keep x, y and c inside the image.
  return image.data()[image.channels() * (y * image.width() + x) + c];
}

// One row of grey samples as a width x 1 image.
Image grey_row(std::initializer_list<unsigned char> samples) {
  Image image;
  // Height 1 and one channel make the buffer exactly samples.size() bytes, which the memcpy then
  // fills completely.
  image.reset(static_cast<uint32_t>(samples.size()), 1, 1);
  std::memcpy(image.data(), samples.begin(), samples.size());
  return image;
}

TEST(ImageTest, NewImageIsEmptyWithoutBuffer) {
  // A default Image has zero sizes and no buffer.
  Image image;
  EXPECT_EQ(image.width(), 0u);
  EXPECT_EQ(image.height(), 0u);
  EXPECT_EQ(image.channels(), 0u);
  EXPECT_EQ(image.data(), nullptr);
}

TEST(ImageTest, ResetToZeroKeepsABufferClearDropsIt) {
  Image image;
  image.reset(5, 4, 3);
  EXPECT_EQ(image.width(), 5u);
  EXPECT_EQ(image.height(), 4u);
  EXPECT_EQ(image.channels(), 3u);
  ASSERT_NE(image.data(), nullptr);
  std::memset(image.data(), 7, 5 * 4 * 3);  // The whole buffer is writable.

  // Resetting to zero sizes keeps the earlier allocation, so data stays non-null; only clear
  // releases it.
  image.reset(0, 0, 0);
  EXPECT_NE(image.data(), nullptr);
  EXPECT_EQ(image.width() + image.height() + image.channels(), 0u);

  image.clear();
  EXPECT_EQ(image.data(), nullptr);
  EXPECT_EQ(image.width() + image.height() + image.channels(), 0u);
}

// Out of memory is an exception the caller can handle (a workload's run
// passes it on), not a stop on a check. Run in a child whose address space is
// capped; the sanitizers reserve too much address space for such a cap.
TEST(ImageTest, AFailedAllocationThrowsAndLeavesTheImageEmpty) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "an address-space cap does not work under the sanitizers";
#else
  // The child exits 7 only when reset throws bad_alloc and leaves the image with width 0 and no
  // buffer. It exits 1 if the throw left state behind, and 2 if the allocation succeeded. The 4 x
  // 4 reset first gives the image a buffer, so the check also covers dropping the old one.
  EXPECT_EXIT(
      {
        rlimit limit;
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = rlim_t{1} << 30;  // 1 GiB
        setrlimit(RLIMIT_AS, &limit);
        Image image;
        image.reset(4, 4, 1);
        try {
          image.reset(60000, 60000, 1);  // 3.6 GB
        } catch (const std::bad_alloc&) {
          std::exit(image.width() == 0 && image.data() == nullptr ? 7 : 1);
        }
        std::exit(2);
      },
      testing::ExitedWithCode(7), "");
#endif
}

TEST(ImageTest, MoveHandsTheBufferOver) {
  Image a;
  fill_picture(&a, 3, 2, 4, 1);
  // The pointer is kept to prove the buffer itself changes hands rather than a copy of it.
  const unsigned char* buffer = a.data();

  Image b(std::move(a));
  EXPECT_EQ(b.data(), buffer);
  EXPECT_EQ(b.width(), 3u);
  EXPECT_EQ(b.channels(), 4u);
  EXPECT_EQ(a.data(), nullptr);  // NOLINT(bugprone-use-after-move): moved-from state is specified.
  EXPECT_EQ(a.width(), 0u);

  Image c;
  // c owns a 9 x 9 buffer before the move assignment, which must replace it with b's buffer.
  c.reset(9, 9, 1);
  c = std::move(b);
  EXPECT_EQ(c.data(), buffer);
  EXPECT_EQ(c.height(), 2u);
  EXPECT_EQ(b.data(), nullptr);  // NOLINT(bugprone-use-after-move)
}

TEST(ImageTest, BicubicAtEqualSizeReproducesTheSource) {
  // Every channel count from 1 to 4: at the source's own size, bicubic must return the same bytes.
  for (uint32_t channels = 1; channels <= 4; ++channels) {
    Image source;
    fill_picture(&source, 13, 7, channels, channels, 256);
    Image out;
    source.bicubic(13, 7, &out);
    EXPECT_EQ(out.channels(), channels);
    EXPECT_EQ(image_test::image_bytes(out), image_test::image_bytes(source))
        << "channels: " << channels;
  }
}

// Doubling puts each source pixel (i, j) on output (2i, 2j), where it must come through unchanged;
// odd positions are interpolated and are checked by the next test.
TEST(ImageTest, BicubicAtTwiceTheSizeKeepsSourcePixelsAtEvenPositions) {
  Image source;
  fill_picture(&source, 9, 6, 3, 5, 256);
  Image out;
  source.bicubic(18, 12, &out);
  ASSERT_EQ(out.width(), 18u);
  ASSERT_EQ(out.height(), 12u);
  for (uint32_t j = 0; j < 6; ++j) {
    for (uint32_t i = 0; i < 9; ++i) {
      for (uint32_t c = 0; c < 3; ++c) {
        ASSERT_EQ(at(out, 2 * i, 2 * j, c), at(source, i, j, c))
            << "i: " << i << " j: " << j << " c: " << c;
      }
    }
  }
}

TEST(ImageTest, BicubicTruncatesClampsAndDarkensTheEdge) {
  // Row 0 0 0 255 255 255 doubled: odd outputs lie halfway, t = 0.5, where
  // every product is exact, so the kernel's values are known exactly.
  Image source = grey_row({0, 0, 0, 255, 255, 255});
  Image out;
  // Twice the width, so odd output positions lie halfway between two source pixels.
  source.bicubic(12, 1, &out);
  struct Row {
    uint32_t x;
    unsigned char expected;
    const char* why;
  } rows[] = {
      {3, 0, "-15.94 undershoot stores 0"},
      {5, 127, "127.5 truncates, no rounding"},
      {7, 255, "270.94 overshoot stores 255"},
      {9, 255, "overshoot again"},
      {11, 127, "samples past the right edge count as 0"},
      {6, 255, "even position is the source pixel"},
  };
  // The reason from each row is carried into the failure message.
  for (const Row& row : rows) {
    EXPECT_EQ(at(out, row.x, 0, 0), row.expected) << "x: " << row.x << " (" << row.why << ")";
  }
}

// At equal size, bilinear gives output (x, y) the source pixel (x - 1, y - 1), so row 0 and column
// 0, whose neighbours lie outside, come out 0.
TEST(ImageTest, BilinearAtEqualSizeMovesThePictureOnePixelRightAndDown) {
  Image source;
  fill_picture(&source, 8, 5, 3, 9, 256);
  Image out;
  source.bilinear(8, 5, &out);
  for (uint32_t y = 0; y < 5; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      for (uint32_t c = 0; c < 3; ++c) {
        unsigned char expected = (x == 0 || y == 0) ? 0 : at(source, x - 1, y - 1, c);
        ASSERT_EQ(at(out, x, y, c), expected) << "x: " << x << " y: " << y << " c: " << c;
      }
    }
  }
}

TEST(ImageTest, BilinearBlendsThePixelUpAndLeftAndTruncates) {
  // 2 x 2 grey source 10 20 / 30 40 doubled: ratio 0.5 in both directions.
  Image source;
  source.reset(2, 2, 1);
  const unsigned char samples[] = {10, 20, 30, 40};
  std::memcpy(source.data(), samples, 4);
  Image out;
  // Doubling gives a source step of 0.5 per output pixel in each direction.
  source.bilinear(4, 4, &out);
  struct Row {
    uint32_t x;
    uint32_t y;
    unsigned char expected;
  } rows[] = {
      {3, 3, 25},  // Halfway between all four: (10 + 20 + 30 + 40) / 4.
      {2, 2, 10},  // Position (0, 0) of the source.
      {3, 1, 7},   // 7.5 (half of row -1, which is black) truncated.
      {1, 1, 2},   // 2.5: three of the four samples lie outside.
      {0, 3, 0},   // Column -1 only.
  };
  for (const Row& row : rows) {
    EXPECT_EQ(at(out, row.x, row.y, 0), row.expected) << "x: " << row.x << " y: " << row.y;
  }
}

// Zero width, zero height or both: each resampler still sets the requested sizes, copies the
// source's 3 channels and leaves a non-null buffer. The sizes are int because the resamplers take
// signed sizes and stop on negative ones.
TEST(ImageTest, EmptyOutputsGetTheSourceChannelsAndABuffer) {
  Image source;
  fill_picture(&source, 4, 4, 3, 2);
  struct Row {
    int width;
    int height;
  } rows[] = {{5, 0}, {0, 5}, {0, 0}};
  for (const Row& row : rows) {
    for (bool cubic : {false, true}) {
      Image out;
      if (cubic) {
        source.bicubic(row.width, row.height, &out);
      } else {
        source.bilinear(row.width, row.height, &out);
      }
      EXPECT_EQ(out.width(), static_cast<uint32_t>(row.width));
      EXPECT_EQ(out.height(), static_cast<uint32_t>(row.height));
      EXPECT_EQ(out.channels(), 3u);
      EXPECT_NE(out.data(), nullptr) << row.width << " x " << row.height;
    }
  }
}

TEST(ImageTest, ZeroChannelSourceGivesZeroChannelOutput) {
  Image source;
  // Zero channels with non-zero sizes: with either resampler, the output takes the new width and
  // keeps zero channels, and out is reused between the calls.
  source.reset(4, 4, 0);
  Image out;
  source.bicubic(8, 8, &out);
  EXPECT_EQ(out.width(), 8u);
  EXPECT_EQ(out.channels(), 0u);
  source.bilinear(2, 2, &out);
  EXPECT_EQ(out.channels(), 0u);
}

TEST(ImageDeathTest, NegativeSizesAndSelfOutputStop) {
  Image source;
  fill_picture(&source, 2, 2, 1, 1);
  // Both precondition checks stop the process with their condition text. With a -1 width the width
  // check fires even though out is also the source.
  EXPECT_DEATH(source.bicubic(-1, 2, &source), "width >= 0");
  EXPECT_DEATH(source.bilinear(2, 2, &source), "out != this");
}

}  // namespace
