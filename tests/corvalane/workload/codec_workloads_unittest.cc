/*
 * Tests the JPEG, PNG and bicubic workloads. Each builds a scaled source from a cached asset
 * image, run() fills one output per thread, and result().work counts pixels × threads. Outputs are
 * checked by decoding them: djpeg for JPEG and Image::decompress_png for PNG. Sources are compared
 * by address to show that workloads asking for the same name, scale and kind share one cached
 * copy, while another size class gets its own.
 */
#include "corvalane/workload/codec_workloads.h"

#include <gtest/gtest.h>

#include <string>

#include "base/file_asset.h"
#include "corvalane/workload/bicubic_workload.h"
#include "corvalane/workload/image_filter_workloads.h"
#include "media_test_util.h"

namespace {

// The PNM header djpeg writes: "P6\n<width> <height>\n255\n".
std::string pnm_size(const std::string& pnm) {
  // Returns the text between the first two newlines, the width-and-height line. It returns empty
  // when either newline is missing, so a malformed decode fails the comparison instead of
  // throwing.
  const size_t first = pnm.find('\n');
  const size_t second = pnm.find('\n', first + 1);
  return first == std::string::npos || second == std::string::npos
             ? ""
             : pnm.substr(first + 1, second - first - 1);
}

TEST(JPEGWorkloadTest, CompressedOutputDecodesWithDjpeg) {
  const WorkloadOptions options = media_test::short_run(2);
  const WorkloadParameters params = media_test::pass(kWorkloadJPEGCompress, true);
  JPEGCompressWorkload workload(&params, &options);
  // Scaling the 3000 × 2000 asset by 0.4 gives 1200 × 800.
  ASSERT_EQ(workload.source().width(), 1200u);  // 0.4 of 3000 x 2000
  ASSERT_EQ(workload.source().height(), 800u);
  workload.run();
  // Work is width × height × 2 threads = 1,920,000.
  EXPECT_EQ(workload.result().work, 1200ull * 800 * 2);
  for (int tid = 0; tid < 2; ++tid) {
    ASSERT_NE(workload.output(tid), nullptr);
    const std::string pnm =
        media_test::tool("djpeg -pnm \"$in\"", workload.output(tid), workload.output_length(tid));
    EXPECT_EQ(pnm.substr(0, 2), "P6");
    EXPECT_EQ(pnm_size(pnm), "1200 800") << "tid: " << tid;
  }
  // reset() frees the buffers; the next iteration makes new ones.
  workload.reset();
  EXPECT_EQ(workload.output(0), nullptr);
  // The sharpen workload of the same size class uses the same cached image.
  const WorkloadParameters sharpen_params = media_test::pass(kWorkloadSharpen, false);
  SharpenImageWorkload sharpen(&sharpen_params, &options);
  // The equal address shows that the sharpen workload took the cached image instead of scaling a
  // new one.
  EXPECT_EQ(&sharpen.source(), &workload.source());
}

TEST(JPEGWorkloadTest, DecompressionSourceIsMadeOncePerScale) {
  const WorkloadOptions options = media_test::short_run();
  const WorkloadParameters params = media_test::pass(kWorkloadJPEGDecompress, true);
  JPEGDecompressWorkload first(&params, &options);
  JPEGDecompressWorkload second(&params, &options);
  // Two workloads with equal options share one encoded source by address.
  EXPECT_EQ(&first.source(), &second.source());
  // Our quality-60 file decodes with djpeg at the scaled size.
  const std::string pnm =
      media_test::tool("djpeg -pnm \"$in\"", first.source().data, first.source().length);
  EXPECT_EQ(pnm_size(pnm), "1200 800");
  first.run();
  EXPECT_EQ(first.output(1).width(), 1200u);
  EXPECT_EQ(first.output(1).channels(), 3u);
  EXPECT_EQ(first.result().work, 1200ull * 800 * 2);

  WorkloadOptions large = options;
  large.size_class = 1;
  JPEGDecompressWorkload other(&params, &large);
  // Size class 1 doubles the size to 2400 × 1600, so it needs a separate cached source.
  EXPECT_NE(&other.source(), &first.source());
  other.run();
  EXPECT_EQ(other.output(0).width(), 2400u);
  EXPECT_EQ(other.output(0).height(), 1600u);
}

TEST(PNGWorkloadTest, EncodeAndDecodeSizesAndWork) {
  const WorkloadOptions options = media_test::short_run();
  const WorkloadParameters encode_params = media_test::pass(kWorkloadPNGCompress, true);
  PNGCompressWorkload encode(&encode_params, &options);
  // 0.1 of 3000 × 2000, resampled bicubically, is 300 × 200.
  ASSERT_EQ(encode.source().width(), 300u);  // 0.1, bicubic
  encode.run();
  EXPECT_EQ(encode.result().work, 300ull * 200 * 2);
  Image decoded;
  ASSERT_TRUE(decoded.decompress_png(encode.output(1), encode.output_length(1)));
  EXPECT_EQ(decoded.width(), 300u);

  const WorkloadParameters decode_params = media_test::pass(kWorkloadPNGDecompress, true);
  PNGDecompressWorkload decode(&decode_params, &options);
  PNGDecompressWorkload again(&decode_params, &options);
  EXPECT_EQ(&decode.source(), &again.source());
  decode.run();
  EXPECT_EQ(decode.output(0).width(), 750u);  // 0.25
  EXPECT_EQ(decode.output(0).height(), 500u);
  EXPECT_EQ(decode.result().work, 750ull * 500 * 2);

  // The blur workload's 0.25 image and this 0.25 PNG file share name and
  // scale but not kind: both stay cached.
  const WorkloadParameters blur_params = media_test::pass(kWorkloadBlur, false);
  BlurImageWorkload blur(&blur_params, &options);
  EXPECT_EQ(blur.source().width(), 750u);
  // image_exists and file_exists look in separate caches, so a decoded image and an encoded file
  // with the same name and scale 0.25 exist side by side.
  EXPECT_TRUE(AssetManager::image_exists("workload/image-workloads.jpeg", 0.25f));
  EXPECT_TRUE(AssetManager::file_exists("workload/image-workloads.jpeg", 0.25f));
}

TEST(BicubicWorkloadTest, DoublesTheHalfSizeSource) {
  WorkloadOptions options = media_test::short_run();
  const WorkloadParameters params = media_test::pass(kWorkloadBicubic, true);
  BicubicWorkload mobile(&params, &options);
  ASSERT_EQ(mobile.source().width(), 512u);  // 1024 x 768 at 0.5
  ASSERT_EQ(mobile.source().height(), 384u);
  mobile.run();
  EXPECT_EQ(mobile.output(1).width(), 1024u);
  EXPECT_EQ(mobile.output(1).height(), 768u);
  // Work is output pixels × 110 × 2 threads. In the assertion that follows, output pixel (row 20,
  // column 14) sits at byte (20·1024 + 14)·3 + 1 and source pixel (10, 7) at (10·512 + 7)·3 + 1,
  // both channel 1.
  EXPECT_EQ(mobile.result().work, 1024ull * 768 * 110 * 2);
  // At 2x, output (2i, 2j) is source (i, j).
  EXPECT_EQ(mobile.output(0).data()[(2 * 10 * 1024 + 2 * 7) * 3 + 1],
            mobile.source().data()[(10 * 512 + 7) * 3 + 1]);

  options.size_class = 1;
  BicubicWorkload large(&params, &options);
  // 2048 × 1536 scaled by 0.5 gives 1024 wide.
  EXPECT_EQ(large.source().width(), 1024u);  // 2048 x 1536 at 0.5
  EXPECT_NE(&large.source(), &mobile.source());
}

}  // namespace
