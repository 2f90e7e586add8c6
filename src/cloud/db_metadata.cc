/*
 * Builds the service's file records, quota and account info from parsed JSON, and turns them into
 * archive dictionaries and back. DBMetadata::read fills a record from either form, taking key
 * names and the date reader from a Keys table, so the service's JSON and the archive share one
 * code path. encodeWithCoder writes the archive form that initWithCoder reads. Dates arrive from
 * the service as text of the form "Www, DD Mon YYYY HH:MM:SS +HHMM" and are archived as a tick
 * count; parseDate and formatDate convert the text form. Missing values become zero, false or
 * absent rather than failing the read.
 */
#include "cloud/db_metadata.h"

#include <cstring>

#include "base/string_util.h"

namespace cloud {

namespace {

const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A missing number reads as 0, and boolean below reads a missing bool as false.
int64_t integer(const JsonValue& object, const char* key) {
  std::optional<DecimalNumber> number = object.get_number(key);
  return number ? number->to_int64() : 0;
}

bool boolean(const JsonValue& object, const char* key) {
  return object.get_bool(key).value_or(false);
}

std::optional<DBDate> date(const JsonValue& object, const char* key) {
  std::optional<std::string> text = object.get_string(key);
  return text ? DBMetadata::parseDate(*text) : std::nullopt;
}

// Archived dates are whole seconds since 1970.
std::optional<DBDate> archived_date(const JsonValue& archive, const char* key) {
  std::optional<DecimalNumber> number = archive.get_number(key);
  if (!number)
    return std::nullopt;
  return DBDate(std::chrono::seconds(number->to_int64()));
}

void set_optional(JsonObject* archive, const char* key, const std::optional<std::string>& value) {
  if (value)
    archive->set(key, JsonValue(*value));
}

// Reads exactly the given number of decimal digits. A short or non-digit run fails without moving
// at. For example, "07:" with 2 digits gives 7 and moves at by 2.
bool read_number(std::string_view text, size_t* at, int digits, int* out) {
  if (*at + static_cast<size_t>(digits) > text.size())
    return false;
  int value = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = text[*at + static_cast<size_t>(i)];
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + (c - '0');
  }
  *at += static_cast<size_t>(digits);
  *out = value;
  return true;
}

bool read_literal(std::string_view text, size_t* at, std::string_view literal) {
  if (text.substr(*at, literal.size()) != literal)
    return false;
  *at += literal.size();
  return true;
}

// Returns the index of the first name matching at the cursor and moves past it, or returns -1 and
// leaves the cursor where it was.
int read_name(std::string_view text, size_t* at, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    if (read_literal(text, at, names[i]))
      return i;
  }
  return -1;
}

}  // namespace

// Accepts only that exact pattern, with fixed field widths, a "+" or "-" zone and nothing after
// the zone.
std::optional<DBDate> DBMetadata::parseDate(std::string_view text) {
  size_t at = 0;
  int day, year, hour, minute, second, zone;
  if (read_name(text, &at, kDays, 7) < 0 || !read_literal(text, &at, ", ") ||
      !read_number(text, &at, 2, &day) || !read_literal(text, &at, " ")) {
    return std::nullopt;
  }
  const int month = read_name(text, &at, kMonths, 12);
  if (month < 0 || !read_literal(text, &at, " ") || !read_number(text, &at, 4, &year) ||
      !read_literal(text, &at, " ") || !read_number(text, &at, 2, &hour) ||
      !read_literal(text, &at, ":") || !read_number(text, &at, 2, &minute) ||
      !read_literal(text, &at, ":") || !read_number(text, &at, 2, &second) ||
      !read_literal(text, &at, " ") || at >= text.size()) {
    return std::nullopt;
  }
  const char sign = text[at++];
  if ((sign != '+' && sign != '-') || !read_number(text, &at, 4, &zone) || at != text.size()) {
    return std::nullopt;
  }
  const std::chrono::year_month_day ymd{std::chrono::year(year),
                                        std::chrono::month(static_cast<unsigned>(month + 1)),
                                        std::chrono::day(static_cast<unsigned>(day))};
  // The calendar check rejects a day 31 in a 30-day month. Second 60 is allowed, and zone minutes
  // above 59 fail.
  if (!ymd.ok() || hour > 23 || minute > 59 || second > 60 || zone % 100 > 59) {
    return std::nullopt;
  }
  // The zone is turned into seconds and subtracted to reach UTC: "-0130" gives zone 130 and offset
  // -(3600 + 1800) = -5400, so 5400 s are added to the local time.
  const int offset = (zone / 100 * 3600 + zone % 100 * 60) * (sign == '-' ? -1 : 1);
  return std::chrono::sys_days(ymd) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
         std::chrono::seconds(second - offset);
}

// The date is always written in UTC with "+0000". Flooring to days also works before 1970, and
// c_encoding numbers Sunday 0, matching kDays.
std::string DBMetadata::formatDate(DBDate date) {
  const std::chrono::sys_days days = std::chrono::floor<std::chrono::days>(date);
  const std::chrono::year_month_day ymd(days);
  const std::chrono::hh_mm_ss<std::chrono::seconds> time(date - days);
  const unsigned weekday = std::chrono::weekday(days).c_encoding();
  return string_format(
      "%s, %02u %s %04d %02d:%02d:%02d +0000", kDays[weekday], static_cast<unsigned>(ymd.day()),
      kMonths[static_cast<unsigned>(ymd.month()) - 1], static_cast<int>(ymd.year()),
      static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
      static_cast<int>(time.seconds().count()));
}

void DBMetadata::set_path(std::optional<std::string> path) {
  path_ = std::move(path);
  // Worked out once here rather than on first use, so that a shared,
  // immutable record is never written after it is made.
  if (path_) {
    std::string_view p(*path_);
    // Trailing slashes are stripped before the last component is taken: "/a/b/" gives "b", "/" and
    // "//" give "/", and a path without "/" is its own filename.
    while (p.size() > 1 && p.back() == '/')
      p.remove_suffix(1);
    const size_t slash = p.rfind('/');
    filename_ =
        std::string(slash == std::string_view::npos || p.size() == 1 ? p : p.substr(slash + 1));
  }
}

// The keys of one form of a record: the service's JSON or the archive.
struct DBMetadata::Keys {
  const char* thumbnailExists;
  const char* totalBytes;
  const char* lastModifiedDate;
  const char* clientMtime;
  const char* isDirectory;
  const char* humanReadableSize;
  const char* isDeleted;
  // Reads a date: parsed text for the service's JSON, a number of seconds for the archive.
  std::optional<DBDate> (*date)(const JsonValue&, const char*);
};

namespace {

// The two tables pair up field by field. "path", "contents", "hash", "root", "icon", "revision"
// and "rev" have one name in both forms and are read directly in read.
const DBMetadata::Keys kServiceKeys = {"thumb_exists", "bytes", "modified",   "client_mtime",
                                       "is_dir",       "size",  "is_deleted", date};
const DBMetadata::Keys kArchiveKeys = {"thumbnailExists", "totalBytes",  "lastModifiedDate",
                                       "clientMtime",     "isDirectory", "humanReadableSize",
                                       "isDeleted",       archived_date};

}  // namespace

// Fills a fresh record. Each key is read on its own, so a missing one only leaves that field at
// zero, false or absent.
RefPtr<DBMetadata> DBMetadata::read(const JsonValue& source, const Keys& keys) {
  RefPtr<DBMetadata> m = adopt_ref(new DBMetadata);
  m->thumbnailExists_ = boolean(source, keys.thumbnailExists);
  m->totalBytes_ = integer(source, keys.totalBytes);
  m->lastModifiedDate_ = keys.date(source, keys.lastModifiedDate);
  m->clientMtime_ = keys.date(source, keys.clientMtime);
  m->set_path(source.get_string("path"));
  m->isDirectory_ = boolean(source, keys.isDirectory);
  // contents is set, even when empty, only when the source has an array there, so "no listing" and
  // "empty folder" stay distinct. Each element is read recursively with the same keys.
  if (const JsonArray* contents = source.get_array("contents")) {
    m->contents_.emplace();
    for (const JsonValue& element : *contents)
      m->contents_->push_back(read(element, keys));
  }
  m->hash_ = source.get_string("hash");
  m->humanReadableSize_ = source.get_string(keys.humanReadableSize);
  m->root_ = source.get_string("root");
  m->icon_ = source.get_string("icon");
  m->revision_ = integer(source, "revision");
  m->rev_ = source.get_string("rev");
  m->isDeleted_ = boolean(source, keys.isDeleted);
  return m;
}

RefPtr<DBMetadata> DBMetadata::initWithDictionary(const JsonValue& dictionary) {
  return read(dictionary, kServiceKeys);
}

RefPtr<DBMetadata> DBMetadata::initWithCoder(const JsonObject& archive) {
  return read(JsonValue(archive), kArchiveKeys);
}

JsonObject DBMetadata::encodeWithCoder() const {
  JsonObject a;
  a.set("thumbnailExists", JsonValue(thumbnailExists_));
  a.set("totalBytes", JsonValue(totalBytes_));
  if (lastModifiedDate_) {
    // Stored as the raw tick count of time_since_epoch, which archived_date reads back as seconds.
    a.set("lastModifiedDate", JsonValue(int64_t{lastModifiedDate_->time_since_epoch().count()}));
  }
  if (clientMtime_) {
    a.set("clientMtime", JsonValue(int64_t{clientMtime_->time_since_epoch().count()}));
  }
  set_optional(&a, "path", path_);
  a.set("isDirectory", JsonValue(isDirectory_));
  if (contents_) {
    JsonArray contents;
    for (const RefPtr<DBMetadata>& element : *contents_) {
      contents.push_back(JsonValue(element->encodeWithCoder()));
    }
    a.set("contents", JsonValue(std::move(contents)));
  }
  set_optional(&a, "hash", hash_);
  set_optional(&a, "humanReadableSize", humanReadableSize_);
  set_optional(&a, "root", root_);
  set_optional(&a, "icon", icon_);
  set_optional(&a, "rev", rev_);
  a.set("revision", JsonValue(revision_));
  a.set("isDeleted", JsonValue(isDeleted_));
  return a;
}

// Records are equal when they are the same object, or when both carry a rev and the revs match.
// Two records without a rev are different even when every other field is equal.
bool DBMetadata::isEqual(const DBMetadata* other) const {
  if (other == this)
    return true;
  return other && rev_ && other->rev_ && *rev_ == *other->rev_;
}

// Missing fields read as 0.
RefPtr<DBQuota> DBQuota::initWithDictionary(const JsonValue& dictionary) {
  RefPtr<DBQuota> q = adopt_ref(new DBQuota);
  q->normalConsumedBytes_ = integer(dictionary, "normal");
  q->sharedConsumedBytes_ = integer(dictionary, "shared");
  q->totalBytes_ = integer(dictionary, "quota");
  return q;
}

RefPtr<DBQuota> DBQuota::initWithCoder(const JsonObject& archive) {
  const JsonValue a(archive);
  RefPtr<DBQuota> q = adopt_ref(new DBQuota);
  q->normalConsumedBytes_ = integer(a, "normalConsumedBytes");
  q->sharedConsumedBytes_ = integer(a, "sharedConsumedBytes");
  q->totalBytes_ = integer(a, "totalBytes");
  return q;
}

JsonObject DBQuota::encodeWithCoder() const {
  JsonObject a;
  a.set("normalConsumedBytes", JsonValue(normalConsumedBytes_));
  a.set("sharedConsumedBytes", JsonValue(sharedConsumedBytes_));
  a.set("totalBytes", JsonValue(totalBytes_));
  return a;
}

RefPtr<DBAccountInfo> DBAccountInfo::initWithDictionary(const JsonValue& dictionary) {
  RefPtr<DBAccountInfo> info = adopt_ref(new DBAccountInfo);
  info->country_ = dictionary.get_string("country");
  info->displayName_ = dictionary.get_string("display_name");
  // A quota_info that is not an object is ignored.
  if (const JsonValue* quota = dictionary.get("quota_info"); quota && quota->is_object()) {
    info->quota_ = DBQuota::initWithDictionary(*quota);
  }
  if (std::optional<DecimalNumber> uid = dictionary.get_number("uid")) {
    // The numeric uid is kept as decimal text: 12345 becomes "12345".
    info->userId_ = uid->to_string();
  }
  info->referralLink_ = dictionary.get_string("referral_link");
  // The whole dictionary is kept so that encodeWithCoder can archive it unchanged.
  if (dictionary.is_object())
    info->original_ = dictionary.as_object();
  return info;
}

RefPtr<DBAccountInfo> DBAccountInfo::initWithCoder(const JsonObject& archive) {
  const JsonValue a(archive);
  // Archives written by encodeWithCoder hold only "original" and take this branch.
  if (const JsonObject* original = a.get_object("original")) {
    return initWithDictionary(JsonValue(*original));
  }
  // The older archive: rebuild the service's dictionary from the properties.
  JsonObject rebuilt;
  if (std::optional<std::string> country = a.get_string("country")) {
    rebuilt.set("country", JsonValue(*country));
  }
  if (std::optional<std::string> name = a.get_string("displayName")) {
    rebuilt.set("display_name", JsonValue(*name));
  }
  if (const JsonObject* quota = a.get_object("quota")) {
    // The quota goes through DBQuota so that its archive key names are mapped back to the
    // service's names.
    RefPtr<DBQuota> q = DBQuota::initWithCoder(*quota);
    JsonObject info;
    info.set("normal", JsonValue(q->normalConsumedBytes()));
    info.set("shared", JsonValue(q->sharedConsumedBytes()));
    info.set("quota", JsonValue(q->totalBytes()));
    rebuilt.set("quota_info", JsonValue(std::move(info)));
  }
  if (std::optional<DecimalNumber> uid = a.get_number("userId")) {
    // userId goes back in as an integer, which initWithDictionary turns into text again.
    rebuilt.set("uid", JsonValue(uid->to_int64()));
  }
  if (std::optional<std::string> link = a.get_string("referralLink")) {
    rebuilt.set("referral_link", JsonValue(*link));
  }
  if (std::optional<std::string> email = a.get_string("email")) {
    rebuilt.set("email", JsonValue(*email));
  }
  return initWithDictionary(JsonValue(std::move(rebuilt)));
}

JsonObject DBAccountInfo::encodeWithCoder() const {
  JsonObject a;
  // Only the original dictionary is archived; every property is rebuilt from it when the archive
  // is read.
  a.set("original", JsonValue(original_));
  return a;
}

}  // namespace cloud
