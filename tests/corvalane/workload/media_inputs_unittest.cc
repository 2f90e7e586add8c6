// The generated inputs of the compression and image workloads, and what the
// workloads do when the archive lacks them or holds broken ones.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/asset_test_util.h"
#include "base/file_asset.h"
#include "base/image.h"
#include "corvalane/workload/bzip2_task.h"
#include "corvalane/workload/image_filter_workloads.h"
#include "corvalane/workload/metadata.h"
#include "media_test_util.h"
#include "support/scoped_archive_path.h"
#include "support/thrown.h"

namespace {

// Each photograph must decode to its stated size at a compressed density typical of a camera JPEG.
TEST(MediaInputsTest, PhotographsArePhotoSizedJpegs) {
  struct Row {
    const char* name;
    uint32_t width, height;
  } const rows[] = {
      {"workload/image-workloads.jpeg", 3000, 2000},
      {"workload/blur-image.jpeg", 2048, 1536},
      {"workload/blur-image-mobile.jpeg", 1024, 768},
  };
  for (const Row& row : rows) {
    const FileAsset* asset = AssetManager::find_file(row.name);
    Image image;
    ASSERT_TRUE(image.decompress_jpeg(*asset)) << row.name;
    EXPECT_EQ(image.width(), row.width) << row.name;
    EXPECT_EQ(image.height(), row.height) << row.name;
    // A camera's quality-90 photograph takes about 1.5 to 4 bits per pixel.
    const double bits_per_pixel = 8.0 * asset->length / (row.width * row.height);
    EXPECT_GE(bits_per_pixel, 1.5) << row.name;
    EXPECT_LE(bits_per_pixel, 4.0) << row.name;
  }
}

// The pages must fall in a size range, have the shape of an HTML document and compress like real
// pages under the system's `bzip2 -9`.
TEST(MediaInputsTest, PagesCompressLikeRealWebPages) {
  struct Row {
    const char* name;
    uint32_t min_length, max_length;
  } const rows[] = {
      {"workload/bzip2-data.html", 2u << 20, 4u << 20},
      {"workload/bzip2-data-mobile.html", 512u << 10, 1u << 20},
  };
  for (const Row& row : rows) {
    const FileAsset* asset = AssetManager::find_file(row.name);
    EXPECT_GE(asset->length, row.min_length) << row.name;
    EXPECT_LE(asset->length, row.max_length) << row.name;
    const std::string text(reinterpret_cast<const char*>(asset->data), asset->length);
    // `rfind` starting from 0 matches only at the very start, so this is a prefix test.
    EXPECT_EQ(text.rfind("<!DOCTYPE html>", 0), 0u) << row.name;
    EXPECT_NE(text.find("</html>\n"), std::string::npos) << row.name;
    const std::string compressed =
        media_test::tool("bzip2 -9 -c \"$in\"", text.data(), text.size());
    const double ratio = static_cast<double>(text.size()) / compressed.size();
    // The ratio is original size over compressed size, so 3.5 to 5 means the output is a fifth to
    // two sevenths of the input.
    EXPECT_GE(ratio, 3.5) << row.name;
    EXPECT_LE(ratio, 5.0) << row.name;
  }
}

// Runs the registry against an archive of the test's own, then restores the
// build's archive for the tests that follow.
class BrokenArchiveTest : public testing::Test {
 protected:
  void use_archive(const std::string& bytes) {
    // The registry is reset after the file is written, so the next lookup reads the new archive.
    asset_test::write_file(path_, bytes);
    AssetManager::reset_for_testing();
  }
  void TearDown() override {
    // The registry is reset before the file is removed, so no later test keeps the broken archive
    // loaded.
    AssetManager::reset_for_testing();
    std::remove(path_.c_str());
  }

  // The message a workload's construction throws, or "(no throw)".
  static std::string build_failure(WorkloadType type) {
    // One iteration, size class 0, two threads, single-threaded mode.
    WorkloadOptions options = media_test::short_run();
    const WorkloadParameters params = media_test::pass(type, false);
    return test::thrown([&] {
      // The factory is taken from the registry, and the workload is released at once if it is
      // built.
      std::unique_ptr<Workload> workload(Metadata::workload_factory(type)(&params, &options));
    });
  }

  // `path_` is declared before `archive_path_`, which is built from it; swapping the two would
  // read `path_` before it is set.
  const std::string path_ = test::unique_temp_path("broken-archive");
  const test::ScopedArchivePath archive_path_{path_};
};

TEST_F(BrokenArchiveTest, MissingInputsNameTheAsset) {
  // The archive holds only a localisation file, so every workload input is missing.
  use_archive(asset_test::archive({asset_test::plain("l10n/en.json", "{}")}));
  struct Row {
    WorkloadType type;
    const char* asset;
  } const rows[] = {
      {kWorkloadBZip2Compress, "workload/bzip2-data-mobile.html"},
      {kWorkloadBZip2Decompress, "workload/bzip2-data-mobile.html"},
      {kWorkloadJPEGCompress, "workload/image-workloads.jpeg"},
      {kWorkloadJPEGDecompress, "workload/image-workloads.jpeg"},
      {kWorkloadPNGCompress, "workload/image-workloads.jpeg"},
      {kWorkloadPNGDecompress, "workload/image-workloads.jpeg"},
      {kWorkloadSobel, "workload/image-workloads.jpeg"},
      {kWorkloadSharpen, "workload/image-workloads.jpeg"},
      {kWorkloadBlur, "workload/image-workloads.jpeg"},
      {kWorkloadBicubic, "workload/blur-image-mobile.jpeg"},
  };
  for (const Row& row : rows) {
    const std::string message = build_failure(row.type);
    EXPECT_NE(message.find(row.asset), std::string::npos)
        << static_cast<int>(row.type) << ": " << message;
  }
  // Tasks built directly must also name what they lack; with this argument the BZip2 task looks
  // for the full page rather than the mobile one.
  EXPECT_NE(test::thrown([] { BZip2Task task(170000); }).find("workload/bzip2-data.html"),
            std::string::npos);
  EXPECT_NE(test::thrown([] { SharpenTask task(0.17f); }).find("workload/image-workloads.jpeg"),
            std::string::npos);
}

TEST_F(BrokenArchiveTest, UndecodablePhotographNamesTheAsset) {
  // The photograph entry holds bytes that do not decode, and the mobile blur image is empty.
  use_archive(asset_test::archive({
      asset_test::plain("workload/image-workloads.jpeg", "\xff\xd8\xff this is no picture"),
      asset_test::plain("workload/blur-image-mobile.jpeg", ""),
  }));
  const std::string expected = "Unable to decode asset \"workload/image-workloads.jpeg\".";
  for (const WorkloadType type :
       {kWorkloadJPEGCompress, kWorkloadJPEGDecompress, kWorkloadPNGCompress,
        kWorkloadPNGDecompress, kWorkloadSobel, kWorkloadSharpen, kWorkloadBlur}) {
    // The whole message is compared, not only the asset name.
    EXPECT_EQ(build_failure(type), expected) << static_cast<int>(type);
  }
  // Bicubic reads a different asset, so its message names the empty mobile image.
  EXPECT_EQ(build_failure(kWorkloadBicubic),
            "Unable to decode asset \"workload/blur-image-mobile.jpeg\".");
  EXPECT_EQ(test::thrown([] { SharpenTask task(0.17f); }), expected);
}

}  // namespace
