/*
 * Tests the archive reader and the asset registry it fills: each test writes byte-exact archives
 * through ScopedArchive and the asset_test helpers, loads them, and looks entries up through
 * AssetManager. An archive here is the tag "VXAR", a little-endian index offset and index size,
 * then entries, then the stored bytes. Each entry is a 36-byte fixed part (name length, offset,
 * length, stored length and a 20-byte tag) followed by its name. The tests check which shapes
 * load, which errors reach the captured stderr or an exception, how compressed entries expand on
 * lookup, where StreamArchiveFile searches, and that randomly mutated packed archives fail only in
 * the expected ways.
 */
#include "base/archive_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/asset_manager.h"
#include "base/file_asset.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "platform/process_info.h"
#include "support/scoped_archive_path.h"
#include "support/scoped_environment.h"
#include "asset_test_util.h"
#include "tools/asset_packer.h"

namespace {

using asset_test::archive;
using asset_test::entry;
using asset_test::plain;
using asset_test::ScopedArchive;
using asset_test::u32;

// Throws like find_file when the asset is missing or cannot be decompressed, so it is used only
// where a lookup should succeed.
std::string find_text(const std::string& name) {
  return AssetManager::find_file(name)->string();
}

// Turns the runtime_error of a failed lookup into its message so it can be compared as text; "(no
// throw)" marks a lookup that succeeded.
std::string thrown_by_find(const std::string& name) {
  try {
    AssetManager::find_file(name);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no throw)";
}

TEST(ArchiveFileTest, HandMadeArchiveLoads) {
  std::string tag;
  for (int i = 1; i <= 20; ++i)
    tag.push_back(static_cast<char>(i));
  // The index sits at offset 12 and is 48 bytes long: 36 fixed bytes plus the 12-byte name. The
  // data therefore starts at 12 + 48 = 60, where the two bytes "{}" lie, for 62 bytes in all.
  std::string bytes = "VXAR" + u32(12) + u32(48) + entry("l10n/en.json", 60, 2, 2, tag) + "{}";
  ASSERT_EQ(bytes.size(), 62u);
  ScopedArchive scoped(bytes);
  ASSERT_TRUE(scoped.load());

  // The lookup ignores case, while name keeps the spelling stored in the archive.
  FileAsset* asset = AssetManager::find_file("L10N/EN.JSON");
  EXPECT_EQ(asset->string(), "{}");
  EXPECT_EQ(asset->name, "l10n/en.json");
  EXPECT_EQ(asset->offset, 60u);
  EXPECT_EQ(asset->length, 2u);
  EXPECT_FALSE(asset->is_compressed);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(asset->entry_tag), 20), tag);
  EXPECT_EQ(asset->type(), kAssetTypeFile);
  EXPECT_EQ(asset->type_identifier(), "file");
}

// The index must be filled to its last byte by whole entries.
TEST(ArchiveFileTest, IndexShapes) {
  std::string one = entry("a", 0, 0, 0);  // 37 bytes, an empty file at offset 0
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
  };
  // The sizes are measured against 37-byte entries: 74 is two whole entries, 38 leaves one stray
  // byte, 36 cuts the one-byte name, 35 is below the 36-byte fixed part, and the last 38-byte
  // index reaches past the file's end.
  const Case cases[] = {
      {"empty index", "VXAR" + u32(12) + u32(0), true},
      {"entries fill the index", "VXAR" + u32(12) + u32(74) + one + entry("b", 0, 0, 0), true},
      {"one byte after the last entry", "VXAR" + u32(12) + u32(38) + one + "x", false},
      {"name runs past the index", "VXAR" + u32(12) + u32(36) + one, false},
      {"fragment shorter than an entry", "VXAR" + u32(12) + u32(35) + one, false},
      {"index past the end of the file", "VXAR" + u32(12) + u32(38) + one, false},
      {"index offset past the end", "VXAR" + u32(4096) + u32(0), false},
      {"short header", "VXAR" + u32(12), false},
      {"empty file", "", false},
  };
  ScopedArchive scoped("");
  for (const Case& c : cases) {
    scoped.rewrite(c.bytes);
    EXPECT_EQ(scoped.load(), c.loads) << c.what;
  }
  // After this reload, no entry from an earlier case stays registered.
  scoped.rewrite(cases[0].bytes);
  ASSERT_TRUE(scoped.load());
  EXPECT_FALSE(AssetManager::file_exists("a"));
}

TEST(ArchiveFileTest, EntriesBeforeAFailureStayRegistered) {
  // The second entry's bytes lie past the end of the file.
  std::string index = entry("good.txt", 12 + 87, 2, 2) + entry("bad.txt", 1000, 4, 4);
  std::string bytes = "VXAR" + u32(12) + u32(static_cast<uint32_t>(index.size())) + index + "ok";
  ScopedArchive scoped(bytes);

  testing::internal::CaptureStderr();
  EXPECT_FALSE(scoped.load());
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Could not read 4 bytes at offset 1000 in archive."), std::string::npos)
      << log;

  // The load is never retried and the failure is reported once.
  EXPECT_NO_THROW(AssetManager::instance());
  // good.txt was registered before bad.txt failed, and it stays findable.
  EXPECT_EQ(find_text("good.txt"), "ok");
  EXPECT_FALSE(AssetManager::file_exists("bad.txt"));
}

TEST(ArchiveFileTest, StoredLengthAboveLengthIsRefused) {
  // The third value is the length; a length of 4 below the 6 stored bytes is refused, and the
  // whole load fails.
  ScopedArchive scoped(archive({{"big.txt", "abcdef", 4}}));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(scoped.load());
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Archive entry \"big.txt\" stores 6 bytes, more than its length of 4 bytes."),
            std::string::npos)
      << log;
  EXPECT_FALSE(AssetManager::file_exists("big.txt"));
}

TEST(ArchiveFileTest, OffsetBeyondTheSeekableRangeIsRefused) {
  // 0x80000000 is one past the largest signed 32-bit value, which the log writes as 2147483648.
  std::string index = entry("far", 0x80000000u, 1, 1);
  ScopedArchive scoped("VXAR" + u32(12) + u32(static_cast<uint32_t>(index.size())) + index);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(scoped.load());
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Could not seek to offset 2147483648 in archive."), std::string::npos) << log;
}

TEST(ArchiveFileTest, RepeatedNameKeepsTheFirstEntry) {
  // Both names fold to the same key, and the second entry is dropped rather than replacing the
  // first.
  ScopedArchive scoped(archive({plain("Docs/A.txt", "first"), plain("docs/a.TXT", "second")}));
  ASSERT_TRUE(scoped.load());
  EXPECT_EQ(find_text("docs/a.txt"), "first");
  EXPECT_EQ(AssetManager::find_file("DOCS/A.TXT")->name, "Docs/A.txt");
}

TEST(ArchiveFileTest, CompressedEntriesDecompressOnFirstLookup) {
  const std::string text(3000, 'z');
  const std::string compressed = asset_test::bzip2_tool(text);
  ASSERT_LT(compressed.size(), text.size());
  // A length above the stored size marks bzip2 data to expand. The cases use the exact size, one
  // byte too many, one too few, and bytes that are no bzip2 stream at all.
  ScopedArchive scoped(archive({
      {"text.txt", compressed, static_cast<uint32_t>(text.size())},
      // Same length as stored: plain, even though the bytes are a bzip2 stream.
      plain("raw.bz2", compressed),
      {"short.txt", compressed, static_cast<uint32_t>(text.size() + 1)},
      {"long.txt", compressed, static_cast<uint32_t>(text.size() - 1)},
      {"garbage.txt", "not bzip2", 100},
      plain("empty.txt", ""),
  }));
  ASSERT_TRUE(scoped.load());

  // After the first lookup the asset holds the expanded bytes: is_compressed is cleared, length is
  // the text's size, and stored_length keeps the archive's size.
  FileAsset* asset = AssetManager::find_file("TEXT.txt");
  EXPECT_EQ(asset->string(), text);
  EXPECT_FALSE(asset->is_compressed);
  EXPECT_EQ(asset->length, text.size());
  EXPECT_EQ(asset->stored_length, compressed.size());
  EXPECT_EQ(AssetManager::find_file("text.txt"), asset);  // decompressed once, same asset

  EXPECT_EQ(find_text("raw.bz2"), compressed);
  EXPECT_EQ(find_text("empty.txt"), "");

  // A wrong size fails at lookup, every time, with the name as passed.
  for (const char* name : {"Short.TXT", "long.txt", "garbage.txt"}) {
    // Two attempts show the failure is not cached: each lookup tries again, logs an ERROR and
    // throws the same message.
    for (int attempt = 0; attempt < 2; ++attempt) {
      testing::internal::CaptureStderr();
      std::string message = thrown_by_find(name);
      std::string log = testing::internal::GetCapturedStderr();
      std::string expected = std::string("Unable to decompress asset \"") + name + "\".";
      EXPECT_EQ(message, expected) << name;
      EXPECT_NE(log.find(":ERROR:"), std::string::npos) << log;
      EXPECT_NE(log.find(expected), std::string::npos) << log;
    }
  }
  // The failed lookups leave the good entry's asset in place.
  EXPECT_TRUE(AssetManager::find_file("text.txt") == asset);
}

TEST(ArchiveFileTest, MissingArchiveOverrideFails) {
  ScopedArchive scoped("");
  std::string missing = scoped.path() + ".missing";
  test::ScopedArchivePath archive_path(missing);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(scoped.load());
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Could not find archive at " + missing), std::string::npos) << log;
}

// The archive is read in pieces, so it must only be a regular file: a FIFO
// in its place would block the opening, /dev/zero would never end.
TEST(ArchiveFileTest, AnArchiveThatIsNoRegularFileIsRefusedAtOnce) {
  ScopedArchive scoped("");
  const std::string fifo = scoped.path() + ".fifo";
  const std::string folder = scoped.path() + ".folder";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directories(folder);
  const struct {
    std::string path;
    const char* said;
  } kCases[] = {
      {fifo, "is a FIFO"},
      {"/dev/zero", "is not a regular file"},
      {folder, "is a directory"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.path);
    test::ScopedArchivePath archive_path(row.path);
    // Clears the registry so that each row's load opens its own path again.
    AssetManager::reset_for_testing();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scoped.load());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Could not open archive file at " + row.path + ": " + row.said),
              std::string::npos)
        << log;
  }
  std::filesystem::remove(fifo);
  std::filesystem::remove(folder);
}

TEST(ArchiveFileTest, OpenLooksBesideTheExecutableThenInTheDataDirectory) {
  // With an empty override, open takes the name and searches for it, as the warnings below show.
  test::ScopedArchivePath archive_path("");
  // A name of this test's own, so no other test can meet the file.
  const std::string name =
      "corvalane_open_test_" + std::to_string(platform::current_process_id()) + ".vxar";
  // The two places open tries, in this order.
  const std::string beside = PathService::get(kPathExecutableDirectory).append(name).value();
  const std::string installed = PathService::get(kPathResources).append(name).value();

  StreamArchiveFile missing;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(missing.open(name));
  std::string log = testing::internal::GetCapturedStderr();
  // One WARNING per place, in this order (the data directory falls back to the
  // executable's when it is not installed, so the two may be the same).
  size_t first = log.find(":WARNING:src/base/archive_file.cc(");
  size_t at_beside = log.find("Could not find archive at " + beside + "\n");
  // Searching from just past the first message keeps the two apart even when both places are the
  // same directory.
  size_t at_installed = log.find("Could not find archive at " + installed + "\n", at_beside + 1);
  // Each message is logged as a WARNING from archive_file.cc, so such a prefix must come before
  // the first message.
  EXPECT_LT(first, at_beside) << log;
  EXPECT_NE(at_beside, std::string::npos) << log;
  EXPECT_NE(at_installed, std::string::npos) << log;

  // open succeeds on these 8 bytes even though they hold no index.
  asset_test::write_file(beside, "VXAR0123");
  StreamArchiveFile found;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(found.open(name));
  log = testing::internal::GetCapturedStderr();
  // The file is unlinked right after opening; on POSIX the open stream can still read it.
  std::remove(beside.c_str());
  EXPECT_NE(log.find("Found archive at " + beside), std::string::npos) << log;
  EXPECT_EQ(found.size(), 8);
  char bytes[4];
  EXPECT_TRUE(found.seek(4));
  EXPECT_TRUE(found.read(bytes, 4));
  EXPECT_EQ(std::string(bytes, 4), "0123");
  EXPECT_FALSE(found.read(bytes, 1));  // a short read fails, and the failure sticks
  EXPECT_FALSE(found.good());
  // seek fails as well once the stream has failed.
  EXPECT_FALSE(found.seek(0));
}

// Corrupt archives never crash: every load and lookup of a mutated packed
// archive either works or fails in the documented way.
TEST(ArchiveFileTest, MutatedArchivesFailCleanly) {
  namespace fs = std::filesystem;
  // The folder is packed, then both the folder and the packed file are removed; only the packed
  // bytes are kept in memory.
  fs::path folder = test::unique_temp_path("fuzz-assets");
  fs::remove_all(folder);
  fs::create_directories(folder / "l10n");
  fs::create_directories(folder / "html");
  // A fixed seed makes every run apply the same mutations, so an iteration number in a failure
  // message points to a repeatable case.
  std::mt19937 random(20240611);
  std::string noise(300, '\0');
  for (char& c : noise)
    c = static_cast<char>(random());
  std::string page;
  for (int i = 0; i < 60; ++i)
    page += "<p>row " + std::to_string(i * 7 % 13) + "</p>\n";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"l10n/en.json", R"({"error.asset.load": "broken"})"},
      {"html/page.html", page},
      {"noise.bin", noise},
      {"empty.txt", ""},
      {"repeat.txt", std::string(2000, 'r')},
  };
  for (const auto& [name, content] : files)
    asset_test::write_file((folder / name).string(), content);
  std::string error;
  std::string packed_path = (folder.parent_path() / "corvalane_fuzz.vxar").string();
  ASSERT_TRUE(pack_asset_directory(folder.string(), packed_path, &error)) << error;
  const std::string packed = asset_test::read_file(packed_path);
  fs::remove_all(folder);
  std::remove(packed_path.c_str());

  // Reads a little-endian 32-bit value at the given position.
  auto field = [](const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
      value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  // Field positions of the packed index, to mutate lengths and offsets directly.
  const size_t data_start = 12 + field(packed, 8);
  std::vector<size_t> entry_starts;
  // Each entry is 36 fixed bytes plus its name, whose length is the entry's first field.
  for (size_t at = 12; at < data_start; at += 36 + field(packed, at))
    entry_starts.push_back(at);
  ASSERT_EQ(entry_starts.size(), files.size());

  // Picks a replacement near edge cases: zero, off by one, doubled, either side of the signed
  // 32-bit boundary, all ones, a value within the file's size, one flipped bit, or anything at
  // all.
  auto interesting = [&](uint32_t value) -> uint32_t {
    switch (random() % 10) {
      case 0:
        return 0;
      case 1:
        return value + 1;
      case 2:
        return value - 1;
      case 3:
        return value * 2;
      case 4:
        return 0x7FFFFFFFu;
      case 5:
        return 0x80000000u;
      case 6:
        return 0xFFFFFFFFu;
      case 7:
        return static_cast<uint32_t>(random() % (packed.size() + 64));
      case 8:
        return value ^ (1u << (random() % 32));
      default:
        return static_cast<uint32_t>(random());
    }
  };

  int saved_level = logging::min_log_level;
  // Setting the level past fatal silences every message during the loop.
  logging::min_log_level = logging::kFatal + 1;  // thousands of expected errors
  ScopedArchive scoped(packed);
  int loaded = 0;
  int found = 0;
  for (int iteration = 0; iteration < 3000; ++iteration) {
    std::string bytes = packed;
    // Each round makes one to three mutations, of the five kinds below.
    int mutations = 1 + static_cast<int>(random() % 3);
    for (int m = 0; m < mutations; ++m) {
      switch (random() % 5) {
        case 0:  // truncation
          bytes.resize(random() % bytes.size());
          break;
        case 1: {  // index_offset or index_size
          // Offset 4 or 8 of the header.
          size_t at = 4 + 4 * (random() % 2);
          if (at + 4 <= bytes.size())
            bytes.replace(at, 4, u32(interesting(field(bytes, at))));
          break;
        }
        case 2: {  // name_length, offset, length or stored_length of an entry
          // One of the first four fields of a random entry; the bounds check skips fields already
          // cut off by a truncation.
          size_t at = entry_starts[random() % entry_starts.size()] + 4 * (random() % 4);
          if (at + 4 <= bytes.size())
            bytes.replace(at, 4, u32(interesting(field(bytes, at))));
          break;
        }
        case 3: {  // stored bytes, the bzip2 streams among them
          // Only bytes after the index are touched, so flipping one bit can break a bzip2 stream
          // without changing any length.
          if (bytes.size() > data_start) {
            size_t at = data_start + random() % (bytes.size() - data_start);
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
          }
          break;
        }
        default: {  // anywhere
          if (!bytes.empty())
            bytes[random() % bytes.size()] = static_cast<char>(random());
          break;
        }
      }
    }
    scoped.rewrite(bytes);
    // load returns a bool, which is counted as 0 or 1.
    loaded += scoped.load();
    for (const auto& [name, content] : files) {
      // Exceptions are slow under the sanitizer; only lookups that may work are made.
      if (!AssetManager::file_exists(name))
        continue;
      try {
        FileAsset* asset = AssetManager::find_file(name);
        // A found asset must hold exactly length bytes; the only accepted failure is the
        // decompression message.
        ASSERT_EQ(asset->string().size(), asset->length) << "iteration " << iteration;
        ++found;
      } catch (const std::runtime_error& e) {
        std::string message = e.what();
        ASSERT_EQ(message, "Unable to decompress asset \"" + name + "\".")
            << "iteration " << iteration;
      }
    }
  }
  logging::min_log_level = saved_level;
  // The mutations must leave both outcomes common, or the test proves little.
  EXPECT_GT(loaded, 300);
  EXPECT_LT(loaded, 2700);
  EXPECT_GT(found, 1000);
}

}  // namespace
