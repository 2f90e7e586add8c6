/*
 * Looks up the application's texts in a table read once from the asset archive, fills localised
 * format strings, and passes keyed lookups to the core's string table. The table is built inside a
 * function-local static on first use, so concurrent first callers wait for a single build. An
 * exception while reading leaves whatever entries were added before it.
 */
#include "app/localization.h"

#include <map>
#include <mutex>
#include <optional>

#include "base/asset_manager.h"
#include "base/file_asset.h"
#include "base/string_table.h"
#include "app/snapshot_json.h"

namespace app {

namespace {

const std::map<std::string, std::string, std::less<>>& bundle_table() {
  // The map is allocated and never freed, so the returned reference stays valid even during static
  // destruction.
  static const auto* table = [] {
    auto* texts = new std::map<std::string, std::string, std::less<>>();
    try {
      if (AssetManager::file_exists("bundle/en.json")) {
        const std::optional<SnapshotJson> root =
            SnapshotJson::parse(AssetManager::find_file("bundle/en.json")->string());
        if (root) {
          for (const auto& [key, value] : root->members()) {
            if (value.is_string())
              (*texts)[key] = value.as_string();
          }
        }
      }
    } catch (const std::exception&) {
      // No archive: every key shows as itself, which is English already.
    }
    return texts;
  }();
  return *table;
}

}  // namespace

std::string localized_string(std::string_view key) {
  const auto& table = bundle_table();
  const auto it = table.find(key);
  return it == table.end() ? std::string(key) : it->second;
}

std::string format_localized(std::string_view format, const std::vector<std::string>& values) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    // A lone '%' as the format's last character is copied as it stands.
    if (format[i] != '%' || i + 1 >= format.size()) {
      out.push_back(format[i]);
      continue;
    }
    const char c = format[i + 1];
    if (c == '%') {
      out.push_back('%');
      ++i;
    } else if (c == '@') {
      if (next < values.size())
        out += values[next];
      // next advances even when no value is left, so every later "%@" also fills nothing.
      ++next;
      ++i;
    } else if (c >= '1' && c <= '9' && i + 3 < format.size() && format[i + 2] == '$' &&
               format[i + 3] == '@') {
      const size_t index = static_cast<size_t>(c - '1');
      if (index < values.size())
        out += values[index];
      i += 3;
    } else {
      out.push_back('%');
    }
  }
  return out;
}

std::string string_for_key(const std::string& key,
                           const std::string& a,
                           const std::string& b,
                           const std::string& c,
                           const std::string& d) {
  return StringTable::instance()->get_string(key, a, b, c, d);
}

}  // namespace app
