/*
 * Answers where the well-known directories lie, using the environment, the password database, the
 * /proc link and a prefix fixed at build time. home_directory falls back to
 * password_database_home, and application_support_directory builds on home_directory. Both kernel
 * lookups double their buffer when it is too small and stop at 1 MiB.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#ifndef CORVALANE_INSTALL_PREFIX
#error "CORVALANE_INSTALL_PREFIX must be defined by the build"
#endif

namespace platform {

namespace {

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  // An unset and an empty variable are treated alike, so HOME="" falls through to the password
  // database.
  if (!value || !*value)
    return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> executable_path(const std::string& proc_root) {
  const std::string link = proc_root + "/self/exe";
  // readlink does not say whether the text was cut short, so grow the buffer
  // until the answer leaves room to spare.
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0)
      return std::nullopt;
    // A result that fills the whole buffer may have been cut off, so only a shorter one is
    // accepted. A 256-byte link read into 256 bytes is tried again with 512.
    if (static_cast<size_t>(length) < buffer.size())
      return std::string(buffer.data(), length);
    // Gives up once the buffer reaches 1 MiB.
    if (buffer.size() >= (1u << 20))
      return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::string> password_database_home() {
  std::vector<char> buffer(4096);
  for (;;) {
    passwd entry;
    passwd* found = nullptr;
    const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the entry did not fit. When it is still ERANGE at the cap, the check below
    // returns nullopt.
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
      return std::nullopt;
    }
    return std::string(found->pw_dir);
  }
}

std::optional<std::string> home_directory() {
  std::optional<std::string> home = environment_value("HOME");
  if (home)
    return home;
  return password_database_home();
}

std::optional<std::string> application_support_directory() {
  std::optional<std::string> data_home = environment_value("XDG_DATA_HOME");
  // environment_value never returns an empty string, so front() is valid. A relative value falls
  // through to the home directory.
  if (data_home && data_home->front() == '/')
    return *data_home + "/corvalane";
  std::optional<std::string> home = home_directory();
  if (!home)
    return std::nullopt;
  return *home + "/.local/share/corvalane";
}

std::string installed_data_directory() {
  // Both literals are joined at compile time.
  return CORVALANE_INSTALL_PREFIX "/share/corvalane";
}

std::optional<std::string> real_path(const std::string& path) {
  // With a null buffer, realpath allocates the result with malloc, which is why it is freed below.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved)
    return std::nullopt;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

bool path_exists(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a dangling link counts as missing.
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace platform
