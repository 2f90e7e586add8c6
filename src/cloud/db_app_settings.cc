/*
 * Builds the application's identity for the storage service from the user defaults, falling back
 * to built-in values for the key and secret.
 */
#include "cloud/db_app_settings.h"

#include "cloud/db_session.h"
#include "platform/preferences.h"

namespace cloud {

namespace {

const char* const kDefaultAppKey = "w5kqz0ry8tjm1ea";
const char* const kDefaultAppSecret = "hd3pvx9u2nlc6sf";

// A missing preference and an empty one both fall back, so an empty override never replaces the
// default.
std::string setting(const platform::Preferences& defaults, const char* key, const char* fallback) {
  std::optional<std::string> value = defaults.string_for_key(key);
  return value && !value->empty() ? *value : fallback;
}

}  // namespace

DBAppSettings DBAppSettings::fromPreferences(const platform::Preferences& defaults) {
  DBAppSettings settings;
  settings.appKey = setting(defaults, kAppKeyPreference, kDefaultAppKey);
  settings.appSecret = setting(defaults, kAppSecretPreference, kDefaultAppSecret);
  // The access root is not a preference; it is always kDBRootAppFolder.
  settings.root = kDBRootAppFolder;
  return settings;
}

}  // namespace cloud
