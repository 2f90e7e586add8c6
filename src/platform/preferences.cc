/*
 * Keeps the defaults as one jansson object, owned from construction until destruction, behind a
 * mutex. Getters look a key up and hand back a copy, as JSON text or as a string. Setters replace
 * the key's value and mark the store dirty. synchronize() passes the whole object, indented by
 * two, to the subclass's write() only while something is unsaved, and MemoryPreferences's write()
 * accepts the text and drops it.
 */
#include "platform/preferences.h"

#include <jansson.h>

#include <cstdlib>

namespace platform {

namespace {

json_t* as_json(void* p) {
  return static_cast<json_t*>(p);
}

std::string dump(const json_t* value, size_t flags) {
  // JSON_ENCODE_ANY lets a lone string or number stored under a key be dumped, not only objects
  // and arrays.
  char* text = json_dumps(value, flags | JSON_ENCODE_ANY);
  if (!text)
    return std::string();
  std::string result(text);
  std::free(text);
  return result;
}

}  // namespace

Preferences::Preferences(void* root) : root_(root ? root : json_object()) {}

Preferences::~Preferences() {
  json_decref(as_json(root_));
}

std::optional<std::string> Preferences::json_for_key(const std::string& key) const {
  std::lock_guard<std::mutex> hold(lock_);
  const json_t* value = json_object_get(as_json(root_), key.c_str());
  if (!value)
    return std::nullopt;
  return dump(value, JSON_COMPACT);
}

bool Preferences::set_json_for_key(const std::string& key, const std::string& json) {
  json_error_t error;
  // Parsing happens before the lock is taken, so a text that is not one JSON value returns false
  // with the object untouched.
  json_t* value = json_loadb(json.data(), json.size(), JSON_DECODE_ANY, &error);
  if (!value)
    return false;
  std::lock_guard<std::mutex> hold(lock_);
  json_object_set_new(as_json(root_), key.c_str(), value);
  dirty_ = true;
  return true;
}

std::optional<std::string> Preferences::string_for_key(const std::string& key) const {
  std::lock_guard<std::mutex> hold(lock_);
  const json_t* value = json_object_get(as_json(root_), key.c_str());
  if (!json_is_string(value))
    return std::nullopt;
  return std::string(json_string_value(value), json_string_length(value));
}

void Preferences::set_string_for_key(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> hold(lock_);
  json_object_set_new(as_json(root_), key.c_str(), json_stringn(value.data(), value.size()));
  dirty_ = true;
}

void Preferences::remove_key(const std::string& key) {
  std::lock_guard<std::mutex> hold(lock_);
  // json_object_del returns 0 only when the key existed, so removing an absent key leaves nothing
  // to write.
  if (json_object_del(as_json(root_), key.c_str()) == 0)
    dirty_ = true;
}

bool Preferences::synchronize(std::string* error) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!dirty_)
    return true;
  // write() runs with lock_ held. When it fails, dirty_ stays set, so the next call tries again.
  if (!write(dump(as_json(root_), JSON_INDENT(2)) + "\n", error))
    return false;
  dirty_ = false;
  return true;
}

MemoryPreferences::MemoryPreferences() : Preferences(nullptr) {}

bool MemoryPreferences::write(const std::string&, std::string*) {
  return true;
}

}  // namespace platform
