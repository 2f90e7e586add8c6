#include "base/asset_manager.h"

#include <stdexcept>

#include "base/archive_file.h"
#include "base/file_asset.h"
#include "base/image.h"
#include "base/logging.h"
#include "base/string_table.h"
#include "base/string_util.h"

namespace {

constexpr char kArchiveName[] = "corvalane.vxar";

// Guards the creation of the registry. Function-local so it exists before any
// first use, whichever static initialiser or thread makes it.
Mutex& creation_lock() {
  static Mutex lock;
  return lock;
}

// The path of set_archive_path(), guarded by its own lock: the loader reads
// it while the creation lock is held. Function-local, so a test binary's
// static initialiser may set it.
Mutex& archive_path_lock() {
  static Mutex lock;
  return lock;
}

std::string& archive_path_storage() {
  static std::string path;  // Guarded by archive_path_lock().
  return path;
}

std::string make_key(const std::string& type_identifier, const std::string& name) {
  return type_identifier + ":" + downcase(name);
}

// "name@0.5": the scale as printf's %g writes the float widened to double.
std::string scaled_name(const std::string& name, float scale) {
  return name + "@" + string_format("%g", static_cast<double>(scale));
}

}  // namespace

std::atomic<AssetManager*> AssetManager::s_instance{nullptr};

Asset::~Asset() = default;

ImageAsset::ImageAsset(const std::string& asset_name, Image* asset_image)
    : Asset(asset_name), image(asset_image) {}

ImageAsset::~ImageAsset() {
  delete image;
}

AssetManager::AssetManager() = default;

AssetManager::~AssetManager() {
  for (auto& [key, asset] : assets_)
    delete asset;
}

void AssetManager::set_archive_path(std::string path) {
  MutexLock hold(archive_path_lock());
  archive_path_storage() = std::move(path);
}

std::string AssetManager::archive_path() {
  MutexLock hold(archive_path_lock());
  return archive_path_storage();
}

AssetManager* AssetManager::instance() {
  AssetManager* registry = s_instance.load(std::memory_order_acquire);
  if (registry)
    return registry;

  bool loaded;
  {
    MutexLock hold(creation_lock());
    registry = s_instance.load(std::memory_order_acquire);
    if (registry)
      return registry;
    registry = new AssetManager;
    // Published only once loaded: a thread that finds the registry must find
    // the archive's entries in it too (the loader registers on `registry`
    // itself). The string table built on the failure path below finds it.
    loaded = AssetArchive::load(kArchiveName, registry);
    s_instance.store(registry, std::memory_order_release);
  }
  if (!loaded) {
    const std::string message = load_error_text();
    CV_LOG(kError) << message;
    throw std::runtime_error(message);
  }
  return registry;
}

std::string AssetManager::load_error_text() {
  const std::string paths = StreamArchiveFile::search_report(kArchiveName);
  // Asked outside the creation lock: the string table may be built right here
  // (or by another thread that waits for the registry) and reads its language
  // file through the registry already published. When this load is itself part
  // of the table's construction, the table answers from what it holds so far.
  std::string text;
  try {
    text = StringTable::instance()->get_string("error.asset.load", paths);
  } catch (const std::exception&) {
    // The table lives in the same archive; it may be what is broken.
  }
  if (text.empty()) {
    text = "Unable to load the asset archive corvalane.vxar (looked for " + paths +
           "). Reinstall Corvalane, or set CORVALANE_ASSETS to the archive's path.";
  }
  return text;
}

void AssetManager::reset_for_testing() {
  MutexLock hold(creation_lock());
  delete s_instance.exchange(nullptr, std::memory_order_acq_rel);
}

bool AssetManager::add_asset(const std::string& name, Asset* asset) {
  std::string key = make_key(asset->type_identifier(), name);
  MutexLock hold(lock_);
  return assets_.emplace(key, asset).second;
}

bool AssetManager::contains(const std::string& key) {
  MutexLock hold(lock_);
  return assets_.count(key) != 0;
}

bool AssetManager::add(const std::string& name, Asset* asset) {
  return instance()->add_asset(name, asset);
}

bool AssetManager::add(const std::string& name, float scale, Asset* asset) {
  return add(scaled_name(name, scale), asset);
}

bool AssetManager::add(const std::string& name, Image* image) {
  // A first call may throw while creating the registry: do that before the
  // wrapper exists, so the throw leaks nothing.
  instance();
  auto* wrapper = new ImageAsset(name, image);
  if (add(name, static_cast<Asset*>(wrapper)))
    return true;
  wrapper->image = nullptr;  // The image stays the caller's.
  delete wrapper;
  return false;
}

bool AssetManager::add(const std::string& name, float scale, Image* image) {
  instance();
  auto* wrapper = new ImageAsset(name, image);
  if (add(scaled_name(name, scale), static_cast<Asset*>(wrapper)))
    return true;
  wrapper->image = nullptr;
  delete wrapper;
  return false;
}

bool AssetManager::file_exists(const std::string& name) {
  return instance()->contains(make_key(FileAsset::s_type_identifier, name));
}

bool AssetManager::file_exists(const std::string& name, float scale) {
  return file_exists(scaled_name(name, scale));
}

bool AssetManager::image_exists(const std::string& name) {
  return instance()->contains(make_key(ImageAsset::s_type_identifier, name));
}

bool AssetManager::image_exists(const std::string& name, float scale) {
  return image_exists(scaled_name(name, scale));
}

Asset* AssetManager::find_locked(const std::string& key, AssetType type, const char* type_name) {
  auto it = assets_.find(key);
  if (it == assets_.end()) {
    std::string message = "Unable to find asset \"" + key + "\".";
    CV_LOG(kError) << message;
    throw std::runtime_error(message);
  }
  if (it->second->type() != type) {
    throw std::runtime_error(std::string("Incorrect asset type; expecting ") + type_name);
  }
  return it->second;
}

FileAsset* AssetManager::find_file(const std::string& name) {
  AssetManager* registry = instance();
  MutexLock hold(registry->lock_);
  auto* asset = static_cast<FileAsset*>(registry->find_locked(
      make_key(FileAsset::s_type_identifier, name), kAssetTypeFile, "kAssetTypeFile"));
  // Under the registry lock, so an entry is decompressed once however many ask.
  if (asset->is_compressed && !asset->uncompress()) {
    std::string message = "Unable to decompress asset \"" + name + "\".";
    CV_LOG(kError) << message;
    throw std::runtime_error(message);
  }
  return asset;
}

FileAsset* AssetManager::find_file(const std::string& name, float scale) {
  return find_file(scaled_name(name, scale));
}

Image* AssetManager::find_image(const std::string& name) {
  AssetManager* registry = instance();
  MutexLock hold(registry->lock_);
  return static_cast<ImageAsset*>(
             registry->find_locked(make_key(ImageAsset::s_type_identifier, name), kAssetTypeImage,
                                   "kAssetTypeImage"))
      ->image;
}

Image* AssetManager::find_image(const std::string& name, float scale) {
  return find_image(scaled_name(name, scale));
}

FileAsset* AssetManager::search_file(const std::string& name, float scale) {
  return file_exists(name, scale) ? find_file(name, scale) : nullptr;
}

Image* AssetManager::search_image(const std::string& name) {
  return image_exists(name) ? find_image(name) : nullptr;
}

Image* AssetManager::search_image(const std::string& name, float scale) {
  return image_exists(name, scale) ? find_image(name, scale) : nullptr;
}
