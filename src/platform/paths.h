#ifndef PLATFORM_PATHS_H_
#define PLATFORM_PATHS_H_

#include <optional>
#include <string>

// Where the well-known directories lie on this machine. Each function answers
// with the platform's raw text; callers resolve it with real_path, which is
// also what tells them whether the directory exists. Nothing is cached: every
// call reads the kernel or the environment again, so a test may change $HOME
// or $XDG_DATA_HOME between calls. Safe to call from any thread as long as no
// thread changes the environment at the same time.

namespace platform {

// The running executable as the kernel names it (<proc_root>/self/exe);
// std::nullopt when the link cannot be read.
std::optional<std::string> executable_path(const std::string& proc_root = "/proc");

// $HOME; when it is unset or empty, the home directory the password database
// gives this user (as a login would set $HOME); std::nullopt when neither
// knows one.
std::optional<std::string> home_directory();

// The password database's home directory of this user alone; std::nullopt
// when the user has no entry or the entry has no home.
std::optional<std::string> password_database_home();

// The user's data directory for this program: $XDG_DATA_HOME/corvalane, or
// <home_directory()>/.local/share/corvalane when XDG_DATA_HOME is unset,
// empty or relative (relative values are ignored, as the XDG base-directory
// rules say); std::nullopt when no home is known either. The directory itself
// may not exist yet.
std::optional<std::string> application_support_directory();

// <install prefix>/share/corvalane, fixed when the program is built. It
// exists only once the program has been installed.
std::string installed_data_directory();

// The absolute path with symbolic links, "." and ".." resolved; std::nullopt
// when any part of it is missing or cannot be searched.
std::optional<std::string> real_path(const std::string& path);

// True when stat() succeeds on the path, whatever kind of file it names.
bool path_exists(const std::string& path);

}  // namespace platform

#endif  // PLATFORM_PATHS_H_
