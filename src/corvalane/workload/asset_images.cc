/*
 * Builds image inputs from archive photographs and registers them in the AssetManager cache. Every
 * entry point first searches the cache by name, or by name and scale. On a miss it decodes the
 * JPEG, optionally resamples and encodes it, then registers the result. keep_registered settles
 * the race in which two threads build the same input, deciding whether the new object or the one
 * already registered is returned.
 */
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
  // Truncates toward zero: a width of 1001 at factor 0.5 gives 500.
  const int width = static_cast<int>(static_cast<float>(source.width()) * factor);
  const int height = static_cast<int>(static_cast<float>(source.height()) * factor);
  if (resampler == Resampler::kBicubic) {
    source.bicubic(width, height, out);
  } else {
    source.bilinear(width, height, out);
  }
}

// Two runs may make the same input at once, both having searched first:
// the first registration wins and the other's copy is dropped. A refusal
// with nothing registered is a programming error.
template <typename T>
T* keep_registered(std::unique_ptr<T> made, bool added, T* registered, const char* cache_check) {
  // The cache now holds the object, so the unique_ptr gives up ownership and does not delete it.
  if (added)
    return made.release();
  // When the add was refused, `made` is destroyed on return and the registered copy is used
  // instead.
  CV_CHECK_MSG(registered != nullptr, cache_check);
  return registered;
}

}  // namespace

void decode_jpeg_asset(const std::string& name, Image* out) {
  const FileAsset* asset = AssetManager::find_file(name);
  if (!out->decompress_jpeg(*asset)) {
    throw std::runtime_error("Unable to decode asset \"" + name + "\".");
  }
}

Image* scaled_asset_image(const std::string& name,
                          float factor,
                          Resampler resampler,
                          const char* cache_check) {
  if (Image* cached = AssetManager::search_image(name, factor))
    return cached;
  Image decoded;
  // The full-size decode is local and freed on return; only the scaled image is registered.
  decode_jpeg_asset(name, &decoded);
  auto scaled = std::make_unique<Image>();
  resample(decoded, factor, resampler, scaled.get());
  const bool added = AssetManager::add(name, factor, scaled.get());
  return keep_registered(std::move(scaled), added,
                         added ? nullptr : AssetManager::search_image(name, factor), cache_check);
}

Image* full_asset_image(const std::string& name, const char* cache_check) {
  if (Image* cached = AssetManager::search_image(name))
    return cached;
  auto decoded = std::make_unique<Image>();
  decode_jpeg_asset(name, decoded.get());
  const bool added = AssetManager::add(name, decoded.get());
  return keep_registered(std::move(decoded), added,
                         added ? nullptr : AssetManager::search_image(name), cache_check);
}

FileAsset* encoded_asset_file(const std::string& name,
                              float factor,
                              Resampler resampler,
                              Encoder encode,
                              const char* cache_check) {
  // The result is discarded: the archive lookup runs before the cache is consulted.
  AssetManager::find_file(name);
  if (FileAsset* cached = AssetManager::search_file(name, factor))
    return cached;
  Image decoded;
  decode_jpeg_asset(name, &decoded);
  Image scaled;
  resample(decoded, factor, resampler, &scaled);
  // The full-size picture is not needed once scaled, so it is cleared before the encoder runs.
  decoded.clear();
  auto file = std::make_unique<FileAsset>();
  if (!encode(scaled, file.get())) {
    throw std::runtime_error("Unable to encode asset \"" + name + "\".");
  }
  const bool added = AssetManager::add(name, factor, file.get());
  return keep_registered(std::move(file), added,
                         added ? nullptr : AssetManager::search_file(name, factor),
                         cache_check != nullptr ? cache_check : "registered file asset");
}

}  // namespace workload_internal
