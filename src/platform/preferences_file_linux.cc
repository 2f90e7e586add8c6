#include <jansson.h>

#include "platform/atomic_file.h"
#include "platform/preferences.h"
#include "platform/regular_file.h"
#include "platform/user_config.h"

namespace platform {

namespace {

// The file may hold settings a person would not want others to read, such
// as an older form of stored credentials.
constexpr unsigned int kDefaultsFileMode = 0600;

// Settings are a few hundred bytes; a link to /dev/zero would never end.
constexpr size_t kMaxDefaultsFileBytes = size_t{1} << 20;
// What is wrong with a defaults file that is not a JSON object, in words a
// person can act on: "is empty", "is not a JSON object", "has an error at
// line 3" (the parser's own wording names tokens, not the problem).
std::string damage_text(const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos)
    return "is empty";
  json_error_t error;
  json_t* any = json_loadb(text.data(), text.size(), JSON_DECODE_ANY, &error);
  if (any != nullptr) {
    json_decref(any);
    return "is not a JSON object";
  }
  // At the end of the text the parser counts the line after the last
  // newline, or gives -1: the error is then on the last line.
  int lines = 1;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\n')
      ++lines;
  }
  const int line = error.line < 1 || error.line > lines ? lines : error.line;
  return "has an error at line " + std::to_string(line);
}

}  // namespace

FilePreferences::FilePreferences(std::string path, DamagedFile damaged)
    : FilePreferences(std::move(path), damaged, std::string()) {}

// The base is made first, from what load() found; load() leaves its report in
// the `problem` parameter, which the member then takes.
FilePreferences::FilePreferences(std::string path, DamagedFile damaged, std::string problem)
    : Preferences(load(path, damaged, &problem)),
      path_(std::move(path)),
      load_problem_(std::move(problem)),
      keep_file_(damaged == DamagedFile::kLeaveInPlace && !load_problem_.empty()) {}

void* FilePreferences::load(const std::string& path, DamagedFile damaged, std::string* problem) {
  std::string text, error;
  bool missing = false;
  if (!read_regular_file(path, kMaxDefaultsFileBytes, &text, &error, &missing)) {
    if (!missing)
      *problem = "defaults file " + path + " " + error;
    return nullptr;
  }
  json_error_t parse_error;
  json_t* root = json_loadb(text.data(), text.size(), 0, &parse_error);
  if (json_is_object(root))
    return root;
  json_decref(root);
  const std::string damage = "defaults file " + path + " " + damage_text(text);
  if (damaged == DamagedFile::kLeaveInPlace) {
    *problem = damage + "; it is left as it is";
    return nullptr;
  }
  std::optional<std::string> aside = move_aside(path, &error);
  *problem = damage + "; " + (aside ? "kept as " + *aside : "could not be kept aside: " + error);
  return nullptr;
}

std::unique_ptr<FilePreferences> FilePreferences::open_default(DamagedFile damaged) {
  std::optional<std::string> directory = user_config_directory();
  if (!directory)
    return nullptr;
  return std::make_unique<FilePreferences>(*directory + "/defaults.json", damaged);
}

namespace {

Preferences* g_standard_preferences = nullptr;
DamagedFile g_standard_damaged = DamagedFile::kMoveAside;
// The standard defaults file, once opened; null when there is none.
const FilePreferences* g_standard_file = nullptr;

}  // namespace

Preferences& standard_preferences() {
  if (g_standard_preferences)
    return *g_standard_preferences;
  static Preferences* standard = []() -> Preferences* {
    std::unique_ptr<FilePreferences> file = FilePreferences::open_default(g_standard_damaged);
    if (file) {
      g_standard_file = file.get();
      return file.release();
    }
    return new MemoryPreferences;
  }();
  return *standard;
}

void set_standard_preferences(Preferences* preferences) {
  g_standard_preferences = preferences;
}

void leave_damaged_standard_file() {
  g_standard_damaged = DamagedFile::kLeaveInPlace;
}

std::string standard_preferences_path() {
  if (g_standard_preferences) {
    const auto* file = dynamic_cast<const FilePreferences*>(g_standard_preferences);
    return file ? file->path() : std::string();
  }
  standard_preferences();
  return g_standard_file ? g_standard_file->path() : std::string();
}

std::string standard_preferences_problem() {
  if (g_standard_preferences) {
    const auto* file = dynamic_cast<const FilePreferences*>(g_standard_preferences);
    return file ? file->load_problem() : std::string();
  }
  standard_preferences();
  return g_standard_file ? g_standard_file->load_problem() : std::string();
}

bool FilePreferences::write(const std::string& text, std::string* error) {
  if (keep_file_) {
    // Written over, the damaged file's settings would be lost for good.
    *error = load_problem_ + " until it is mended";
    return false;
  }
  return make_private_directory(directory_of(path_), error) &&
         write_file_atomically(path_, text, kDefaultsFileMode, error);
}

}  // namespace platform
