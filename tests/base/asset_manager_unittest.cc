#include "base/asset_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "asset_test_util.h"
#include "base/alloc.h"
#include "base/file_asset.h"
#include "base/image.h"
#include "base/string_table.h"
#include "support/thrown.h"

namespace {

using asset_test::archive;
using asset_test::plain;
using asset_test::ScopedArchive;

using test::thrown;

TEST(AssetManagerTest, FindFileIgnoresCaseAndNamesTheKeyWhenMissing) {
  ScopedArchive scoped(archive({plain("l10n/en.json", "{}"), plain("Html/Page.HTML", "<p>")}));
  EXPECT_EQ(AssetManager::find_file("L10N/EN.JSON")->string(), "{}");
  EXPECT_EQ(AssetManager::find_file("html/page.html")->string(), "<p>");
  EXPECT_TRUE(AssetManager::file_exists("HTML/PAGE.html"));
  EXPECT_FALSE(AssetManager::image_exists("html/page.html"));

  testing::internal::CaptureStderr();
  std::string message = thrown([] { AssetManager::find_file("Missing/Thing.TXT"); });
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(message, "Unable to find asset \"file:missing/thing.txt\".");
  EXPECT_NE(log.find(":ERROR:src/base/asset_manager.cc("), std::string::npos) << log;
  EXPECT_NE(log.find(message), std::string::npos) << log;

  EXPECT_EQ(thrown([] { AssetManager::find_image("l10n/en.json"); }),
            "Unable to find asset \"image:l10n/en.json\".");
}

TEST(AssetManagerTest, SearchMissesQuietly) {
  ScopedArchive scoped(archive({plain("a.txt", "a")}));
  ASSERT_TRUE(scoped.load());
  testing::internal::CaptureStderr();
  EXPECT_EQ(AssetManager::search_file("missing.txt", 0.5f), nullptr);
  EXPECT_EQ(AssetManager::search_image("missing"), nullptr);
  EXPECT_EQ(AssetManager::search_image("missing", 2.0f), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(AssetManagerTest, AddRefusesATakenKeyAndLeavesTheAssetToTheCaller) {
  ScopedArchive scoped(archive({plain("shared", "file")}));
  auto* again = new FileAsset;
  EXPECT_FALSE(AssetManager::add("SHARED", again));
  delete again;  // still ours
  EXPECT_EQ(AssetManager::find_file("shared")->string(), "file");

  // A file and an image may share a name.
  auto* image = new Image;
  EXPECT_TRUE(AssetManager::add("shared", image));
  EXPECT_EQ(AssetManager::find_image("Shared"), image);
  auto* other = new Image;
  EXPECT_FALSE(AssetManager::add("SHARED", other));
  delete other;
  EXPECT_EQ(AssetManager::find_image("shared"), image);
}

TEST(AssetManagerTest, ImageAddThatFailsToCreateTheRegistryLeavesTheImageToTheCaller) {
  ScopedArchive scoped("VXAR");  // unreadable header: the creating call throws
  auto* image = new Image;
  EXPECT_NE(thrown([image] { AssetManager::add("picture", image); }), "(no throw)");
  AssetManager::reset_for_testing();
  EXPECT_NE(thrown([image] { AssetManager::add("picture", 0.5f, image); }), "(no throw)");
  // Nothing was registered and nothing else holds the image (the leak checker
  // of the sanitizer build sees any wrapper left behind).
  EXPECT_EQ(AssetManager::search_image("picture"), nullptr);
  EXPECT_EQ(AssetManager::search_image("picture", 0.5f), nullptr);
  delete image;
}

// A kind whose type code disagrees with its identifier.
class MislabelledAsset : public Asset {
 public:
  MislabelledAsset(AssetType type, const char* identifier) : type_(type), identifier_(identifier) {}
  AssetType type() const override { return type_; }
  std::string type_identifier() const override { return identifier_; }

 private:
  AssetType type_;
  std::string identifier_;
};

TEST(AssetManagerTest, TypedLookupsCheckTheKindQuietly) {
  ScopedArchive scoped(archive({}));
  ASSERT_TRUE(AssetManager::add("odd", new MislabelledAsset(kAssetTypeImage, "file")));
  ASSERT_TRUE(AssetManager::add("odd", new MislabelledAsset(kAssetTypeFile, "image")));
  testing::internal::CaptureStderr();
  EXPECT_EQ(thrown([] { AssetManager::find_file("odd"); }),
            "Incorrect asset type; expecting kAssetTypeFile");
  EXPECT_EQ(thrown([] { AssetManager::find_image("ODD"); }),
            "Incorrect asset type; expecting kAssetTypeImage");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(AssetManagerTest, ScaleIsPartOfTheKey) {
  ScopedArchive scoped(archive({}));
  auto* half = new Image;
  auto* whole = new Image;
  ASSERT_TRUE(AssetManager::add("Photo", 0.5f, half));
  ASSERT_TRUE(AssetManager::add("photo", 1.0f, whole));
  EXPECT_EQ(AssetManager::search_image("photo"), nullptr);
  EXPECT_EQ(AssetManager::search_image("PHOTO", 0.5f), half);
  EXPECT_EQ(AssetManager::search_image("photo", 1.0f), whole);
  EXPECT_TRUE(AssetManager::image_exists("photo@1"));
  EXPECT_TRUE(AssetManager::image_exists("photo@0.5"));
  auto* taken = new Image;
  EXPECT_FALSE(AssetManager::add("photo@0.5", taken));  // the key of ("Photo", 0.5)
  delete taken;
  EXPECT_EQ(thrown([] { AssetManager::find_image("photo", 0.25f); }),
            "Unable to find asset \"image:photo@0.25\".");

  // The scale is written as %g writes it.
  const struct {
    float scale;
    const char* text;
  } scales[] = {{0.5f, "0.5"},          {1.0f, "1"},           {0.4f, "0.4"},
                {1.0f / 3, "0.333333"}, {1e6f, "1e+06"},       {0.0001f, "0.0001"},
                {1e-5f, "1e-05"},       {123456.0f, "123456"}, {2.25f, "2.25"}};
  for (const auto& row : scales) {
    auto* asset = new FileAsset;
    ASSERT_TRUE(AssetManager::add("Encoded.JPG", row.scale, asset)) << row.text;
    EXPECT_TRUE(AssetManager::file_exists(std::string("encoded.jpg@") + row.text)) << row.text;
    EXPECT_EQ(AssetManager::search_file("encoded.jpg", row.scale), asset) << row.text;
  }
}

// The image coders hand out cv_alloc_impl blocks; an asset filled with one frees
// it with cv_free when the registry goes (the sanitizer build checks the pairing).
TEST(AssetManagerTest, CallerFilledFileAssetFreesItsBlockWithCvFree) {
  uint64_t before = cv_alloc_stats().first;
  {
    ScopedArchive scoped(archive({}));
    auto* asset = new FileAsset;
    asset->data = static_cast<unsigned char*>(cv_alloc_impl(5, 1));
    std::copy_n("bytes", 5, asset->data);
    asset->length = 5;
    ASSERT_TRUE(AssetManager::add("workload/photo.jpg", 0.5f, asset));
    EXPECT_EQ(AssetManager::find_file("workload/photo.jpg", 0.5f)->string(), "bytes");
    EXPECT_EQ(cv_alloc_stats().first, before + 5);
  }
  EXPECT_EQ(cv_alloc_stats().first, before);  // the registry is gone, and the block with it
}

// The image workloads' path: encode, register the bytes as a file asset, find
// and decode it again.
TEST(AssetManagerTest, ImageDecodesARegisteredJpeg) {
  ScopedArchive scoped(archive({}));
  Image picture;
  picture.reset(16, 8, 3);
  for (uint32_t i = 0; i < 16 * 8 * 3; ++i)
    picture.data()[i] = static_cast<unsigned char>(i * 7);
  auto* encoded = new FileAsset;
  ASSERT_TRUE(picture.compress_jpeg(90, &encoded->data, &encoded->length));
  ASSERT_TRUE(AssetManager::add("workload/picture.jpg", 0.5f, encoded));

  Image decoded;
  ASSERT_TRUE(decoded.decompress_jpeg(*AssetManager::find_file("workload/picture.jpg", 0.5f)));
  EXPECT_EQ(decoded.width(), 16u);
  EXPECT_EQ(decoded.height(), 8u);
  EXPECT_EQ(decoded.channels(), 3u);
}

TEST(AssetManagerTest, ConcurrentLookupsDecompressOnce) {
  const std::string text(50000, 'q');
  const std::string compressed = asset_test::bzip2_tool(text);
  ScopedArchive scoped(archive({{"big.txt", compressed, static_cast<uint32_t>(text.size())}}));
  ASSERT_TRUE(scoped.load());
  std::vector<FileAsset*> seen(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &seen] {
      seen[t] = AssetManager::find_file("BIG.txt");
      AssetManager::add("derived", static_cast<float>(t + 1), new FileAsset);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (FileAsset* asset : seen) {
    EXPECT_EQ(asset, seen[0]);
  }
  EXPECT_EQ(seen[0]->string(), text);
  for (int t = 1; t <= 4; ++t)
    EXPECT_TRUE(AssetManager::file_exists("derived", static_cast<float>(t)));
}

// The first registry call of a process reports a failed load with the text of
// "error.asset.load", which the string table reads from the same archive. Each
// case runs in a fresh process (the registry and the string table live once).
class AssetManagerFirstUseTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(AssetManagerFirstUseTest, FailedLoadThrowsTheLocalisedTextOnce) {
  // The language file loads; the next entry's bytes lie past the end of the file.
  const std::string en = R"({"error.asset.load": "Archive broken."})";
  const uint32_t size = static_cast<uint32_t>(en.size());
  const uint32_t index_size = (36 + 12) + (36 + 7);
  std::string bytes = "VXAR" + asset_test::u32(12) + asset_test::u32(index_size) +
                      asset_test::entry("l10n/en.json", 12 + index_size, size, size) +
                      asset_test::entry("bad.bin", 5000, 4, 4) + en;
  ScopedArchive scoped(bytes);
  EXPECT_EXIT(
      {
        std::string first = thrown([] { AssetManager::file_exists("l10n/en.json"); });
        std::string second = thrown([] { AssetManager::instance(); });
        bool kept = AssetManager::file_exists("l10n/en.json");
        std::fprintf(stderr, "first=[%s] second=[%s] kept=%d\n", first.c_str(), second.c_str(),
                     kept);
        // _Exit skips the destructor that removes this process's archive.
        std::remove(scoped.path().c_str());
        std::_Exit(first == "Archive broken." && second == "(no throw)" && kept ? 0 : 1);
      },
      testing::ExitedWithCode(0),
      ":ERROR:src/base/asset_manager.cc\\([0-9]+\\)\\] Archive broken\\.");
}

TEST_F(AssetManagerFirstUseTest, FailureDuringTheTablesOwnConstructionDoesNotDeadlock) {
  ScopedArchive scoped("VXAR");  // unreadable header
  EXPECT_EXIT(
      {
        // The table's construction makes the registry, whose load fails and asks
        // the table (still empty) for its error text; the built-in English
        // text stands in, naming where the archive was looked for.
        std::string first = thrown([] { StringTable::instance(); });
        // The exception left the construction; the next call builds an empty table.
        std::string again = thrown([] { StringTable::instance(); });
        std::string text = StringTable::instance()->get_string("error.asset.load");
        std::fprintf(stderr, "first=[%s] again=[%s]\n", first.c_str(), again.c_str());
        const bool built_in = first.starts_with("Unable to load the asset archive") &&
                              first.find("looked for " + scoped.path()) != std::string::npos;
        std::remove(scoped.path().c_str());
        std::_Exit(built_in && again == "(no throw)" && text.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0),
      "first=\\[Unable to load the asset archive corvalane.vxar "
      "\\(looked for [^)]*\\)\\. Reinstall Corvalane, or set "
      "CORVALANE_ASSETS to the archive's path\\.\\] "
      "again=\\[\\(no throw\\)\\]");
}

TEST_F(AssetManagerFirstUseTest, ThreadsRacingTheFirstLookupAllFindTheArchive) {
  // Enough entries that loading them takes a while: a thread that comes
  // during the load must wait for it, not look in a half-filled registry.
  std::vector<asset_test::Item> items;
  for (int i = 0; i < 5000; ++i) {
    items.push_back(plain("entry-" + std::to_string(i), "content of " + std::to_string(i)));
  }
  ScopedArchive scoped(archive(items));
  // Each round is a fresh process, so its lookups are the very first.
  for (int round = 0; round < 5; ++round) {
    EXPECT_EXIT(
        {
          constexpr int kThreads = 8;
          std::atomic<bool> go{false};
          std::atomic<int> ready{0};
          std::vector<std::string> seen(kThreads);
          std::vector<std::thread> threads;
          for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &go, &ready, &seen] {
              ready.fetch_add(1);
              while (!go.load())
                std::this_thread::yield();
              // Half start together, the rest come one after another while
              // the first load goes on.
              if (t >= kThreads / 2)
                std::this_thread::sleep_for(std::chrono::microseconds(300 * t));
              try {
                seen[t] = AssetManager::find_file("Entry-4999")->string();
              } catch (const std::exception& error) {
                seen[t] = error.what();
              }
            });
          }
          while (ready.load() != kThreads)
            std::this_thread::yield();
          go.store(true);
          for (std::thread& thread : threads)
            thread.join();
          bool all = true;
          for (int t = 0; t < kThreads; ++t) {
            if (seen[t] != "content of 4999") {
              std::fprintf(stderr, "thread %d: %s\n", t, seen[t].c_str());
              all = false;
            }
          }
          std::remove(scoped.path().c_str());
          std::_Exit(all ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
