/*
 * Tests the packer that writes folders of files into one archive, checking the result byte for
 * byte or by reading it back through the asset registry. Each test fills the fixture's scratch
 * folder and packs it into an archive beside that folder. It then compares the bytes or hands them
 * to ScopedArchive, whose load builds the registry that find_file queries. Cases cover one file's
 * exact layout, content round trips, when entries are compressed, SHA-1 tags, names that clash by
 * case, and several folders packed together.
 */
#include "tools/asset_packer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "asset_test_util.h"
#include "base/asset_manager.h"
#include "base/file_asset.h"

namespace {

namespace fs = std::filesystem;
using asset_test::ScopedArchive;
using asset_test::u32;

// A scratch folder of files, removed afterwards.
class AssetPackerTest : public testing::Test {
 protected:
  void SetUp() override {
    // A leftover folder from an earlier run is removed first, so the pack sees only this test's
    // files.
    folder_ = fs::path(test::unique_temp_path("pack"));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The archive sits beside the folder rather than inside it, so it never becomes one of the
    // packed files.
    archive_ = folder_.string() + ".vxar";
  }
  void TearDown() override {
    fs::remove_all(folder_);
    fs::remove(archive_);
  }

  void add_file(const std::string& name, const std::string& content) {
    fs::create_directories((folder_ / name).parent_path());
    asset_test::write_file((folder_ / name).string(), content);
  }

  std::string pack(const fs::path& folder) {
    std::string error;
    EXPECT_TRUE(pack_asset_directory(folder.string(), archive_, &error)) << error;
    return asset_test::read_file(archive_);
  }

  fs::path folder_;
  std::string archive_;
};

// Turns each pair of hex digits into one byte, so a string of 2n digits gives n bytes.
std::string hex_bytes(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The layout of the hand-made archive, with the SHA-1 of "{}" as the tag
// (bf21a9e8... from `printf '{}' | sha1sum`).
TEST_F(AssetPackerTest, SingleSmallFileGivesTheKnownLayout) {
  add_file("l10n/en.json", "{}");
  // The index starts at 12 and holds a 36-byte fixed part plus the 12-byte name, 48 bytes in all,
  // so the content starts at 12 + 48 = 60; length and stored length are both 2 because the two
  // bytes are stored as they are.
  std::string expected = "VXAR" + u32(12) + u32(48) + u32(12) + u32(60) + u32(2) + u32(2) +
                         hex_bytes("bf21a9e8fbc5a3846fb05b4fa0859e0917b2202f") + "l10n/en.json" +
                         "{}";
  EXPECT_EQ(pack(folder_), expected);
}

TEST_F(AssetPackerTest, RoundTripOfMadeUpFiles) {
  std::string noise;
  for (int i = 0; i < 500; ++i)
    noise.push_back(static_cast<char>((i * 2654435761u) >> 13));
  const std::vector<std::pair<std::string, std::string>> files = {
      {"abc.txt", "abc"},
      {"Upper/Case.HTML", std::string(4000, 'x') + "end"},
      {"empty", ""},
      {"deep/er/still/noise.bin", noise},
      {"nul.bin", std::string("a\0b\0c", 5)},
  };
  for (const auto& [name, content] : files)
    add_file(name, content);
  ScopedArchive scoped(pack(folder_));
  ASSERT_TRUE(scoped.load());
  for (const auto& [name, content] : files) {
    // Here the name is looked up exactly as written; below, the lower-cased name also finds
    // "Upper/Case.HTML", while the entry's name keeps its original case.
    FileAsset* asset = AssetManager::find_file(name);
    EXPECT_EQ(asset->string(), content) << name;
    EXPECT_EQ(asset->name, name);
  }
  // Compressed exactly when bzip2 makes the entry smaller.
  EXPECT_LT(AssetManager::find_file("upper/case.html")->stored_length, 4003u);
  EXPECT_EQ(AssetManager::find_file("deep/er/still/noise.bin")->stored_length, noise.size());
  EXPECT_EQ(AssetManager::find_file("abc.txt")->stored_length, 3u);
  // The tag is the content's SHA-1 (FIPS 180-1 test vector for "abc").
  EXPECT_EQ(std::string(reinterpret_cast<char*>(AssetManager::find_file("abc.txt")->entry_tag), 20),
            hex_bytes("a9993e364706816aba3e25717850c26c9cd0d89d"));
}

// Every file of the shipped assets/ reads back byte for byte.
TEST_F(AssetPackerTest, RoundTripOfTheAssetsFolder) {
  fs::path assets = fs::path(CORVALANE_SOURCE_DIR) / "assets";
  ScopedArchive scoped(pack(assets));
  ASSERT_TRUE(scoped.load());
  int count = 0;
  for (const fs::directory_entry& file : fs::recursive_directory_iterator(assets)) {
    if (!file.is_regular_file())
      continue;
    std::string name = file.path().lexically_relative(assets).generic_string();
    EXPECT_EQ(AssetManager::find_file(name)->string(), asset_test::read_file(file.path().string()))
        << name;
    ++count;
  }
  EXPECT_GE(count, 1);
  EXPECT_TRUE(AssetManager::file_exists("l10n/en.json"));
}

TEST_F(AssetPackerTest, RefusesNamesThatDifferOnlyInCase) {
  add_file("Docs/Read.me", "1");
  add_file("docs/READ.me", "2");
  std::string error;
  EXPECT_FALSE(pack_asset_directory(folder_.string(), archive_, &error));
  EXPECT_EQ(error, "names differ only in case: Docs/Read.me and docs/READ.me");
  EXPECT_FALSE(fs::exists(archive_));
}

}  // namespace

// Generated inputs live in a folder of the build tree and are packed beside
// the authored ones; a name found in both is refused, never silently dropped.
TEST_F(AssetPackerTest, PacksSeveralFoldersAsOne) {
  add_file("authored/l10n/en.json", "{}");
  add_file("generated/workload/data.html", "<html></html>");
  std::string error;
  ASSERT_TRUE(pack_asset_directories(
      {(folder_ / "authored").string(), (folder_ / "generated").string()}, archive_, &error))
      << error;
  ScopedArchive scoped(asset_test::read_file(archive_));
  ASSERT_TRUE(scoped.load());
  EXPECT_EQ(AssetManager::find_file("l10n/en.json")->string(), "{}");
  EXPECT_EQ(AssetManager::find_file("workload/data.html")->string(), "<html></html>");

  // The same relative name now exists in both folders, which the packer must reject rather than
  // keep only one.
  add_file("generated/l10n/en.json", "{\"x\": 1}");
  EXPECT_FALSE(pack_asset_directories(
      {(folder_ / "authored").string(), (folder_ / "generated").string()}, archive_, &error));
  EXPECT_EQ(error, "two files are named l10n/en.json");
}
