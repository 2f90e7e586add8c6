/*
 * Builds one archive file from one or more directory trees. Every regular file is read into memory
 * and the whole set is sorted by name. A name that matches another after ASCII case folding is
 * refused. Each file is then stored either as its bzip2 stream or as its plain bytes, and tagged
 * with its SHA-1. The archive is assembled in a string in this order: a 12-byte header, then one
 * index record per entry, then the stored bytes in index order. It is written to a temporary file
 * and renamed over the target.
 */
#include "tools/asset_packer.h"

#include <bzlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <vector>

#include "base/crypto/sha1.h"

namespace {

namespace fs = std::filesystem;

// Both the per-file check and the whole-archive check use >=, so every size or offset written
// stays below 2^31 and fits the 32-bit fields.
constexpr uint64_t kMaxArchiveSize = uint64_t{1} << 31;
// The header is the four magic bytes plus two 32-bit fields: 4 + 4 + 4 = 12.
constexpr uint32_t kHeaderSize = 12;
// An index record is four 32-bit fields plus the 20-byte tag: 16 + 20 = 36, followed by the name
// bytes.
constexpr uint32_t kEntryFixedSize = 36;
constexpr size_t kTagSize = 20;

struct Entry {
  std::string name;
  std::string content;
  std::string stored;  // the bzip2 stream, or the content itself
  unsigned char tag[kTagSize];
};

// Writes the low 32 bits little-endian, low byte first: 0x01020304 becomes the bytes 04 03 02 01.
void put_u32(std::string* out, uint64_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out->push_back(static_cast<char>(value >> shift));
}

// Only ASCII letters are folded; bytes of 128 and above, such as UTF-8 sequences, are left as they
// are.
std::string ascii_lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Binary mode keeps the bytes exactly as on disk. Returns false when the file cannot be opened or
// the stream ends in a bad state.
bool read_file(const fs::path& path, std::string* content) {
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in)
    return false;
  content->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The bzip2 form when it is strictly shorter than the content, else the content.
bool store_form(const std::string& content, std::string* stored, std::string* error) {
  *stored = content;
  // A 0- or 1-byte file could only "shrink" into a buffer of zero or fewer bytes, so it stays
  // plain.
  if (content.size() < 2)
    return true;
  // The buffer is one byte shorter than the content, so any output that fits is strictly smaller.
  // Output that does not fit yields BZ_OUTBUFF_FULL.
  std::string compressed(content.size() - 1, '\0');
  unsigned int compressed_size = static_cast<unsigned int>(compressed.size());
  // The reader's memory follows the block size written in the stream's header,
  // so a file gets the smallest block size that holds it whole (at most 9).
  int block_size = static_cast<int>(std::min<size_t>(9, content.size() / 100000 + 1));
  // For 250,000 bytes the block size is 250000 / 100000 + 1 = 3; from 800,000 bytes up it is 9.
  // Verbosity 0 is silent, and work factor 0 selects the library's default.
  int result = BZ2_bzBuffToBuffCompress(compressed.data(), &compressed_size,
                                        const_cast<char*>(content.data()),
                                        static_cast<unsigned int>(content.size()), block_size,
                                        /*verbosity=*/0, /*workFactor=*/0);
  // *stored still holds the plain copy made on entry.
  if (result == BZ_OUTBUFF_FULL)
    return true;  // not smaller
  if (result != BZ_OK) {
    *error = "bzip2 compression failed with code " + std::to_string(result);
    return false;
  }
  // On success compressed_size has been updated to the stream's real length.
  compressed.resize(compressed_size);
  *stored = std::move(compressed);
  return true;
}

}  // namespace

bool pack_asset_directory(const std::string& directory,
                          const std::string& archive_path,
                          std::string* error) {
  return pack_asset_directories({directory}, archive_path, error);
}

namespace {

// Appends to *entries rather than replacing it, so several directories accumulate into one list.
// Each name is relative to its own root.
bool read_directory(const std::string& directory, std::vector<Entry>* entries, std::string* error) {
  std::error_code ec;
  fs::path root(directory);
  if (!fs::is_directory(root, ec)) {
    *error = "not a directory: " + directory;
    return false;
  }
  // A listing error sets ec, which ends the loop and is reported below. Directory symlinks are not
  // descended, since no follow option is passed.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec))
      continue;
    Entry entry;
    // generic_string gives "/" separators: root "assets" and file "assets/img/a.png" give
    // "img/a.png".
    entry.name = it->path().lexically_relative(root).generic_string();
    if (!read_file(it->path(), &entry.content)) {
      *error = "cannot read " + it->path().string();
      return false;
    }
    // Rejects an oversized file as soon as it is read, before the rest of the tree is loaded.
    if (entry.content.size() >= kMaxArchiveSize) {
      *error = it->path().string() + " reaches 2 GiB, beyond what the reader can seek";
      return false;
    }
    entries->push_back(std::move(entry));
  }
  if (ec) {
    *error = "cannot list " + directory + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

bool pack_asset_directories(const std::vector<std::string>& directories,
                            const std::string& archive_path,
                            std::string* error) {
  std::vector<Entry> entries;
  for (const std::string& directory : directories) {
    if (!read_directory(directory, &entries, error))
      return false;
  }
  // Sorting after collection makes the byte-wise order independent of the order in which the
  // filesystem lists files.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });

  // Maps folded names to entries. The pointers stay valid because entries is not resized while the
  // map is in use.
  std::map<std::string, const Entry*> folded;
  uint64_t index_size = 0;
  for (Entry& entry : entries) {
    // "Img/A.png" and "img/a.png" both fold to "img/a.png". The same exact name coming from two
    // directories is reported as a duplicate instead.
    auto [it, fresh] = folded.emplace(ascii_lower(entry.name), &entry);
    if (!fresh) {
      *error = it->second->name == entry.name
                   ? "two files are named " + entry.name
                   : "names differ only in case: " + it->second->name + " and " + entry.name;
      return false;
    }
    // Compresses and hashes only after the name has passed the collision check.
    if (!store_form(entry.content, &entry.stored, error))
      return false;
    crypto::sha1(reinterpret_cast<const unsigned char*>(entry.content.data()),
                 static_cast<unsigned int>(entry.content.size()), entry.tag);
    // A record for "img/a.png" (9 bytes) takes 36 + 9 = 45 bytes of index.
    index_size += kEntryFixedSize + entry.name.size();
  }

  // Offsets are absolute from the archive's first byte. The data starts right after the header and
  // the whole index.
  uint64_t data_offset = kHeaderSize + index_size;
  uint64_t total = data_offset;
  for (const Entry& entry : entries)
    total += entry.stored.size();
  if (total >= kMaxArchiveSize) {
    *error = "archive would reach 2 GiB, beyond what the reader can seek";
    return false;
  }

  std::string archive = "VXAR";
  put_u32(&archive, kHeaderSize);
  put_u32(&archive, index_size);
  uint64_t offset = data_offset;
  // Record fields: name length, data offset, content size, stored size, tag, name. A stored size
  // equal to the content size marks a plain entry, because compression is kept only when strictly
  // shorter.
  for (const Entry& entry : entries) {
    put_u32(&archive, entry.name.size());
    put_u32(&archive, offset);
    put_u32(&archive, entry.content.size());
    put_u32(&archive, entry.stored.size());
    archive.append(reinterpret_cast<const char*>(entry.tag), kTagSize);
    archive += entry.name;
    offset += entry.stored.size();
  }
  // The data goes in the same order as the index, so each recorded offset is where its bytes land.
  for (const Entry& entry : entries)
    archive += entry.stored;

  std::string temporary = archive_path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::out | std::ios::binary | std::ios::trunc);
    out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    out.close();
    // Checking after close() also catches errors from the final flush. The partial temporary file
    // is then removed.
    if (!out) {
      std::remove(temporary.c_str());
      *error = "cannot write " + temporary;
      return false;
    }
  }
  std::error_code ec;
  // The rename replaces any existing archive at archive_path.
  fs::rename(temporary, archive_path, ec);
  if (ec) {
    std::remove(temporary.c_str());
    *error = "cannot rename " + temporary + " to " + archive_path + ": " + ec.message();
    return false;
  }
  return true;
}
