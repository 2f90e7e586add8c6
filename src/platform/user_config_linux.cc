/*
 * Finds the settings directory and the language text from the environment, creates directories one
 * path component at a time with mode 0700, and renames damaged files to names not yet taken.
 * Failures are reported as texts built by file_call_failure.
 */
#include "platform/user_config.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "platform/atomic_file.h"

namespace platform {

std::string preferred_languages_text() {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0')
      return value;
  }
  return std::string();
}

std::optional<std::string> user_config_directory() {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute value is used. An unset, empty or relative XDG_CONFIG_HOME falls through to
  // HOME.
  if (config_home && config_home[0] == '/')
    return std::string(config_home) + "/corvalane";
  const char* home = std::getenv("HOME");
  if (!home || !*home)
    return std::nullopt;
  return std::string(home) + "/.config/corvalane";
}

bool make_private_directory(const std::string& path, std::string* error) {
  if (path.empty()) {
    *error = file_call_failure("mkdir", path, ENOENT);
    return false;
  }
  // Walk down from the root, creating what is missing.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string prefix = end == std::string::npos ? path : path.substr(0, end);
    // EEXIST is accepted for every prefix, even one that is a file, so the final stat checks what
    // path really is.
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = file_call_failure("mkdir", prefix, errno);
      return false;
    }
    if (end == std::string::npos)
      break;
  }
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    *error = file_call_failure("stat", path, errno);
    return false;
  }
  // A file already at path passes mkdir through EEXIST and is reported here as ENOTDIR.
  if (!S_ISDIR(info.st_mode)) {
    *error = file_call_failure("mkdir", path, ENOTDIR);
    return false;
  }
  return true;
}

std::optional<std::string> move_aside(const std::string& path, std::string* error) {
  const std::string base =
      path + ".damaged-" + std::to_string(static_cast<long long>(std::time(nullptr)));
  // The first attempt uses the plain name, later ones add "-2" through "-999", and after that the
  // call gives up with EEXIST.
  for (int attempt = 1; attempt < 1000; ++attempt) {
    const std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    // RENAME_NOREPLACE refuses an existing target, so nothing kept earlier
    // is replaced.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      return target;
    }
    // Any error other than a taken name, such as a missing source file, stops the search at once.
    if (errno != EEXIST) {
      *error = file_call_failure("rename", path, errno);
      return std::nullopt;
    }
  }
  *error = file_call_failure("rename", path, EEXIST);
  return std::nullopt;
}

}  // namespace platform
