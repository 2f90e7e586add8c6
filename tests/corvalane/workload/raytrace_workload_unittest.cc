/*
 * Exercises the ray-tracing workload through its factory, a full two-thread run, reset, and a
 * broken scene asset. The factory picks the image size from the options' size class, while the
 * constructor takes width and height directly. run() renders one image per thread, and worker(tid)
 * renders thread tid's image on its own without a full run. The tests read pixels straight from
 * the image buffer, so they rely on rows being width * 3 bytes with no padding.
 */
#include "corvalane/workload/raytrace_workload.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/alloc.h"
#include "base/asset_test_util.h"
#include "corvalane/workload/metadata.h"

namespace {

// Pixels are row-major, three bytes each. For example, (150, 2) in a 300-wide image starts at byte
// (2 * 300 + 150) * 3 = 2250. The size_t cast makes the offset arithmetic run in size_t rather
// than int.
const unsigned char* pixel_at(const Image& image, int x, int y) {
  return image.data() + (static_cast<size_t>(y) * image.width() + x) * 3;
}

TEST(RaytraceWorkloadTest, FactorySizes) {
  EXPECT_EQ(Metadata::workload_factory(kWorkloadRaytrace), &RaytraceWorkload::factory);
  WorkloadParameters params{kWorkloadRaytrace, true};
  WorkloadOptions options;
  options.threads = 4;
  options.size_class = 0;
  std::unique_ptr<Workload> small(RaytraceWorkload::factory(&params, &options));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->units(), kWorkloadUnitPixelsPerSecond);
  // Size class 0 counts 360000 = 600 * 600 pixels of work, and class 1 counts four times 600 *
  // 600. An unknown class 2 makes the factory return null rather than a workload.
  EXPECT_EQ(small->compute_work(), 360000u);
  options.size_class = 1;
  std::unique_ptr<Workload> large(RaytraceWorkload::factory(&params, &options));
  EXPECT_EQ(large->compute_work(), 4u * 600 * 600);
  options.size_class = 2;
  EXPECT_EQ(RaytraceWorkload::factory(&params, &options), nullptr);
}

// Renders the shipped scene and keeps it as ray_trace_scene.png beside the
// test binary, for a person to look at: a snowman on snow under a blue sky,
// with three baubles.
TEST(RaytraceWorkloadTest, ShippedSceneRendersTheSameOnEveryThread) {
  WorkloadParameters params{kWorkloadRaytrace, true};
  WorkloadOptions options;
  options.threads = 2;
  options.iterations = 2;
  RaytraceWorkload workload(&params, &options, 300, 300);
  EXPECT_EQ(workload.scene().geometry.size(), 14u);
  EXPECT_EQ(workload.scene().lights.size(), 2u);
  workload.run();
  EXPECT_EQ(workload.result().work, 2u * 300 * 300);
  const Image& first = workload.image(0);
  const Image& second = workload.image(1);
  ASSERT_EQ(first.width(), 300u);
  ASSERT_EQ(first.height(), 300u);
  ASSERT_EQ(first.channels(), 3u);
  // Each thread renders the same scene into its own buffer, so identical bytes show that the
  // picture does not depend on which thread drew it.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), 300 * 300 * 3), 0);

  // The sky at the top is blue; the snowman's body below the middle is white.
  const unsigned char* sky = pixel_at(first, 150, 2);
  // Bytes are in R, G, B order, so at the top centre blue must exceed red by more than 60.
  EXPECT_GT(sky[2], sky[0] + 60);
  const unsigned char* body = pixel_at(first, 150, 185);
  EXPECT_GT(body[0], 170);
  EXPECT_GT(body[2], 170);

  // The PNG buffer and its length are filled by compress_png, and the buffer is released with
  // cv_free once written.
  unsigned char* png = nullptr;
  unsigned int length = 0;
  ASSERT_TRUE(first.compress_png(&png, &length));
  std::FILE* out = std::fopen("ray_trace_scene.png", "wb");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::fwrite(png, 1, length, out), length);
  std::fclose(out);
  cv_free(png);
}

TEST(RaytraceWorkloadTest, ResetFreesTheImages) {
  WorkloadParameters params{kWorkloadRaytrace, false};
  WorkloadOptions options;
  // An 8 x 4 image. worker(0) alone renders thread 0's image without run(), and reset() then
  // leaves its data pointer null.
  RaytraceWorkload workload(&params, &options, 8, 4);
  workload.worker(0);
  EXPECT_EQ(workload.image(0).width(), 8u);
  workload.reset();
  EXPECT_EQ(workload.image(0).data(), nullptr);
}

// A scene asset that is not JSON is named in the log; the workload renders
// the empty scene, black.
TEST(RaytraceWorkloadTest, BrokenSceneAssetIsNamedAndRendersBlack) {
  // The archive stands in a truncated JSON document under the scene's asset name, so the scene
  // fails to load inside the constructor. Stderr is captured around construction only.
  asset_test::ScopedArchive archive(asset_test::archive(
      {asset_test::plain("workload/raytrace.json", "{\"scene\": [{\"type\": \"camera\",")}));
  WorkloadParameters params{kWorkloadRaytrace, false};
  WorkloadOptions options;
  testing::internal::CaptureStderr();
  RaytraceWorkload workload(&params, &options, 5, 4);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("json_loads() error: "), std::string::npos) << log;
  EXPECT_NE(log.find("\"workload/raytrace.json\" could not be read"), std::string::npos) << log;
  workload.worker(0);
  const Image& image = workload.image(0);
  // 5 x 4 pixels at three channels is 60 bytes, all of which must be zero for the empty scene.
  ASSERT_EQ(image.width() * image.height() * image.channels(), 60u);
  for (uint32_t i = 0; i < 60; ++i)
    EXPECT_EQ(image.data()[i], 0) << "byte " << i;
}

}  // namespace
