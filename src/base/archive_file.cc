#include "base/archive_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/asset_manager.h"
#include "base/file_asset.h"
#include "base/file_path.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "platform/regular_file.h"

namespace {

constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kEntryFixedSize = 36;

uint32_t read_u32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

ArchiveFile::~ArchiveFile() = default;

StreamArchiveFile::~StreamArchiveFile() = default;

std::vector<std::string> StreamArchiveFile::search_paths(const std::string& name) {
  // An explicit path that is wrong fails; falling back would hide the mistake.
  if (std::string given = AssetManager::archive_path(); !given.empty())
    return {given};
  std::vector<std::string> paths = {
      PathService::get(kPathExecutableDirectory).append(name).value()};
  // An installed program, under whatever prefix: <prefix>/bin/corvalane
  // looks in <prefix>/share/corvalane.
  paths.push_back(PathService::get(kPathExecutableDirectory)
                      .directory_name()
                      .append("share")
                      .append("corvalane")
                      .append(name)
                      .value());
  // The data directory falls back to the executable's when it is not
  // installed; the same place is then looked at twice.
  paths.push_back(PathService::get(kPathResources).append(name).value());
  return paths;
}

std::string StreamArchiveFile::search_report(const std::string& name) {
  namespace fs = std::filesystem;
  std::string report;
  std::vector<std::string> seen;
  for (const std::string& candidate : search_paths(name)) {
    if (std::find(seen.begin(), seen.end(), candidate) != seen.end())
      continue;
    seen.push_back(candidate);
    if (!report.empty())
      report += "; ";
    report += candidate + ": ";
    // The same test as open(): the first path that exists is the one used.
    if (!FilePath(candidate).exists()) {
      report += "not found";
      continue;
    }
    std::error_code code;
    const fs::file_status status = fs::status(candidate, code);
    if (fs::is_directory(status)) {
      report += "is a directory";
    } else if (!code && !fs::is_regular_file(status)) {
      report += "is not a regular file";
    } else if (std::FILE* file = std::fopen(candidate.c_str(), "rb"); file == nullptr) {
      report += std::strerror(errno);
    } else {
      std::fclose(file);
      report += "is damaged";
    }
    break;
  }
  return report;
}

bool StreamArchiveFile::open(const std::string& name) {
  FilePath path;
  for (const std::string& candidate : search_paths(name)) {
    if (FilePath(candidate).exists()) {
      path = FilePath(candidate);
      break;
    }
    CV_LOG(kWarning) << "Could not find archive at " << candidate;
  }
  if (path.value().empty())
    return false;
  CV_LOG(kInfo) << "Found archive at " << path.value();

  // A FIFO or device in its place would hang or never end: regular files only.
  if (std::string problem; !platform::open_regular_file(path.value(), &stream_, &problem)) {
    CV_LOG(kWarning) << "Could not open archive file at " << path.value() << ": " << problem;
    return true;
  }
  if (stream_.seekg(0, std::ios::end)) {
    std::streamoff end = stream_.tellg();
    if (end >= 0)
      size_ = end;
  }
  stream_.clear();
  stream_.seekg(0, std::ios::beg);
  return true;
}

bool StreamArchiveFile::good() {
  return stream_.is_open() && stream_.good();
}

bool StreamArchiveFile::read(void* buffer, int32_t count) {
  if (count < 0)
    stream_.setstate(std::ios::failbit);
  if (count > 0)
    stream_.read(static_cast<char*>(buffer), count);
  return good();
}

bool StreamArchiveFile::seek(int32_t position) {
  if (position < 0)
    stream_.setstate(std::ios::failbit);
  // A failed stream stays failed: seekg would clear only end-of-file.
  if (good())
    stream_.seekg(position, std::ios::beg);
  return good();
}

bool AssetArchive::load(const std::string& name, AssetManager* registry) {
  auto file = std::make_unique<StreamArchiveFile>();
  if (!file->open(name))
    return false;

  unsigned char header[kHeaderSize - 4];
  file->seek(4);
  file->read(header, sizeof(header));
  if (!file->good())
    return false;
  uint32_t index_offset = read_u32(header);
  uint32_t index_size = read_u32(header + 4);

  // Refuse an index that cannot lie inside the file before allocating for it.
  int64_t file_size = file->size();
  if (file_size >= 0 &&
      static_cast<uint64_t>(index_offset) + index_size > static_cast<uint64_t>(file_size)) {
    return false;
  }
  std::vector<unsigned char> index(index_size);
  file->seek(static_cast<int32_t>(index_offset));
  file->read(index.data(), static_cast<int32_t>(index_size));
  if (!file->good())
    return false;
  if (index_size == 0)
    return true;

  const unsigned char* cursor = index.data();
  uint64_t remaining = index_size;
  while (true) {
    auto asset = std::make_unique<FileAsset>();
    if (remaining < kEntryFixedSize)
      return false;
    uint32_t name_length = read_u32(cursor);
    asset->offset = read_u32(cursor + 4);
    asset->length = read_u32(cursor + 8);
    asset->stored_length = read_u32(cursor + 12);
    std::copy(cursor + 16, cursor + kEntryFixedSize, asset->entry_tag);
    asset->is_compressed = asset->length != asset->stored_length;
    if (remaining < kEntryFixedSize + static_cast<uint64_t>(name_length))
      return false;
    asset->name.assign(reinterpret_cast<const char*>(cursor + kEntryFixedSize), name_length);

    if (!asset->load(file.get()))
      return false;
    // A repeated name keeps the earlier entry; the later one is not ours to keep.
    if (registry->add_asset(asset->name, asset.get()))
      asset.release();

    cursor += kEntryFixedSize + name_length;
    remaining -= kEntryFixedSize + name_length;
    if (remaining == 0)
      return true;
  }
}
