#ifndef SUPPORT_SCOPED_ARCHIVE_PATH_H_
#define SUPPORT_SCOPED_ARCHIVE_PATH_H_

#include <string>
#include <utility>

#include "base/asset_manager.h"

namespace test {

// Points the asset registry at an archive file (as the start-up does with
// the CORVALANE_ASSETS seam; "" looks for it as usual) and restores the
// path before when the scope ends. Takes effect at the registry's next
// creation. Tests only; not thread-safe.
class ScopedArchivePath {
 public:
  explicit ScopedArchivePath(std::string path) : old_(AssetManager::archive_path()) {
    AssetManager::set_archive_path(std::move(path));
  }
  ScopedArchivePath(const ScopedArchivePath&) = delete;
  ScopedArchivePath& operator=(const ScopedArchivePath&) = delete;
  ~ScopedArchivePath() { AssetManager::set_archive_path(old_); }

 private:
  std::string old_;
};

}  // namespace test

#endif  // SUPPORT_SCOPED_ARCHIVE_PATH_H_
