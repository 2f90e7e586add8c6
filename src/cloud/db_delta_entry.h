#ifndef CLOUD_DB_DELTA_ENTRY_H_
#define CLOUD_DB_DELTA_ENTRY_H_

#include <optional>
#include <string>

#include "base/ref_ptr.h"
#include "base/refcountable.h"
#include "cloud/db_metadata.h"
#include "cloud/json_value.h"

namespace cloud {

// One entry of the service's delta answer: a lower-cased path and its
// metadata, or no metadata when the entry was deleted. Immutable; reference
// counted like DBMetadata.
class DBDeltaEntry : public Refcountable {
 public:
  // initWithArray:: [path, metadata object or null]. Anything else as
  // element 1 leaves no metadata; a missing or non-string path leaves none.
  static RefPtr<DBDeltaEntry> initWithArray(const JsonArray& pair);
  // Keyed archive: "lowercasePath" and "metadata".
  static RefPtr<DBDeltaEntry> initWithCoder(const JsonObject& archive);
  JsonObject encodeWithCoder() const;

  const std::optional<std::string>& lowercasePath() const { return lowercasePath_; }
  const RefPtr<DBMetadata>& metadata() const { return metadata_; }

  // The same object, or equal paths and the same or equal metadata (two
  // missing metadata included).
  bool isEqualToDeltaEntry(const DBDeltaEntry* other) const;
  bool isEqual(const DBDeltaEntry* other) const {
    return other != nullptr && isEqualToDeltaEntry(other);
  }

 protected:
  ~DBDeltaEntry() override = default;

 private:
  DBDeltaEntry() = default;

  std::optional<std::string> lowercasePath_;
  RefPtr<DBMetadata> metadata_;
};

}  // namespace cloud

#endif  // CLOUD_DB_DELTA_ENTRY_H_
