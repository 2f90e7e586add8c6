/*
 * Keeps owned values in a std::map and frees them; set() replaces a key's value in place and
 * deletes the one it held.
 */
#include "mustache/hash_map.h"

namespace mustache {

HashMap::~HashMap() {
  for (auto& [key, value] : values_)
    delete value;
}

void HashMap::set(const std::string& key, Object* value) {
  auto [it, inserted] = values_.try_emplace(key, value);
  if (inserted)
    return;
  // Storing the pointer already held must not delete it, or the map would keep a freed value.
  if (it->second != value)
    delete it->second;
  it->second = value;
}

Object* HashMap::get(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : it->second;
}

std::vector<std::string> HashMap::keys() const {
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  for (const auto& entry : values_)
    keys.push_back(entry.first);
  return keys;
}

std::string HashMap::ono() const {
  std::string text;
  for (const auto& [key, value] : values_) {
    text += key;
    text += ": ";
    if (value != nullptr)
      text += value->ono();
    text += "\n";
  }
  return text;
}

}  // namespace mustache
