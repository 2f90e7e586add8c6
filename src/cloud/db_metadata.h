#ifndef CLOUD_DB_METADATA_H_
#define CLOUD_DB_METADATA_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ref_ptr.h"
#include "base/refcountable.h"
#include "cloud/json_value.h"

namespace cloud {

using DBDate = std::chrono::sys_seconds;

// A file or folder as the storage service describes it. Made from the
// service's JSON object; a missing key, or one holding another kind of
// value, reads as no string, no date, false or 0. Immutable once made, so it
// may be handed between threads.
//
// Reference counted (not atomically): release it on the thread that holds it
// last; a hand-over between threads must go through a queue that orders it.
class DBMetadata : public Refcountable {
 public:
  // initWithDictionary:.
  static RefPtr<DBMetadata> initWithDictionary(const JsonValue& dictionary);
  // initWithCoder:: from the keyed archive that encodeWithCoder writes.
  static RefPtr<DBMetadata> initWithCoder(const JsonObject& archive);
  JsonObject encodeWithCoder() const;

  // The service's date form, "Sat, 21 Aug 2010 22:31:20 +0000": English day
  // and month names, a numeric zone offset; read the same whatever the
  // process locale. std::nullopt when the text is not in that form.
  static std::optional<DBDate> parseDate(std::string_view text);
  static std::string formatDate(DBDate date);

  bool thumbnailExists() const { return thumbnailExists_; }
  int64_t totalBytes() const { return totalBytes_; }
  const std::optional<DBDate>& lastModifiedDate() const { return lastModifiedDate_; }
  const std::optional<DBDate>& clientMtime() const { return clientMtime_; }
  const std::optional<std::string>& path() const { return path_; }
  bool isDirectory() const { return isDirectory_; }
  // Present only when the reply listed the folder's contents.
  const std::optional<std::vector<RefPtr<DBMetadata>>>& contents() const { return contents_; }
  const std::optional<std::string>& hash() const { return hash_; }
  const std::optional<std::string>& humanReadableSize() const { return humanReadableSize_; }
  const std::optional<std::string>& root() const { return root_; }
  const std::optional<std::string>& icon() const { return icon_; }
  int64_t revision() const { return revision_; }
  const std::optional<std::string>& rev() const { return rev_; }
  bool isDeleted() const { return isDeleted_; }
  // The last component of path ("/a/b.txt" gives "b.txt").
  const std::optional<std::string>& filename() const { return filename_; }

  // The same object, or both revisions present and equal.
  bool isEqual(const DBMetadata* other) const;

  struct Keys;

 protected:
  ~DBMetadata() override = default;

 private:
  DBMetadata() = default;
  static RefPtr<DBMetadata> read(const JsonValue& source, const Keys& keys);
  void set_path(std::optional<std::string> path);

  bool thumbnailExists_ = false;
  int64_t totalBytes_ = 0;
  std::optional<DBDate> lastModifiedDate_;
  std::optional<DBDate> clientMtime_;
  std::optional<std::string> path_;
  bool isDirectory_ = false;
  std::optional<std::vector<RefPtr<DBMetadata>>> contents_;
  std::optional<std::string> hash_;
  std::optional<std::string> humanReadableSize_;
  std::optional<std::string> root_;
  std::optional<std::string> icon_;
  int64_t revision_ = 0;
  std::optional<std::string> rev_;
  bool isDeleted_ = false;
  std::optional<std::string> filename_;
};

// The storage use of an account. Immutable; reference counted like
// DBMetadata.
class DBQuota : public Refcountable {
 public:
  static RefPtr<DBQuota> initWithDictionary(const JsonValue& dictionary);
  static RefPtr<DBQuota> initWithCoder(const JsonObject& archive);
  JsonObject encodeWithCoder() const;

  int64_t normalConsumedBytes() const { return normalConsumedBytes_; }
  int64_t sharedConsumedBytes() const { return sharedConsumedBytes_; }
  int64_t totalBytes() const { return totalBytes_; }
  int64_t totalConsumedBytes() const { return normalConsumedBytes_ + sharedConsumedBytes_; }

 protected:
  ~DBQuota() override = default;

 private:
  DBQuota() = default;

  int64_t normalConsumedBytes_ = 0;
  int64_t sharedConsumedBytes_ = 0;
  int64_t totalBytes_ = 0;
};

// The linked account. Keeps the whole JSON object it was made from, which is
// what it archives. Immutable; reference counted like DBMetadata.
class DBAccountInfo : public Refcountable {
 public:
  static RefPtr<DBAccountInfo> initWithDictionary(const JsonValue& dictionary);
  // Reads the current archive ("original") and the older one made of the
  // separate properties.
  static RefPtr<DBAccountInfo> initWithCoder(const JsonObject& archive);
  JsonObject encodeWithCoder() const;

  const std::optional<std::string>& country() const { return country_; }
  const std::optional<std::string>& displayName() const { return displayName_; }
  const RefPtr<DBQuota>& quota() const { return quota_; }
  // The decimal text of the service's numeric user id.
  const std::optional<std::string>& userId() const { return userId_; }
  const std::optional<std::string>& referralLink() const { return referralLink_; }
  const JsonObject& original() const { return original_; }

 protected:
  ~DBAccountInfo() override = default;

 private:
  DBAccountInfo() = default;

  std::optional<std::string> country_;
  std::optional<std::string> displayName_;
  RefPtr<DBQuota> quota_;
  std::optional<std::string> userId_;
  std::optional<std::string> referralLink_;
  JsonObject original_;
};

}  // namespace cloud

#endif  // CLOUD_DB_METADATA_H_
