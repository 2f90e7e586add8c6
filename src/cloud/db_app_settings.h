#ifndef CLOUD_DB_APP_SETTINGS_H_
#define CLOUD_DB_APP_SETTINGS_H_

#include <string>

namespace platform {
class Preferences;
}

namespace cloud {

// The application's identity with the storage service: app key, app secret
// and access root. They are settings whose defaults are the application's
// registered values; the user defaults may override the key and the secret
// ("dropbox.app.key", "dropbox.app.secret"), for example to point a test
// build at an application of its own. The secret is never logged.
struct DBAppSettings {
  static constexpr const char* kAppKeyPreference = "dropbox.app.key";
  static constexpr const char* kAppSecretPreference = "dropbox.app.secret";

  std::string appKey;
  std::string appSecret;
  std::string root;

  // The defaults, with any non-empty override from the user defaults.
  static DBAppSettings fromPreferences(const platform::Preferences& defaults);
};

}  // namespace cloud

#endif  // CLOUD_DB_APP_SETTINGS_H_
