/*
 * Checks the pair of files each result is saved as: a package ending .cv3i, holding the title,
 * creation time and score as JSON, and a data file ending .cv3 with the result's own JSON. Each
 * test runs in a new XDG_DATA_HOME from ScopedDataHome, and SetUp makes the result folders first.
 * Battery and thermal names come from the creation time rounded to whole seconds; processor names
 * come from the result's suggested file name. A loaded package keeps the data file's text until
 * document() is first called, which parses it once, even when threads ask together.
 */
#include "app/file_pair/vx_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "corvalane/document/result_files.h"
#include "app/app_delegate.h"
#include "app/snapshot_json.h"
#include "app/test_support.h"
#include "support/read_file.h"

namespace app {
namespace {

class VXDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A nonzero return stops the test before any save, since the folders could not be made.
    ASSERT_EQ(CorvalaneAppDelegate::create_document_paths(VXDocument::results_root()), 0);
  }
  ScopedDataHome home_;
};

TEST_F(VXDocumentTest, TimestampNamesRoundToWholeSeconds) {
  // Rounding is to the nearest second: .4 goes down and .6 goes up.
  EXPECT_EQ(timestamp_base_name(1700000000.4), "1700000000");
  EXPECT_EQ(timestamp_base_name(1700000000.6), "1700000001");
  VXBatteryDocument battery(1700000000.4);
  EXPECT_EQ(battery.file_path(), home_.results(kBatteryResultsFolder) + "/1700000000.cv3i");
  EXPECT_EQ(battery.data_file_path(), home_.results(kBatteryResultsFolder) + "/1700000000.cv3");
  EXPECT_EQ(battery.created_at(), 1700000000.4);
  VXThermalDocument thermal(1700000000.6);
  EXPECT_EQ(thermal.file_path(), home_.results(kThermalResultsFolder) + "/1700000001.cv3i");
  // A battery document with no title set has none, and its result HTML is empty.
  EXPECT_FALSE(battery.title());
  EXPECT_EQ(battery.result_html_string(), "");
}

TEST_F(VXDocumentTest, ProcessorNamesKeepBlanksAndColonsButNotSlashes) {
  // The third row's string is built with an explicit length of 17 so its NUL byte stays in; the
  // last row shows each slash becoming an underscore while the dots stay, so the name cannot climb
  // out of the results folder.
  const struct {
    std::string suggested;
    std::string base;
  } rows[] = {
      {"Model X Benchmark - 2015-03-05 09:07:30.cv3", "Model X Benchmark - 2015-03-05 09:07:30"},
      {"A/B Benchmark - 2015-03-05 09:07:30.cv3", "A_B Benchmark - 2015-03-05 09:07:30"},
      {std::string("A\0B Benchmark.cv3", 17), "A_B Benchmark"},
      {"../../etc/passwd.cv3", ".._.._etc_passwd"},
  };
  for (const auto& row : rows) {
    RefPtr<BenchmarkDocument> result =
        adopt_ref<BenchmarkDocument>(new NamedBenchmarkDocument(row.suggested));
    // The processor document's file name is the suggested name with .cv3 dropped and .cv3i added.
    VXBenchmarkDocument document(result.get());
    EXPECT_EQ(document.file_path(),
              home_.results(kProcessorResultsFolder) + "/" + row.base + ".cv3i")
        << row.base;
  }
}

TEST_F(VXDocumentTest, PairRoundTripDataFirstThenPackage) {
  RefPtr<BenchmarkDocument> result = adopt_ref<BenchmarkDocument>(
      new NamedBenchmarkDocument("M Benchmark - 2015-03-05 09:07:30.cv3"));
  VXBenchmarkDocument document(result.get());
  document.set_title("Benchmark on 5 Mar 2015 09:07");
  document.set_created_at(1425546450.25);
  std::string error;
  ASSERT_TRUE(document.save(VXDocument::SaveOperation::kForCreating, &error)) << error;
  // The data file holds the result's JSON byte for byte.
  EXPECT_EQ(test::read_file(document.data_file_path()), result->json());
  const SnapshotJson package = *SnapshotJson::parse(test::read_file(document.file_path()));
  EXPECT_EQ(package["Title"].as_string(), "Benchmark on 5 Mar 2015 09:07");
  EXPECT_EQ(package["CreatedAt"].as_number(), 1425546450.25);
  // The score is stored as text, the same text std::to_string gives for the result's score.
  EXPECT_EQ(package["Score"].as_string(), std::to_string(result->score()));

  // A second save for creating never replaces the first.
  VXBenchmarkDocument again(result.get());
  ASSERT_TRUE(again.save(VXDocument::SaveOperation::kForCreating, &error)) << error;
  // Saving for creating with a name already taken picks another path rather than overwriting the
  // first pair.
  EXPECT_NE(again.file_path(), document.file_path());

  // Loaded: the JSON waits as text until the document is asked for, once.
  std::unique_ptr<VXBenchmarkDocument> loaded =
      VXBenchmarkDocument::from_file(document.file_path());
  // Reading loads the package and the data file's text; the JSON is not parsed yet, so
  // document_data still holds it.
  ASSERT_TRUE(loaded->read(&error)) << error;
  EXPECT_EQ(loaded->title(), "Benchmark on 5 Mar 2015 09:07");
  EXPECT_EQ(loaded->score(), std::to_string(result->score()));
  EXPECT_EQ(loaded->document_data(), result->json());
  Document* first = loaded->document();
  ASSERT_NE(first, nullptr);
  // The first document() call parses the held text and then drops it; later calls return the same
  // object.
  EXPECT_EQ(loaded->document_data(), "");
  EXPECT_EQ(loaded->document(), first);

  // A new title overwrites both files.
  loaded->set_title("Renamed");
  ASSERT_TRUE(loaded->save(VXDocument::SaveOperation::kForOverwriting, &error)) << error;
  EXPECT_EQ((*SnapshotJson::parse(test::read_file(document.file_path())))["Title"].as_string(),
            "Renamed");
  // Overwriting rewrites the data file too, from the loaded document's JSON.
  EXPECT_EQ(test::read_file(document.data_file_path()), first->json());
}

TEST_F(VXDocumentTest, LazyCreationHappensOnceAcrossThreads) {
  RefPtr<BenchmarkDocument> result =
      adopt_ref<BenchmarkDocument>(new NamedBenchmarkDocument("L.cv3"));
  VXBenchmarkDocument document(result.get());
  std::string error;
  ASSERT_TRUE(document.save(VXDocument::SaveOperation::kForCreating, &error)) << error;
  std::unique_ptr<VXBenchmarkDocument> loaded =
      VXBenchmarkDocument::from_file(document.file_path());
  ASSERT_TRUE(loaded->read(&error));
  // Eight threads call document() at once; every one must get the same single, non-null object.
  std::vector<Document*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] { seen[i] = loaded->document(); });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (Document* each : seen)
    EXPECT_EQ(each, seen[0]);
  EXPECT_NE(seen[0], nullptr);
}

TEST_F(VXDocumentTest, MissingDataFileFailsTheReadAndBrokenJsonGivesNoDocument) {
  RefPtr<BenchmarkDocument> result =
      adopt_ref<BenchmarkDocument>(new NamedBenchmarkDocument("D.cv3"));
  VXBenchmarkDocument document(result.get());
  std::string error;
  ASSERT_TRUE(document.save(VXDocument::SaveOperation::kForCreating, &error));
  // Broken JSON still reads, since parsing waits for document(); that call then gives null.
  std::ofstream(document.data_file_path()) << "not json";
  std::unique_ptr<VXBenchmarkDocument> broken =
      VXBenchmarkDocument::from_file(document.file_path());
  ASSERT_TRUE(broken->read(&error));
  EXPECT_EQ(broken->document(), nullptr);
  std::filesystem::remove(document.data_file_path());
  std::unique_ptr<VXBenchmarkDocument> missing =
      VXBenchmarkDocument::from_file(document.file_path());
  // With the data file gone, read itself fails and no document exists.
  EXPECT_FALSE(missing->read(&error));
  EXPECT_EQ(missing->document(), nullptr);
}

TEST_F(VXDocumentTest, FailedSaveLeavesNoFile) {
  RefPtr<BenchmarkDocument> result =
      adopt_ref<BenchmarkDocument>(new NamedBenchmarkDocument("F.cv3"));
  VXBenchmarkDocument document(result.get());
  // A folder removed is made again; a plain file in its place stops the save.
  std::filesystem::remove_all(home_.results(kProcessorResultsFolder));
  std::ofstream(home_.results(kProcessorResultsFolder)) << "in the way";
  std::string error;
  EXPECT_FALSE(document.save(VXDocument::SaveOperation::kForCreating, &error));
  // The error text names the folder that could not be used.
  EXPECT_NE(error.find(home_.results(kProcessorResultsFolder)), std::string::npos) << error;
  // No data file is left behind by the failed save.
  EXPECT_FALSE(std::filesystem::exists(document.data_file_path()));
}

}  // namespace
}  // namespace app
