#ifndef BASE_ASSET_MANAGER_H_
#define BASE_ASSET_MANAGER_H_

#include <atomic>
#include <map>
#include <string>

#include "base/mutex.h"

class FileAsset;
class Image;

enum AssetType {
  kAssetTypeImage = 0,
  kAssetTypeFile = 1,
};

// Anything the registry holds. The type code and the type identifier of a kind
// always agree; the identifier is the first part of the registry key.
class Asset {
 public:
  Asset() = default;
  explicit Asset(const std::string& asset_name) : name(asset_name) {}
  Asset(const Asset&) = delete;
  Asset& operator=(const Asset&) = delete;
  virtual ~Asset();

  virtual AssetType type() const = 0;
  virtual std::string type_identifier() const = 0;

  // The name given when the asset was made (for archive entries, exactly as
  // stored in the index).
  std::string name;
};

// An image registered at run time. Owns `image`: destroying the asset destroys it.
class ImageAsset : public Asset {
 public:
  static constexpr char s_type_identifier[] = "image";

  // Takes ownership of `image`.
  ImageAsset(const std::string& asset_name, Image* asset_image);
  ~ImageAsset() override;

  AssetType type() const override { return kAssetTypeImage; }
  std::string type_identifier() const override { return s_type_identifier; }

  Image* image;
};

// The process-wide registry of the asset archive's entries and of the data
// callers derive from them (decoded and resampled images, encoded files),
// looked up by name without regard to ASCII case, optionally with a scale.
//
// The first call of any operation creates the registry and reads the whole
// archive "corvalane.vxar" into it (found beside the executable, then in the
// installed data directory; set_archive_path() overrides both). That call, and only that one,
// throws std::runtime_error with load_error_text() when the archive cannot be read; the registry
// then keeps the entries read before the failure and the load is never retried.
//
// Keys are "<type identifier>:<lower-cased name>", with "@<scale>" appended to
// the name for the scale forms, the scale written as printf's %g writes it
// (0.5 -> "0.5", 1 -> "1", 1e6 -> "1e+06"). So a file and an image may share a
// name, and each scale of a name is a key of its own.
//
// Entries are only ever added: a pointer obtained from the registry stays valid
// until the process ends. It is OK to use the registry from any thread; every
// lookup and registration takes the registry lock.
class AssetManager {
 public:
  AssetManager(const AssetManager&) = delete;
  AssetManager& operator=(const AssetManager&) = delete;

  // The registry, created and filled on the first call.
  static AssetManager* instance();

  // Register under the name (plus scale); false, changing nothing, when the key
  // is taken. On success the registry owns the asset or image; on failure it
  // stays the caller's.
  static bool add(const std::string& name, Asset* asset);
  static bool add(const std::string& name, float scale, Asset* asset);
  static bool add(const std::string& name, Image* image);
  static bool add(const std::string& name, float scale, Image* image);

  static bool file_exists(const std::string& name);
  static bool file_exists(const std::string& name, float scale);
  static bool image_exists(const std::string& name);
  static bool image_exists(const std::string& name, float scale);

  // Never null. Throws std::runtime_error (and logs it at ERROR) with
  // "Unable to find asset "<key>"." for a missing key, and with
  // "Unable to decompress asset "<name as passed>"." when a compressed entry
  // fails to decompress (it stays compressed, so each later call fails again).
  // The returned asset holds exactly `length` content bytes, which never change.
  static FileAsset* find_file(const std::string& name);
  static FileAsset* find_file(const std::string& name, float scale);
  // Throws like find_file; the image stays owned by the registry.
  static Image* find_image(const std::string& name);
  static Image* find_image(const std::string& name, float scale);

  // Null for a missing name; a hit can still throw when decompression fails.
  static FileAsset* search_file(const std::string& name, float scale);
  static Image* search_image(const std::string& name);
  static Image* search_image(const std::string& name, float scale);

  // Why the archive cannot be used and what to do: the text of
  // "error.asset.load" with the paths the archive is looked for and what each
  // held (StreamArchiveFile::search_report), or a built-in
  // English text of the same sense when the string table (which lives in the
  // same archive) cannot give it. Never throws a string-table failure.
  static std::string load_error_text();

  // The archive file the registry loads instead of looking for
  // corvalane.vxar; "" (the default) looks for it. The program's start-up
  // passes its CORVALANE_ASSETS seam here before the first use; a later call
  // counts from the registry's next creation (see reset_for_testing).
  static void set_archive_path(std::string path);
  static std::string archive_path();

  // Tests only: destroys the registry and every asset in it, so that the next
  // call creates and loads a fresh one (pointing set_archive_path() at a test
  // archive first). REQUIRES: no other thread uses the registry, and nobody
  // keeps a pointer obtained from the destroyed one.
  static void reset_for_testing();

 private:
  friend class AssetArchive;

  AssetManager();
  ~AssetManager();

  // The registry-level add behind the static one; the archive loader calls it
  // on the registry it fills.
  bool add_asset(const std::string& name, Asset* asset);
  bool contains(const std::string& key);
  // The entry under the key, which must be of the type; throws the lookup
  // errors otherwise. Called with lock_ held.
  Asset* find_locked(const std::string& key, AssetType type, const char* type_name);

  std::map<std::string, Asset*> assets_;  // Guarded by lock_.
  Mutex lock_;

  // Published with release ordering once the archive is loaded (a thread
  // that finds it never sees a half-filled registry), read with acquire
  // ordering.
  static std::atomic<AssetManager*> s_instance;
};

#endif  // BASE_ASSET_MANAGER_H_
