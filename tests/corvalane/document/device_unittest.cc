/*
 * Tests Device::parse_json and the two Device comparators. parse_json reads the "devices" array of
 * a JSON text and appends one Device per element to the caller's vector, in file order, ignoring
 * keys it does not use. On a malformed list it throws a message naming the fault, and rows parsed
 * before the bad element stay in the vector. compare_score and compare_multicore_score each order
 * rows by a single field. The last test parses the shipped list, then checks that every row is
 * plausible and that no two rows share a score.
 */
#include "corvalane/document/device.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/asset_manager.h"
#include "base/file_asset.h"
#include "support/thrown.h"

namespace {

// The extra top-level "note" and the per-row "extra" must be ignored. Parsing this text twice into
// one vector shows that rows are appended.
constexpr char kTwo[] = R"({"note": "ignored", "devices": [
  {"name": "Phone", "processor": "P1", "frequency": 1400, "cores": 2, "score": 900, "multicore_score": 1700,
   "extra": true},
  {"name": "Desk", "processor": "D1", "frequency": 3600, "cores": 8, "score": 2100, "multicore_score": 15000}]})";

TEST(DeviceTest, ParsesRowsInFileOrderAndAppends) {
  std::vector<Device> devices;
  // An empty array succeeds and adds no rows.
  EXPECT_TRUE(Device::parse_json(R"({"devices": []})", &devices));
  EXPECT_TRUE(devices.empty());
  ASSERT_TRUE(Device::parse_json(kTwo, &devices));
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].name, "Phone");
  EXPECT_EQ(devices[0].processor, "P1");
  EXPECT_EQ(devices[0].frequency, 1400);
  EXPECT_EQ(devices[0].cores, 2);
  EXPECT_EQ(devices[0].score, 900);
  EXPECT_EQ(devices[0].multicore_score, 1700);
  EXPECT_EQ(devices[1].name, "Desk");
  // The vector is not cleared first: the 2 rows already there plus 2 new ones give 4.
  ASSERT_TRUE(Device::parse_json(kTwo, &devices));
  EXPECT_EQ(devices.size(), 4u);
}

TEST(DeviceTest, MalformedListsThrowAndKeepEarlierRows) {
  // Each bad text is paired with a substring its thrown message must contain. A string score, a
  // missing "cores" and a fractional frequency each fail on their own.
  const struct {
    const char* text;
    const char* message;
  } kCases[] = {
      {"not json", "json_loads() error"},
      {R"({"other": []})", "json_object_get() returned NULL for key 'devices'"},
      {R"({"devices": {}})", "JSON value is not an array"},
      {R"({"devices": [1]})", "JSON value is not an object"},
      {R"({"devices": [{"name": "a", "processor": "b", "frequency": 1, "cores": 1, "score": "9",
           "multicore_score": 1}]})",
       "JSON value is not an integer"},
      {R"({"devices": [{"name": "a", "processor": "b", "frequency": 1, "score": 9, "multicore_score": 1}]})",
       "json_object_get() returned NULL for key 'cores'"},
      {R"({"devices": [{"name": "a", "processor": "b", "frequency": 1.5, "cores": 1, "score": 9,
           "multicore_score": 1}]})",
       "JSON value is not an integer"},
  };
  for (const auto& row : kCases) {
    std::vector<Device> devices;
    // As used here, test::thrown runs the lambda and returns the caught message, or "(no throw)"
    // when nothing is thrown. The bool result is discarded because only the throw matters.
    const std::string message = test::thrown([&] { (void)Device::parse_json(row.text, &devices); });
    EXPECT_NE(message.find(row.message), std::string::npos) << row.text << ": " << message;
  }
  // Rows before the failing element stay.
  std::vector<Device> devices;
  // The first element is complete and the second has only a name, so parsing appends the first row
  // and then throws at the second.
  const std::string mixed =
      R"({"devices": [{"name": "a", "processor": "b", "frequency": 1, "cores": 1,
      "score": 9, "multicore_score": 1}, {"name": "c"}]})";
  EXPECT_NE(test::thrown([&] { (void)Device::parse_json(mixed, &devices); }), "(no throw)");
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].name, "a");
}

// Each comparator reads one field only. low loses on score (10 < 20) but wins on multicore_score
// (90 > 30).
TEST(DeviceTest, OrderingsCompareOneScoreEach) {
  Device low;
  low.score = 10;
  low.multicore_score = 90;
  Device high;
  high.score = 20;
  high.multicore_score = 30;
  EXPECT_TRUE(Device::compare_score(low, high));
  EXPECT_FALSE(Device::compare_score(high, low));
  EXPECT_TRUE(Device::compare_multicore_score(high, low));
  EXPECT_FALSE(Device::compare_multicore_score(low, high));
  Device same = low;
  same.name = "other";
  // Equal scores compare false both ways, so rows that differ only in other fields, such as the
  // name, are equivalent to the sort.
  EXPECT_FALSE(Device::compare_score(low, same));
  EXPECT_FALSE(Device::compare_score(same, low));
  // Applied from the back, the comparison sorts in descending order.
  std::vector<Device> devices = {low, high, same};
  // Sorting ascending through reverse iterators leaves the largest score at index 0: {10, 20, 10}
  // becomes {20, 10, 10}.
  std::sort(devices.rbegin(), devices.rend(), Device::compare_score);
  EXPECT_EQ(devices[0].score, 20);
  EXPECT_EQ(devices[2].score, 10);
}

TEST(DeviceTest, ShippedListParsesWithPlausibleRows) {
  std::vector<Device> devices;
  // The returned asset is dereferenced without a check, so the shipped list must be present for
  // this test.
  ASSERT_TRUE(Device::parse_json(AssetManager::find_file("compare/ios.json")->string(), &devices));
  EXPECT_GE(devices.size(), 10u);
  for (const Device& device : devices) {
    EXPECT_FALSE(device.name.empty());
    EXPECT_FALSE(device.processor.empty());
    EXPECT_GT(device.frequency, 0) << device.processor;
    EXPECT_GT(device.cores, 0) << device.processor;
    EXPECT_GT(device.score, 0) << device.processor;
    // No row's multicore score may fall below its single-core score.
    EXPECT_GE(device.multicore_score, device.score) << device.processor;
  }
  // The charts' sort is not stable: distinct scores keep the pages the same
  // from one run to the next.
  for (size_t i = 0; i < devices.size(); ++i) {
    // Each pair is checked once, with j > i, for both scores; this takes quadratic time in the
    // list length.
    for (size_t j = i + 1; j < devices.size(); ++j) {
      EXPECT_NE(devices[i].score, devices[j].score)
          << devices[i].processor << ", " << devices[j].processor;
      EXPECT_NE(devices[i].multicore_score, devices[j].multicore_score)
          << devices[i].processor << ", " << devices[j].processor;
    }
  }
}

}  // namespace
