#ifndef BASE_ARCHIVE_FILE_H_
#define BASE_ARCHIVE_FILE_H_

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class AssetManager;

// The asset archive "corvalane.vxar". All integers are unsigned 32-bit
// little-endian; offsets are absolute.
//
//   header (12 bytes): 4 bytes the reader ignores, index_offset, index_size
//   index: index_size bytes of entries packed back to back, each
//     name_length, offset, length (content size), stored_length (bytes in the
//     file), a 20-byte tag, then name_length name bytes
//
// An entry is bzip2-compressed exactly when stored_length differs from length
// (and a stored_length above length is refused). The index must be filled to
// its last byte by whole entries; an empty index is an empty archive. Nothing
// in the system writes archives; the packer in tools/ builds them.

// Reads the archive. Used by one thread at a time.
class ArchiveFile {
 public:
  ArchiveFile() = default;
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;
  virtual ~ArchiveFile();

  // Locates and opens the archive file of that name.
  [[nodiscard]] virtual bool open(const std::string& name) = 0;
  // Open, and no read or seek has failed.
  virtual bool good() = 0;
  // Reads exactly `count` bytes at the current position; a short read fails.
  [[nodiscard]] virtual bool read(void* buffer, int32_t count) = 0;
  // Moves to an absolute position.
  [[nodiscard]] virtual bool seek(int32_t position) = 0;
  // The archive's length in bytes, -1 when unknown; lets the loader refuse
  // sizes that cannot fit before allocating for them.
  virtual int64_t size() = 0;
};

// The archive on disk, read through a binary input stream.
class StreamArchiveFile : public ArchiveFile {
 public:
  StreamArchiveFile() = default;
  ~StreamArchiveFile() override;

  // Looks for `name` at each of search_paths(name) in turn, logging a WARNING
  // per miss. True once a file was found, even if it cannot be opened (good()
  // then says so).
  bool open(const std::string& name) override;

  // Where the archive `name` is looked for, in order: the executable's
  // directory, "share/corvalane" beside the executable's directory (where an
  // install under any prefix puts it), then the installed data directory of
  // the build's prefix (the executable's again when the program is not
  // installed); AssetManager::archive_path(), when set, is the only path
  // instead.
  static std::vector<std::string> search_paths(const std::string& name);
  // Why the archive `name` could not be used, path by path as open() looks,
  // each path once and none after the one open() takes: "not found" for a
  // path that does not exist, and for the one taken what stops it ("is a
  // directory", "is not a regular file", the system's reason it cannot be
  // opened such as "Permission denied", or else "is damaged"):
  //   "/opt/bin/corvalane.vxar: not found; /opt/share/corvalane/corvalane.vxar: is a directory"
  static std::string search_report(const std::string& name);
  bool good() override;
  bool read(void* buffer, int32_t count) override;
  bool seek(int32_t position) override;
  int64_t size() override { return size_; }

 private:
  std::ifstream stream_;
  int64_t size_ = -1;
};

// Reads a whole archive into the registry.
class AssetArchive {
 public:
  // Opens the archive `name` and hands every entry, its stored bytes in memory,
  // to `registry` (the process-wide registry being created). False when the
  // archive is missing, unreadable or malformed; entries registered before the
  // failure stay registered. A later entry whose name repeats an earlier one
  // (ignoring case) is dropped.
  [[nodiscard]] static bool load(const std::string& name, AssetManager* registry);
};

#endif  // BASE_ARCHIVE_FILE_H_
