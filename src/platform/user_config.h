#ifndef PLATFORM_USER_CONFIG_H_
#define PLATFORM_USER_CONFIG_H_

#include <optional>
#include <string>

// Where this program keeps the user's settings and stored secrets. Nothing is
// cached: every call reads the environment again, so a test may point
// $XDG_CONFIG_HOME elsewhere between calls.

namespace platform {

// $XDG_CONFIG_HOME/corvalane, or $HOME/.config/corvalane when XDG_CONFIG_HOME
// is unset, empty or relative (the XDG base-directory rules ignore relative
// values); std::nullopt when neither variable gives an answer. The directory
// may not exist yet.
std::optional<std::string> user_config_directory();

// The user's preferred languages as the locale variables name them: the first
// non-empty one of LANGUAGE, LC_ALL, LC_MESSAGES and LANG ("de_CH.UTF-8",
// "fr:en"), or "" when none is set.
std::string preferred_languages_text();

// Makes `path` (and any missing parents) a directory. Directories created
// here get mode 0700, so only the user can list or enter them; an existing
// directory keeps its mode. False with *error naming the failed call, its
// path and the reason.
[[nodiscard]] bool make_private_directory(const std::string& path, std::string* error);

// Renames a damaged file to "<path>.damaged-<seconds since 1970>", with "-2",
// "-3" ... appended when that name is taken, so it is kept for inspection and
// never overwritten. Returns the new path, or std::nullopt with *error set.
std::optional<std::string> move_aside(const std::string& path, std::string* error);

}  // namespace platform

#endif  // PLATFORM_USER_CONFIG_H_
