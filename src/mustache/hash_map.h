#ifndef MUSTACHE_HASH_MAP_H_
#define MUSTACHE_HASH_MAP_H_

#include <map>
#include <string>
#include <vector>

#include "mustache/object.h"

namespace mustache {

// A map from names to template values (tag 2), ordered by key compared byte
// for byte (shorter key first on a common prefix). A name is a whole key:
// "document.version" is one key, not a path through two maps.
//
// The map owns its values and deletes every non-null one, in key order, when
// it is destroyed; destroying the top map of a tree therefore frees the tree.
class HashMap : public Object {
 public:
  HashMap() : Object(kHashMapObject) {}
  ~HashMap() override;

  // Stores `value` under `key`; the map takes it over. A value already
  // stored under `key` is deleted (unless it is `value` itself), so replacing
  // a key never leaks the old value.
  void set(const std::string& key, Object* value);

  // The value stored under `key`, or null when the key is absent. Never
  // inserts.
  Object* get(const std::string& key) const;

  size_t size() const { return values_.size(); }

  // The keys in key order, so a caller can walk the map and replace values.
  std::vector<std::string> keys() const;

  // For each entry in key order: the key, ": ", the value's ono() and "\n".
  std::string ono() const override;

 private:
  std::map<std::string, Object*> values_;
};

}  // namespace mustache

#endif  // MUSTACHE_HASH_MAP_H_
