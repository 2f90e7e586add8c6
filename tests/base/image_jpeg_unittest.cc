// JPEG coding checked against the cjpeg and djpeg programs of the same
// library, run at test time.

#include "base/image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/alloc.h"
#include "base/logging.h"
#include "image_test_util.h"

namespace {

using image_test::Bytes;
using image_test::fill_picture;
using image_test::image_bytes;
using image_test::Pnm;
using image_test::read_file;
using image_test::read_pnm;
using image_test::run;
using image_test::write_file;

// Encodes with our encoder; empty on failure.
Bytes encode(const Image& image, unsigned int quality) {
  unsigned char* out = nullptr;
  unsigned int length = 0;
  if (!image.compress_jpeg(quality, &out, &length))
    return {};
  Bytes bytes(out, out + length);
  cv_free(out);
  return bytes;
}

class ImageJpegTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = image_test::make_temp_dir();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    logging::min_log_level = 0;
    std::error_code ignored;
    if (!dir_.empty())
      std::filesystem::remove_all(dir_, ignored);
  }

  // Writes `source` as a PPM and compresses it with cjpeg and `options`.
  Bytes cjpeg(const Image& source, const std::string& options) {
    image_test::write_ppm(dir_ + "in.ppm", source);
    EXPECT_TRUE(run("cjpeg " + options + " -outfile " + dir_ + "out.jpg " + dir_ + "in.ppm"))
        << "cjpeg " << options;
    return read_file(dir_ + "out.jpg");
  }

  // djpeg's pixels of `jpeg`, as RGB. djpeg exits with 2 after a warning.
  Pnm djpeg(const Bytes& jpeg) {
    write_file(dir_ + "djpeg.jpg", jpeg);
    Pnm pnm;
    EXPECT_TRUE(
        run("djpeg -ppm -outfile " + dir_ + "djpeg.pnm " + dir_ + "djpeg.jpg 2>/dev/null", {0, 2}));
    EXPECT_TRUE(read_pnm(dir_ + "djpeg.pnm", &pnm));
    return pnm;
  }

  std::string dir_;
};

TEST_F(ImageJpegTest, DecodesCjpegFilesExactlyLikeDjpeg) {
  Image source;
  fill_picture(&source, 37, 29, 3, 11);
  const char* const option_sets[] = {
      "-quality 75",
      "-quality 95 -sample 1x1",
      "-quality 50 -progressive",
      "-quality 90 -optimize -restart 1",
      "-quality 80 -grayscale",  // One component, expanded to RGB.
  };
  for (const char* options : option_sets) {
    Bytes jpeg = cjpeg(source, options);
    ASSERT_FALSE(jpeg.empty()) << options;
    Pnm expected = djpeg(jpeg);

    Image decoded;
    ASSERT_TRUE(decoded.decompress_jpeg(jpeg.data(), static_cast<unsigned int>(jpeg.size())))
        << options;
    EXPECT_EQ(decoded.width(), expected.width) << options;
    EXPECT_EQ(decoded.height(), expected.height) << options;
    EXPECT_EQ(decoded.channels(), 3u) << options;
    EXPECT_EQ(image_bytes(decoded), expected.rgb) << options;
  }
}

TEST_F(ImageJpegTest, EncoderWritesWhatCjpegWrites) {
  // Same library, same defaults: our baseline output is byte for byte cjpeg's.
  // The noisy 256 x 192 picture at quality 100 outgrows the first 64 KiB
  // block, so the copy kept across regrowth is checked too.
  struct Row {
    uint32_t width;
    uint32_t height;
    int noise;
    unsigned int quality;
  } rows[] = {{37, 29, 24, 90}, {1, 1, 0, 60}, {256, 192, 256, 100}};
  for (const Row& row : rows) {
    Image source;
    fill_picture(&source, row.width, row.height, 3, 4, row.noise);
    Bytes ours = encode(source, row.quality);
    ASSERT_FALSE(ours.empty());
    Bytes theirs = cjpeg(source, "-quality " + std::to_string(row.quality));
    EXPECT_EQ(ours, theirs) << row.width << " x " << row.height << " q" << row.quality;
    if (row.noise == 256) {
      EXPECT_GT(ours.size(), 65536u) << "did not outgrow the first block";
    }

    // djpeg reads it back close to the source.
    Pnm pnm = djpeg(ours);
    ASSERT_EQ(pnm.width, row.width);
    ASSERT_EQ(pnm.height, row.height);
    if (row.noise == 24) {
      Bytes original = image_bytes(source);
      long total = 0;
      for (size_t i = 0; i < original.size(); ++i)
        total += std::abs(original[i] - pnm.rgb[i]);
      EXPECT_LT(static_cast<double>(total) / static_cast<double>(original.size()), 10.0);
    }
  }
}

TEST_F(ImageJpegTest, TruncatedFileDecodesToFullSizeWithPrematureEndWarning) {
  Image source;
  fill_picture(&source, 96, 64, 3, 7);
  Bytes jpeg = cjpeg(source, "-quality 85");
  Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() * 6 / 10));

  Image decoded;
  testing::internal::CaptureStderr();
  bool ok = decoded.decompress_jpeg(cut.data(), static_cast<unsigned int>(cut.size()));
  std::string err = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(ok);
  EXPECT_EQ(decoded.width(), 96u);
  EXPECT_EQ(decoded.height(), 64u);
  EXPECT_NE(err.find(":WARNING:"), std::string::npos) << err;
  EXPECT_NE(err.find("Premature end of JPEG file"), std::string::npos) << err;
  // djpeg's file source ends a short file the same way.
  EXPECT_EQ(image_bytes(decoded), djpeg(cut).rgb);
}

TEST_F(ImageJpegTest, BadInputFailsAndLeavesTheImageEmpty) {
  Image source;
  fill_picture(&source, 8, 8, 3, 1);
  Bytes good = encode(source, 90);
  Bytes cmyk = read_file(std::string(CORVALANE_SOURCE_DIR) + "/tests/base/data/image/cmyk.jpg");
  ASSERT_FALSE(cmyk.empty());
  struct Row {
    const char* name;
    Bytes bytes;
  } rows[] = {
      {"empty", {}},
      {"one byte", {0xFF}},
      {"start marker only", {0xFF, 0xD8}},
      {"text", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'}},
      {"header cut", Bytes(good.begin(), good.begin() + 100)},
      {"CMYK, no RGB conversion", cmyk},
  };
  for (const Row& row : rows) {
    Image image;
    fill_picture(&image, 2, 2, 3, 1);
    testing::internal::CaptureStderr();
    bool ok = image.decompress_jpeg(row.bytes.data(), static_cast<unsigned int>(row.bytes.size()));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok) << row.name;
    EXPECT_EQ(image.data(), nullptr) << row.name;
    EXPECT_EQ(image.width(), 0u) << row.name;
    EXPECT_NE(err.find(":ERROR:"), std::string::npos) << row.name << ": " << err;
  }
}

TEST_F(ImageJpegTest, EncoderRefusesOtherThanThreeChannelsAndEmptyImages) {
  struct Row {
    uint32_t width;
    uint32_t height;
    uint32_t channels;
  } rows[] = {{4, 4, 1}, {4, 4, 2}, {4, 4, 4}, {0, 0, 3}, {5, 0, 3}};
  for (const Row& row : rows) {
    Image image;
    fill_picture(&image, row.width, row.height, row.channels, 1);
    unsigned char sentinel = 0;
    unsigned char* out = &sentinel;
    unsigned int length = 12345;
    testing::internal::CaptureStderr();
    bool ok = image.compress_jpeg(90, &out, &length);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok) << row.width << " x " << row.height << " x " << row.channels;
    EXPECT_EQ(out, &sentinel);
    EXPECT_EQ(length, 12345u);
  }
}

TEST_F(ImageJpegTest, HeaderClaimingMoreThanFourGigabytesIsRefused) {
  // 65,500 x 65,500 RGB is a legal JPEG size, but 12.9e9 bytes would wrap the
  // 32-bit buffer size.
  Image source;
  fill_picture(&source, 8, 8, 3, 1);
  Bytes jpeg = encode(source, 90);
  size_t sof = 2;
  while (sof + 9 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0))
    ++sof;
  ASSERT_LT(sof + 9, jpeg.size());
  // After the marker: length (2), precision (1), height (2), width (2).
  for (size_t at : {sof + 5, sof + 7}) {
    jpeg[at] = 0xFF;
    jpeg[at + 1] = 0xDC;
  }
  Image image;
  testing::internal::CaptureStderr();
  bool ok = image.decompress_jpeg(jpeg.data(), static_cast<unsigned int>(jpeg.size()));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ok);
  EXPECT_EQ(image.data(), nullptr);
  EXPECT_NE(err.find("65500 x 65500"), std::string::npos) << err;
}

TEST_F(ImageJpegTest, TinyImageGetsA64KiBBlockAndItsEncodedLength) {
  Image image;
  fill_picture(&image, 2, 2, 3, 1);
  const uint64_t before = cv_alloc_stats().first;
  unsigned char* out = nullptr;
  unsigned int length = 0;
  ASSERT_TRUE(image.compress_jpeg(90, &out, &length));
  EXPECT_EQ(cv_alloc_stats().first - before, 65536u);
  EXPECT_GT(length, 0u);
  EXPECT_LT(length, 1000u);
  cv_free(out);
  EXPECT_EQ(cv_alloc_stats().first, before);
}

TEST_F(ImageJpegTest, ThreadsShareOneSourceAndOneInput) {
  // The coding workloads encode one image and decode one buffer on every
  // thread at once; each call keeps its state to itself.
  Image source;
  fill_picture(&source, 48, 32, 3, 2);
  const Bytes input = encode(source, 90);
  Image reference;
  ASSERT_TRUE(reference.decompress_jpeg(input.data(), static_cast<unsigned int>(input.size())));
  std::vector<Bytes> encoded(4);
  std::vector<Bytes> decoded(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3; ++i) {
        encoded[t] = encode(source, 90);
        Image image;
        if (image.decompress_jpeg(input.data(), static_cast<unsigned int>(input.size()))) {
          decoded[t] = image_bytes(image);
        }
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (size_t t = 0; t < 4; ++t) {
    EXPECT_EQ(encoded[t], input) << "thread " << t;
    EXPECT_EQ(decoded[t], image_bytes(reference)) << "thread " << t;
  }
}

// Thousands of damaged files: every call must come back (true or false) with
// the process alive and, under the sanitizers, without a bad memory access.
TEST_F(ImageJpegTest, DamagedFilesNeverEndTheProcess) {
  Image source;
  fill_picture(&source, 24, 16, 3, 3);
  const Bytes bases[] = {encode(source, 75), cjpeg(source, "-quality 60 -progressive")};
  logging::min_log_level = logging::kFatal + 1;  // Thousands of expected records.
  const uint64_t allocated = cv_alloc_stats().first;

  std::mt19937 random(20240611);
  int decoded = 0;
  const int kCases = 3000;
  for (int i = 0; i < kCases; ++i) {
    Bytes bytes = bases[i % 2];
    const int kind = static_cast<int>(random() % 3);  // 0 cut, 1 flip, 2 both.
    if (kind != 0) {
      const int flips = 1 + static_cast<int>(random() % 6);
      for (int f = 0; f < flips; ++f) {
        size_t at = random() % bytes.size();
        bytes[at] = (random() % 2) ? static_cast<unsigned char>(random())
                                   : static_cast<unsigned char>(bytes[at] ^ (1u << (random() % 8)));
      }
    }
    if (kind != 1)
      bytes.resize(random() % bytes.size());

    Image image;
    if (image.decompress_jpeg(bytes.data(), static_cast<unsigned int>(bytes.size()))) {
      ++decoded;
      ASSERT_EQ(image.channels(), 3u) << "case " << i;
    } else {
      ASSERT_EQ(image.data(), nullptr) << "case " << i;
    }
  }
  logging::min_log_level = 0;
  EXPECT_EQ(cv_alloc_stats().first, allocated) << "failed calls left blocks behind";
  // Both outcomes occur, so the cases reach past the header checks.
  EXPECT_GT(decoded, 0);
  EXPECT_LT(decoded, kCases);
}

}  // namespace
