/*
 * Tests two device tables: iOSModel maps a device identifier to a record of id, name, processor
 * and clock in megahertz, and MacModel maps an (identifier, brand string) key to a shared record.
 * An unknown identifier gives an empty iOSModel record, and MacModel::lookup gives null when no
 * key matches; MacModel::lookup_name then falls back to the identifier itself or to "Hackintosh".
 * The tests read the static tables s_models and models directly, so their fixed counts pin the
 * table contents. The initialize functions are called again on filled tables to check that a
 * second fill adds nothing.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "sysinfo/ios_model.h"
#include "sysinfo/mac_model.h"

namespace {

// find_model matches the identifier exactly, and two identifiers may carry the same name,
// processor and clock.
TEST(iOSModelTest, KnownDevices) {
  iOSModel plus = iOSModel::find_model("iPhone8,2");
  EXPECT_EQ(plus.id, "iPhone8,2");
  EXPECT_EQ(plus.name, "iPhone 6s Plus");
  EXPECT_EQ(plus.processor, "Apple A9");
  EXPECT_EQ(plus.mhz, 1849u);
  for (const char* id : {"iPad5,1", "iPad5,2"}) {
    iOSModel mini = iOSModel::find_model(id);
    EXPECT_EQ(mini.id, id);
    EXPECT_EQ(mini.name, "iPad mini 4");
    EXPECT_EQ(mini.processor, "Apple A8");
    EXPECT_EQ(mini.mhz, 1295u);
  }
  EXPECT_EQ(iOSModel::find_model("iPad6,7").mhz, 2238u);
  EXPECT_EQ(iOSModel::find_model("iPhone1,1").processor, "Samsung ARM 1176JZ(F)-S");
  EXPECT_EQ(iOSModel::find_model("iPad2,4").processor, "Apple A5 (32nm)");
  // Looking up known devices leaves the table at its 50 entries.
  EXPECT_EQ(iOSModel::s_models.size(), 50u);
}

TEST(iOSModelTest, UnknownDeviceGivesEmptyRecordWithoutGrowingTheTable) {
  // The empty identifier, a lowercased known identifier and a non-device name all miss, so
  // matching is exact and case-sensitive.
  for (const char* id : {"iPhone99,1", "", "iphone8,2", "Latitude 7490"}) {
    iOSModel model = iOSModel::find_model(id);
    EXPECT_EQ(model.id, "") << id;
    EXPECT_EQ(model.name, "") << id;
    EXPECT_EQ(model.processor, "") << id;
    EXPECT_EQ(model.mhz, 0u) << id;
  }
  EXPECT_EQ(iOSModel::s_models.size(), 50u);
  // A repeated initialization on a filled table does not append duplicates.
  iOSModel::initialize_model_information();
  EXPECT_EQ(iOSModel::s_models.size(), 50u);
}

TEST(MacModelTest, LookUps) {
  const std::string t7400 = "Intel(R) Core(TM)2 Duo CPU     T7400  @ 2.16GHz";
  // A case with a null name expects lookup to return null; a trailing newline on the brand still
  // matches, while a lowercased identifier or one with a trailing space finds nothing.
  struct {
    const char* id;
    std::string brand;
    const char* name;  // null: no record
  } cases[] = {
      // The kernel's brand with leading spaces matches the trimmed twin key.
      {"MacBookAir4,1", "       Intel(R) Core(TM) i5-2467M CPU @ 1.60GHz",
       "MacBook Air (11-inch Mid 2011)"},
      {"MacBookAir4,1", "Intel(R) Core(TM) i5-2467M CPU @ 1.60GHz\n",
       "MacBook Air (11-inch Mid 2011)"},
      {"MacBook2,1", t7400, "MacBook (Mid 2007)"},
      {"MacBook2,1", "Intel(R) Core(TM)2 Duo CPU T7400 @ 2.16GHz", nullptr},  // inner runs matter
      {"PowerMac4,1", "PowerPC G3 (740/750)", "iMac G3 (Summer 2001)"},
      {"MacBook2,1", "Intel Core 2 T7400", "MacBook (Mid 2007)"},
      {"MacBook2,1", "Intel Core 2 T5600", "MacBook (Late 2006)"},
      {"MacPro5,1", "Intel(R) Xeon(R) CPU           E5645", "Mac Pro (Mid 2012)"},
      {"MacPro5,1", "Intel(R) Xeon(R) CPU           E5645  @ 2.40GHz", "Mac Pro (Mid 2012)"},
      {"MacBook1,1", "Genuine Intel(R) CPU           T2400  @ 1.83GHz", "MacBook"},
      {"MacBook1,1", "Intel Core 2 T2400", "MacBook"},
      {"MacBook1,1", "Intel(R) Core(TM) Duo CPU      T2400  @ 1.83GHz", "MacBook"},
      {"MacBook1,1", "Genuine Intel(R) CPU            1400  @ 1.83GHz", "MacBook"},
      {"MacBookPro10,1", "Intel(R) Core(TM) i7-3615QM CPU @ 2.30GHz", "MacBook Pro (Retina)"},
      {"MacBookPro10,1", "Intel(R) Core(TM) i7-3635QM CPU @ 2.40GHz",
       "MacBook Pro (15-inch Retina Early 2013)"},
      {"Xserve3,1", "Intel(R) Xeon(R) CPU           E5520  @ 2.27GHz", "Xserve (Early 2009)"},
      {"Xserve3,1", "Intel Xeon E5520", "Xserve (Early 2009)"},
      {"MacBook5,1", "Intel Core 2 Duo P8600", "MacBook (Late 2008)"},
      {"PowerBook6,7", "PowerPC G4 (7447A)", "iBook G4 (Mid 2005)"},
      // No key for the brand under a listed identifier, or for the identifier alone.
      {"MacBookAir4,1", "Intel(R) Core(TM) i5-5250U CPU @ 1.60GHz", nullptr},
      {"MacBookAir4,1", "", nullptr},
      {"macbookair4,1", "Intel(R) Core(TM) i5-2467M CPU @ 1.60GHz", nullptr},
      {"MacBookAir4,1 ", "Intel(R) Core(TM) i5-2467M CPU @ 1.60GHz", nullptr},
  };
  for (const auto& c : cases) {
    const MacModel* model = MacModel::lookup(c.id, c.brand);
    if (!c.name) {
      EXPECT_EQ(model, nullptr) << c.id << " / " << c.brand;
      continue;
    }
    // ASSERT ends the test on a missing record, so model is never dereferenced when null.
    ASSERT_NE(model, nullptr) << c.id << " / " << c.brand;
    EXPECT_EQ(model->name, c.name) << c.id << " / " << c.brand;
    // The record reached through any key carries the identifier it was asked by.
    EXPECT_EQ(model->id, c.id);
  }
}

// Several brand keys lead to the same record object, so the pointers compare equal, not just the
// names.
TEST(MacModelTest, OneRecordBehindSeveralKeys) {
  const MacModel* first = MacModel::lookup("MacBook1,1", "Intel Core 2 T2400");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ordinal, 1u);
  EXPECT_EQ(MacModel::lookup("MacBook1,1", "Genuine Intel(R) CPU           T2400  @ 1.83GHz"),
            first);
  EXPECT_EQ(MacModel::lookup("MacBook1,1", "Intel(R) Core(TM) Duo CPU      T2400  @ 1.83GHz"),
            first);
}

TEST(MacModelTest, TableShape) {
  // Refilling keeps both the key count and the address of a record found before, so pointers from
  // lookup stay valid across a refill.
  MacModel::initialize_models();
  size_t keys = MacModel::models.size();
  const MacModel* record = MacModel::lookup("iMac12,2", "Intel(R) Core(TM) i7-2600 CPU @ 3.40GHz");
  MacModel::initialize_models();
  EXPECT_EQ(MacModel::models.size(), keys);
  EXPECT_EQ(MacModel::lookup("iMac12,2", "Intel(R) Core(TM) i7-2600 CPU @ 3.40GHz"), record);

  std::map<std::string, std::set<std::string>> names;
  size_t padded = 0;
  // Invariants for every key: a non-null record, a key identifier equal to the record's id, and a
  // non-empty brand of at most 47 characters.
  for (const auto& [key, model] : MacModel::models) {
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(key.first, model->id);
    EXPECT_FALSE(key.second.empty());
    EXPECT_LE(key.second.size(), 47u);
    names[key.first].insert(model->name);
    // A padded brand starts with 6 to 8 spaces, and the brand with those spaces stripped must lead
    // to the same record.
    if (key.second.front() == ' ') {
      ++padded;
      // Every padded key has a trimmed twin naming the same record.
      size_t start = key.second.find_first_not_of(' ');
      EXPECT_GE(start, 6u);
      EXPECT_LE(start, 8u);
      EXPECT_EQ(MacModel::lookup(key.first, key.second.substr(start)), model) << key.second;
    }
  }
  // 24 padded keys and 143 distinct identifiers; a true comparison adds 1 to two_names, counting
  // identifiers with exactly two names.
  EXPECT_EQ(padded, 24u);
  EXPECT_EQ(names.size(), 143u);
  size_t two_names = 0;
  for (const auto& [id, set] : names)
    two_names += set.size() == 2;
  // PowerMac4,1 keeps only its later name.
  EXPECT_EQ(two_names, 17u);
  EXPECT_EQ(names["PowerMac4,1"], std::set<std::string>({"iMac G3 (Summer 2001)"}));
}

// lookup_name gives the record's name when a key matches, else the identifier when it is letters,
// digits, a comma and digits with nothing after, else "Hackintosh"; a known identifier with a
// foreign brand gives the identifier.
TEST(MacModelTest, NameFallbacks) {
  struct {
    const char* id;
    const char* brand;
    const char* name;
  } cases[] = {
      {"MacBookAir4,1", "Intel(R) Core(TM) i5-2467M CPU @ 1.60GHz",
       "MacBook Air (11-inch Mid 2011)"},
      {"MacBookPro11,3", "AMD Ryzen 9 7950X", "MacBookPro11,3"},
      {"Foo12,34", "", "Foo12,34"},
      {"a1,2", "", "a1,2"},
      {"MacBookPro11", "", "Hackintosh"},     // no comma
      {"MacBookPro,3", "", "Hackintosh"},     // no digits before the comma
      {"11MacBookPro,3", "", "Hackintosh"},   // starts with a digit
      {"MacBookPro11,3 ", "", "Hackintosh"},  // something after the last digits
      {"MacBookPro11,3a", "", "Hackintosh"},
      {"MacBookPro11,", "", "Hackintosh"},
      {"MacBook Pro11,3", "", "Hackintosh"},
      {"Mac\xc3\xa9"
       "1,1",
       "", "Hackintosh"},
      {"", "", "Hackintosh"},
      {"Latitude 7490", "Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz", "Hackintosh"},
  };
  // Each identifier is printed on failure, since several cases share a brand.
  for (const auto& c : cases)
    EXPECT_EQ(MacModel::lookup_name(c.id, c.brand), c.name) << c.id;
}

}  // namespace
