#ifndef TESTS_MUSTACHE_TEMPLATE_ASSETS_H_
#define TESTS_MUSTACHE_TEMPLATE_ASSETS_H_

#include <cstring>
#include <string>

#include "base/alloc.h"
#include "base/asset_manager.h"
#include "base/file_asset.h"

namespace mustache {

// Registers `text` as the file asset `name` for partials to find. Entries are
// never removed from the registry, so each test uses names of its own.
inline void add_text_asset(const std::string& name, const std::string& text) {
  auto* asset = new FileAsset;
  asset->data = static_cast<unsigned char*>(cv_alloc_impl(text.size() + 1, 16));
  std::memcpy(asset->data, text.data(), text.size());
  asset->length = static_cast<uint32_t>(text.size());
  if (!AssetManager::add(name, asset))
    delete asset;
}

}  // namespace mustache

#endif  // TESTS_MUSTACHE_TEMPLATE_ASSETS_H_
