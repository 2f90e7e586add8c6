#include "base/file_asset.h"

#include <bzlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "base/alloc.h"
#include "base/archive_file.h"
#include "base/check.h"
#include "base/image.h"
#include "base/logging.h"

FileAsset::FileAsset() = default;

FileAsset::~FileAsset() {
  release_data();
}

void FileAsset::release_data() {
  if (owns_heap_data_) {
    delete[] data;
  } else {
    cv_free(data);
  }
  data = nullptr;
  owns_heap_data_ = false;
}

bool FileAsset::load(ArchiveFile* file) {
  // The buffer is sized for the stored bytes, so a stored_length above length
  // would overrun a content-sized one; such an index entry is refused.
  if (stored_length > length) {
    CV_LOG(kError) << "Archive entry \"" << name << "\" stores " << stored_length
                   << " bytes, more than its length of " << length << " bytes.";
    return false;
  }
  // The reader seeks with a signed 32-bit position, so a larger offset fails
  // as the seek it is.
  if (offset > static_cast<uint32_t>(INT32_MAX)) {
    CV_LOG(kError) << "Could not seek to offset " << offset << " in archive.";
    return false;
  }
  // Bytes past the end of the file cannot be read; say so before allocating for them.
  int64_t file_size = file->size();
  if (file_size >= 0 &&
      static_cast<uint64_t>(offset) + stored_length > static_cast<uint64_t>(file_size)) {
    CV_LOG(kError) << "Could not read " << stored_length << " bytes at offset " << offset
                   << " in archive.";
    return false;
  }

  release_data();
  data = new unsigned char[stored_length];
  owns_heap_data_ = true;
  if (!file->seek(static_cast<int32_t>(offset))) {
    CV_LOG(kError) << "Could not seek to offset " << offset << " in archive.";
    return false;
  }
  if (!file->read(data, static_cast<int32_t>(stored_length))) {
    CV_LOG(kError) << "Could not read " << stored_length << " bytes at offset " << offset
                   << " in archive.";
    return false;
  }
  return true;
}

bool FileAsset::uncompress() {
  CV_SOFT_CHECK(is_compressed);

  // The room grows with the output the stream really produces, up to `length`
  // plus one byte that exposes an overlong stream, so a corrupt length cannot
  // demand memory the stream never fills.
  const uint64_t limit = static_cast<uint64_t>(length) + 1;
  uint64_t capacity =
      std::min<uint64_t>(limit, std::max<uint64_t>(uint64_t{4} * stored_length, 64 * 1024));
  std::unique_ptr<unsigned char[]> content(new (std::nothrow) unsigned char[capacity]);
  if (!content)
    return false;

  bz_stream stream = {};
  if (BZ2_bzDecompressInit(&stream, /*verbosity=*/0, /*small=*/1) != BZ_OK)
    return false;
  stream.next_in = reinterpret_cast<char*>(data);
  stream.avail_in = data ? stored_length : 0;
  uint64_t produced = 0;
  int result;
  while (true) {
    stream.next_out = reinterpret_cast<char*>(content.get() + produced);
    stream.avail_out = static_cast<unsigned int>(capacity - produced);
    result = BZ2_bzDecompress(&stream);
    produced = capacity - stream.avail_out;
    if (result != BZ_OK)
      break;
    if (stream.avail_out != 0)
      break;  // input used up before the stream's end
    if (capacity == limit)
      break;  // more than `length` bytes
    uint64_t grown = std::min(limit, capacity * 2);
    std::unique_ptr<unsigned char[]> larger(new (std::nothrow) unsigned char[grown]);
    if (!larger)
      break;
    std::memcpy(larger.get(), content.get(), produced);
    content = std::move(larger);
    capacity = grown;
  }
  BZ2_bzDecompressEnd(&stream);
  if (result != BZ_STREAM_END || produced != length)
    return false;

  release_data();
  data = content.release();
  owns_heap_data_ = true;
  is_compressed = false;
  return true;
}

// Image's decoder for archive entries lives here, so the image code needs
// nothing of the archive.
bool Image::decompress_jpeg(const FileAsset& asset) {
  return decompress_jpeg(asset.data, asset.length);
}

std::string FileAsset::string() const {
  if (!data)
    return std::string();
  // Until it is decompressed, a loaded entry's buffer holds only its stored bytes.
  uint32_t size = is_compressed ? stored_length : length;
  return std::string(reinterpret_cast<const char*>(data), size);
}
