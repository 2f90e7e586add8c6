#include "corvalane/workload/asset_images.h"

#include <memory>
#include <stdexcept>

#include "base/asset_manager.h"
#include "base/check.h"
#include "base/file_asset.h"
#include "base/image.h"

namespace workload_internal {

namespace {

void resample(const Image& source, float factor, Resampler resampler, Image* out) {
  const int width = static_cast<int>(static_cast<float>(source.width()) * factor);
  const int height = static_cast<int>(static_cast<float>(source.height()) * factor);
  if (resampler == Resampler::kBicubic) {
    source.bicubic(width, height, out);
  } else {
    source.bilinear(width, height, out);
  }
}

// A refused registration is a programming error: the caller searched first.
void check_cached(bool added, const char* cache_check) {
  if (!added) base::internal::check_failed(cache_check, __func__, __FILE__, __LINE__);
}

}  // namespace

void decode_jpeg_asset(const std::string& name, Image* out) {
  const FileAsset* asset = AssetManager::find_file(name);
  if (!out->decompress_jpeg(*asset)) {
    throw std::runtime_error("Unable to decode asset \"" + name + "\".");
  }
}

Image* scaled_asset_image(const std::string& name, float factor, Resampler resampler,
                          const char* cache_check) {
  if (Image* cached = AssetManager::search_image(name, factor)) return cached;
  Image decoded;
  decode_jpeg_asset(name, &decoded);
  auto scaled = std::make_unique<Image>();
  resample(decoded, factor, resampler, scaled.get());
  check_cached(AssetManager::add(name, factor, scaled.get()), cache_check);
  return scaled.release();
}

Image* full_asset_image(const std::string& name, const char* cache_check) {
  if (Image* cached = AssetManager::search_image(name)) return cached;
  auto decoded = std::make_unique<Image>();
  decode_jpeg_asset(name, decoded.get());
  check_cached(AssetManager::add(name, decoded.get()), cache_check);
  return decoded.release();
}

FileAsset* encoded_asset_file(const std::string& name, float factor, Resampler resampler,
                              Encoder encode, const char* cache_check) {
  AssetManager::find_file(name);
  if (FileAsset* cached = AssetManager::search_file(name, factor)) return cached;
  Image decoded;
  decode_jpeg_asset(name, &decoded);
  Image scaled;
  resample(decoded, factor, resampler, &scaled);
  decoded.clear();
  auto file = std::make_unique<FileAsset>();
  if (!encode(scaled, file.get())) {
    throw std::runtime_error("Unable to encode asset \"" + name + "\".");
  }
  if (AssetManager::add(name, factor, file.get())) return file.release();
  if (cache_check != nullptr) check_cached(false, cache_check);
  return AssetManager::search_file(name, factor);
}

}  // namespace workload_internal
