/*
 * Tests the bzip2 workloads and the standalone BZip2Task. It covers the output-buffer capacity
 * formula, byte-for-byte agreement of the compress workload with the bzip2 program at -1,
 * decompression round trips, the size-class-1 input, and clamping of a task length beyond its
 * page. Assets are looked up by name through AssetManager. media_test::tool passes bytes through
 * an external program so its result can be compared.
 */
#include "corvalane/workload/bzip2_workloads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/file_asset.h"
#include "corvalane/workload/bzip2_task.h"
#include "media_test_util.h"

namespace {

std::string asset_bytes(const char* name) {
  const FileAsset* asset = AssetManager::find_file(name);
  // Copies the whole asset, length bytes, into a string so it can be compared and sliced.
  return std::string(reinterpret_cast<const char*>(asset->data), asset->length);
}

TEST(BZip2CapacityTest, InputPlusTwoPercentPlus600) {
  struct Row {
    uint32_t length;
    uint32_t capacity;
  } const rows[] = {
      {0, 600},         {1, 601},  // 1.02 truncates to 1
      {100, 702},                  // 102.0 exactly
      {170000, 174000},            // 173,400.0 in single precision
      {788307, 804673},            // 804,073.1 truncated
  };
  // Capacity is length × 1.02 in single precision, truncated, plus 600. For example, 788307 × 1.02
  // = 804073.1, which truncates to 804073 and adds up to 804673. For 170000 the float product is
  // exactly 173400, giving 174000.
  for (const Row& row : rows) {
    EXPECT_EQ(bzip2_capacity(row.length), row.capacity) << "length: " << row.length;
  }
}

// Same library, block size 1, default work factor: the bzip2 program at -1
// must produce the very same bytes.
TEST(BZip2WorkloadTest, CompressedBytesEqualTheBzip2Program) {
  const WorkloadOptions options = media_test::short_run();
  const WorkloadParameters params = media_test::pass(kWorkloadBZip2Compress, true);
  BZip2CompressWorkload workload(&params, &options);
  workload.run();
  const std::string input = asset_bytes("workload/bzip2-data-mobile.html");
  const std::string expected = media_test::tool("bzip2 -1 -c \"$in\"", input.data(), input.size());
  // Each of the two threads compresses its own copy, and each copy must equal the program's output
  // exactly.
  ASSERT_EQ(workload.thread_count(), 2);
  for (int tid = 0; tid < 2; ++tid) {
    ASSERT_EQ(workload.output_length(tid), expected.size()) << "tid: " << tid;
    EXPECT_EQ(std::memcmp(workload.output(tid), expected.data(), expected.size()), 0);
  }
  // threads x input length
  EXPECT_EQ(workload.result().work, 2 * input.size());
  EXPECT_EQ(workload.result().units, kWorkloadUnitBytesPerSecond);
}

TEST(BZip2WorkloadTest, DecompressionRoundTripsTheAsset) {
  const WorkloadOptions options = media_test::short_run(2);
  const WorkloadParameters params = media_test::pass(kWorkloadBZip2Decompress, true);
  BZip2DecompressWorkload workload(&params, &options);
  const std::string input = asset_bytes("workload/bzip2-data-mobile.html");
  // The compressed form is the bzip2 program's, which bzip2 -d restores too.
  const std::string restored =
      media_test::tool("bzip2 -d -c \"$in\"", workload.compressed(), workload.compressed_length());
  // Checking the compressed input with the external decoder first tells a bad input apart from a
  // bad decoder in run().
  EXPECT_EQ(restored, input);
  workload.run();
  for (int tid = 0; tid < workload.thread_count(); ++tid) {
    EXPECT_EQ(std::memcmp(workload.output(tid), input.data(), input.size()), 0) << tid;
  }
  EXPECT_EQ(workload.result().work, 2 * input.size());
  // Under short_run(2), two time entries are expected.
  EXPECT_EQ(workload.result().times.size(), 2u);
}

TEST(BZip2WorkloadTest, SizeClassOneReadsTheLargePage) {
  WorkloadOptions options = media_test::short_run();
  options.size_class = 1;
  const WorkloadParameters params = media_test::pass(kWorkloadBZip2Decompress, false);
  BZip2DecompressWorkload workload(&params, &options);
  workload.run();
  // At size class 1 the input is bzip2-data.html. With the pass flag false, the work is the page
  // length once, not once per thread.
  EXPECT_EQ(workload.result().work, AssetManager::find_file("workload/bzip2-data.html")->length);
}

TEST(BZip2TaskTest, DecompressesTheHeadOfTheLargePage) {
  // By the formula above, a 170000-byte task gets capacity 174000. Running it twice checks that
  // the second run rebuilds the whole output.
  BZip2Task task(170000);
  EXPECT_EQ(task.capacity(), 174000u);
  const std::string head = asset_bytes("workload/bzip2-data.html").substr(0, 170000);
  for (int round = 0; round < 2; ++round) {
    task.run();
    EXPECT_EQ(std::string(task.output(), 170000), head) << "round: " << round;
  }
}

// Asking for more than the page holds is logged and never reads past it.
TEST(BZip2TaskTest, LengthBeyondThePageIsLoggedAndClamped) {
  const uint32_t length = AssetManager::find_file("workload/bzip2-data.html")->length;
  testing::internal::CaptureStderr();
  BZip2Task task(length + 1000);
  task.run();
  const std::string log = testing::internal::GetCapturedStderr();
  // The check matches stderr text, so rewording the assertion message breaks this test. After
  // clamping, the output must still hold exactly the whole page.
  EXPECT_NE(log.find("Assert failed: length <= asset->length. "), std::string::npos) << log;
  EXPECT_EQ(std::string(task.output(), length), asset_bytes("workload/bzip2-data.html"));
}

}  // namespace
