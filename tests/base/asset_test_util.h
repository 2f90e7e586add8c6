#ifndef TESTS_BASE_ASSET_TEST_UTIL_H_
#define TESTS_BASE_ASSET_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/asset_manager.h"
#include "support/scoped_archive_path.h"
#include "support/scoped_environment.h"
#include "support/scoped_temp_dir.h"

// Helpers for tests that run the asset registry against archives of their own.
namespace asset_test {

// Four little-endian bytes.
inline std::string u32(uint32_t value) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<char>(value >> shift));
  return bytes;
}

// One index entry, field by field, so a test can write any malformed layout.
inline std::string entry(const std::string& name,
                         uint32_t offset,
                         uint32_t length,
                         uint32_t stored_length,
                         const std::string& tag = std::string(20, '\0')) {
  return u32(static_cast<uint32_t>(name.size())) + u32(offset) + u32(length) + u32(stored_length) +
         tag + name;
}

struct Item {
  std::string name;
  std::string stored;  // the bytes in the file
  uint32_t length;     // the content size the index claims
};

// A well-formed layout: header, index at 12, then each item's stored bytes.
inline std::string archive(const std::vector<Item>& items) {
  uint32_t index_size = 0;
  for (const Item& item : items)
    index_size += 36 + static_cast<uint32_t>(item.name.size());
  std::string index;
  std::string data;
  uint32_t offset = 12 + index_size;
  for (const Item& item : items) {
    index += entry(item.name, offset, item.length, static_cast<uint32_t>(item.stored.size()));
    offset += static_cast<uint32_t>(item.stored.size());
    data += item.stored;
  }
  return "VXAR" + u32(12) + u32(index_size) + index + data;
}

inline Item plain(const std::string& name, const std::string& content) {
  return {name, content, static_cast<uint32_t>(content.size())};
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// `content` compressed by the bzip2 program, an implementation independent of ours.
inline std::string bzip2_tool(const std::string& content) {
  std::string in = test::unique_temp_path("bzip2-input");
  write_file(in, content);
  std::string command = "bzip2 -c -9 '" + in + "' > '" + in + ".bz2'";
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("bzip2 failed");
  std::string compressed = read_file(in + ".bz2");
  std::remove(in.c_str());
  std::remove((in + ".bz2").c_str());
  return compressed;
}

// Points the registry at an archive of the test's own: writes the bytes to a
// temporary file, points the registry's archive path at it and drops the current registry so
// that the next registry call loads this archive. Undoes all of it when destroyed.
class ScopedArchive {
 public:
  explicit ScopedArchive(const std::string& bytes)
      : path_(test::unique_temp_path("archive") + ".vxar"), archive_path_(path_) {
    write_file(path_, bytes);
    AssetManager::reset_for_testing();
  }
  ScopedArchive(const ScopedArchive&) = delete;
  ScopedArchive& operator=(const ScopedArchive&) = delete;
  ~ScopedArchive() {
    AssetManager::reset_for_testing();
    std::remove(path_.c_str());
  }

  // Creates the registry from the archive; false when the first call threw.
  bool load() {
    try {
      AssetManager::instance();
      return true;
    } catch (const std::runtime_error&) {
      return false;
    }
  }

  // Replaces the archive's bytes and drops the registry, for many archives in one test.
  void rewrite(const std::string& bytes) {
    AssetManager::reset_for_testing();
    write_file(path_, bytes);
  }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  test::ScopedArchivePath archive_path_;
};

}  // namespace asset_test

#endif  // TESTS_BASE_ASSET_TEST_UTIL_H_
