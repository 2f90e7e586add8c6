/*
 * Builds delta entries from the service's two-element reply arrays or from a keyed archive, writes
 * them back to that archive, and compares them. Both builders start from an empty entry and fill
 * only the fields whose JSON kind matches, so malformed input gives an entry with fewer fields
 * rather than a failure.
 */
#include "cloud/db_delta_entry.h"

namespace cloud {

RefPtr<DBDeltaEntry> DBDeltaEntry::initWithArray(const JsonArray& pair) {
  RefPtr<DBDeltaEntry> entry = adopt_ref(new DBDeltaEntry);
  // An empty array leaves both fields unset, giving an entry with no path and no metadata.
  if (!pair.empty() && pair[0].is_string())
    entry->lowercasePath_ = pair[0].as_string();
  if (pair.size() > 1 && pair[1].is_object()) {
    entry->metadata_ = DBMetadata::initWithDictionary(pair[1]);
  }
  return entry;
}

RefPtr<DBDeltaEntry> DBDeltaEntry::initWithCoder(const JsonObject& archive) {
  RefPtr<DBDeltaEntry> entry = adopt_ref(new DBDeltaEntry);
  const JsonValue* path = archive.find("lowercasePath");
  if (path != nullptr && path->is_string())
    entry->lowercasePath_ = path->as_string();
  const JsonValue* metadata = archive.find("metadata");
  if (metadata != nullptr && metadata->is_object()) {
    entry->metadata_ = DBMetadata::initWithCoder(metadata->as_object());
  }
  return entry;
}

JsonObject DBDeltaEntry::encodeWithCoder() const {
  JsonObject archive;
  if (lowercasePath_)
    archive.set("lowercasePath", JsonValue(*lowercasePath_));
  if (metadata_)
    archive.set("metadata", JsonValue(metadata_->encodeWithCoder()));
  return archive;
}

bool DBDeltaEntry::isEqualToDeltaEntry(const DBDeltaEntry* other) const {
  if (other == this)
    return true;
  if (other == nullptr || lowercasePath_ != other->lowercasePath_)
    return false;
  // Also covers two entries that both lack metadata, since two null pointers compare equal here.
  if (metadata_.get() == other->metadata_.get())
    return true;
  return metadata_ && other->metadata_ && metadata_->isEqual(other->metadata_.get());
}

}  // namespace cloud
