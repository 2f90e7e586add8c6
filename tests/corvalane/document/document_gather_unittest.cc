// Gathering and re-measuring a document's metrics against a fake machine.
// Each test runs in its own process, so each starts with an empty metric
// cache; installed system objects are never deleted, as in the program.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvalane/document/document.h"
#include "platform/sysctl.h"
#include "support/fake_machines.h"
#include "sysinfo/linux_system.h"
#include "sysinfo/sysinfo.h"
#include "test_document.h"
#include "test_nodes.h"

namespace {

// The laptop, but its model name arrives as bytes that are not UTF-8.
class OddModelSystem : public LinuxSystem {
 public:
  using LinuxSystem::LinuxSystem;
  std::string model() const override { return "Odd \xff\xc3 model"; }
};

class DocumentGatherTest : public testing::Test {
 protected:
  template <typename System = LinuxSystem>
  void install_laptop() {
    static platform::LinuxSysctl sysctl(fake_machines::laptop());
    scoped_ = std::make_unique<platform::ScopedSysctlOverride>(&sysctl);
    // The instance is the process's and stays installed; the one it replaces
    // (a test before, in a run of the whole program) is freed here.
    static std::unique_ptr<LinuxSystem> installed;
    auto system = std::make_unique<System>(fake_machines::laptop());
    initialize_system_instance(system.get());
    installed = std::move(system);
  }

  std::unique_ptr<platform::ScopedSysctlOverride> scoped_;
  ScopedTestKinds kinds_{{kWorkloadDocument}};
};

std::vector<int32_t> ids(const Document& document) {
  std::vector<int32_t> result;
  for (const SystemNode* node : document.metrics)
    result.push_back(node->id);
  return result;
}

const std::vector<int32_t> kCachedIds = {1,  2,  3,  4,  5,  6,  7,  8,  9,  12, 13, 14, 15, 17,
                                         18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 39, 40, 44};

TEST_F(DocumentGatherTest, OneNodePerReportedMetricInIdOrder) {
  install_laptop();
  ScopedNode<TestDocument> document(new TestDocument);
  document->metrics.push_back(make_metric(99, "kept"));
  document->gather_sysinfo();
  std::vector<int32_t> expected = {99};
  expected.insert(expected.end(), kCachedIds.begin(), kCachedIds.end());
  EXPECT_EQ(ids(*document), expected);  // appended, not cleared

  const SystemNode* os = document->metrics[3];
  EXPECT_EQ(os->id, 3);
  EXPECT_EQ(os->name, "Operating System");
  EXPECT_EQ(os->value, "Fedora Linux 40 (Workstation Edition) (kernel 6.8.5-301.fc40.x86_64)");
  const SystemNode* frequency = document->metrics[13];
  EXPECT_EQ(frequency->id, 15);
  EXPECT_EQ(frequency->name, "Processor Frequency");
  EXPECT_EQ(frequency->value, "1.90 GHz");
  EXPECT_EQ(frequency->ivalue, 1900000000u);
  EXPECT_EQ(document->find_metric(SystemMetricType::cores), "2");

  // The template's processor row from the gathered metrics.
  EXPECT_EQ(
      document->processor_count(),
      "Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz @ 1.90 GHz<br />1 Processor, 2 Cores, 4 Threads");
}

TEST_F(DocumentGatherTest, InvalidMachineTextEntersAsValidUtf8AndReloadsGenuine) {
  install_laptop<OddModelSystem>();
  ScopedNode<TestDocument> document(new TestDocument);
  document->gather_sysinfo();
  EXPECT_EQ(document->find_metric(SystemMetricType::model), "Odd \xef\xbf\xbd\xef\xbf\xbd model");
  const std::string json = document->json();
  EXPECT_NE(json.find("\"value\": \"Odd \xef\xbf\xbd\xef\xbf\xbd model\""), std::string::npos)
      << json;
  ScopedNode<Document> loaded(Document::create(json));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->genuine());
  EXPECT_EQ(loaded->find_metric(SystemMetricType::model), "Odd \xef\xbf\xbd\xef\xbf\xbd model");
}

TEST_F(DocumentGatherTest, UpdateKeepsPlatformAndCompilerNodes) {
  // A document from another machine (a backend process), with two platform
  // nodes: the second finds no place and is released.
  ScopedNode<TestDocument> document(new TestDocument);
  SystemNode* platform = make_metric(1, "Other platform");
  SystemNode* compiler = make_metric(2, "Other compiler");
  document->metrics = {make_metric(3, "Other OS"), compiler, platform,
                       make_metric(1, "Second platform"), make_metric(33, "gone")};
  document->json();  // seals it with a checksum
  ASSERT_TRUE(document->genuine());
  const std::string before = document->stored_checksum();

  install_laptop();
  document->update_sysinfo();
  EXPECT_EQ(ids(*document), kCachedIds);
  EXPECT_EQ(document->metrics[0], platform);
  EXPECT_EQ(document->metrics[1], compiler);
  EXPECT_EQ(document->metrics[0]->value, "Other platform");
  EXPECT_EQ(document->metrics[1]->value, "Other compiler");
  EXPECT_EQ(document->find_metric(SystemMetricType::os),
            "Fedora Linux 40 (Workstation Edition) (kernel 6.8.5-301.fc40.x86_64)");
  // A genuine document is re-sealed.
  EXPECT_TRUE(document->genuine());
  EXPECT_NE(document->stored_checksum(), before);
  EXPECT_EQ(document->stored_checksum(), document->checksum());
}

TEST_F(DocumentGatherTest, UpdateOfANotGenuineDocumentKeepsItsChecksum) {
  ScopedNode<Document> document(Document::create("{\"type\": 2, \"checksum\": \"bad\"}"));
  ASSERT_NE(document, nullptr);
  install_laptop();
  document->update_sysinfo();
  EXPECT_EQ(ids(*document), kCachedIds);
  EXPECT_FALSE(document->genuine());
  EXPECT_EQ(document->stored_checksum(), "bad");
}

TEST_F(DocumentGatherTest, AnArmBoardIsNamedByItsDeviceTree) {
  // An arm64 board's kernel gives no processor name or DMI: the document
  // names the machine by its device-tree model and the processor by its
  // family.
  static platform::LinuxSysctl sysctl(fake_machines::rk3588_board());
  scoped_ = std::make_unique<platform::ScopedSysctlOverride>(&sysctl);
  initialize_system_instance(new LinuxSystem(fake_machines::rk3588_board()));
#if defined(__aarch64__)
  const std::string family = "ARM";
#else
  const std::string family = "x86_64";
#endif
  ScopedNode<TestDocument> document(new TestDocument);
  document->gather_sysinfo();
  EXPECT_EQ(document->find_metric(SystemMetricType::model), "Radxa ROCK 5B");
  EXPECT_EQ(document->find_metric(SystemMetricType::modelid), "Radxa ROCK 5B");
  EXPECT_EQ(document->find_metric(SystemMetricType::os),
            "Linux 5.10.110-34-rockchip-gca15bbe36e6c");
  EXPECT_EQ(document->find_metric(SystemMetricType::processorid), family);
  EXPECT_EQ(document->find_metric(SystemMetricType::processor), family);
  // One thread a core: no thread count.
  EXPECT_EQ(document->processor_count(), family + " @ 2.40 GHz<br />3 Processors, 8 Cores");
  const std::string text = document->text_metrics();
  EXPECT_NE(text.find("  Model                 Radxa ROCK 5B\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Processor ID          " + family + "\n"), std::string::npos) << text;
  // It is sealed and reads back genuine.
  ScopedNode<Document> loaded(Document::create(document->json()));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->genuine());
  EXPECT_EQ(loaded->find_metric(SystemMetricType::model), "Radxa ROCK 5B");
}

}  // namespace
