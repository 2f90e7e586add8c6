#ifndef PLATFORM_PREFERENCES_H_
#define PLATFORM_PREFERENCES_H_

#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The user defaults: a few named values that outlive the process. Values are
// JSON values, handed over as JSON text so that each caller reads them with
// its own JSON reader. Changes are held in memory until synchronize().
//
// Any thread may call any method; each call is atomic.

namespace platform {

class Preferences {
 public:
  virtual ~Preferences();

  // The value under key as compact JSON text, or std::nullopt.
  std::optional<std::string> json_for_key(const std::string& key) const;
  // Stores a value given as JSON text; false, and nothing changes, when the
  // text is not one JSON value.
  [[nodiscard]] bool set_json_for_key(const std::string& key, const std::string& json);
  // The value under key when it is a JSON string, else std::nullopt.
  std::optional<std::string> string_for_key(const std::string& key) const;
  void set_string_for_key(const std::string& key, const std::string& value);
  void remove_key(const std::string& key);

  // Makes the changes last. False with *error naming the failure; the
  // changes stay in memory and the next call tries again.
  [[nodiscard]] bool synchronize(std::string* error);

 protected:
  // Takes over `root`, a jansson object (json_t*), or makes an empty one.
  explicit Preferences(void* root);
  virtual bool write(const std::string& text, std::string* error) = 0;

 private:
  mutable std::mutex lock_;
  void* root_;          // json_t object. Guarded by lock_.
  bool dirty_ = false;  // Guarded by lock_.
};

// Values in memory only; synchronize() always succeeds.
class MemoryPreferences : public Preferences {
 public:
  MemoryPreferences();

 protected:
  bool write(const std::string& text, std::string* error) override;
};

// What FilePreferences does with a file that is not a JSON object.
enum class DamagedFile {
  // Renamed aside ("<path>.damaged-<seconds>"), so the next write starts a
  // fresh file.
  kMoveAside,
  // Left as it is, and never written over: synchronize() fails until the
  // file is mended. For readers whose settings decide where data is sent,
  // which must refuse every time rather than fall back to built-in values.
  kLeaveInPlace,
};

// The JSON defaults file (one object of key to value), read once when made
// and replaced atomically by synchronize(). With a file that is not a JSON
// object the values start empty and load_problem() says what happened, so
// the caller can report it; the file is moved aside or left as `damaged`
// says.
class FilePreferences : public Preferences {
 public:
  explicit FilePreferences(std::string path, DamagedFile damaged = DamagedFile::kMoveAside);

  // $XDG_CONFIG_HOME/corvalane/defaults.json; null when no configuration
  // directory is known.
  static std::unique_ptr<FilePreferences> open_default(
      DamagedFile damaged = DamagedFile::kMoveAside);

  const std::string& path() const { return path_; }
  const std::string& load_problem() const { return load_problem_; }

 protected:
  bool write(const std::string& text, std::string* error) override;

 private:
  FilePreferences(std::string path, DamagedFile damaged, std::string problem);
  static void* load(const std::string& path, DamagedFile damaged, std::string* problem);

  const std::string path_;
  const std::string load_problem_;
  // Set when the file was left in place damaged: it is never written.
  const bool keep_file_;
};

// The process's user defaults: the standard defaults file, or values in
// memory when the user has no configuration directory. Made on first use and
// kept for the process, unless set_standard_preferences installed another.
Preferences& standard_preferences();

// What went wrong reading the standard defaults file when it was first
// opened (see FilePreferences::load_problem()); "" when nothing did, or when
// the standard preferences are not a file.
std::string standard_preferences_problem();
// The path of the standard defaults file; "" when the standard preferences
// are not a file.
std::string standard_preferences_path();
// Makes the standard defaults file, when it is first opened, leave a damaged
// file in place (DamagedFile::kLeaveInPlace). For the processes that send
// results; call it before the first use of standard_preferences().
void leave_damaged_standard_file();
// Installs the process's user defaults (tests, or a program that keeps them
// elsewhere); null restores the standard ones. The object must outlive every
// later use. Call it before other threads use the defaults.
void set_standard_preferences(Preferences* preferences);

}  // namespace platform

#endif  // PLATFORM_PREFERENCES_H_
