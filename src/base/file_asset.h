#ifndef BASE_FILE_ASSET_H_
#define BASE_FILE_ASSET_H_

#include <cstdint>
#include <string>

#include "base/asset_manager.h"

class ArchiveFile;

// One file in memory: an entry of the asset archive, or encoded data that a
// caller made and registers (then never compressed).
//
// `data` and `length` are public: callers read the content directly, and a
// caller that fills an asset of its own stores a cv_alloc_impl block (as the
// image coders hand out) in `data`, which the asset then frees with cv_free.
// Buffers that the asset allocates itself while loading and decompressing are
// its own and freed its own way.
//
// Built and loaded on one thread; once registered, `data` and `length` are only
// read (decompression happens once, under the registry lock).
class FileAsset : public Asset {
 public:
  static constexpr char s_type_identifier[] = "file";
  static constexpr int kTagSize = 20;

  FileAsset();
  ~FileAsset() override;

  AssetType type() const override { return kAssetTypeFile; }
  std::string type_identifier() const override { return s_type_identifier; }

  // Reads this entry's `stored_length` stored bytes at `offset`. False (logged
  // at ERROR) when the entry stores more bytes than its length, when its bytes
  // lie past the end of the archive, or when the seek or read fails.
  [[nodiscard]] bool load(ArchiveFile* file);

  // Replaces the stored bzip2 bytes by the content, which must be exactly
  // `length` bytes. On failure the asset keeps its stored bytes, stays
  // compressed and returns false.
  [[nodiscard]] bool uncompress();

  // The `length` content bytes, NUL bytes included (for a loaded entry that is
  // still compressed, its stored bytes; find_file never hands those out).
  std::string string() const;

  unsigned char* data = nullptr;
  uint32_t length = 0;                     // content size (after decompression)
  uint32_t stored_length = 0;              // bytes stored in the archive
  uint32_t offset = 0;                     // position of the stored bytes in the archive
  bool is_compressed = false;              // stored as bzip2; cleared by uncompress()
  unsigned char entry_tag[kTagSize] = {};  // kept from the index, never interpreted

 private:
  void release_data();

  // Whether `data` is a buffer of ours (new[]) rather than a caller's cv_alloc_impl block.
  bool owns_heap_data_ = false;
};

#endif  // BASE_FILE_ASSET_H_
