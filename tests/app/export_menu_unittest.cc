/*
 * Checks that ExportMenu::entries builds the export sheet from a document kind, whether mail can
 * be sent and whether an account is linked, and that each entry's title is its localisation key.
 */
#include "app/controllers/export_menu.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using Entry = ExportMenu::Entry;

// Each row gives the kind, mail, linked and the entries in order; in these rows email needs mail,
// Dropbox needs a link, only benchmark and battery get the website, and Cancel comes last.
TEST(ExportMenuTest, EntriesByKindMailAndLink) {
  struct Case {
    DocumentType kind;
    bool mail, linked;
    std::vector<Entry> entries;
  } cases[] = {
      // Neither mail nor a linked account: the website and Cancel only.
      {kBenchmarkDocument, false, false, {Entry::kWebsite, Entry::kCancel}},
      {kBenchmarkDocument,
       true,
       true,
       {Entry::kWebsite, Entry::kEmail, Entry::kDropbox, Entry::kCancel}},
      {kBatteryDocument, true, false, {Entry::kWebsite, Entry::kEmail, Entry::kCancel}},
      // The result browser takes no thermal result: its entry is left out.
      {kThermalDocument, true, true, {Entry::kEmail, Entry::kDropbox, Entry::kCancel}},
      {kThermalDocument, false, false, {Entry::kCancel}},
      {kStressDocument, false, true, {Entry::kDropbox, Entry::kCancel}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExportMenu::entries(c.kind, c.mail, c.linked), c.entries)
        << "kind " << c.kind << " mail " << c.mail << " linked " << c.linked;
  }
}

// The keys are the English titles themselves, compared as C strings.
TEST(ExportMenuTest, TitlesAreTheLocalisationKeys) {
  EXPECT_STREQ(ExportMenu::title_key(Entry::kWebsite), "Corvalane Website");
  EXPECT_STREQ(ExportMenu::title_key(Entry::kEmail), "Email");
  EXPECT_STREQ(ExportMenu::title_key(Entry::kDropbox), "Dropbox");
  EXPECT_STREQ(ExportMenu::title_key(Entry::kCancel), "Cancel");
}

}  // namespace
}  // namespace app
