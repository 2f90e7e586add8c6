// PNG coding. The fixture files under data/image/ are written by
// make_png_fixtures.py there, with zlib alone.

#include "base/image.h"

#include <gtest/gtest.h>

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

// A missing fixture is recorded as a test failure but still returned as empty bytes, so the
// caller's decode fails rather than crashing.
Bytes fixture(const std::string& name) {
  Bytes bytes =
      image_test::read_file(std::string(CORVALANE_SOURCE_DIR) + "/tests/base/data/image/" + name);
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// Encodes with our encoder; empty on failure.
Bytes encode(const Image& image) {
  unsigned char* out = nullptr;
  unsigned int length = 0;
  if (!image.compress_png(&out, &length))
    return {};
  // The encoder's buffer is copied and then released with cv_free. This brings the allocation
  // counter back, which the counter checks below depend on.
  Bytes bytes(out, out + length);
  cv_free(out);
  return bytes;
}

// The vector's size_t length is narrowed to the unsigned int the decoder takes.
bool decode(const Bytes& bytes, Image* image) {
  return image->decompress_png(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

class ImagePngTest : public testing::Test {
 protected:
  // Restores the level that DamagedFilesNeverEndTheProcess raises, even when an ASSERT ends that
  // test early.
  void TearDown() override { logging::min_log_level = 0; }
};

TEST_F(ImagePngTest, RoundTripIsExactForOneToFourChannels) {
  // IHDR fields: bit depth at byte 24, colour type at 25, interlace at 28.
  const unsigned char colour_types[] = {0, 0, 4, 2, 6};
  for (uint32_t channels = 1; channels <= 4; ++channels) {
    Image source;
    // Noise of 256 spreads samples over every byte value, so an exact round trip covers the whole
    // range.
    fill_picture(&source, 17, 11, channels, channels, 256);
    Bytes png = encode(source);
    // At least 29 bytes, so png[28] is in range.
    ASSERT_GT(png.size(), 29u) << "channels: " << channels;
    EXPECT_EQ(png[24], 8) << "channels: " << channels;
    EXPECT_EQ(png[25], colour_types[channels]) << "channels: " << channels;
    EXPECT_EQ(png[28], 0) << "channels: " << channels;

    Image decoded;
    ASSERT_TRUE(decode(png, &decoded)) << "channels: " << channels;
    EXPECT_EQ(decoded.width(), 17u);
    EXPECT_EQ(decoded.height(), 11u);
    EXPECT_EQ(decoded.channels(), channels);
    EXPECT_EQ(image_bytes(decoded), image_bytes(source)) << "channels: " << channels;
  }
}

TEST_F(ImagePngTest, OutputOutgrowingTheFirstBlockKeepsEveryByte) {
  // Noise hardly compresses: about 90 KB against a first block of 64 KiB.
  Image source;
  fill_picture(&source, 300, 300, 1, 8, 256);
  Bytes png = encode(source);
  EXPECT_GT(png.size(), 65536u);
  Image decoded;
  ASSERT_TRUE(decode(png, &decoded));
  EXPECT_EQ(image_bytes(decoded), image_bytes(source));
}

TEST_F(ImagePngTest, InterlacedFileDecodesWholeAndLogsTheInterlaceWarning) {
  Image image;
  testing::internal::CaptureStderr();
  bool ok = decode(fixture("interlaced_rgb8.png"), &image);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ok);
  ASSERT_EQ(image.width(), 11u);
  ASSERT_EQ(image.height(), 7u);
  ASSERT_EQ(image.channels(), 3u);
  for (uint32_t y = 0; y < 7; ++y) {
    for (uint32_t x = 0; x < 11; ++x) {
      for (uint32_t c = 0; c < 3; ++c) {
        // For example, x 1, y 1, c 2 gives 23 + 41 + 134 = 198.
        ASSERT_EQ(image.data()[3 * (y * 11 + x) + c], (23 * x + 41 * y + 67 * c) % 256)
            << "x: " << x << " y: " << y << " c: " << c;
      }
    }
  }
  EXPECT_NE(err.find(":INFO:"), std::string::npos) << err;
  EXPECT_NE(err.find("Interlace handling should be turned on when using png_read_image"),
            std::string::npos)
      << err;
}

// Palette files are not expanded to colours. Each pixel keeps its index, for example x 8, y 4
// gives (8 + 12) % 7 = 6.
TEST_F(ImagePngTest, PaletteFileDecodesToItsIndices) {
  Image image;
  ASSERT_TRUE(decode(fixture("palette8.png"), &image));
  ASSERT_EQ(image.width(), 9u);
  ASSERT_EQ(image.height(), 5u);
  ASSERT_EQ(image.channels(), 1u);
  for (uint32_t y = 0; y < 5; ++y) {
    for (uint32_t x = 0; x < 9; ++x) {
      EXPECT_EQ(image.data()[y * 9 + x], (x + 3 * y) % 7) << "x: " << x << " y: " << y;
    }
  }
}

TEST_F(ImagePngTest, BitDepthsOtherThanEightAreRefused) {
  for (const char* name : {"gray16.png", "gray1.png", "palette4.png"}) {
    Image image;
    // Filled first, so the check below shows that a refused decode empties an image that held
    // pixels.
    fill_picture(&image, 2, 2, 3, 1);
    testing::internal::CaptureStderr();
    bool ok = decode(fixture(name), &image);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok) << name;
    EXPECT_EQ(image.data(), nullptr) << name;
    EXPECT_NE(err.find("bit depths other than 8"), std::string::npos) << name << ": " << err;
  }
}

TEST_F(ImagePngTest, ShortInputFailsWithTheReadAssertion) {
  Image source;
  fill_picture(&source, 16, 16, 3, 2);
  Bytes png = encode(source);
  // Cuts inside the signature (5), just past IHDR (40), halfway and one byte short. Each is logged
  // at FATAL level, yet the call returns false and the process goes on.
  for (size_t length : {size_t{0}, size_t{5}, size_t{40}, png.size() / 2, png.size() - 1}) {
    Bytes cut(png.begin(), png.begin() + static_cast<long>(length));
    Image image;
    fill_picture(&image, 2, 2, 3, 1);
    testing::internal::CaptureStderr();
    bool ok = decode(cut, &image);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok) << "length: " << length;
    EXPECT_EQ(image.data(), nullptr) << "length: " << length;
    EXPECT_NE(err.find(":FATAL:"), std::string::npos) << err;
    EXPECT_NE(err.find("Assert failed: buffer->length >= (buffer->offset + length). "),
              std::string::npos)
        << "length: " << length << ": " << err;
  }
}

TEST_F(ImagePngTest, UnusualChannelCountsAndEmptyImages) {
  // Five channels: the assertion record, then written as RGB from the first
  // three samples' worth of each row.
  Image five;
  fill_picture(&five, 3, 2, 5, 1);
  testing::internal::CaptureStderr();
  Bytes png = encode(five);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Assert failed: false. "), std::string::npos) << err;
  ASSERT_FALSE(png.empty());
  // Colour type 2 is RGB.
  EXPECT_EQ(png[25], 2);
  Image decoded;
  ASSERT_TRUE(decode(png, &decoded));
  EXPECT_EQ(decoded.channels(), 3u);

  // No channels, no pixels: refused, the caller's pointers untouched.
  struct Row {
    uint32_t width;
    uint32_t height;
    uint32_t channels;
  } rows[] = {{4, 4, 0}, {0, 0, 3}, {4, 0, 1}};
  for (const Row& row : rows) {
    Image image;
    image.reset(row.width, row.height, row.channels);
    // A failed call must write neither through out nor to length, so both keep these values.
    unsigned char sentinel = 0;
    unsigned char* out = &sentinel;
    unsigned int length = 777;
    testing::internal::CaptureStderr();
    bool ok = image.compress_png(&out, &length);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok) << row.width << " x " << row.height << " x " << row.channels;
    EXPECT_EQ(out, &sentinel);
    EXPECT_EQ(length, 777u);
  }
}

TEST_F(ImagePngTest, TinyImageGetsA64KiBBlockAndItsEncodedLength) {
  Image image;
  fill_picture(&image, 2, 2, 3, 1);
  // The counter rises by exactly 65536 for a 12-byte image and falls back after cv_free, so it
  // measures bytes currently held.
  const uint64_t before = cv_alloc_stats().first;
  unsigned char* out = nullptr;
  unsigned int length = 0;
  ASSERT_TRUE(image.compress_png(&out, &length));
  EXPECT_EQ(cv_alloc_stats().first - before, 65536u);
  EXPECT_GT(length, 0u);
  EXPECT_LT(length, 1000u);
  cv_free(out);
  EXPECT_EQ(cv_alloc_stats().first, before);
}

// Computes a CRC over data bit by bit: start from all ones, shift right and fold in the constant
// when the dropped bit was 1, then invert at the end, as PNG chunk checksums are formed.
uint32_t crc32(const unsigned char* data, size_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Reads four bytes as a big-endian value, the byte order of PNG lengths and sizes. put32 below
// writes the same order.
uint32_t get32(const Bytes& bytes, size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
         (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

void put32(Bytes* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    (*bytes)[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// Recomputes the CRC of every whole chunk, so damage inside chunks reaches
// libpng's parsing and zlib instead of stopping at the checksum.
void fix_crcs(Bytes* png) {
  // Starts past the 8-byte signature. Each chunk takes 12 + length bytes: length, type, data and
  // CRC.
  size_t at = 8;
  while (at + 12 <= png->size()) {
    uint32_t length = get32(*png, at);
    // The loop condition ensures at + 12 <= size, so this subtraction cannot wrap. A damaged
    // length that runs past the end stops the walk, and that chunk's CRC is left as it was.
    if (length > png->size() - at - 12)
      break;
    // The CRC covers the 4 type bytes plus the data, and is stored right after the data.
    put32(png, at + 8 + length, crc32(png->data() + at + 4, length + 4));
    at += 12 + length;
  }
}

TEST_F(ImagePngTest, HeaderClaimingMoreThanFourGigabytesIsRefused) {
  // 1,000,000 x 5,000 grey: within libpng's limits, but 5e9 bytes would wrap
  // the 32-bit buffer size.
  Image source;
  fill_picture(&source, 4, 4, 1, 1);
  Bytes png = encode(source);
  // IHDR's width is at 16 and its height at 20. 1,000,000 x 5,000 x 1 = 5e9, which is past 2^32 =
  // 4,294,967,296. Fixing the CRC lets the size check, not the checksum, refuse the header.
  put32(&png, 16, 1000000);
  put32(&png, 20, 5000);
  fix_crcs(&png);
  Image image;
  testing::internal::CaptureStderr();
  bool ok = decode(png, &image);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ok);
  EXPECT_EQ(image.data(), nullptr);
  EXPECT_NE(err.find("larger than 4 GiB"), std::string::npos) << err;
}

TEST_F(ImagePngTest, ThreadsShareOneSourceAndOneInput) {
  // The coding workloads encode one image and decode one buffer on every
  // thread at once; each call keeps its state to itself.
  Image source;
  fill_picture(&source, 48, 32, 3, 2);
  const Bytes input = encode(source);
  Image reference;
  ASSERT_TRUE(decode(input, &reference));
  std::vector<Bytes> encoded(4);
  std::vector<Bytes> decoded(4);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot t, so the threads share only the read-only source and
  // input. Encoding is deterministic, so every slot must match input.
  for (size_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3; ++i) {
        encoded[t] = encode(source);
        Image image;
        if (decode(input, &image))
          decoded[t] = image_bytes(image);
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
TEST_F(ImagePngTest, DamagedFilesNeverEndTheProcess) {
  Image rgb;
  fill_picture(&rgb, 20, 12, 3, 5);
  Image grey_alpha;
  fill_picture(&grey_alpha, 9, 9, 2, 6);
  // The bases cover RGB, grey with alpha, an interlaced file and a palette file, so damage reaches
  // each decoding path.
  const Bytes bases[] = {encode(rgb), encode(grey_alpha), fixture("interlaced_rgb8.png"),
                         fixture("palette8.png")};
  logging::min_log_level = logging::kFatal + 1;  // Thousands of expected records.
  // Taken after the bases are built, so the leak check below covers only the loop's decodes.
  const uint64_t allocated = cv_alloc_stats().first;

  std::mt19937 random(20240612);
  int decoded = 0;
  const int kCases = 3000;
  for (int i = 0; i < kCases; ++i) {
    Bytes bytes = bases[i % 4];
    // 0 cut; 1 flip anywhere; 2 flip after the header with checksums made
    // good again; 3 flip and cut.
    const int kind = static_cast<int>(random() % 4);
    if (kind != 0) {
      // Kind 2 leaves the signature and IHDR intact and fixes the CRCs afterwards, so the damage
      // reaches zlib and row decoding instead of failing early.
      const size_t first = kind == 2 ? 33 : 0;  // Signature and IHDR end at 33.
      const int flips = 1 + static_cast<int>(random() % 6);
      for (int f = 0; f < flips; ++f) {
        size_t at = first + random() % (bytes.size() - first);
        bytes[at] = (random() % 2) ? static_cast<unsigned char>(random())
                                   : static_cast<unsigned char>(bytes[at] ^ (1u << (random() % 8)));
      }
      if (kind == 2)
        fix_crcs(&bytes);
    }
    // random() % size gives 0 to size - 1, so the result is always shorter and can be empty.
    if (kind == 0 || kind == 3)
      bytes.resize(random() % bytes.size());

    Image image;
    if (decode(bytes, &image)) {
      ++decoded;
    } else {
      ASSERT_EQ(image.data(), nullptr) << "case " << i;
    }
  }
  logging::min_log_level = 0;
  // Each Image is destroyed at the end of its iteration, so any leftover bytes come from the
  // decoder itself.
  EXPECT_EQ(cv_alloc_stats().first, allocated) << "failed calls left blocks behind";
  EXPECT_GT(decoded, 0);
  EXPECT_LT(decoded, kCases);
}

}  // namespace
